#include "text_window.h"

#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "library/library_services.h"

TextWindow::TextWindow(const QString& caption, const QString& text, QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName(QStringLiteral("frmTEXT"));
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(caption);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  RichTextBox1 = new QPlainTextEdit(this);
  RichTextBox1->setObjectName(QStringLiteral("RichTextBox1"));
  RichTextBox1->setReadOnly(true);
  RichTextBox1->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  RichTextBox1->setPlainText(text);
  layout->addWidget(RichTextBox1);
  resize(640, 480);
}

TextWindow* OpenTextWindow(const QString& caption, const QString& text) {
  auto* window = new TextWindow(caption, text);
  window->show();
  return window;
}

void InstallLibraryWindows() {
  SetTextWindowOpener([](const QString& caption, const QString& text) { OpenTextWindow(caption, text); });
}

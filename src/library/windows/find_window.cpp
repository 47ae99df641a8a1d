#include "find_window.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTextEdit>

#include "platform/message_box.h"
#include "platform/windows/window_size.h"

namespace {

FindWindow* gFindWindow = nullptr;

// Where the search text lies in the text from the 1-based position on,
// letter case ignored: its 1-based position, or 0.  An empty search text
// lies at the position itself; nothing lies in an empty text.
int FindFrom(const QString& text, const QString& search, int position) {
  if (text.isEmpty() || position < 1 || position > text.size() + 1) return 0;
  if (search.isEmpty()) return position;
  return int(text.indexOf(search, position - 1, Qt::CaseInsensitive)) + 1;
}

}  // namespace

FindWindow& FindWindow::ShowFor(QTextEdit* viewer) { return Show(viewer); }

FindWindow& FindWindow::ShowFor(QPlainTextEdit* viewer) { return Show(viewer); }

FindWindow* FindWindow::Current() { return gFindWindow; }

FindWindow& FindWindow::Show(QWidget* viewer) {
  if (!gFindWindow) gFindWindow = new FindWindow;
  FindWindow& window = *gFindWindow;
  if (window.viewer_ != viewer) {
    window.viewer_ = viewer;
    window.position_ = 1;
    // Kept above the viewer's window while the user works there.
    window.setParent(viewer ? viewer->window() : nullptr, window.windowFlags());
    window.PlaceOver(viewer);
  }
  window.show();
  window.raise();
  window.activateWindow();
  window.txtFind->setFocus();  // the user types the search text at once
  return window;
}

FindWindow::FindWindow() : QWidget(nullptr, Qt::Tool) {
  setObjectName(QStringLiteral("frmFind"));
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("Find"));
  setFont(QFont(QStringLiteral("Arial"), 9));

  Label1 = new QLabel(QStringLiteral("Find What:"), this);
  Label1->setObjectName(QStringLiteral("Label1"));
  txtFind = new QLineEdit(this);
  txtFind->setObjectName(QStringLiteral("txtFind"));
  txtFind->setMinimumWidth(220);
  Label1->setBuddy(txtFind);
  cmdFind = new QPushButton(QStringLiteral("Find Next"), this);
  cmdFind->setObjectName(QStringLiteral("cmdFind"));
  cmdClose = new QPushButton(QStringLiteral("Close"), this);
  cmdClose->setObjectName(QStringLiteral("cmdClose"));

  auto* layout = new QGridLayout(this);
  layout->addWidget(Label1, 0, 0);
  layout->addWidget(txtFind, 0, 1);
  layout->addWidget(cmdFind, 0, 2);
  layout->addWidget(cmdClose, 1, 2);
  layout->setRowStretch(2, 1);
  setFixedSize(sizeHint());

  connect(cmdFind, &QPushButton::clicked, this, &FindWindow::FindNext);
  // Enter in the box is Find Next (QLineEdit passes no Enter on to a default button here).
  connect(txtFind, &QLineEdit::returnPressed, this, &FindWindow::FindNext);
  connect(txtFind, &QLineEdit::textChanged, this, [this] { position_ = 1; });
  connect(cmdClose, &QPushButton::clicked, this, &QWidget::close);
}

// Over the top of the text it searches, centred, and on the screen.
void FindWindow::PlaceOver(QWidget* viewer) {
  if (!viewer) return;
  const QRect text(viewer->mapToGlobal(QPoint(0, 0)), viewer->size());
  QPoint at(text.center().x() - width() / 2, text.top() + qMin(40, text.height() / 4));
  if (const QScreen* screen = viewer->screen()) {
    const QRect free = screen->availableGeometry();
    at.setX(qBound(free.left(), at.x(), qMax(free.left(), free.right() - width())));
    at.setY(qBound(free.top(), at.y(), qMax(free.top(), free.bottom() - height() - kFrameAllowance)));
  }
  move(at);
}

// Escape closes the window, as its Close button does.
void FindWindow::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    close();
    return;
  }
  QWidget::keyPressEvent(event);
}

FindWindow::~FindWindow() {
  if (gFindWindow == this) gFindWindow = nullptr;
}

// Form_Unload: the next opening makes a new window.
void FindWindow::closeEvent(QCloseEvent* event) {
  if (gFindWindow == this) gFindWindow = nullptr;
  QWidget::closeEvent(event);
}

QString FindWindow::ViewerText() const {
  if (auto* rich = qobject_cast<QTextEdit*>(viewer_.data())) return rich->toPlainText();
  if (auto* plain = qobject_cast<QPlainTextEdit*>(viewer_.data())) return plain->toPlainText();
  return QString();
}

void FindWindow::SelectInViewer(int start, int length) {
  auto select = [&](auto* box) {
    QTextCursor cursor = box->textCursor();
    cursor.setPosition(start);
    cursor.setPosition(start + length, QTextCursor::KeepAnchor);
    box->setTextCursor(cursor);
    box->activateWindow();
    box->setFocus();
  };
  if (auto* rich = qobject_cast<QTextEdit*>(viewer_.data()))
    select(rich);
  else if (auto* plain = qobject_cast<QPlainTextEdit*>(viewer_.data()))
    select(plain);
}

// The viewer's text is read anew for every search, so a product shown in
// between is searched from the current position on.
void FindWindow::FindNext() {
  const QString search = txtFind->text();
  const int found = FindFrom(ViewerText(), search, position_);
  if (found > 0) {
    SelectInViewer(found - 1, int(search.size()));
    position_ = found + int(search.size());
    return;
  }
  QPointer<FindWindow> self(this);
  if (position_ == 1)
    platform::showMessage(QStringLiteral("Cannot find '") + search + QStringLiteral("' in the displayed product."),
                          QStringLiteral("Galecrest"), platform::MsgIcon::NoIcon);
  else
    platform::showMessage(QStringLiteral("Search past end of document."), QStringLiteral("Galecrest"),
                          platform::MsgIcon::NoIcon);
  // The window may have been closed while the message was up.
  if (!self || gFindWindow != this) return;
  txtFind->selectAll();
  position_ = 1;
}

#pragma once
// frmTEXT: a window showing one product's text, as plain text.  Each call
// opens a further window; a window is deleted when it is closed.

#include <QString>
#include <QWidget>

class QPlainTextEdit;

class TextWindow : public QWidget {
 public:
  TextWindow(const QString& caption, const QString& text, QWidget* parent = nullptr);
  QPlainTextEdit* RichTextBox1 = nullptr;
};

// Opens a new text window and shows it (modeless).
TextWindow* OpenTextWindow(const QString& caption, const QString& text);

// Installs the library's windows: the text windows that others open.
void InstallLibraryWindows();

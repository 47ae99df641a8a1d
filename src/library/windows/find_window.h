#pragma once
// frmFind: "Find".  Searches the text of a viewer (the main window's
// rtfEMWIN) for the text typed in, letter case ignored, and selects each
// match in turn, from a search position that starts at the top, after a
// change of the search text and after a search that found nothing.  One
// window at a time, modeless; closing it deletes it, so that the next
// opening starts afresh.

#include <QPointer>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTextEdit;

class FindWindow : public QWidget {
 public:
  // Shows the find window searching the viewer, made when none is open.
  static FindWindow& ShowFor(QTextEdit* viewer);
  static FindWindow& ShowFor(QPlainTextEdit* viewer);
  // The open find window, or null.
  static FindWindow* Current();
  ~FindWindow() override;

  // cmdFind_Click: finds the next match.
  void FindNext();
  // The 1-based position in the viewer's text where the next search starts.
  int SearchPosition() const { return position_; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  FindWindow();
  static FindWindow& Show(QWidget* viewer);
  void PlaceOver(QWidget* viewer);
  QString ViewerText() const;
  void SelectInViewer(int start, int length);

  QPointer<QWidget> viewer_;
  int position_ = 1;

  QLabel* Label1 = nullptr;
  QLineEdit* txtFind = nullptr;
  QPushButton* cmdFind = nullptr;
  QPushButton* cmdClose = nullptr;
};

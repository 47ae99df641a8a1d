#pragma once
// "Galecrest Bookmarks" (frmBookmarkEdit): the program's bookmark list in a
// grid, and the editing of one bookmark at a time: confirming one offered
// by "Add to Bookmarks", renaming one and setting its flags, deleting and
// moving them, and the printer, archive folder and e-mail settings the
// flags use.  Every confirmed change goes into the program's list at once
// (menu, count and bookmarks.ini follow; a bookmarks.ini that could not
// be read is not written, and the window says so).  One window, loaded on
// first use, deleted when it closes.

#include <QDialog>
#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QToolButton;

class BookmarkEditor : public QDialog {
  Q_OBJECT
 public:
  BookmarkEditor();
  ~BookmarkEditor() override;

  // Add or edit mode: the OK button is enabled.
  bool Editing() const;
  // Add mode for the offered header and name.
  void BeginAdd(const QString& header, const QString& name);

  // The handlers, for the controls and for tests.  Rows count from 1, as
  // the bookmarks do.
  void DoubleClickRow(int row);  // BookmarkGrid_DblClick on that row
  void Confirm();                // cmdOK_Click, Enter in the name box
  void Revert();                 // cmdUndo_Click
  void Delete();                 // cmdDelete_Click
  void MoveUp();                 // cmdUp_Click
  void MoveDown();               // cmdDown_Click
  bool CloseEditor();            // cmdClose_Click; false when refused
  void ChoosePrinter();          // cmdPrinter_Click
  void SelectRow(int row);
  int SelectedRow() const;
  int EditRow() const { return editRow_; }

  // The printer dialog; replaceable for tests.  Empty: cancelled.
  std::function<QString()> choosePrinter;

  QTableWidget* BookmarkGrid;
  QLabel* lblNotSaved;  // why bookmarks.ini is not written, when it cannot be read
  QLabel* lblHeader;
  QLineEdit* txtRename;
  QCheckBox *chkPrint, *chkSave, *chkEmail;
  QPushButton *cmdOK, *cmdUndo, *cmdDelete, *cmdClose, *cmdPrinter, *cmdAutoSave, *cmdEmail;
  QToolButton *cmdUp, *cmdDown;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void Build();
  void Fill();  // the grid from the program's list
  void Idle();
  void Move(int from, int to);
  int editRow_ = 0;
};

// The program's editor, loaded (hidden) when it is not.
BookmarkEditor& LoadedBookmarkEditor();
BookmarkEditor* BookmarkEditorIfLoaded();

// Installs "Add to Bookmarks", the Bookmark button, "Modify Bookmarks..."
// and the bookmark check with its pacing.
void InstallBookmarkWindows();

#pragma once
// frmAutoSave: the archive folder dialog.  On Linux the "drives" are the
// mounted volumes and "/" stands for "c:\".  While it is open its path box
// is the archive path in force (shell/archive_path.h).

#include <QDialog>
#include <functional>

#include "shell/archive_path.h"

class CRegSettings;
class QComboBox;
class QFileSystemModel;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeView;

class ArchiveFolderDialog : public QDialog {
 public:
  explicit ArchiveFolderDialog(CRegSettings& settings, QWidget* parent = nullptr);
  ~ArchiveFolderDialog() override;
  static ArchiveFolderDialog* Loaded();

  // Follows a drive; a drive that is not ready asks to retry (OK) or falls
  // back to "/" and the program folder (Cancel).
  void ChooseDrive(const QString& drive);
  void ChooseDir(const QString& dir);
  // OK: refuses the program folder itself, else stores the three values and closes.
  bool Ok();

  // Whether a volume is ready; replaceable for tests.
  std::function<bool(const QString&)> driveReady;

 private:
  QLabel* Label1;
  QComboBox* Drive1;
  QTreeView* Dir1;
  QLineEdit* Text1;
  QPushButton* cmdOK;
  QPushButton* cmdCancel;
  QString CurrentDir() const;
  // The tree loads its folders in the background, and each folder on the
  // way to the chosen one moves the rows below it when it arrives: the
  // chosen folder is made current and brought into view again each time
  // rows arrive, until the user moves about the tree.
  void ShowChosenDir();
  void showEvent(QShowEvent* event) override;
  CRegSettings& settings_;
  QFileSystemModel* model_;
  bool following_ = false;  // the chosen folder is kept in view
  bool showing_ = false;    // the dialog itself moves the tree
};

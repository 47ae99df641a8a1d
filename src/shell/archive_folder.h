#pragma once
// frmAutoSave: the archive folder, into which the "Save" alert copies each
// new product.  On Linux the "drives" are the mounted volumes and "/"
// stands for "c:\".  The window's path box is the archive path in force
// while the window is open; otherwise the stored "SavePath" is.

#include <QDialog>
#include <functional>

class CRegSettings;
class QComboBox;
class QFileSystemModel;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeView;

// What the window shows after its load: the drive, the folder of the tree
// and the archive path.
struct ArchiveChoice {
  QString drive;
  QString dir;
  QString path;
};
ArchiveChoice LoadArchiveChoice(CRegSettings& settings);

// The archive path the archive copy uses: the open window's box, else the
// stored path (or the default when it no longer exists).
QString CurrentArchivePath(CRegSettings& settings);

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

  QLabel* Label1;
  QComboBox* Drive1;
  QTreeView* Dir1;
  QLineEdit* Text1;
  QPushButton* cmdOK;
  QPushButton* cmdCancel;

  // Whether a volume is ready; replaceable for tests.
  std::function<bool(const QString&)> driveReady;

 private:
  QString CurrentDir() const;
  CRegSettings& settings_;
  QFileSystemModel* model_;
};

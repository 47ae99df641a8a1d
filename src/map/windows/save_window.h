#pragma once
// frmSave, "Galecrest Real-Time Map Upload Settings": whether the map is
// saved as an image and uploaded, the image's format and JPEG quality and
// the FTP account.  Also the live store the map's refresh reads: reading
// its boxes loads it unseen.  "Save && Hide" hides it; the close box ends
// it and the next use loads it again from the settings.

#include <QDialog>

class CRegSettings;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QScrollBar;

class SaveWindow : public QDialog {
 public:
  // The dialog, loaded (unseen) when it is not.
  static SaveWindow& Load(CRegSettings& settings);
  static SaveWindow* IfLoaded();
  ~SaveWindow() override;

  // Writes the nine settings from the controls.
  void SaveSettings();
  // What was typed into the account's four boxes is saved when the user is
  // done with it: the box left (or Enter), the dialog hidden or closed.
  // The map window as an image, and the image handed to gcupload when uploading is on.
  void StoreWWA();
  // Ends the upload this program started if it still runs.
  bool CheckHungProcess();

  int KeptQuality() const { return keptQuality_; }
  // The status bar's first panel.
  QString StatusText() const;

  QCheckBox *chkLocal, *chkFTP;
  QRadioButton* optFormat[2];
  QLineEdit *txtJpeg, *txtFTP, *txtFTPPort, *txtUsername, *txtPassword, *txtRemoteDir;
  QScrollBar* vsbJpeg;  // the quality spinner: up raises, by 10
  QPushButton* cmdExit;

 protected:
  void hideEvent(QHideEvent* event) override;

 private:
  explicit SaveWindow(CRegSettings& settings);
  void Form_Load();
  void optFormat_Click(int index);
  void SetSpinner(int quality);
  int Spinner() const;
  void SaveFailed(int number, const QString& description);
  // The settings saved when the account's boxes were typed into since the last save.
  void SaveTyped();

  CRegSettings& settings_;
  QLabel* status_;
  int keptQuality_ = 80;
  bool typed_ = false;  // the account's boxes typed into since the last save
};

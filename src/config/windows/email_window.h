#pragma once
// FrmEmail: "E-mail/Pager Settings".  The view of the program's
// EmailSettingsForm: every edit goes into the form at once (the senders
// read it there); "Save And Exit" saves the server settings and only hides
// the window.  The list shows each recipient line as stored and marks,
// with why, a line that mail cannot be sent to.  One window, modeless,
// without a close box.

#include <QDialog>

class EmailSettingsForm;
class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

class EmailWindow : public QDialog {
 public:
  // The window, made at its first use.
  static EmailWindow& Instance();
  // Shows it over the window that opens it (null: without owner); it is
  // no child of that window and outlives it.
  static void ShowOver(QWidget* opener);

  // The handlers, for the controls and for tests.
  void Add();                      // cmdAdd_Click
  void SaveEdits();                // cmdSave_Click
  void ClickEntry(int row);        // listEmail_Click
  void DoubleClickEntry(int row);  // listEmail_DblClick
  void SendTest();                 // cmdTest_Click
  void EditAbbreviations();        // cmdAbbreviations_Click
  void SaveAndExit();              // cmdExit_Click

 private:
  EmailWindow();
  void Build();
  // Shows the form's state in the controls.
  void Show();
  // Says why the address box cannot be taken as it stands: true when it said so.
  bool RefusedAddress();
  void closeEvent(QCloseEvent* event) override;
  void reject() override {}

  EmailSettingsForm& form_;
  bool showing_ = false;

  QLineEdit* txtEmailFrom = nullptr;
  QLineEdit* txtEmailServer = nullptr;
  QLineEdit* txtSMTPPort = nullptr;
  QRadioButton* optEncrypt[3] = {nullptr, nullptr, nullptr};
  QCheckBox* chkAuthenticate = nullptr;
  QLabel* lblUser = nullptr;
  QLabel* lblPass = nullptr;
  QLineEdit* txtSMTPUser = nullptr;
  QLineEdit* txtSMTPPass = nullptr;
  QCheckBox* chkAllowPlainLogin = nullptr;
  QLineEdit* txtLead = nullptr;
  QLineEdit* txtEnd = nullptr;
  QLineEdit* txtToEmail = nullptr;
  QCheckBox* chkPager = nullptr;
  QCheckBox* chkCompress = nullptr;
  QPushButton* cmdAbbreviations = nullptr;
  QLineEdit* txtSplitChars = nullptr;
  QLineEdit* txtTotalChar = nullptr;
  QLineEdit* txtDelay = nullptr;
  QList<QLabel*> pagerLabels;
  QPushButton* cmdAdd = nullptr;
  QPushButton* cmdSave = nullptr;
  QListWidget* listEmail = nullptr;
  QPlainTextEdit* txtAdmin = nullptr;
  QPushButton* cmdTest = nullptr;
  QLabel* lblTestResult = nullptr;  // how the last test message went
  QPushButton* cmdExit = nullptr;
};

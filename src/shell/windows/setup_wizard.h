#pragma once
// frmSetup: the first-run wizard.  Page 1 asks for the owner's name, page
// 2 shows the licence agreement; "I Agree" stores "AppInfo" = "1", "I
// Decline" ends the program.

#include <QDialog>
#include <functional>

class CRegSettings;
class QLabel;
class QLineEdit;
class QPushButton;
class QTextBrowser;

class SetupWizard : public QDialog {
 public:
  // nameShown: the splash window's owner label, which takes the name.
  SetupWizard(CRegSettings& settings, std::function<void(const QString&)> nameShown, QWidget* parent = nullptr);

  // Shows the wizard modally; false when the user declined.
  bool Run();

  void Next();
  void Back();
  bool OnFirstPage() const;

 private:
  QLabel* Image1;
  QLabel* Label1;
  QLabel* Label2;
  QLabel* Label3;
  QLineEdit* txtName;
  QLabel* Label4;
  QTextBrowser* RichTextBox1;
  QPushButton* cmdBack;
  QPushButton* cmdNext;
  QPushButton* cmdAgree;
  QPushButton* cmdDecline;
  void ShowPage(int page);
  CRegSettings& settings_;
  std::function<void(const QString&)> nameShown_;
};

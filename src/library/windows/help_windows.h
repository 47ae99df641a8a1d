#pragma once
// The Help menu's windows: "About Galecrest" (frmGCAbout), the glossary
// (frmGlossary) and the safety tips (frmSafety).  Each is one modeless
// window for the whole program, made at its first use and released when it
// closes.

#include <QDialog>

class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTextBrowser;

class AboutWindow : public QDialog {
  Q_OBJECT
 public:
  static AboutWindow& Shared();
  static AboutWindow* IfOpen();
  ~AboutWindow() override;

  void Feedback();  // cmdFeedback_Click
  void WebSite();   // cmdWebsite_Click
  void License();   // cmdLicense_Click

  QLabel *Image1, *lblAbout;
  QPushButton *cmdFeedback, *cmdWebsite, *cmdLicense, *cmdOK;

 private:
  AboutWindow();
};

class GlossaryWindow : public QDialog {
  Q_OBJECT
 public:
  static GlossaryWindow& Shared();
  static GlossaryWindow* IfOpen();
  ~GlossaryWindow() override;

  void Choose(int row);    // wordlist_Click on that row
  void PrintDefinition();  // cmdGlossaryPrint_Click

  QLineEdit* wordlistText;  // the combo box's text field
  QListWidget* wordlist;    // its list, always open below the field
  QPlainTextEdit* txtGlossary;
  QPushButton* cmdGlossaryPrint;

 private:
  GlossaryWindow();
  // The typed text picks the first term that begins with it: shown in the
  // list with its definition, the typed text left as it is.
  void Pick(const QString& typed);
  bool typing_ = false;
};

class SafetyWindow : public QDialog {
  Q_OBJECT
 public:
  static SafetyWindow& Shared();
  static SafetyWindow* IfOpen();
  ~SafetyWindow() override;

  void ShowTopic();  // optTips_Click

  QLabel *lblSafety, *Image1, *Image2;
  QRadioButton* optTips[4];
  QTextBrowser* rtfSafety;

 private:
  SafetyWindow();
};

// A shipped HTML text of the program folder; empty (and logged) when it
// cannot be read.
QString ShippedHtml(const QString& fileName);

// Installs the About, glossary and safety tips commands.
void InstallHelpWindows();

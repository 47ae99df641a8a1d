#pragma once
// The e-mail and pager settings (FrmEmail) as the program keeps them while
// it runs: the window shows and edits this one form, and the senders read
// its fields at the moment they send; there is no separate apply step.
// The server settings come from and go to the settings store; the
// recipient lines are gEmailRecipients, which the configuration file
// reader fills and its writer saves.

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include <QCoroTask>

class CRegSettings;

// Encryption of the mail connection: 0 none, 1 SSL, 2 TLS.
extern int gEmailEncryptFlag;

// What one run of the alert mailer came to: the messages the server took
// and those it refused (with the last refusal's words), or settings that
// cannot be used.
struct MailReport {
  int sent = 0;
  int refused = 0;
  bool settingsError = false;
  QString lastError;
};

// The alert mailer the test message goes through; the alerts install it.
class EmailAlertSender {
 public:
  virtual ~EmailAlertSender() = default;
  virtual QCoro::Task<MailReport> SendEmailAlert(QString subject, QString body, bool useGivenText) = 0;
};
EmailAlertSender& MailAlerts();
void SetEmailAlertSender(EmailAlertSender* sender);

class EmailSettingsForm {
 public:
  // --- the settings, as their fields hold them
  QString txtEmailFrom;
  QString txtEmailServer;
  QString txtSMTPPort;
  int optEncrypt = 0;  // the chosen encryption button
  int chkAuthenticate = 0;
  QString txtSMTPUser;
  QString txtSMTPPass;
  // "1": the login may go over a connection without SSL or TLS.
  int chkAllowPlainLogin = 0;
  QString txtLead;
  QString txtEnd;
  QString txtAdmin;  // the administrator or test message; not kept
  // The user name, password and plain-login boxes can be used.
  bool authControlsEnabled = false;

  // --- the recipient editor
  QString txtToEmail;
  int chkPager = 0;
  int chkCompress = 0;
  QString txtSplitChars;
  QString txtTotalChar;
  QString txtDelay;
  bool pagerControlsEnabled = false;  // compress box, "Edit Abbreviations", the number boxes and labels
  bool saveEditsVisible = true;
  bool saveEditsEnabled = false;
  int selected = -1;  // the entry last clicked

  // The recipient lines (gEmailRecipients).
  QStringList& listEmail();
  const QStringList& listEmail() const;

  // Fills the settings from the store, in the window's order.
  void Load(const CRegSettings& settings);
  bool Loaded() const { return loaded_; }

  // The controls' reactions.  "Add To List" and "Save Edits" take only an
  // address box that holds one plain address; with anything else they
  // change nothing (Save Edits stays, for the corrected address).
  void SetPager(int value);
  void SetAuthenticate(int value);
  void ChooseEncryption(int index);
  void Add();
  void Click(int row);
  void SaveEdits();
  // What the window says when the address box holds text that is not one
  // plain address; empty when the box holds one or nothing.
  QString AddressRefusal() const;
  void DoubleClick(int row);

  // "Save And Exit": false (and nothing saved) while an address is being
  // edited; the window then says why.  A mail failure standing on the
  // status line ends for the recipients the settings no longer send to
  // (see SayMailRefusals).
  bool SaveAndExit(CRegSettings& settings);
  // The save at program exit, whatever the editor holds.
  void SaveAtExit(CRegSettings& settings);

  // Why mail cannot be sent to a recipient line, in a few words ("it holds
  // a display name or quotes"): its address, the text before its first
  // comma with the blanks around it left out, is not one plain e-mail
  // address.  Empty when it can be sent to.
  static QString LineProblem(const QString& line);

  // Sender, server and at least one recipient are set.
  bool Complete() const;

  // The test message's subject for a local time.
  static QString TestSubject(const QDateTime& local);
  enum class TestOutcome { NothingToSend, IncompleteSettings, Sent };
  // Sends the test text to every recipient through the alert mailer; what
  // the mailer reported, when it ran, goes into *report.
  QCoro::Task<TestOutcome> SendTestMessage(MailReport* report = nullptr);
  // The words the window shows for a test message's report.
  static QString TestResultText(const MailReport& report);

  // The editor's line: address and the five fields.
  QString EditedLine() const;

 private:
  void ResetEditor();
  bool loaded_ = false;
};

// The mail failure that stands on the status line: the messages of the
// last mailing that were not sent, each with the recipient line it was
// for, said as "E-mail not sent to <who>[ and <n> more]: <why>" of the
// first ("Page not sent to ..." for a page).  It stands until a later
// mailing goes through whole (EndMailFailure), or until the e-mail settings
// are saved no longer sending to those recipients (a recipient is found
// by its line's address): saved without some of them it names the others,
// without any of them or with mail turned off (no sender, no server or no
// recipient) it ends.  A failure of the settings themselves
// (SayMailSettingsFailure) ends too when mail is turned off.
struct MailRefusal {
  QString line;  // the recipient line
  QString who;   // the address, or the whole line when it is no plain address
  bool page = false;
  QString why;  // the mail component's words, or why the line cannot be sent to
};
void SayMailRefusals(const QList<MailRefusal>& refusals);
void SayMailSettingsFailure(const QString& text);
void EndMailFailure();

// The program's form, loaded from gSettings at its first use.
EmailSettingsForm& LiveEmailSettings();
// Saves the form's settings when it was loaded (the program's end).
void SaveEmailSettingsAtExit();

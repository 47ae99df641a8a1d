/*
 * Keeps the e-mail settings form and the mail failure shown on the status line, with both working
 * from shared static state. Load fills the form from the settings store, and the control handlers
 * edit the recipient editor and write finished lines into gEmailRecipients through listEmail.
 * SaveAndExit, or the hook registered for program exit, writes the server settings back. A
 * function-local StandingMail remembers which refusals the status line names, so a save can drop
 * the ones whose recipients have left the list. The alert sender is a replaceable pointer that
 * starts at a sender returning an empty report, and LiveEmailSettings loads its one form lazily.
 */
#include "email_settings.h"

#include <QDateTime>
#include <QLocale>

#include "platform/clock.h"
#include "platform/smtp_mail.h"
#include "shell/main_frame.h"
#include "shell/program_state.h"
#include "shell/reg_settings.h"
#include "shell/settings_schema.h"
#include "shell/shutdown_road.h"

// ChooseEncryption keeps this in step with optEncrypt. Both saves write this global, not the form
// field.
int gEmailEncryptFlag = 0;

namespace {

// Used while no sender is installed, so a test message then completes with zero sent and zero
// refused.
class NoAlertSender : public EmailAlertSender {
 public:
  QCoro::Task<MailReport> SendEmailAlert(QString, QString, bool) override { co_return MailReport{}; }
};

// Hands out a reference to the one static pointer so SetEmailAlertSender can replace the object
// MailAlerts dereferences. It starts at a do-nothing sender and is never set to null.
EmailAlertSender*& CurrentSender() {
  static NoAlertSender none;
  static EmailAlertSender* sender = &none;
  return sender;
}

// Trims blanks and reads a whole number. Any text that is not a number counts as 0, so Load falls
// back to the off or first choice.
int Number(const QString& text) {
  bool ok = false;
  const int v = text.trimmed().toInt(&ok);
  return ok ? v : 0;
}

// The mail failure said on the status line: the refused messages it names,
// none for a failure of the settings themselves.
struct StandingMail {
  // True while the status line shows a failure set here. refusals stays empty for a settings
  // failure, which EndMailFailureNoLongerSentTo handles differently.
  bool standing = false;
  QList<MailRefusal> refusals;
};
StandingMail& Standing() {
  static StandingMail standing;
  return standing;
}

// A recipient line's address, by which a refusal finds its recipient.
QString AddressOf(const QString& line) { return line.section(QLatin1Char(','), 0, 0).trimmed(); }

// Ends the failure for the recipients the form no longer sends to.
void EndMailFailureNoLongerSentTo(const EmailSettingsForm& form) {
  const StandingMail& standing = Standing();
  if (!standing.standing) return;
  // Without a sender, a server or any recipient, mail is off, so any standing failure ends,
  // including a settings failure.
  if (!form.Complete()) {
    EndMailFailure();
    return;
  }
  // A settings failure names no recipient, so only turning mail off ends it.
  if (standing.refusals.isEmpty()) return;
  QStringList addresses;
  for (const QString& line : form.listEmail()) addresses << AddressOf(line);
  QList<MailRefusal> kept;
  for (const MailRefusal& refusal : standing.refusals)
    if (addresses.contains(AddressOf(refusal.line))) kept << refusal;
  // Nothing was dropped, so the status line stays. Example: refusals for a and b with only b
  // removed from the list keep a's refusal, and the line is said again naming a alone.
  if (kept.size() == standing.refusals.size()) return;
  if (kept.isEmpty())
    EndMailFailure();
  else
    SayMailRefusals(kept);
}

}  // namespace

// Records the refusals as standing but names only the first. Three refusals whose first is a page
// give "Page not sent to <who> and 2 more: <why>", with "refused" when the first has no words.
void SayMailRefusals(const QList<MailRefusal>& refusals) {
  if (refusals.isEmpty()) return;
  Standing() = {true, refusals};
  const MailRefusal& first = refusals.first();
  const QString more = refusals.size() == 1 ? QString() : QStringLiteral(" and %1 more").arg(refusals.size() - 1);
  Frame().SetFailure(StandingFailure::Mail,
                     (first.page ? QStringLiteral("Page not sent to ") : QStringLiteral("E-mail not sent to ")) +
                         first.who + more + QStringLiteral(": ") +
                         (first.why.isEmpty() ? QStringLiteral("refused") : first.why));
}

// Stands with no refusals, so a later save ends it only when the settings become incomplete.
void SayMailSettingsFailure(const QString& text) {
  Standing() = {true, {}};
  Frame().SetFailure(StandingFailure::Mail, text);
}

// Forgets the remembered refusals and sets the Mail failure text to empty.
void EndMailFailure() {
  Standing() = {};
  Frame().SetFailure(StandingFailure::Mail, QString());
}

EmailAlertSender& MailAlerts() { return *CurrentSender(); }

// Null puts back a sender that does nothing, so MailAlerts always has an object to call. The
// pointer is only stored and never deleted here.
void SetEmailAlertSender(EmailAlertSender* sender) {
  static NoAlertSender none;
  CurrentSender() = sender ? sender : &none;
}

// Both overloads return the global list by reference, so Add, Click, SaveEdits and DoubleClick
// change the shared list directly.
QStringList& EmailSettingsForm::listEmail() { return gEmailRecipients; }
const QStringList& EmailSettingsForm::listEmail() const { return gEmailRecipients; }

// Order matters here. ChooseEncryption overwrites txtSMTPPort with its default port, so the stored
// port is read after it, and a server stored as host:port then overrides both. Example:
// "smtp:2525" leaves server "smtp" and port "2525".
void EmailSettingsForm::Load(const CRegSettings& settings) {
  txtEmailFrom = setting::Get(settings, setting::EmailFrom);
  txtLead = setting::Get(settings, setting::EmailLead);
  txtEnd = setting::Get(settings, setting::EmailTrailer);
  // Any stored value other than 1 turns authentication off.
  SetAuthenticate(Number(setting::Get(settings, setting::SMTPAuth)) == 1 ? 1 : 0);
  txtSMTPUser = setting::Get(settings, setting::SMTPUser);
  txtSMTPPass = setting::Get(settings, setting::SMTPPass);
  chkAllowPlainLogin = Number(setting::Get(settings, setting::SMTPAllowPlainLogin)) == 1 ? 1 : 0;
  const int flag = Number(setting::Get(settings, setting::EmailEncryptFlag));
  // An out-of-range flag such as 5 falls back to 0, which sets port 25 until the stored port
  // replaces it.
  ChooseEncryption(flag >= 0 && flag <= 2 ? flag : 0);
  txtSMTPPort = setting::Get(settings, setting::SMTPPort);
  txtEmailServer = setting::Get(settings, setting::EmailServer);
  const qsizetype colon = txtEmailServer.indexOf(QLatin1Char(':'));
  if (colon >= 0) {
    txtSMTPPort = txtEmailServer.mid(colon + 1);
    txtEmailServer = txtEmailServer.left(colon);
  }
  // Clears the recipient editor and the admin text so nothing half-edited survives a reload.
  // Setting loaded_ last stops LiveEmailSettings from loading again.
  ResetEditor();
  saveEditsVisible = true;
  saveEditsEnabled = false;
  txtAdmin.clear();
  loaded_ = true;
}

// Compress follows the pager box, and the three number boxes empty on every change, which is why
// Click calls this before filling them.
void EmailSettingsForm::SetPager(int value) {
  chkPager = value ? 1 : 0;
  pagerControlsEnabled = chkPager == 1;
  chkCompress = chkPager;
  txtSplitChars.clear();
  txtTotalChar.clear();
  txtDelay.clear();
}

void EmailSettingsForm::SetAuthenticate(int value) {
  chkAuthenticate = value ? 1 : 0;
  authControlsEnabled = chkAuthenticate == 1;
}

// Ignores any index outside 0 to 2, leaving the port and the global untouched. Otherwise it resets
// the port to that button's default, so a port typed earlier is lost.
void EmailSettingsForm::ChooseEncryption(int index) {
  static const char* const ports[] = {"25", "465", "587"};
  if (index < 0 || index > 2) return;
  optEncrypt = index;
  txtSMTPPort = QLatin1String(ports[index]);
  gEmailEncryptFlag = index;
}

// Builds the stored six-field recipient line. An address with pager on, compress off and empty
// numbers gives "addr,1,0,,,".
QString EmailSettingsForm::EditedLine() const {
  return txtToEmail + QLatin1Char(',') + QString::number(chkPager) + QLatin1Char(',') + QString::number(chkCompress) +
         QLatin1Char(',') + txtSplitChars + QLatin1Char(',') + txtTotalChar + QLatin1Char(',') + txtDelay;
}

void EmailSettingsForm::ResetEditor() {
  txtToEmail.clear();
  chkCompress = 0;
  pagerControlsEnabled = false;
  txtSplitChars.clear();
  txtTotalChar.clear();
  txtDelay.clear();
  chkPager = 0;
}

// Empty for an empty box, so an unfinished entry gives no message. Otherwise it wraps the
// platform's reason into the window's text.
QString EmailSettingsForm::AddressRefusal() const {
  if (txtToEmail.isEmpty()) return QString();
  const QString problem = platform::AddressProblem(txtToEmail);
  if (problem.isEmpty()) return QString();
  return QStringLiteral(
             "The address box does not hold one plain e-mail address: %1.\n\nType the address alone, as "
             "name@example.org, without a name, quotes or blanks; add each address as an entry of its own.")
      .arg(problem);
}

// Appends only a nonempty plain address and then clears the editor. A refused address stays in the
// box for correction.
void EmailSettingsForm::Add() {
  if (txtToEmail.isEmpty() || !AddressRefusal().isEmpty()) return;
  listEmail().append(EditedLine());
  ResetEditor();
}

// Save Edits is shown and enabled even when the row is out of range. A line with no comma, a bare
// address, is padded in the list itself to "addr,0,0,,," so that every field below exists.
void EmailSettingsForm::Click(int row) {
  saveEditsVisible = true;
  saveEditsEnabled = true;
  QStringList& list = listEmail();
  if (list.isEmpty() || row < 0 || row >= list.size()) return;
  selected = row;
  if (!list[row].contains(QLatin1Char(','))) list[row] += QStringLiteral(",0,0,,,");
  const QStringList fields = list[row].split(QLatin1Char(','));
  // The pager box first: its reaction empties the number boxes, which are filled after it.
  const int pager = Number(fields.value(1)) == 1 ? 1 : 0;
  if (pager != chkPager) SetPager(pager);
  txtToEmail = fields.value(0);
  chkCompress = Number(fields.value(2)) == 1 ? 1 : 0;
  txtSplitChars = fields.value(3);
  txtTotalChar = fields.value(4);
  // Commas past the fifth field stay inside the delay text, so such a line comes back unchanged
  // through EditedLine.
  txtDelay = fields.size() > 5 ? fields.mid(5).join(QLatin1Char(',')) : QString();
  // SetPager runs only on a change, so the controls are enabled here for a pager entry clicked
  // while the box was already on.
  if (chkPager == 1) pagerControlsEnabled = true;
}

// A refused address keeps Save Edits visible, and an empty box only hides it. The line is replaced
// only while selected still points inside the list.
void EmailSettingsForm::SaveEdits() {
  if (!AddressRefusal().isEmpty()) return;
  saveEditsVisible = false;
  if (txtToEmail.isEmpty()) return;
  QStringList& list = listEmail();
  if (selected >= 0 && selected < list.size()) list[selected] = EditedLine();
  ResetEditor();
}

// Loads the row through Click and then removes it, clearing the editor and setting selected to -1
// so SaveEdits cannot overwrite the line that moved into that place.
void EmailSettingsForm::DoubleClick(int row) {
  Click(row);
  QStringList& list = listEmail();
  if (!list.isEmpty() && row >= 0 && row < list.size()) {
    list.removeAt(row);
    selected = -1;
    txtToEmail.clear();
    txtSplitChars.clear();
    txtTotalChar.clear();
    txtDelay.clear();
    chkPager = 0;
    chkCompress = 0;
    pagerControlsEnabled = false;
  }
  saveEditsVisible = false;
}

bool EmailSettingsForm::SaveAndExit(CRegSettings& settings) {
  if (!txtToEmail.isEmpty()) return false;
  {
    // One write: what the store cannot take now it keeps, and says.
    SettingsBatch batch(settings);
    setting::Save(settings, setting::SMTPUser, txtSMTPUser);
    setting::Save(settings, setting::SMTPPass, txtSMTPPass);
    setting::Save(settings, setting::SMTPAuth, QString::number(chkAuthenticate));
    setting::Save(settings, setting::EmailServer, txtEmailServer);
    setting::Save(settings, setting::EmailFrom, txtEmailFrom);
    setting::Save(settings, setting::EmailLead, txtLead);
    setting::Save(settings, setting::EmailTrailer, txtEnd);
    setting::Save(settings, setting::SMTPPort, txtSMTPPort);
    setting::Save(settings, setting::EmailEncryptFlag, QString::number(gEmailEncryptFlag));
    setting::Save(settings, setting::SMTPAllowPlainLogin, QString::number(chkAllowPlainLogin));
  }
  // Runs after the batch's scope ends and compares the standing refusals with the current
  // recipient list.
  EndMailFailureNoLongerSentTo(*this);
  return true;
}

// Writes the same ten settings as SaveAndExit but does not check the address box. The recipient
// list is not written here.
void EmailSettingsForm::SaveAtExit(CRegSettings& settings) {
  SettingsBatch batch(settings);
  setting::Save(settings, setting::EmailServer, txtEmailServer);
  setting::Save(settings, setting::EmailFrom, txtEmailFrom);
  setting::Save(settings, setting::EmailLead, txtLead);
  setting::Save(settings, setting::EmailTrailer, txtEnd);
  setting::Save(settings, setting::SMTPAuth, QString::number(chkAuthenticate));
  setting::Save(settings, setting::SMTPUser, txtSMTPUser);
  setting::Save(settings, setting::SMTPPass, txtSMTPPass);
  setting::Save(settings, setting::SMTPPort, txtSMTPPort);
  setting::Save(settings, setting::EmailEncryptFlag, QString::number(gEmailEncryptFlag));
  setting::Save(settings, setting::SMTPAllowPlainLogin, QString::number(chkAllowPlainLogin));
}

// Judges the same part of the line that AddressOf uses to match refusals to recipients.
QString EmailSettingsForm::LineProblem(const QString& line) {
  return platform::AddressProblem(line.section(QLatin1Char(','), 0, 0).trimmed());
}

bool EmailSettingsForm::Complete() const {
  return !txtEmailFrom.isEmpty() && !txtEmailServer.isEmpty() && !gEmailRecipients.isEmpty();
}

// The C locale keeps the month and AM/PM form the same whatever the user's locale is.
QString EmailSettingsForm::TestSubject(const QDateTime& local) {
  return QStringLiteral("Galecrest Admin Message - ") +
         QLocale::c().toString(local, QStringLiteral("M/dd/yy hh:mm AP"));
}

// The checks run in order: with no admin text, then with incomplete settings, it returns without
// calling the mailer. Otherwise it sends the admin text with useGivenText true, and copies the
// report only when a pointer was given.
QCoro::Task<EmailSettingsForm::TestOutcome> EmailSettingsForm::SendTestMessage(MailReport* report) {
  if (txtAdmin.isEmpty()) co_return TestOutcome::NothingToSend;
  if (!Complete()) co_return TestOutcome::IncompleteSettings;
  const MailReport sent =
      co_await MailAlerts().SendEmailAlert(TestSubject(platform::clock().nowLocal()), txtAdmin, true);
  if (report) *report = sent;
  co_return TestOutcome::Sent;
}

// A settings error wins over the counts. Example: sent 3 and refused 1 give "1 of 4 messages
// failed", followed by the last error or a fallback phrase. Sent 1 with none refused gives "1
// message".
QString EmailSettingsForm::TestResultText(const MailReport& report) {
  if (report.settingsError) return QStringLiteral("The test message was not sent: the SMTP port is not a number.");
  if (report.refused == 0)
    return QStringLiteral("The test message was sent (%1 message%2).")
        .arg(report.sent)
        .arg(report.sent == 1 ? QString() : QStringLiteral("s"));
  return QStringLiteral("The test message could not be sent (%1 of %2 messages failed): %3")
      .arg(report.refused)
      .arg(report.sent + report.refused)
      .arg(report.lastError.isEmpty() ? QStringLiteral("the mail server did not take it") : report.lastError);
}

// Loads only once gSettings is set, so a call before that returns an unloaded form and a later
// call loads it. The static initializer registers the exit save on the first load only.
EmailSettingsForm& LiveEmailSettings() {
  static EmailSettingsForm form;
  if (!form.Loaded() && gSettings) {
    form.Load(*gSettings);
    static const bool saveAtExit = [] {
      ShutdownRoad::AddUnloadSave([] { SaveEmailSettingsAtExit(); });
      return true;
    }();
    (void)saveAtExit;
  }
  return form;
}

// Goes through LiveEmailSettings, which may load the form right here. An unloaded form, or no
// gSettings, saves nothing.
void SaveEmailSettingsAtExit() {
  EmailSettingsForm& form = LiveEmailSettings();
  if (form.Loaded() && gSettings) form.SaveAtExit(*gSettings);
}

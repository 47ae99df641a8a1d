#pragma once
// The "E-mail" alert: a product to every recipient of the e-mail settings,
// each in the form the recipient asked for: the full product between the
// user's header and trailer, or, for a pager, a short text cut from the
// product, optionally shortened with Abbreviations.txt and split into
// numbered pages with a pause between them.

#include <QString>
#include <QStringList>

#include <QCoroTask>

#include "config/email_settings.h"
#include "platform/smtp_mail.h"

// The program's mail component.
platform::SmtpMailer& Mailer();

// Pauses of the sender; the tests shorten them.
struct MailPacing {
  int betweenRecipientsMs = 2000;
  int perSecondMs = 1000;  // a recipient's "seconds between pages" are this many milliseconds each
};
void SetMailPacing(const MailPacing& pacing);

// Every line of the abbreviation table applied in order ("text,replacement",
// case ignored; empty lines and lines beginning with "#" skipped).  A line
// without a comma ends the pass (logged); so does a missing file.
QString AbbreviateText(QString text);
QString AbbreviateText(QString text, const QStringList& table);

// The short text a pager gets: the bullets of the four warning kinds (with
// the first piece after them), else the headline text (or the product text
// itself when useGivenText) up to its last "$$"; pairs of blanks halved.
QString PagerText(const QString& productName, const QString& productText, bool useGivenText, const QString& headline);

// A pager text cut into pages of fewer than perPage characters at blanks,
// at most 40, all together at most limit characters when limit is above 0.
QStringList PagerPages(const QString& text, int perPage, int limit);

enum class MailOutcome { Sent, Refused, SettingsError };
// One message through the mail component with the e-mail settings as they
// stand, from "Galecrest" and the sender address to the address alone:
// Sent, Refused (the server or the connection failed, or the address is no
// plain address and nothing went; logged), or SettingsError (a port that
// is no number).
QCoro::Task<MailOutcome> SendEmail(QString address, QString subject, QString body);

// Sends to every recipient line in list order.  A failure of the settings
// ends the run with the status line's error text; a refused message is
// logged, said on the status line, and the run goes on.  A line whose
// address is no plain address (EmailSettingsForm::LineProblem) is sent
// nothing and counts as one refused message, named by the whole line.
// Such a failure stays said until a later run has every message taken (or
// the e-mail settings are saved no longer sending to its recipients, see
// SayMailRefusals); only then does the status line say "E-Mail Sent.".  The
// report counts the messages.
QCoro::Task<MailReport> SendEmailAlert(QString productName, QString productText, bool useGivenText, QString headline);

// The alert mailer of the e-mail settings window's test message.
class ProgramMailSender : public EmailAlertSender {
 public:
  QCoro::Task<MailReport> SendEmailAlert(QString subject, QString body, bool useGivenText) override;
};

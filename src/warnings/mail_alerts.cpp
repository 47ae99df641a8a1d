/*
 * Sends a product to each recipient line of the e-mail settings through one shared SMTP mailer,
 * shaping each message by the line's comma fields: address, pager, compress, per-page, limit and
 * seconds. SendEmailAlert reads the recipient list once. For each line it either refuses it, sends
 * one message, or cuts a pager text into pages and sends them one after another through SendEmail.
 * SendEmail writes the live settings into the shared mailer on every call. Refusals build up in
 * one list that is said on the status line, and every pause takes its length from a process-wide
 * MailPacing that SetMailPacing replaces.
 */
#include "mail_alerts.h"

#include <chrono>

#include <QCoroTimer>

#include "platform/program_folder.h"
#include "platform/text_file.h"
#include "shell/log.h"
#include "shell/main_frame.h"

namespace {

// Process-wide pacing, built with its defaults on first use; SetMailPacing overwrites it and each
// pause reads it afresh.
MailPacing& Pacing() {
  static MailPacing pacing;
  return pacing;
}

// Keeps the first blank of each pair and skips the second, so three blanks become two (a pair plus
// a lone one) and four become two.
QString HalveBlankPairs(const QString& text) {
  QString out;
  out.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    out += text[i];
    if (text[i] == QLatin1Char(' ') && i + 1 < text.size() && text[i + 1] == QLatin1Char(' ')) ++i;
  }
  return out;
}

// A field of a recipient line as a 16-bit number; 0 when missing, empty or no number.
int Field(const QStringList& fields, int i) {
  bool ok = false;
  // A number outside the 16-bit range, such as "40000", fails toShort and reads as 0; negative
  // numbers pass through.
  const short v = fields.value(i).trimmed().toShort(&ok);
  return ok ? v : 0;
}

QCoro::Task<> Pause(int ms, QString status) {
  // The status is set before the wait; the coroutine suspends rather than blocking the event loop.
  Frame().SetStatus(status);
  co_await QCoro::sleepFor(std::chrono::milliseconds(ms));
}

// Where the next page ends: 1-based position of the first character left
// for the following pages.
int SplitPosition(const QString& rest, int perPage) {
  // Worked case: "ab cdefgh" with perPage 6 finds the blank at 2, which gives 4, then the stretch
  // after the last blank raises the result to 6, so the page is "ab cd" and "efgh" is left. With
  // no blank at all the result is perPage, which gives a page of perPage-1 characters.
  int best = 0;
  const qsizetype lastBlank = rest.lastIndexOf(QLatin1Char(' '));
  for (qsizetype k = 0; k < rest.size(); ++k) {
    const int position = int(k) + 2;  // just after the blank at k
    if (rest[k] == QLatin1Char(' ') && position <= perPage) best = position;
  }
  // After the last blank every further position counts as well.
  if (lastBlank >= 0) {
    const int first = int(lastBlank) + 2;
    const int last = qMin(perPage, int(rest.size()));
    if (first <= last) best = qMax(best, last);
  }
  return best > 0 ? best : perPage;
}

// Counts a refused message of the recipient line (error: the words of the
// report and the log), says it on the status line at once with the run's
// other refusals, naming the first (who, and said: why, in its words), and
// keeps it said until a later mailing goes through whole.
void Refuse(MailReport& report, bool page, const QString& line, const QString& who, const QString& error,
            const QString& said, QList<MailRefusal>& refusals) {
  ++report.refused;
  report.lastError = error;
  refusals << MailRefusal{line, who, page, said};
  // The whole list is passed each time, so the status line covers every refusal of the run so far.
  SayMailRefusals(refusals);
}

// Counts a message the mail component sent or refused.
void Count(MailReport& report, MailOutcome sent, bool page, const QString& line, const QString& address,
           QList<MailRefusal>& refusals) {
  if (sent == MailOutcome::Sent) {
    ++report.sent;
    return;
  }
  // The mailer's error is read right after its send, before the next SendEmail writes new settings
  // into it.
  const QString error = Mailer().LastError();
  Refuse(report, page, line, address, error, error, refusals);
}

// A recipient line that mail cannot be sent to (see
// EmailSettingsForm::LineProblem): nothing goes out; it is named by the
// whole line, as the e-mail window lists it, on the status line, in the
// report and in the log.
void RefuseLine(MailReport& report, bool page, const QString& line, const QString& problem,
                QList<MailRefusal>& refusals) {
  // said is the short form for the status line; error is the full form, with the line itself, for
  // the report and the log.
  const QString said = QStringLiteral("the recipient line is not one plain e-mail address (%1)").arg(problem);
  const QString error =
      QStringLiteral("The recipient line is not one plain e-mail address (%1): %2").arg(problem, line);
  // Logged here because SendEmail, which logs the other refusals, is never called for such a line.
  LogEvent(QStringLiteral("EMAIL SEND ERROR"), platform::SmtpMailer::kNotPlainAddress, error);
  Refuse(report, page, line, line, error, said, refusals);
}

}  // namespace

// One mailer for the whole program, made on first use; because SendEmail rewrites its host, login,
// encryption and port each time, a settings change takes effect at the next message.
platform::SmtpMailer& Mailer() {
  static platform::SmtpMailer mailer;
  return mailer;
}

void SetMailPacing(const MailPacing& pacing) { Pacing() = pacing; }

QString AbbreviateText(QString text, const QStringList& table) {
  for (const QString& line : table) {
    if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
    const qsizetype comma = line.indexOf(QLatin1Char(','));
    if (comma < 0) {
      LogEvent(QStringLiteral("Compress"), 1, QStringLiteral("A line of Abbreviations.txt holds no comma: ") + line);
      break;
    }
    const QString find = line.left(comma);
    // A line such as ",x" has nothing to find and is passed over rather than handed to replace.
    if (find.isEmpty()) continue;
    // Replacements build on each other in table order: with "WARNING,WRN" followed by "WRN,W", the
    // word WARNING ends up as "W".
    text.replace(find, line.mid(comma + 1), Qt::CaseInsensitive);
  }
  return text;
}

QString AbbreviateText(QString text) {
  // The table is read from the program folder on every call, so an edit to the file applies to the
  // next mailing.
  const auto table = platform::readLines(platform::programPath(QStringLiteral("Abbreviations.txt")));
  if (!table) {
    LogEvent(QStringLiteral("Compress"), 53, QStringLiteral("Abbreviations.txt not found"));
    return text;
  }
  return AbbreviateText(std::move(text), *table);
}

QString PagerText(const QString& productName, const QString& productText, bool useGivenText, const QString& headline) {
  static const QStringList bulleted = {QStringLiteral("Severe Thunderstorm Warning"), QStringLiteral("Tornado Warning"),
                                       QStringLiteral("Flash Flood Warning"), QStringLiteral("Flood Warning")};
  const qsizetype first = productText.indexOf(QLatin1Char('*'));
  if (bulleted.contains(productName) && first >= 0) {
    const qsizetype last = productText.lastIndexOf(QLatin1Char('*'));
    // Worked case: when the text after the last "*" is " HAIL.\r\n\r\n...", the blank line is
    // found at 6 and left(7) appends " HAIL.\r". If no end marker is found, nothing after the last
    // "*" is added.
    QString text = productText.mid(first, last - first + 1);
    const QString after = productText.mid(last + 1);
    qsizetype found = after.indexOf(QLatin1String("\r\n\r\n"));
    if (found < 0) found = after.indexOf(QLatin1String("\r\n "));
    if (found < 0) found = after.indexOf(QLatin1String("LAT...LON"));
    if (found >= 0) text += after.left(found + 1);
    return HalveBlankPairs(text);
  }
  // Other products, and a warning without bullets: the headline text.
  QString text = HalveBlankPairs(useGivenText ? productText : headline);
  const qsizetype dollars = text.lastIndexOf(QLatin1String("$$"));
  // Without "$$" the text is kept whole and untrimmed.
  if (dollars >= 0) text = text.left(dollars).trimmed();
  return text;
}

QStringList PagerPages(const QString& text, int perPage, int limit) {
  QStringList pages;
  // A perPage of zero or below (a missing field) yields no pages.
  if (perPage <= 0) return pages;
  QString rest = text;
  qsizetype total = 0;
  while (pages.size() < 40) {
    bool lastPage = false;
    if (rest.size() > perPage) {
      const int position = SplitPosition(rest, perPage);
      pages << rest.left(position - 1).trimmed();
      // The rest begins just after the blank that ended the page.
      rest = rest.mid(position - 1);
    } else {
      lastPage = true;
      if (rest.isEmpty()) break;
      pages << rest;
      rest.clear();
    }
    total += pages.last().size();
    if (limit > 0 && total >= limit) {
      // Worked case: with pages of 9 and 9 characters and limit 15, the total reaches 18, so the
      // second page is cut by 3 to 6 characters and no further pages are made.
      pages.last().chop(total - limit);
      break;
    }
    if (lastPage) break;
  }
  return pages;
}

QCoro::Task<MailOutcome> SendEmail(QString address, QString subject, QString body) {
  const EmailSettingsForm& settings = LiveEmailSettings();
  platform::SmtpMailer& mailer = Mailer();
  // Every call overwrites the host and the login, so an earlier recipient's settings never carry
  // over to the next one.
  mailer.ServerHost = settings.txtEmailServer;
  if (settings.chkAuthenticate == 1) {
    mailer.UserName = settings.txtSMTPUser;
    mailer.Password = settings.txtSMTPPass;
  } else {
    mailer.UserName.clear();
    mailer.Password.clear();
  }
  // gEmailEncryptFlag 1 selects SSL, 2 selects TLS, and any other value selects neither.
  mailer.SSL = gEmailEncryptFlag == 1 ? 1 : 0;
  mailer.TLS = gEmailEncryptFlag == 2 ? 1 : 0;
  mailer.AllowLoginWithoutEncryption = settings.chkAllowPlainLogin == 1;
  bool ok = false;
  const int port = settings.txtSMTPPort.trimmed().toInt(&ok);
  // The port is checked only after the other settings are written; a port that is not a number, or
  // is outside 1 to 65535, sends nothing.
  if (!ok || port <= 0 || port > 65535) co_return MailOutcome::SettingsError;
  mailer.Port = port;
  platform::MailMessage message;
  message.Subject = subject;
  message.Body = body;
  message.Sender = settings.txtEmailFrom;
  message.SenderName = QStringLiteral("Galecrest");
  message.AddRecipient(QString(), address);
  const int status = co_await mailer.Send(message);
  // Any status other than 1 counts as refused.
  if (status != 1) {
    LogEvent(QStringLiteral("EMAIL SEND ERROR"), status, mailer.LastError());
    co_return MailOutcome::Refused;
  }
  // A failure to close is only logged; the message still counts as sent.
  if (mailer.CloseConnection() != 1)
    LogEvent(QStringLiteral("EMAIL ERROR"), 1, QStringLiteral("Unable to close connection"));
  co_return MailOutcome::Sent;
}

QCoro::Task<MailReport> SendEmailAlert(QString productName, QString productText, bool useGivenText, QString headline) {
  MailReport report;
  const EmailSettingsForm& settings = LiveEmailSettings();
  const QStringList recipients = settings.listEmail();  // as it stands when sending begins
  QList<MailRefusal> refusals;
  auto fail = [] {
    SayMailSettingsFailure(QStringLiteral("There was an error sending mail. Check your email config settings."));
    LogEvent(QStringLiteral("Email"), 1, QStringLiteral("The mail settings cannot be used (the port is no number)"));
  };
  for (qsizetype r = 0; r < recipients.size(); ++r) {
    const QStringList fields = recipients[r].split(QLatin1Char(','));
    const QString address = fields.value(0);
    const int pager = Field(fields, 1), compress = Field(fields, 2), perPage = Field(fields, 3),
              limit = Field(fields, 4), seconds = Field(fields, 5);
    QString subject = productName;
    QString message =
        settings.txtLead + QStringLiteral("\r\n") + productText + QStringLiteral("\r\n") + settings.txtEnd;
    // A pager line gets PagerText instead of the body between the user's lead and end texts.
    if (pager == 1) message = PagerText(productName, productText, useGivenText, headline);

    bool tried = true;  // a message went to the mail server
    if (const QString problem = EmailSettingsForm::LineProblem(recipients[r]); !problem.isEmpty()) {
      RefuseLine(report, pager == 1, recipients[r], problem, refusals);
      tried = false;
    } else if (perPage <= 0) {
      if (compress == 1) message = AbbreviateText(message);
      const MailOutcome sent = co_await SendEmail(address, productName, message);
      // A settings failure ends the whole run at once, so later lines get nothing; the report
      // returned holds the counts so far.
      if (sent == MailOutcome::SettingsError) {
        fail();
        report.settingsError = true;
        co_return report;
      }
      Count(report, sent, pager == 1, recipients[r], address, refusals);
    } else {
      if (compress == 1) {
        message = AbbreviateText(message);
        subject = AbbreviateText(subject);
      }
      const QStringList pages = PagerPages(message, perPage, limit);
      for (qsizetype i = 0; i < pages.size(); ++i) {
        // Worked case: three pages get the titles "subject (1 of 3)" through "subject (3 of 3)".
        const QString title = subject + QStringLiteral(" (%1 of %2)").arg(i + 1).arg(pages.size());
        const QString page = pages[i];
        const MailOutcome sent = co_await SendEmail(address, title, page);
        if (sent == MailOutcome::SettingsError) {
          fail();
          report.settingsError = true;
          co_return report;
        }
        Count(report, sent, pager == 1, recipients[r], address, refusals);
        if (sent == MailOutcome::Sent) Frame().SetStatus(QStringLiteral("Mail Sent"));
        // The pause falls between pages only, never after the last one; 5 seconds at the default
        // 1000 ms per second is 5000 ms.
        if (seconds > 0 && i + 1 < pages.size()) {
          const QString waiting = QStringLiteral("Waiting %1 seconds...").arg(seconds);
          co_await Pause(seconds * Pacing().perSecondMs, waiting);
        }
      }
    }
    // There is no pause after the last line, and none after a line refused before anything reached
    // the server; the status text says two seconds whatever the pacing is.
    if (tried && r + 1 < recipients.size()) {
      const QString waiting = QStringLiteral("Waiting 2 seconds...");
      co_await Pause(Pacing().betweenRecipientsMs, waiting);
    }
  }
  // Said sent only once the server took every message; that also ends a
  // failure said by an earlier mailing.
  if (report.sent > 0 && report.refused == 0) {
    EndMailFailure();
    Frame().SetStatus(QStringLiteral("E-Mail Sent."));
  }
  co_return report;
}

QCoro::Task<MailReport> ProgramMailSender::SendEmailAlert(QString subject, QString body, bool useGivenText) {
  // With no headline, a pager line whose subject is not one of the four bulleted kinds gets empty
  // text unless useGivenText is set.
  const QString noHeadline;
  co_return co_await ::SendEmailAlert(subject, body, useGivenText, noHeadline);
}

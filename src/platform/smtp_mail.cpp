#include "smtp_mail.h"

#include <curl/curl.h>

#include <QLocale>
#include <QRandomGenerator>
#include <QtConcurrent>
#include <mutex>

#include <QCoroFuture>

namespace platform {

namespace {

// No line break may reach a header.
QString OneLine(QString text) {
  text.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
  return text.trimmed();
}

bool IsAscii(const QString& text) {
  for (QChar c : text)
    if (c.unicode() > 126 || c.unicode() < 32) return false;
  return true;
}

// A header text, encoded when it is not plain ASCII.
QByteArray HeaderText(const QString& text) {
  if (IsAscii(text)) return text.toLatin1();
  return "=?UTF-8?B?" + text.toUtf8().toBase64() + "?=";
}

QByteArray Mailbox(const QString& displayName, const QString& address) {
  const QString name = OneLine(displayName);
  const QByteArray addr = "<" + OneLine(address).toUtf8() + ">";
  if (name.isEmpty()) return addr;
  if (IsAscii(name)) {
    QString quoted = name;
    quoted.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('"'), QLatin1String("\\\""));
    return "\"" + quoted.toLatin1() + "\" " + addr;
  }
  return HeaderText(name) + " " + addr;
}

struct Exchange {
  QString url;
  QByteArray from;
  QList<QByteArray> recipients;
  QByteArray payload;
  QString user, password, caFile;
  bool requireTls = false;
  int timeout = 60;
};

struct Outcome {
  int status = 1;
  QString error;
};

size_t ReadPayload(char* buffer, size_t size, size_t count, void* user) {
  auto* source = static_cast<std::pair<const QByteArray*, qsizetype>*>(user);
  const qsizetype left = source->first->size() - source->second;
  const qsizetype n = qMin<qsizetype>(left, qsizetype(size * count));
  if (n <= 0) return 0;
  memcpy(buffer, source->first->constData() + source->second, size_t(n));
  source->second += n;
  return size_t(n);
}

// One SMTP exchange; runs on a worker thread.
Outcome Run(const Exchange& x) {
  Outcome out;
  CURL* curl = curl_easy_init();
  if (!curl)
    return {SmtpMailer::kTransportBase + CURLE_FAILED_INIT, QStringLiteral("The mail library could not start.")};
  char error[CURL_ERROR_SIZE] = {0};
  const QByteArray url = x.url.toUtf8(), user = x.user.toUtf8(), password = x.password.toUtf8(),
                   ca = x.caFile.toLocal8Bit();
  curl_easy_setopt(curl, CURLOPT_URL, url.constData());
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, long(qMin(x.timeout, 30)));
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, long(x.timeout));
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!ca.isEmpty()) curl_easy_setopt(curl, CURLOPT_CAINFO, ca.constData());
  if (x.requireTls) curl_easy_setopt(curl, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
  if (!user.isEmpty()) {
    curl_easy_setopt(curl, CURLOPT_USERNAME, user.constData());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, password.constData());
  }
  curl_easy_setopt(curl, CURLOPT_MAIL_FROM, x.from.constData());
  curl_slist* rcpt = nullptr;
  for (const QByteArray& r : x.recipients) rcpt = curl_slist_append(rcpt, r.constData());
  curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, rcpt);
  std::pair<const QByteArray*, qsizetype> source{&x.payload, 0};
  curl_easy_setopt(curl, CURLOPT_READFUNCTION, ReadPayload);
  curl_easy_setopt(curl, CURLOPT_READDATA, &source);
  curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);

  const CURLcode code = curl_easy_perform(curl);
  if (code != CURLE_OK) {
    long reply = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply);
    out.status = reply >= 400 ? int(reply) : SmtpMailer::kTransportBase + int(code);
    out.error = QString::fromUtf8(error[0] ? error : curl_easy_strerror(code));
  }
  curl_slist_free_all(rcpt);
  curl_easy_cleanup(curl);
  return out;
}

}  // namespace

// Starts the exchange on a worker thread.  (Built outside the coroutine, so
// that no temporary of the co_await lives in its frame.)
static QFuture<Outcome> StartExchange(const SmtpMailer& mailer, const MailMessage& message) {
  static std::once_flag initialised;
  std::call_once(initialised, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  Exchange x;
  x.url = QStringLiteral("%1://%2:%3")
              .arg(mailer.SSL == 1 ? QStringLiteral("smtps") : QStringLiteral("smtp"), OneLine(mailer.ServerHost))
              .arg(mailer.Port);
  x.from = "<" + OneLine(message.Sender).toUtf8() + ">";
  for (const auto& recipient : message.Recipients()) x.recipients << "<" + OneLine(recipient.second).toUtf8() + ">";
  x.payload = SmtpMailer::Compose(message, QDateTime::currentDateTime());
  x.user = mailer.UserName;
  x.password = mailer.Password;
  x.caFile = mailer.CaFile;
  x.requireTls = mailer.SSL == 1 || mailer.TLS == 1;
  x.timeout = mailer.TimeoutSeconds > 0 ? mailer.TimeoutSeconds : 60;
  return QtConcurrent::run([x = std::move(x)] { return Run(x); });
}

int MailMessage::AddRecipient(const QString& displayName, const QString& address) {
  if (OneLine(address).isEmpty()) return 0;
  recipients_.append({displayName, address});
  return 1;
}

QByteArray SmtpMailer::Compose(const MailMessage& message, const QDateTime& now) {
  QByteArray out;
  out += "Date: " + QLocale::c().toString(now, QStringLiteral("ddd, dd MMM yyyy HH:mm:ss ")).toLatin1();
  const int offset = now.offsetFromUtc() / 60;
  out +=
      QString::asprintf("%c%02d%02d", offset < 0 ? '-' : '+', qAbs(offset) / 60, qAbs(offset) % 60).toLatin1() + "\r\n";
  out += "From: " + Mailbox(QString(), message.Sender) + "\r\n";
  QList<QByteArray> to;
  for (const auto& [name, address] : message.Recipients()) to << Mailbox(name, address);
  out += "To: " + to.join(", ") + "\r\n";
  out += "Subject: " + HeaderText(OneLine(message.Subject)) + "\r\n";
  out += "Message-ID: <" + QByteArray::number(now.toMSecsSinceEpoch()) + "." +
         QByteArray::number(QRandomGenerator::global()->generate64(), 16) + "@galecrest>\r\n";
  out += "MIME-Version: 1.0\r\nContent-Type: text/plain; charset=UTF-8\r\nContent-Transfer-Encoding: 8bit\r\n\r\n";
  // Body lines end in CR LF whatever they came with.
  QString body = message.Body;
  body.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
  out += body.toUtf8().replace("\n", "\r\n");
  if (!out.endsWith("\r\n")) out += "\r\n";
  return out;
}

QCoro::Task<int> SmtpMailer::Send(MailMessage message) {
  lastError_.clear();
  if (message.Recipients().isEmpty()) {
    lastError_ = QStringLiteral("The message has no recipient.");
    co_return kNoRecipient;
  }
  const bool encrypted = SSL == 1 || TLS == 1;
  if (!UserName.isEmpty() && !encrypted && !AllowLoginWithoutEncryption) {
    lastError_ = QStringLiteral(
        "The mail server login is sent only over SSL or TLS; choose SSL or TLS, or allow "
        "the login without encryption.");
    co_return kLoginNeedsEncryption;
  }
  QFuture<Outcome> exchange = StartExchange(*this, message);
  const Outcome outcome = co_await exchange;
  lastError_ = outcome.error;
  co_return outcome.status;
}

}  // namespace platform

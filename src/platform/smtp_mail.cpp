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

// No line of a message may be longer than this many characters (CR LF not counted).
constexpr qsizetype kMaxLine = 998;

// The line length a header is folded at where it can be (RFC 5322's
// recommendation); kMaxLine is the limit.
constexpr qsizetype kFoldAt = 78;

// A text as encoded words of at most 75 characters each, one to a line
// (the later lines begin with a blank), cut between characters.
QByteArray EncodedWords(const QString& text) {
  const QByteArray utf8 = text.toUtf8();
  QList<QByteArray> words;
  constexpr qsizetype kChunk = 45;  // 60 base64 characters: "=?UTF-8?B?" + 60 + "?=" is 72
  for (qsizetype at = 0; at < utf8.size();) {
    qsizetype end = qMin(at + kChunk, utf8.size());
    // Never between the bytes of one character.
    while (end < utf8.size() && end > at + 1 && (uchar(utf8[end]) & 0xC0) == 0x80) --end;
    words << "=?UTF-8?B?" + utf8.mid(at, end - at).toBase64() + "?=";
    at = end;
  }
  return words.join("\r\n ");
}

// A header text, encoded when it is not plain ASCII or would not fit on its
// line after a label of labelSize characters.
QByteArray HeaderText(const QString& text, qsizetype labelSize = 0) {
  if (IsAscii(text) && labelSize + text.size() <= kMaxLine) return text.toLatin1();
  return EncodedWords(text);
}

// The body's lines, CR LF ended, with the transfer encoding that carries
// them: as they are ("8bit") while every line fits the line limit, else
// quoted-printable, whose lines are at most 76 characters and which the
// receiver turns back into the very same text.
struct EncodedBody {
  QByteArray encoding;
  QByteArray text;
};

QByteArray QuotedPrintable(const QList<QByteArray>& lines) {
  static const char kHex[] = "0123456789ABCDEF";
  QByteArray out;
  for (qsizetype i = 0; i < lines.size(); ++i) {
    const QByteArray& line = lines[i];
    qsizetype column = 0;
    for (qsizetype k = 0; k < line.size(); ++k) {
      const uchar c = uchar(line[k]);
      const bool blank = c == ' ' || c == '\t';
      const bool literal = (c >= 33 && c <= 126 && c != '=') || (blank && k + 1 < line.size());
      const qsizetype width = literal ? 1 : 3;
      if (column + width > 75) {  // a soft break: "=" ends the line at column 76
        out += "=\r\n";
        column = 0;
      }
      if (literal) {
        out += char(c);
      } else {
        out += '=';
        out += kHex[c >> 4];
        out += kHex[c & 15];
      }
      column += width;
    }
    if (i + 1 < lines.size()) out += "\r\n";
  }
  return out;
}

EncodedBody EncodeBody(const QString& body) {
  QString text = body;
  text.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
  const QByteArray utf8 = text.toUtf8();
  const QList<QByteArray> lines = utf8.split('\n');
  bool fits = true;
  for (const QByteArray& line : lines) fits = fits && line.size() <= kMaxLine;
  EncodedBody out;
  if (fits) {
    out.encoding = "8bit";
    out.text = lines.join("\r\n");
  } else {
    out.encoding = "quoted-printable";
    out.text = QuotedPrintable(lines);
  }
  if (!out.text.isEmpty() && !out.text.endsWith("\r\n")) out.text += "\r\n";
  return out;
}

// A text folded before its blanks where a line would pass 78 characters
// (a line without a blank stays whole; no line is blanks alone): unfolded,
// the very same text.
QByteArray FoldAtBlanks(const QByteArray& text) {
  QByteArray out;
  qsizetype column = 0;
  for (const QByteArray& word : text.split(' ')) {
    if (!out.isEmpty()) {
      if (!word.isEmpty() && column + 1 + word.size() > kFoldAt) {
        out += "\r\n";
        column = 0;
      }
      out += ' ';
      ++column;
    }
    out += word;
    column += word.size();
  }
  return out;
}

// The length of the longest line of a header piece (CR LF not counted).
qsizetype LongestLineSize(const QByteArray& piece) {
  qsizetype longest = 0;
  for (const QByteArray& line : piece.split('\n')) longest = qMax(longest, line.size() - (line.endsWith('\r') ? 1 : 0));
  return longest;
}

// One address of an address header: the address alone, or with its
// display name the name quoted while it is plain ASCII (folded at its
// blanks when it is longer than a line), else as encoded words on lines of
// their own, and the address in angle brackets after it.
QByteArray Mailbox(const QString& displayName, const QString& address) {
  const QString name = OneLine(displayName);
  if (name.isEmpty()) return OneLine(address).toUtf8();
  const QByteArray addr = "<" + OneLine(address).toUtf8() + ">";
  if (IsAscii(name)) {
    QString quoted = name;
    quoted.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('"'), QLatin1String("\\\""));
    QByteArray mailbox = "\"" + quoted.toLatin1() + "\" " + addr;
    if (mailbox.size() > kFoldAt) mailbox = FoldAtBlanks(mailbox);
    // Room on each line for the header's label ("From: ") or a blank
    // before it, and a comma after it.
    if (LongestLineSize(mailbox) + 8 <= kMaxLine) return mailbox;
  }
  return EncodedWords(name) + " " + addr;
}

// The length of the first and of the last line of a header piece.
qsizetype FirstLineSize(const QByteArray& piece) {
  const qsizetype end = piece.indexOf("\r\n");
  return end < 0 ? piece.size() : end;
}
qsizetype LastLineSize(const QByteArray& piece) {
  const qsizetype start = piece.lastIndexOf("\r\n");
  return start < 0 ? piece.size() : piece.size() - start - 2;
}

// An address header ("To: "): the mailboxes separated by commas, folded
// after a comma wherever the line would pass 78 characters, each
// continuation line beginning with a blank, so that no line passes the
// limit however many the recipients.
QByteArray AddressHeader(const QByteArray& label, const QList<QByteArray>& mailboxes) {
  QByteArray out = label;
  qsizetype column = label.size();
  for (qsizetype i = 0; i < mailboxes.size(); ++i) {
    const QByteArray& mailbox = mailboxes[i];
    const qsizetype comma = i + 1 < mailboxes.size() ? 1 : 0;
    if (i > 0) {
      out += ',';
      ++column;
      if (column + 1 + FirstLineSize(mailbox) + comma > kFoldAt) {
        out += "\r\n";
        column = 0;
      }
      out += ' ';
      ++column;
    }
    out += mailbox;
    column = mailbox.contains("\r\n") ? LastLineSize(mailbox) : column + mailbox.size();
  }
  return out + "\r\n";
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

// The server's replies as libcurl reads them, a line at a time: a reply
// goes on while its code is followed by "-".  Only the server's lines come
// here, never the client's (which carry the login).  The refusal is kept:
// after it libcurl may still end the session ("221 Bye").
struct Replies {
  QByteArray reading;  // the reply being read
  QByteArray refusal;  // the last whole reply of code 400 or above: its code and its text
};

size_t ReadReply(char* data, size_t size, size_t count, void* user) {
  auto* replies = static_cast<Replies*>(user);
  const size_t n = size * count;
  const QByteArray line = QByteArray(data, qsizetype(n)).trimmed();
  if (line.size() >= 3) {
    if (replies->reading.isEmpty()) replies->reading = line.left(3);
    const QByteArray text = line.mid(4).trimmed();
    if (!text.isEmpty()) replies->reading += " " + text;
    if (line.size() == 3 || line[3] != '-') {
      if (replies->reading.at(0) >= '4') replies->refusal = replies->reading;
      replies->reading.clear();
    }
  }
  return n;
}

// One SMTP exchange; runs on a worker thread.
Outcome Run(const Exchange& x) {
  Outcome out;
  Replies replies;  // outlives the handle: its cleanup may still read the server's farewell
  CURL* curl = curl_easy_init();
  if (!curl)
    return {SmtpMailer::kTransportBase + CURLE_FAILED_INIT, QStringLiteral("The mail library could not start.")};
  char error[CURL_ERROR_SIZE] = {0};
  const QByteArray url = x.url.toUtf8(), user = x.user.toUtf8(), password = x.password.toUtf8(),
                   ca = x.caFile.toLocal8Bit();
  curl_easy_setopt(curl, CURLOPT_URL, url.constData());
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, ReadReply);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &replies);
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
    // A refusal is said in the server's own words.
    if (reply >= 400 && replies.refusal.startsWith(QByteArray::number(reply)))
      out.error = QString::fromUtf8(replies.refusal);
    else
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

QString AddressProblem(const QString& address) {
  if (address.isEmpty()) return QStringLiteral("it is empty");
  // The limit of a path in the mail exchange (RFC 5321), in the bytes that go out.
  if (address.toUtf8().size() > 254) return QStringLiteral("it is longer than 254 characters");
  for (const char c : {'"', '<', '>', '(', ')'})
    if (address.contains(QLatin1Char(c))) return QStringLiteral("it holds a display name or quotes");
  if (address.contains(QLatin1Char(','))) return QStringLiteral("it holds a comma");
  if (address.contains(QLatin1Char(';'))) return QStringLiteral("it holds a semicolon");
  for (const QChar c : address) {
    if (c.isSpace()) return QStringLiteral("it holds blanks");
    if (c.unicode() < 32 || c.unicode() == 127 || c.category() == QChar::Other_Control)
      return QStringLiteral("it holds control characters");
  }
  for (const char c : {':', '[', ']', '\\'})
    if (address.contains(QLatin1Char(c))) return QStringLiteral("it holds \"%1\"").arg(QLatin1Char(c));
  const qsizetype at = address.indexOf(QLatin1Char('@'));
  if (at < 0) return QStringLiteral("it has no \"@\"");
  if (address.indexOf(QLatin1Char('@'), at + 1) >= 0) return QStringLiteral("it holds more than one \"@\"");
  if (at == 0 || at == address.size() - 1) return QStringLiteral("it has nothing before or after its \"@\"");
  return QString();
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
  out += "From: " + Mailbox(message.SenderName, message.Sender) + "\r\n";
  QList<QByteArray> to;
  for (const auto& [name, address] : message.Recipients()) to << Mailbox(name, address);
  out += AddressHeader("To: ", to);
  const QByteArray subjectLabel = "Subject: ";
  out += subjectLabel + HeaderText(OneLine(message.Subject), subjectLabel.size()) + "\r\n";
  out += "Message-ID: <" + QByteArray::number(now.toMSecsSinceEpoch()) + "." +
         QByteArray::number(QRandomGenerator::global()->generate64(), 16) + "@galecrest>\r\n";
  // Body lines end in CR LF whatever they came with.
  const EncodedBody body = EncodeBody(message.Body);
  out += "MIME-Version: 1.0\r\nContent-Type: text/plain; charset=UTF-8\r\nContent-Transfer-Encoding: " + body.encoding +
         "\r\n\r\n";
  out += body.text;
  return out;
}

QCoro::Task<int> SmtpMailer::Send(MailMessage message) {
  lastError_.clear();
  if (message.Recipients().isEmpty()) {
    lastError_ = QStringLiteral("The message has no recipient.");
    co_return kNoRecipient;
  }
  for (const auto& recipient : message.Recipients()) {
    const QString address = recipient.second.trimmed();
    const QString problem = AddressProblem(address);
    if (problem.isEmpty()) continue;
    const QString shown = address.size() > 80 ? address.left(77) + QStringLiteral("...") : address;
    lastError_ = QStringLiteral("The address %1 is not one plain e-mail address: %2.").arg(OneLine(shown), problem);
    co_return kNotPlainAddress;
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

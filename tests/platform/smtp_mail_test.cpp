// The mail component against a real SMTP server on 127.0.0.1: plain,
// STARTTLS and SSL with the test's own certificate, with and without a
// login; refusals in the server's own words, a server that is down, an
// untrusted certificate, and a login that would go over a plain
// connection; lines longer than mail allows, which the server refuses.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDeadlineTimer>
#include <QTcpSocket>
#include <QTimeZone>

#include "platform/smtp_mail.h"
#include "support/smtp_test_server.h"
#include "support/wait.h"

using platform::MailMessage;
using platform::SmtpMailer;
using testing_support::Await;
using testing_support::SmtpTestServer;

namespace {

MailMessage Message(const QString& to = "spotter@example.org") {
  MailMessage m;
  m.Subject = "Tornado Warning";
  m.Body = "BULLETIN - EAS ACTIVATION REQUESTED\r\nTornado Warning\n.\nThe end";
  m.Sender = "alerts@example.net";
  m.AddRecipient("Galecrest", to);
  return m;
}

// A short warning from the alerts address, without recipients yet.
MailMessage WarningMessage() {
  MailMessage message;
  message.Subject = "Tornado Warning";
  message.Body = "Take cover now.";
  message.Sender = "alerts@example.net";
  return message;
}

SmtpMailer Mailer(const SmtpTestServer& server, int ssl, int tls, const QString& user = {}) {
  SmtpMailer mailer;
  mailer.ServerHost = "127.0.0.1";
  mailer.Port = server.Port();
  mailer.SSL = ssl;
  mailer.TLS = tls;
  mailer.UserName = user;
  mailer.Password = user.isEmpty() ? QString() : "secret word";
  mailer.CaFile = SmtpTestServer::CertificateFile();
  mailer.TimeoutSeconds = 30;
  return mailer;
}

TEST(SmtpMail, SendsOverEachKindOfConnection) {
  struct Case {
    const char* mode;
    int ssl, tls;
    const char* login;
    bool allowPlain;
  };
  const Case cases[] = {
      {"plain", 0, 0, "", false},           {"plain", 0, 0, "weather", true},  // the user allowed a plain login
      {"starttls", 0, 1, "weather", false}, {"ssl", 1, 0, "weather", false},  {"ssl", 1, 0, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.mode) + " " + c.login);
    const QString login = *c.login ? QString(c.login) + ":secret word" : QString();
    SmtpTestServer server({c.mode, login, {}});
    ASSERT_TRUE(server.Started());
    SmtpMailer mailer = Mailer(server, c.ssl, c.tls, c.login);
    mailer.AllowLoginWithoutEncryption = c.allowPlain;
    ASSERT_EQ(Await(mailer.Send(Message()), 60000), 1) << mailer.LastError().toStdString();
    ASSERT_TRUE(server.WaitForMessages(1));
    const QByteArray got = server.Messages().first();
    EXPECT_TRUE(got.contains("X-Envelope-From: alerts@example.net\r\n"));
    EXPECT_TRUE(got.contains("X-Envelope-To: spotter@example.org\r\n"));
    EXPECT_TRUE(got.contains(QByteArray("X-Login: ") + c.login + "\r\n"));
    EXPECT_TRUE(got.contains(QByteArray("X-Tls: ") + (std::string(c.mode) == "plain" ? "no" : "yes")));
    EXPECT_TRUE(got.contains("Subject: Tornado Warning\r\n"));
    EXPECT_TRUE(got.contains("To: \"Galecrest\" <spotter@example.org>\r\n"));
    EXPECT_TRUE(got.contains("\r\n\r\nBULLETIN - EAS ACTIVATION REQUESTED\r\nTornado Warning\r\n.\r\nThe end\r\n"))
        << got.toStdString();
  }
}

// Every failure is a failure: never 1, always a reason.
TEST(SmtpMail, FailuresAreReportedAsSuch) {
  SmtpTestServer server({"starttls", "weather:secret word", {"nobody@example.org"}});
  ASSERT_TRUE(server.Started());

  SmtpMailer untrusted = Mailer(server, 0, 1, "weather");
  untrusted.CaFile.clear();  // the system's authorities do not know the test's certificate
  const int status = Await(untrusted.Send(Message()), 60000);
  EXPECT_GT(status, SmtpMailer::kTransportBase) << untrusted.LastError().toStdString();

  // A login over a plain connection is refused before anything is sent.
  SmtpMailer plain = Mailer(server, 0, 0, "weather");
  EXPECT_EQ(Await(plain.Send(Message()), 60000), SmtpMailer::kLoginNeedsEncryption);
  EXPECT_TRUE(plain.LastError().contains("SSL or TLS"));

  SmtpMailer down;
  down.ServerHost = "127.0.0.1";
  down.Port = SmtpTestServer::ClosedPort();
  EXPECT_GT(Await(down.Send(Message()), 60000), SmtpMailer::kTransportBase);
  EXPECT_FALSE(down.LastError().isEmpty());

  SmtpMailer nobody = Mailer(server, 0, 1, "weather");
  EXPECT_EQ(Await(nobody.Send(MailMessage()), 60000), SmtpMailer::kNoRecipient);
  EXPECT_TRUE(server.Messages().isEmpty());
}

// What the server refuses is said in its own words, whatever the stage
// of the exchange: a recipient, the login, the message itself.
TEST(SmtpMail, RefusalsAreSaidInTheServersOwnWords) {
  struct Case {
    const char* what;
    SmtpTestServer::Options server;
    const char* password;
    int status;
    const char* said;
  };
  const Case cases[] = {
      {"a recipient",
       {"starttls", "weather:secret word", {"nobody@example.org"}},
       "secret word",
       550,
       "550 5.1.1 No such user here"},
      {"the login",
       {"starttls", "weather:secret word", {}},
       "guess",
       535,
       "535 5.7.8 Authentication credentials invalid"},
      {"the message",
       {"starttls", "weather:secret word", {}, 4000},
       "secret word",
       552,
       "552 Error: Too much mail data"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SmtpTestServer server(c.server);
    ASSERT_TRUE(server.Started());
    SmtpMailer mailer = Mailer(server, 0, 1, "weather");
    mailer.Password = c.password;
    MailMessage message = Message("nobody@example.org");
    message.Body = QStringList(100, QString(80, QLatin1Char('w'))).join("\r\n");  // 8,200 characters
    EXPECT_EQ(Await(mailer.Send(message), 60000), c.status);
    EXPECT_EQ(mailer.LastError(), c.said);
    EXPECT_TRUE(server.Messages().isEmpty());
  }
}

// The server's answer to a message of one line, over a plain exchange of our own.
QByteArray ReplyToLine(int port, const QByteArray& line) {
  QTcpSocket socket;
  socket.connectToHost(QStringLiteral("127.0.0.1"), quint16(port));
  if (!socket.waitForConnected(10000)) return "no connection";
  auto reply = [&socket] {  // the last line of the next whole reply
    QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired()) {
      while (socket.canReadLine()) {
        const QByteArray got = socket.readLine();
        if (got.size() < 4 || got[3] != '-') return got.trimmed();
      }
      socket.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
    }
    return QByteArray("no reply");
  };
  reply();
  for (const QByteArray command : {"EHLO galecrest", "MAIL FROM:<a@example.net>", "RCPT TO:<b@example.org>", "DATA"}) {
    socket.write(command + "\r\n");
    reply();
  }
  socket.write("Subject: one line\r\n\r\n" + line + "\r\n.\r\n");
  return reply();
}

// The test server holds the line limit as a real one does.
TEST(SmtpMail, TheTestServerRefusesLinesOverTheLimit) {
  SmtpTestServer server({});
  ASSERT_TRUE(server.Started());
  EXPECT_TRUE(ReplyToLine(server.Port(), QByteArray(998, 'x')).startsWith("250"));
  EXPECT_EQ(ReplyToLine(server.Port(), QByteArray(999, 'x')), "500 Line too long (see RFC5321 4.5.3.1.6)");
  EXPECT_EQ(server.Messages().size(), 1);
}

// Whatever the lines of a message, none goes over the limit, and the reader
// gets the very text that was sent.
TEST(SmtpMail, LongLinesArriveWholeWithinTheLineLimit) {
  QString words;  // a page: a product's text joined into one line
  while (words.size() < 1103) words += QStringLiteral("Doppler radar indicated a tornado near Ames. ");
  words.truncate(1103);
  QString awkward = QStringLiteral(".leading dot, = signs =3D, tabs\t and blanks at the end  \r\n");
  awkward += QStringLiteral("Québec — ") + QString(1200, QLatin1Char('=')) + QStringLiteral(" \r\n\t\r\nlast");
  struct Case {
    const char* what;
    QString subject, body;
    const char* encoding;
  };
  const Case cases[] = {
      {"a page of 1,103 characters", "Tornado Warning - Update", words, "quoted-printable"},
      {"a line of 998", "Tornado Warning", QString(998, QLatin1Char('x')) + "\r\nnext", "8bit"},
      {"a line of 999", "Tornado Warning", QString(999, QLatin1Char('x')), "quoted-printable"},
      {"signs, blanks and accents", "Avertissement de tornade — Québec", awkward, "quoted-printable"},
      {"a long subject", words, "short", "8bit"},
      {"a long accented subject", QString(400, QChar(0x00E9)), "short", "8bit"},
  };
  SmtpTestServer server({});
  ASSERT_TRUE(server.Started());
  int sent = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SmtpMailer mailer = Mailer(server, 0, 0);
    MailMessage message = Message();
    message.Subject = c.subject;
    message.Body = c.body;
    ASSERT_EQ(Await(mailer.Send(message), 60000), 1) << mailer.LastError().toStdString();
    ASSERT_TRUE(server.WaitForMessages(++sent));
    const QByteArray got = server.Messages().last();
    EXPECT_LE(SmtpTestServer::LongestLine(got), 998);
    EXPECT_TRUE(got.contains(QByteArray("Content-Transfer-Encoding: ") + c.encoding + "\r\n"));
    const SmtpTestServer::Shown shown = server.ShownMessages().value(sent - 1);
    EXPECT_EQ(shown.subject, c.subject);
    EXPECT_EQ(shown.body, c.body + "\r\n");
  }
}

// The lines of a message's header, unfolded lines apart ("To: a,", " b").
QList<QByteArray> HeaderLines(const QByteArray& message, const QByteArray& name) {
  QList<QByteArray> lines;
  const QList<QByteArray> all = message.left(message.indexOf("\r\n\r\n")).split('\n');
  for (qsizetype i = 0; i < all.size(); ++i) {
    if (!all[i].startsWith(name + ":")) continue;
    lines << all[i].trimmed();
    while (i + 1 < all.size() && (all[i + 1].startsWith(' ') || all[i + 1].startsWith('\t')))
      lines << all[++i].chopped(1);
  }
  return lines;
}

// However many the recipients and however long their names, no line of the
// header passes the limit: the list is folded after the commas between its
// addresses (at 78 characters where it can be), a name too long for a line
// goes as encoded words, and the reader gets every recipient as given.
TEST(SmtpMail, LongRecipientListsArriveWholeWithinTheLineLimit) {
  struct Recipient {
    QString name, address;
  };
  QList<Recipient> named, bare;
  for (int i = 1; i <= 50; ++i) {
    named << Recipient{QStringLiteral("Spotter %1").arg(i), QStringLiteral("spotter%1@example.org").arg(i)};
    bare << Recipient{QString(), QStringLiteral("net%1@example.org").arg(i)};
  }
  QString network;  // a display name longer than a line
  while (network.size() < 1200) network += QStringLiteral("Storm Spotter Network ");
  network = network.trimmed();
  struct Case {
    const char* what;
    QList<Recipient> to;
    qsizetype widest;  // the longest line of the "To:" header allowed
  };
  const Case cases[] = {
      {"fifty named recipients", named, 78},
      {"fifty addresses without names", bare, 78},
      {"a name longer than a line", {{network, "network@example.org"}, {"Galecrest", "spotter@example.org"}}, 998},
      {"an accented name among others", {{"Observateur — Québec", "quebec@example.org"}, named[0], bare[0]}, 78},
  };
  SmtpTestServer server({});
  ASSERT_TRUE(server.Started());
  int sent = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SmtpMailer mailer = Mailer(server, 0, 0);
    MailMessage message = WarningMessage();
    QStringList expected;
    for (const Recipient& r : c.to) {
      message.AddRecipient(r.name, r.address);
      expected << r.name + " <" + r.address + ">";
    }
    ASSERT_EQ(Await(mailer.Send(message), 60000), 1) << mailer.LastError().toStdString();
    ASSERT_TRUE(server.WaitForMessages(++sent));
    const QByteArray got = server.Messages().last();
    EXPECT_LE(SmtpTestServer::LongestLine(got), 998);
    const QList<QByteArray> to = HeaderLines(got, "To");
    ASSERT_FALSE(to.isEmpty()) << got.toStdString();
    for (const QByteArray& line : to) EXPECT_LE(line.size(), c.widest) << line.toStdString();
    if (c.to.size() > 10) {
      EXPECT_GT(to.size(), 10) << "folded after the commas";
    }
    for (const Recipient& r : c.to)
      EXPECT_TRUE(got.contains("X-Envelope-To: " + r.address.toLatin1() + "\r\n")) << r.address.toStdString();
    EXPECT_EQ(server.ShownMessages().value(sent - 1).to, expected);
  }
}

TEST(SmtpMail, ComposedHeadersCannotBeExtendedByTheirTexts) {
  MailMessage m;
  m.Subject = "Flood Warning\r\nBcc: everyone@example.org";
  m.Sender = "alerts@example.net\nBcc: x@example.org";
  m.AddRecipient("Galecrest", "spotter@example.org");
  m.Body = "line one\nline two\r";
  const QByteArray text = SmtpMailer::Compose(m, QDateTime(QDate(2026, 12, 14), QTime(9, 5), QTimeZone(-6 * 3600)));
  EXPECT_FALSE(text.contains("\r\nBcc:")) << text.toStdString();
  EXPECT_TRUE(text.startsWith("Date: Mon, 14 Dec 2026 09:05:00 -0600\r\n"));
  EXPECT_TRUE(text.contains("Subject: Flood Warning  Bcc: everyone@example.org\r\n"));
  EXPECT_TRUE(text.endsWith("\r\n\r\nline one\r\nline two\r\n"));

  MailMessage accented;
  accented.Subject = "Avertissement de tornade — Québec";
  accented.AddRecipient("Galecrest", "a@example.org");
  EXPECT_TRUE(SmtpMailer::Compose(accented, QDateTime::currentDateTime()).contains("Subject: =?UTF-8?B?"));
}

// A message goes only to plain addresses: one addressed to any other text
// (a display name, two addresses, blanks, no "@", too long) is not sent at
// all, to no recipient, and is a failure that says why.  Blanks around an
// address are left out.
TEST(SmtpMail, SendsOnlyToPlainAddresses) {
  const QString longest = QString(242, QLatin1Char('r')) + "@example.org";  // 254 characters
  const struct {
    const char* what;
    QStringList to;
    const char* why;  // empty: sent, to the addresses as given without their blanks
  } cases[] = {
      {"a plain address", {"spotter@example.org"}, ""},
      {"254 characters", {longest}, ""},
      {"blanks around it", {" spotter@example.org\t"}, ""},
      {"a name with a comma, cut at its comma", {"\"Roe"}, "it holds a display name or quotes"},
      {"a name", {"Rita Roe <rita@example.org>"}, "it holds a display name or quotes"},
      {"an address in angle brackets", {"<rita@example.org>"}, "it holds a display name or quotes"},
      {"a comment", {"rita@example.org(Rita)"}, "it holds a display name or quotes"},
      {"two addresses", {"rita@example.org,sam@example.org"}, "it holds a comma"},
      {"two addresses with a semicolon", {"rita@example.org;sam@example.org"}, "it holds a semicolon"},
      {"a blank inside", {"rita roe@example.org"}, "it holds blanks"},
      {"a line break inside", {"rita@example.org\r\nBcc: all@example.org"}, "it holds blanks"},
      {"a control character", {QString("rita@example.org") + QChar(0x7F)}, "it holds control characters"},
      {"a route", {"@relay.example.net:rita@example.org"}, "it holds \":\""},
      {"no @", {"rita.example.org"}, "it has no \"@\""},
      {"two @", {"rita@roe@example.org"}, "it holds more than one \"@\""},
      {"nothing before the @", {"@example.org"}, "it has nothing before or after its \"@\""},
      {"255 characters", {"r" + longest}, "it is longer than 254 characters"},
      {"one bad among good ones", {"spotter@example.org", "Rita Roe <rita@example.org>"}, "it holds a display name"},
  };
  SmtpTestServer server({});
  ASSERT_TRUE(server.Started());
  int sent = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SmtpMailer mailer = Mailer(server, 0, 0);
    MailMessage message = WarningMessage();
    for (const QString& to : c.to) message.AddRecipient(QString(), to);
    const int status = Await(mailer.Send(message), 60000);
    if (*c.why) {
      EXPECT_EQ(status, SmtpMailer::kNotPlainAddress);
      EXPECT_TRUE(mailer.LastError().contains("is not one plain e-mail address: " + QString(c.why)))
          << mailer.LastError().toStdString();
      EXPECT_FALSE(mailer.LastError().contains('\n'));
      EXPECT_EQ(server.Messages().size(), sent) << "nothing sent";
      continue;
    }
    ASSERT_EQ(status, 1) << mailer.LastError().toStdString();
    ASSERT_TRUE(server.WaitForMessages(++sent));
    const QByteArray got = server.Messages().last();
    const QByteArray address = c.to[0].trimmed().toLatin1();
    EXPECT_TRUE(got.contains("X-Envelope-To: " + address + "\r\n"));
    EXPECT_TRUE(got.contains("\r\nTo: " + address + "\r\n")) << got.toStdString();
  }
}

// The sender's name goes with the sender's address on "From:"; a recipient
// without a name is its address alone on "To:".
TEST(SmtpMail, TheSendersNameGoesOnFrom) {
  SmtpTestServer server({});
  ASSERT_TRUE(server.Started());
  SmtpMailer mailer = Mailer(server, 0, 0);
  MailMessage message = WarningMessage();
  message.SenderName = "Galecrest";
  message.AddRecipient(QString(), "spotter@example.org");
  ASSERT_EQ(Await(mailer.Send(message), 60000), 1) << mailer.LastError().toStdString();
  ASSERT_TRUE(server.WaitForMessages(1));
  const QByteArray got = server.Messages().first();
  EXPECT_TRUE(got.contains("X-Envelope-From: alerts@example.net\r\n"));
  EXPECT_TRUE(got.contains("\r\nFrom: \"Galecrest\" <alerts@example.net>\r\nTo: spotter@example.org\r\n"))
      << got.toStdString();
  const SmtpTestServer::Shown shown = server.ShownMessages().value(0);
  EXPECT_EQ(shown.from, QStringList({"Galecrest <alerts@example.net>"}));
  EXPECT_EQ(shown.to, QStringList({" <spotter@example.org>"}));
}

}  // namespace

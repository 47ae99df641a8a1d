// The mail component against a real SMTP server on 127.0.0.1: plain,
// STARTTLS and SSL with the test's own certificate, with and without a
// login; refusals, a server that is down, an untrusted certificate, and a
// login that would go over a plain connection.
#include <gtest/gtest.h>

#include <QDateTime>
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

  SmtpMailer refused = Mailer(server, 0, 1, "weather");
  EXPECT_EQ(Await(refused.Send(Message("nobody@example.org")), 60000), 550);
  EXPECT_FALSE(refused.LastError().isEmpty());

  SmtpMailer wrongPassword = Mailer(server, 0, 1, "weather");
  wrongPassword.Password = "guess";
  EXPECT_NE(Await(wrongPassword.Send(Message()), 60000), 1);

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

}  // namespace

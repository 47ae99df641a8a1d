#pragma once
// A real SMTP server on 127.0.0.1 for the tests: aiosmtpd (Debian's
// python3-aiosmtpd) run by tests/support/smtp_server.py, plain, STARTTLS
// or implicit SSL with a self-signed certificate made for the test run,
// with an optional login, recipients it refuses and a size limit.  Like a
// real server it refuses a message with a line over 998 characters.
// Messages it takes land as files; the test reads them, as they came and
// as a mail reader shows them.

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include "support/wait.h"

namespace testing_support {

class SmtpTestServer {
 public:
  struct Options {
    QString mode = QStringLiteral("plain");  // plain, starttls, ssl
    QString login;                           // "user:password": the server wants it
    QStringList refuse;                      // recipients answered with 550
    int maxSize = 0;                         // above 0: larger messages are answered with 552
  };
  // A message as a mail reader shows it: the subject's encoded words, the
  // body's transfer encoding and its charset undone (by Python's email
  // package); the body's lines end in CR LF.  from, to: the "From:" and
  // "To:" addresses, each as "display name <address>".
  struct Shown {
    QString subject;
    QString body;
    QStringList to;
    QStringList from;
  };
  explicit SmtpTestServer(Options options);
  ~SmtpTestServer();
  SmtpTestServer(const SmtpTestServer&) = delete;
  SmtpTestServer& operator=(const SmtpTestServer&) = delete;

  bool Started() const { return port_ > 0; }
  int Port() const { return port_; }
  // The certificate the server shows; trusting it lets the client check the server.
  static QString CertificateFile();
  // The messages taken so far, oldest first (envelope lines, one
  // "X-Envelope-To:" for each recipient, then the message).
  QList<QByteArray> Messages() const;
  bool WaitForMessages(int count, int deadlineMs = kProgramDeadlineMs) const;
  // The messages taken so far as a reader shows them, oldest first.
  QList<Shown> ShownMessages() const;
  // The length of the longest line of a message, CR LF not counted.
  static qsizetype LongestLine(const QByteArray& message);

  // A port on 127.0.0.1 that nothing listens on.
  static int ClosedPort();

 private:
  QTemporaryDir out_;
  QProcess process_;
  int port_ = 0;
};

}  // namespace testing_support

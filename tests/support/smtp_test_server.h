#pragma once
// A real SMTP server on 127.0.0.1 for the tests: aiosmtpd (Debian's
// python3-aiosmtpd) run by tests/support/smtp_server.py, plain, STARTTLS
// or implicit SSL with a self-signed certificate made for the test run,
// with an optional login and recipients it refuses.  Messages it takes
// land as files; the test reads them.

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace testing_support {

class SmtpTestServer {
 public:
  struct Options {
    QString mode = QStringLiteral("plain");  // plain, starttls, ssl
    QString login;                           // "user:password": the server wants it
    QStringList refuse;                      // recipients answered with 550
  };
  explicit SmtpTestServer(Options options);
  ~SmtpTestServer();
  SmtpTestServer(const SmtpTestServer&) = delete;
  SmtpTestServer& operator=(const SmtpTestServer&) = delete;

  bool Started() const { return port_ > 0; }
  int Port() const { return port_; }
  // The certificate the server shows; trusting it lets the client check the server.
  static QString CertificateFile();
  // The messages taken so far, oldest first (envelope lines, then the message).
  QList<QByteArray> Messages() const;
  bool WaitForMessages(int count, int deadlineMs = 20000) const;

  // A port on 127.0.0.1 that nothing listens on.
  static int ClosedPort();

 private:
  QTemporaryDir out_;
  QProcess process_;
  int port_ = 0;
};

}  // namespace testing_support

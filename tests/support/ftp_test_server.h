#pragma once
// A real FTP server on 127.0.0.1 for the tests: pyftpdlib (Debian's
// python3-pyftpdlib) run by tests/support/ftp_server.py, with one user,
// plain or offering AUTH TLS with the test run's self-signed certificate,
// optionally throttled.  What the client did is read back as events.

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include "support/wait.h"

namespace testing_support {

class FtpTestServer {
 public:
  struct Options {
    QString user = QStringLiteral("uploader");
    QString password = QStringLiteral("s3cret pass");
    QString home;      // the login folder under Root(), empty for Root() itself
    bool tls = false;  // offer AUTH TLS
    int throttle = 0;  // bytes a second on data connections, 0 for no limit
  };
  explicit FtpTestServer(Options options);
  ~FtpTestServer();
  FtpTestServer(const FtpTestServer&) = delete;
  FtpTestServer& operator=(const FtpTestServer&) = delete;

  bool Started() const { return port_ > 0; }
  int Port() const { return port_; }
  // The folder the server serves as "/".
  QString Root() const { return root_.path(); }
  // The certificate the server shows; trusting it lets the client check the server.
  static QString CertificateFile();
  // What happened so far, oldest first: "CONNECT", "CMD <line>", "STOR <arg>", "RNTO <arg>", ...
  QStringList Events() const;
  bool WaitForEvent(const QString& prefix, int deadlineMs = kProgramDeadlineMs) const;

  // A port on 127.0.0.1 that nothing listens on.
  static int ClosedPort();

 private:
  QTemporaryDir root_;
  QTemporaryDir work_;
  QProcess process_;
  int port_ = 0;
};

}  // namespace testing_support

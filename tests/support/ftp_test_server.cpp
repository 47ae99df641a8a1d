#include "ftp_test_server.h"

#include <QFile>

#include "support/script_server.h"
#include "support/wait.h"

namespace testing_support {

int FtpTestServer::ClosedPort() { return ClosedLocalPort(); }

// One self-signed certificate serves every test server of the run.
QString FtpTestServer::CertificateFile() { return TestCertificate().cert; }

FtpTestServer::FtpTestServer(Options options) {
  const QString events = work_.filePath(QStringLiteral("events.txt"));
  port_ = StartScriptServer(
      process_, QStringLiteral("ftp_server.py"),
      [&](int port) {
        QStringList args = {"--port",     QString::number(port), "--root",         root_.path(), "--user",
                            options.user, "--password",          options.password, "--events",   events};
        if (!options.home.isEmpty()) args << "--home" << options.home;
        if (options.tls)
          args << "--tls"
               << "--cert" << TestCertificate().cert << "--key" << TestCertificate().key;
        if (options.throttle > 0) args << "--throttle" << QString::number(options.throttle);
        return args;
      },
      "FTP server at");
}

FtpTestServer::~FtpTestServer() { StopScriptServer(process_); }

QStringList FtpTestServer::Events() const {
  QFile f(work_.filePath(QStringLiteral("events.txt")));
  if (!f.open(QIODevice::ReadOnly)) return {};
  QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  return lines;
}

bool FtpTestServer::WaitForEvent(const QString& prefix, int deadlineMs) const {
  return WaitUntil(
      [&] {
        for (const QString& e : Events())
          if (e.startsWith(prefix)) return true;
        return false;
      },
      deadlineMs);
}

}  // namespace testing_support

#include "ftp_test_server.h"

#include <QDeadlineTimer>
#include <QFile>

#include "support/smtp_test_server.h"
#include "support/wait.h"

namespace testing_support {

int FtpTestServer::ClosedPort() { return SmtpTestServer::ClosedPort(); }

// One self-signed certificate serves every test server of the run.
QString FtpTestServer::CertificateFile() { return SmtpTestServer::CertificateFile(); }

namespace {
QString KeyFileBeside(const QString& cert) { return cert.left(cert.lastIndexOf(QLatin1Char('/'))) + "/key.pem"; }
}  // namespace

FtpTestServer::FtpTestServer(Options options) {
  const QString events = work_.filePath(QStringLiteral("events.txt"));
  for (int attempt = 0; attempt < 3 && port_ == 0; ++attempt) {
    const int port = ClosedPort();
    QStringList args = {QStringLiteral(GALECREST_TEST_SUPPORT_DIR "/ftp_server.py"),
                        "--port", QString::number(port), "--root", root_.path(),
                        "--user", options.user, "--password", options.password, "--events", events};
    if (!options.home.isEmpty()) args << "--home" << options.home;
    if (options.tls) args << "--tls" << "--cert" << CertificateFile() << "--key" << KeyFileBeside(CertificateFile());
    if (options.throttle > 0) args << "--throttle" << QString::number(options.throttle);
    process_.setProcessChannelMode(QProcess::SeparateChannels);
    process_.start(QStringLiteral("/usr/bin/python3"), args);
    if (!process_.waitForStarted(20000)) return;
    QDeadlineTimer deadline(30000);
    QByteArray seen;
    while (!deadline.hasExpired() && process_.state() == QProcess::Running) {
      seen += process_.readAllStandardOutput();
      if (seen.contains("FTP server at")) {
        port_ = port;
        break;
      }
      process_.waitForReadyRead(500);
    }
    if (port_ == 0) {
      process_.kill();
      process_.waitForFinished(5000);
    }
  }
}

FtpTestServer::~FtpTestServer() {
  if (process_.state() != QProcess::NotRunning) {
    process_.terminate();
    if (!process_.waitForFinished(10000)) {
      process_.kill();
      process_.waitForFinished(5000);
    }
  }
}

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

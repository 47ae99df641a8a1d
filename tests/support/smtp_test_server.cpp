#include "smtp_test_server.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTcpServer>

#include "support/wait.h"

namespace testing_support {

namespace {

// The certificate and key of the test run, made once.
struct Certificate {
  QTemporaryDir dir;
  QString cert, key;
  bool ok = false;
  Certificate() {
    cert = dir.filePath(QStringLiteral("cert.pem"));
    key = dir.filePath(QStringLiteral("key.pem"));
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
                  {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert, "-days", "2",
                   "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"});
    ok = openssl.waitForFinished(60000) && openssl.exitCode() == 0;
  }
};

Certificate& TestCertificate() {
  static Certificate certificate;
  return certificate;
}

}  // namespace

int SmtpTestServer::ClosedPort() {
  QTcpServer probe;
  probe.listen(QHostAddress::LocalHost);
  const int port = probe.serverPort();
  probe.close();
  return port;
}

QString SmtpTestServer::CertificateFile() { return TestCertificate().cert; }

SmtpTestServer::SmtpTestServer(Options options) {
  const Certificate& certificate = TestCertificate();
  // The server binds the port itself; a port taken meanwhile is tried again.
  for (int attempt = 0; attempt < 3 && port_ == 0; ++attempt) {
    const int port = ClosedPort();
    QStringList args = {QStringLiteral(GALECREST_TEST_SUPPORT_DIR "/smtp_server.py"),
                        "--port", QString::number(port), "--out", out_.path(), "--mode", options.mode};
    if (options.mode != QLatin1String("plain")) args << "--cert" << certificate.cert << "--key" << certificate.key;
    if (!options.login.isEmpty()) args << "--login" << options.login;
    for (const QString& r : options.refuse) args << "--refuse" << r;
    process_.setProcessChannelMode(QProcess::SeparateChannels);
    process_.start(QStringLiteral("/usr/bin/python3"), args);
    if (!process_.waitForStarted(20000)) return;
    QDeadlineTimer deadline(30000);
    QByteArray seen;
    while (!deadline.hasExpired() && process_.state() == QProcess::Running) {
      seen += process_.readAllStandardOutput();
      if (seen.contains("SMTP server at")) {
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

SmtpTestServer::~SmtpTestServer() {
  if (process_.state() != QProcess::NotRunning) {
    process_.terminate();
    if (!process_.waitForFinished(10000)) {
      process_.kill();
      process_.waitForFinished(5000);
    }
  }
}

QList<QByteArray> SmtpTestServer::Messages() const {
  QDir dir(out_.path());
  QStringList names = dir.entryList({QStringLiteral("*.eml")}, QDir::Files);
  std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
    return a.section(QLatin1Char('.'), 0, 0).toInt() < b.section(QLatin1Char('.'), 0, 0).toInt();
  });
  QList<QByteArray> messages;
  for (const QString& name : names) {
    QFile f(dir.filePath(name));
    if (f.open(QIODevice::ReadOnly)) messages << f.readAll();
  }
  return messages;
}

bool SmtpTestServer::WaitForMessages(int count, int deadlineMs) const {
  return WaitUntil([&] { return Messages().size() >= count; }, deadlineMs);
}

}  // namespace testing_support

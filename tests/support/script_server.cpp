#include "script_server.h"

#include <QDeadlineTimer>
#include <QTcpServer>
#include <QTemporaryDir>

namespace testing_support {

int FreeLocalPort() {
  QTcpServer probe;
  probe.listen(QHostAddress::LocalHost);
  const int port = probe.serverPort();
  probe.close();
  return port;
}

namespace {

struct Certificate {
  QTemporaryDir dir;
  CertificateFiles files;
  Certificate() {
    files.cert = dir.filePath(QStringLiteral("cert.pem"));
    files.key = dir.filePath(QStringLiteral("key.pem"));
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
                  {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", files.key, "-out", files.cert, "-days",
                   "2", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"});
    openssl.waitForFinished(60000);
  }
};

}  // namespace

const CertificateFiles& TestCertificate() {
  static Certificate certificate;
  return certificate.files;
}

int StartScriptServer(QProcess& process, const QString& script, const std::function<QStringList(int port)>& argsFor,
                      const QByteArray& ready) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    const int port = FreeLocalPort();
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start(QStringLiteral("/usr/bin/python3"),
                  QStringList{QStringLiteral(GALECREST_TEST_SUPPORT_DIR "/") + script} + argsFor(port));
    if (!process.waitForStarted(20000)) return 0;
    QDeadlineTimer deadline(30000);
    QByteArray seen;
    while (!deadline.hasExpired() && process.state() == QProcess::Running) {
      seen += process.readAllStandardOutput();
      if (seen.contains(ready)) return port;
      process.waitForReadyRead(500);
    }
    process.kill();
    process.waitForFinished(5000);
  }
  return 0;
}

void StopScriptServer(QProcess& process) {
  if (process.state() == QProcess::NotRunning) return;
  process.terminate();
  if (!process.waitForFinished(10000)) {
    process.kill();
    process.waitForFinished(5000);
  }
}

}  // namespace testing_support

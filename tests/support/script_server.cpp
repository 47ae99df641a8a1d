/*
 * Starts the Python test servers and supplies them with local ports and certificates.
 * FreeLocalPort releases its port before returning, so another process may take that port before
 * the script binds it. For that reason StartScriptServer tries up to three ports. ClosedLocalPort
 * keeps its socket bound, so its port stays refused. Each certificate is made by openssl on first
 * use and kept in a temporary folder until the program ends.
 */
#include "script_server.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <QDeadlineTimer>
#include <QTcpServer>
#include <QTemporaryDir>

#include "support/wait.h"

namespace testing_support {

int FreeLocalPort() {
  QTcpServer probe;
  probe.listen(QHostAddress::LocalHost);
  const int port = probe.serverPort();
  probe.close();
  return port;
}

int ClosedLocalPort() {
  // A socket bound but never listening: connections to its port are refused,
  // and no server, of this test or of another running at the same time, can
  // take the port while the test program runs.
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return FreeLocalPort();
  // Zero-filled, so the port is 0; bind then picks a free port, and getsockname reads it back.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    ::close(fd);
    return FreeLocalPort();
  }
  return ntohs(address.sin_port);  // the socket stays open until the program ends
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
    openssl.waitForFinished(kProgramDeadlineMs);
  }
};

}  // namespace

const CertificateFiles& TestCertificate() {
  // Each function has its own static, so the two certificates differ, and each is made once, on
  // its first call.
  static Certificate certificate;
  return certificate.files;
}

const CertificateFiles& UntrustedCertificate() {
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
    // A python3 that will not start would fail on any port, so this returns at once instead of
    // retrying.
    if (!process.waitForStarted(kProgramDeadlineMs)) return 0;
    QDeadlineTimer deadline(kProgramDeadlineMs);
    QByteArray seen;
    // seen keeps all output so far, so a ready text split across two reads is still found. A
    // server that exits or stays silent past the deadline is killed, and a new port is tried.
    while (!deadline.hasExpired() && process.state() == QProcess::Running) {
      seen += process.readAllStandardOutput();
      if (seen.contains(ready)) return port;
      process.waitForReadyRead(500);
    }
    process.kill();
    process.waitForFinished(kProgramDeadlineMs);
  }
  return 0;
}

void StopScriptServer(QProcess& process) {
  if (process.state() == QProcess::NotRunning) return;
  process.terminate();
  if (!process.waitForFinished(10000)) {
    process.kill();
    process.waitForFinished(kProgramDeadlineMs);
  }
}

}  // namespace testing_support

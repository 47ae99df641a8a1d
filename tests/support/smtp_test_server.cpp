#include "smtp_test_server.h"

#include <QDir>
#include <QFile>

#include "support/script_server.h"
#include "support/wait.h"

namespace testing_support {

int SmtpTestServer::ClosedPort() { return ClosedLocalPort(); }

QString SmtpTestServer::CertificateFile() { return TestCertificate().cert; }

SmtpTestServer::SmtpTestServer(Options options) {
  port_ = StartScriptServer(
      process_, QStringLiteral("smtp_server.py"),
      [&](int port) {
        QStringList args = {"--port", QString::number(port), "--out", out_.path(), "--mode", options.mode};
        if (options.mode != QLatin1String("plain"))
          args << "--cert" << TestCertificate().cert << "--key" << TestCertificate().key;
        if (!options.login.isEmpty()) args << "--login" << options.login;
        for (const QString& r : options.refuse) args << "--refuse" << r;
        return args;
      },
      "SMTP server at");
}

SmtpTestServer::~SmtpTestServer() { StopScriptServer(process_); }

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

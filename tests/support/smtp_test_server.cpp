/*
 * Runs smtp_server.py as one test's SMTP server. The constructor turns Options into arguments; the
 * script writes each message it takes into out_ as a numbered .eml file, and its reader's view as
 * a .json file. Messages and ShownMessages read these files back in arrival order, and
 * WaitForMessages polls Messages.
 */
#include "smtp_test_server.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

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
        if (options.maxSize > 0) args << "--max-size" << QString::number(options.maxSize);
        return args;
      },
      "SMTP server at");
}

// Members are destroyed after this body, so the server ends before out_ and its files are removed.
SmtpTestServer::~SmtpTestServer() { StopScriptServer(process_); }

namespace {

// The files of one kind in the order the messages came.
QList<QByteArray> ReadInOrder(const QString& folder, const QString& pattern) {
  QDir dir(folder);
  QStringList names = dir.entryList({pattern}, QDir::Files);
  // Sorted by the number before the first dot, so 2.eml comes before 10.eml, which name order
  // would reverse. A file that fails to open is left out.
  std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
    return a.section(QLatin1Char('.'), 0, 0).toInt() < b.section(QLatin1Char('.'), 0, 0).toInt();
  });
  QList<QByteArray> files;
  for (const QString& name : names) {
    QFile f(dir.filePath(name));
    if (f.open(QIODevice::ReadOnly)) files << f.readAll();
  }
  return files;
}

}  // namespace

QList<QByteArray> SmtpTestServer::Messages() const { return ReadInOrder(out_.path(), QStringLiteral("*.eml")); }

QList<SmtpTestServer::Shown> SmtpTestServer::ShownMessages() const {
  // Each reader's view is written before its message: only those of whole messages count.
  const qsizetype taken = Messages().size();
  QList<Shown> shown;
  for (const QByteArray& file : ReadInOrder(out_.path(), QStringLiteral("*.json")).mid(0, taken)) {
    const QJsonObject o = QJsonDocument::fromJson(file).object();
    auto addresses = [&o](const QString& header) {
      QStringList out;
      for (const QJsonValue& address : o.value(header).toArray()) out << address.toString();
      return out;
    };
    shown.append({o.value(QStringLiteral("subject")).toString(), o.value(QStringLiteral("body")).toString(),
                  addresses(QStringLiteral("to")), addresses(QStringLiteral("from"))});
  }
  return shown;
}

qsizetype SmtpTestServer::LongestLine(const QByteArray& message) {
  qsizetype longest = 0;
  for (const QByteArray& line : message.split('\n'))
    longest = qMax(longest, line.size() - (line.endsWith('\r') ? 1 : 0));
  return longest;
}

bool SmtpTestServer::WaitForMessages(int count, int deadlineMs) const {
  return WaitUntil([&] { return Messages().size() >= count; }, deadlineMs);
}

}  // namespace testing_support

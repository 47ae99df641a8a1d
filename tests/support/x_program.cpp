#include "x_program.h"

#include <QDeadlineTimer>

namespace testing_support {

XServer::~XServer() {
  if (process_.state() == QProcess::NotRunning) return;
  process_.kill();
  process_.waitForFinished(10000);
}

QString XServer::Start() {
  process_.start(QStringLiteral("Xvfb"),
                 {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                  QStringLiteral("1366x768x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp")});
  if (!process_.waitForStarted()) return QString();
  QDeadlineTimer deadline(15000);
  QByteArray out;
  while (!out.contains('\n') && !deadline.hasExpired() && process_.state() == QProcess::Running) {
    process_.waitForReadyRead(200);
    out += process_.readAllStandardOutput();
  }
  return out.contains('\n') ? QStringLiteral(":") + QString::fromLatin1(out.trimmed()) : QString();
}

std::optional<QByteArray> WaitForLine(QProcess& process, QProcess::ProcessChannel channel, const QByteArray& text,
                                      QByteArray& seen, int deadlineMs) {
  QDeadlineTimer deadline(deadlineMs);
  process.setReadChannel(channel);
  while (true) {
    seen += process.readAll();
    for (const QByteArray& line : seen.split('\n'))
      if (line.contains(text)) return line;
    if (deadline.hasExpired() || process.state() != QProcess::Running) return std::nullopt;
    process.waitForReadyRead(int(std::min<qint64>(deadline.remainingTime(), 200)));
  }
}

}  // namespace testing_support

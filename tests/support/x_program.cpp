#include "x_program.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <QDeadlineTimer>
#include <QFileInfo>

namespace testing_support {

namespace {

// X servers of the tests that start or end at the same moment can take the
// same display: one binds the display's sockets while the other still holds
// or removes them, and the program then cannot connect to its display.  The
// tests' servers therefore start and end one at a time, across processes.
class OneXServerAtATime {
 public:
  OneXServerAtATime() : fd_(::open("/tmp/galecrest-tests-xvfb.lock", O_RDONLY | O_CREAT | O_CLOEXEC, 0644)) {
    if (fd_ >= 0) ::flock(fd_, LOCK_EX);
  }
  ~OneXServerAtATime() {
    if (fd_ >= 0) ::close(fd_);  // closing releases the lock
  }
  OneXServerAtATime(const OneXServerAtATime&) = delete;
  OneXServerAtATime& operator=(const OneXServerAtATime&) = delete;

 private:
  int fd_;
};

}  // namespace

XServer::~XServer() {
  if (process_.state() == QProcess::NotRunning) return;
  OneXServerAtATime one;
  process_.terminate();
  if (!process_.waitForFinished(10000)) {
    process_.kill();
    process_.waitForFinished(kProgramDeadlineMs);
  }
}

QString XServer::Start() {
  OneXServerAtATime one;
  // A display of its own, named by the test: a server left to find a free
  // display tries the taken ones first, binding their socket names, and a
  // program then at times could not connect to the server that runs there.
  for (int number = 20; number < 100; ++number) {
    const QString display = QStringLiteral(":%1").arg(number);
    if (QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(number)) ||
        QFileInfo::exists(QStringLiteral("/tmp/.X%1-lock").arg(number)))
      continue;
    process_.start(QStringLiteral("Xvfb"),
                   {display, QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                    QStringLiteral("0"), QStringLiteral("1366x768x24"), QStringLiteral("-nolisten"),
                    QStringLiteral("tcp"), QStringLiteral("-noreset")});
    if (!process_.waitForStarted(kProgramDeadlineMs)) return QString();
    // It writes its display's number once clients can connect, or ends when
    // another server holds the display.
    QDeadlineTimer deadline(kProgramDeadlineMs);
    QByteArray out;
    while (!out.contains('\n') && !deadline.hasExpired() && process_.state() == QProcess::Running) {
      process_.waitForReadyRead(200);
      out += process_.readAllStandardOutput();
    }
    if (out.contains('\n')) return display;
    if (process_.state() == QProcess::Running) {
      process_.kill();
      process_.waitForFinished(kProgramDeadlineMs);
      return QString();
    }
  }
  return QString();
}

QString XServer::State() {
  const QString running = process_.state() == QProcess::Running
                              ? QStringLiteral("the X server runs")
                              : QStringLiteral("the X server ended with %1").arg(process_.exitCode());
  return running + QStringLiteral(":\n") + QString::fromLocal8Bit(process_.readAllStandardError());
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

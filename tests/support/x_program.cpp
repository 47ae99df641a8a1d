#include "x_program.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <QDeadlineTimer>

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
    process_.waitForFinished(10000);
  }
}

QString XServer::Start() {
  OneXServerAtATime one;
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

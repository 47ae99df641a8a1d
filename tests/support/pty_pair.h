#pragma once
// Two linked pseudo-terminals made by socat (Debian's socat), as a null-
// modem cable between a receiver and the program: what is written to one
// end is read at the other.  The links live in a temporary folder; socat
// ends with the object, by the process the test started.

#include <fcntl.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <atomic>
#include <functional>
#include <thread>

#include "support/wait.h"

namespace testing_support {

class PtyPair {
 public:
  PtyPair() {
    a_ = dir_.path() + QStringLiteral("/a");
    b_ = dir_.path() + QStringLiteral("/b");
    socat_.setProcessChannelMode(QProcess::ForwardedChannels);
    socat_.start(QStringLiteral("socat"),
                 {QStringLiteral("pty,raw,echo=0,link=") + a_, QStringLiteral("pty,raw,echo=0,link=") + b_});
    started_ = socat_.waitForStarted(kProgramDeadlineMs) &&
               WaitUntil([this] { return QFile::exists(a_) && QFile::exists(b_); }, kProgramDeadlineMs);
    // Both ends stay open here, so that socat never sees a hang-up when
    // the program closes and reopens its port.  This side never reads.
    if (started_) {
      program_ = ::open(QFile::encodeName(a_).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
      receiver_ = ::open(QFile::encodeName(b_).constData(), O_RDWR | O_NOCTTY);
      started_ = program_ >= 0 && receiver_ >= 0;
    }
  }
  ~PtyPair() {
    StopWriter();
    End();
  }
  PtyPair(const PtyPair&) = delete;
  PtyPair& operator=(const PtyPair&) = delete;

  bool Started() const { return started_; }
  // The program's end and the receiver's end.
  QString ProgramEnd() const { return a_; }
  QString ReceiverEnd() const { return b_; }

  // Writes the bytes into the receiver's end from a thread of its own (a
  // full terminal buffer blocks the writer, never the program), in chunks
  // of the sizes chunk() gives.  Written() counts every byte put in so far.
  void Write(QByteArray bytes, std::function<int()> chunk) {
    StopWriter();
    stop_ = false;
    done_ = false;
    writer_ = std::thread([this, bytes = std::move(bytes), chunk = std::move(chunk)] {
      qsizetype at = 0;
      while (at < bytes.size() && !stop_) {
        const qsizetype n = std::min<qsizetype>(chunk(), bytes.size() - at);
        const ssize_t put = ::write(receiver_, bytes.constData() + at, size_t(n));
        if (put <= 0) break;
        at += put;
        written_ += put;
      }
      done_ = true;
    });
  }
  bool WriterDone() const { return done_; }
  // The bytes written into the receiver's end since the pair was made.
  qint64 Written() const { return written_; }
  void StopWriter() {
    stop_ = true;
    if (writer_.joinable()) writer_.join();
  }

  // Ends socat: the program's end loses its other side.
  void End() {
    if (socat_.state() != QProcess::NotRunning) {
      socat_.terminate();
      if (!socat_.waitForFinished(10000)) socat_.kill();
      socat_.waitForFinished(kProgramDeadlineMs);
    }
    // A writer still blocked finds its terminal gone.
    StopWriter();
    if (program_ >= 0) ::close(program_);
    if (receiver_ >= 0) ::close(receiver_);
    program_ = receiver_ = -1;
  }

 private:
  QTemporaryDir dir_;
  QString a_, b_;
  QProcess socat_;
  bool started_ = false;
  std::thread writer_;
  std::atomic<bool> stop_{false}, done_{true};
  std::atomic<qint64> written_{0};
  int program_ = -1, receiver_ = -1;
};

}  // namespace testing_support

#pragma once
// The real program on an X server of the test's own, for the process tests
// that watch its windows as a user's desktop shows them.

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <optional>

#include "support/wait.h"

namespace testing_support {

// An X server of the test's own (Xvfb), 1366 x 768, ended with the object.
class XServer {
 public:
  XServer() = default;
  ~XServer();
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;
  // Starts it; its display (":5"), or an empty text when it did not start.
  QString Start();
  // Whether it still runs, and what it wrote to its error output: for a
  // test's message when a program could not reach it.
  QString State();

 private:
  QProcess process_;
};

// Reads a process's channel until a line holding the text appears; the
// line, or nothing when the deadline passed or the process ended first.
// What was read is kept in seen, for the next call and for messages.
std::optional<QByteArray> WaitForLine(QProcess& process, QProcess::ProcessChannel channel, const QByteArray& text,
                                      QByteArray& seen, int deadlineMs = kProgramDeadlineMs);

}  // namespace testing_support

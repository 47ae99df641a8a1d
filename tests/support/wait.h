#pragma once
// Waiting in tests without fixed sleeps: run the event loop until a
// condition holds or a deadline passes.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

#include <QCoroTask>

namespace testing_support {

// The deadline of every wait for another program (one the test started,
// or one that the code under test started) or for something it does: its
// start, a line it says, a file or a request it makes, its end.  Such a
// wait returns as soon as the thing happens, so the deadline costs nothing
// when the test passes.  It is ten times the longest such wait of a quiet
// run and more (a whole process test takes at most 7 s there, but for the
// kills of the check, whose waits are each under a second), so that a busy
// machine, where a program gets a small share of a core, is not taken for
// a hang; and it is below ctest's 300 s (test.sh), so that a hang is told
// by the test in its own words.  On a busy machine a process test with
// many such waits can take longer in all than 300 s: the process tests
// have a TIMEOUT of their own (tests/CMakeLists.txt).
constexpr int kProgramDeadlineMs = 120000;

// Runs the event loop until done() is true; false when the deadline passed first.
inline bool WaitUntil(const std::function<bool()>& done, int deadlineMs = 20000) {
  QDeadlineTimer deadline(deadlineMs);
  while (!done()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
  }
  return true;
}

// Runs the event loop until the task has ended and gives its value.
template <typename T>
T Await(QCoro::Task<T> task, int deadlineMs = 20000) {
  // Shared with the waiting coroutine, which may outlive a missed deadline.
  auto value = std::make_shared<std::optional<T>>();
  auto collect = [](QCoro::Task<T> t, std::shared_ptr<std::optional<T>> out) -> QCoro::Task<> {
    *out = co_await std::move(t);
  };
  QCoro::Task<> waiter = collect(std::move(task), value);
  WaitUntil([&] { return value->has_value(); }, deadlineMs);
  if (!value->has_value()) throw std::runtime_error("the task did not end before the deadline");
  return **value;
}

// Runs the event loop until the task has ended.
inline void Await(QCoro::Task<> task, int deadlineMs = 20000) {
  auto done = std::make_shared<bool>(false);
  auto run = [](QCoro::Task<> t, std::shared_ptr<bool> flag) -> QCoro::Task<> {
    co_await std::move(t);
    *flag = true;
  };
  QCoro::Task<> waiter = run(std::move(task), done);
  WaitUntil([&] { return *done; }, deadlineMs);
  if (!*done) throw std::runtime_error("the task did not end before the deadline");
}

}  // namespace testing_support

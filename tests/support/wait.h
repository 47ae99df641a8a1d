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

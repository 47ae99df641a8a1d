/*
 * Holds the names of running tasks in one list: Begin adds a name and hands out a move-only Ticket
 * whose destructor removes it, and allDone fires each time the list empties.
 */
#include "tasks.h"

RunningTasks& RunningTasks::Instance() {
  static RunningTasks tasks;
  return tasks;
}

// The moved-from ticket loses its owner, so only the new holder ends the task; a ticket without an
// owner reports a stop.
RunningTasks::Ticket::Ticket(Ticket&& other) noexcept : tasks_(other.tasks_), name_(std::move(other.name_)) {
  other.tasks_ = nullptr;
}

RunningTasks::Ticket::~Ticket() {
  if (tasks_) tasks_->End(name_);
}

bool RunningTasks::Ticket::StopRequested() const { return !tasks_ || tasks_->closing_; }

std::optional<RunningTasks::Ticket> RunningTasks::Begin(const QString& name) {
  if (closing_ || running_.contains(name)) return std::nullopt;
  running_ << name;
  return Ticket(this, name);
}

void RunningTasks::End(const QString& name) {
  running_.removeOne(name);
  if (running_.isEmpty()) emit allDone();
}

void RunningTasks::StopAll() {
  closing_ = true;
  emit stopRequested();
}

void RunningTasks::Reset() { closing_ = false; }

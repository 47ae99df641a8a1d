#include "poll_timer.h"

#include <algorithm>

PollTimer::PollTimer(std::chrono::milliseconds interval, QObject* parent) : QObject(parent), interval_(interval) {
  timer_.setSingleShot(true);
  timer_.setTimerType(Qt::PreciseTimer);
  connect(&timer_, &QTimer::timeout, this, &PollTimer::Fire);
}

void PollTimer::Start() {
  if (started_) return;
  started_ = true;
  begun_ = Clock::now();
  Arm();
}

void PollTimer::Stop() {
  started_ = false;
  owed_ = false;
  timer_.stop();
}

void PollTimer::SetHeld(bool held) {
  if (held == held_) return;
  held_ = held;
  // Given back after its tick fell due: that tick is owed.
  if (!held_ && started_ && Clock::now() >= begun_ + interval_) owed_ = true;
  Arm();
}

void PollTimer::SetEnabled(bool enabled) {
  if (enabled) Start();
  SetHeld(!enabled);
}

void PollTimer::SetInterval(std::chrono::milliseconds interval) {
  if (interval == interval_) return;
  interval_ = interval;
  Arm();
}

std::optional<PollTimer::Clock::time_point> PollTimer::Due() const {
  if (!started_) return std::nullopt;
  return begun_ + interval_;
}

// The single shot goes off when the tick is due: at once (through the
// event loop, never inside the caller) when that time has passed or the
// tick is owed, held again or not.
void PollTimer::Arm() {
  if (started_ && owed_) {
    if (!timer_.isActive()) timer_.start(0);
    return;
  }
  if (!IsActive()) {
    timer_.stop();
    return;
  }
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(begun_ + interval_ - Clock::now());
  timer_.start(std::max(left, std::chrono::milliseconds(0)));
}

void PollTimer::Fire() {
  const Clock::time_point now = Clock::now();
  if (!owed_) {
    if (!IsActive()) return;
    if (now < begun_ + interval_) {  // (a timer's shot a little early)
      Arm();
      return;
    }
  }
  owed_ = false;
  // The next period is set before the tick's work, which may hold the timer or change its interval.
  begun_ = now;
  Arm();
  emit Tick();
}

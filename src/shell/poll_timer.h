#pragma once
// A periodic timer that ticks on time, whoever holds it.  A run that must
// not be started again while it runs holds its timer, which does not tick
// while held; given back, the timer ticks when its tick is due, or at once
// when that time passed while it was held, and at its interval from there.
// A tick that fell due while the timer was held is owed from its give-back
// on: it comes on the event loop's next turn even when a run takes the
// timer again meanwhile (the tick of another timer given back at the same
// moment, say, whose run takes this one), so that the order in which the
// holds are given back never puts it off.  A new interval measures the
// period under way from its start: the next tick comes one new interval
// after the last (at once when that time has passed).  Setting the
// interval the timer has changes nothing.

#include <QObject>
#include <QTimer>
#include <chrono>
#include <optional>

class PollTimer : public QObject {
  Q_OBJECT

 public:
  using Clock = std::chrono::steady_clock;

  explicit PollTimer(std::chrono::milliseconds interval, QObject* parent = nullptr);

  // Starts ticking, the first tick one interval from now; a timer already
  // started goes on as it was.
  void Start();
  // No more ticks until the next Start.
  void Stop();
  // Held by a run (no tick but one owed), or given back.
  void SetHeld(bool held);
  // As the main window's frame switches its timers: false holds it, true
  // gives it back (and starts it, the first time).
  void SetEnabled(bool enabled);
  void SetInterval(std::chrono::milliseconds interval);

  std::chrono::milliseconds Interval() const { return interval_; }
  // Started and not held: its next tick comes when it is due.
  bool IsActive() const { return started_ && !held_; }
  // When its next tick is due (nothing while it is stopped).  A held timer
  // ticks at its give-back when that comes later.
  std::optional<Clock::time_point> Due() const;

 signals:
  void Tick();

 private:
  void Arm();
  void Fire();

  QTimer timer_;
  std::chrono::milliseconds interval_;
  bool started_ = false;
  bool held_ = false;
  bool owed_ = false;        // a tick fell due while held, and has not come since its give-back
  Clock::time_point begun_;  // when the period under way began (the last tick, or the start): due one interval later
};

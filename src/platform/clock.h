#pragma once
// The one source of "now" and of the computer's time zone.  Everything that
// asks for the time goes through clock(), so tests can run any date in any
// zone without touching the machine's clock.

#include <QDateTime>
#include <QTimeZone>
#include <chrono>

namespace platform {

class Clock {
 public:
  virtual ~Clock() = default;
  virtual QDateTime nowUtc() const;
  virtual QTimeZone zone() const;
  QDateTime nowLocal() const { return nowUtc().toTimeZone(zone()); }
};

// A clock that stands still at a set moment, in a set zone.
class ManualClock : public Clock {
 public:
  ManualClock(QDateTime utc, QTimeZone zone) : utc_(utc.toUTC()), zone_(std::move(zone)) {}
  QDateTime nowUtc() const override { return utc_; }
  QTimeZone zone() const override { return zone_; }
  void set(const QDateTime& utc) { utc_ = utc.toUTC(); }
  void advanceSecs(qint64 s) { utc_ = utc_.addSecs(s); }

 private:
  QDateTime utc_;
  QTimeZone zone_;
};

const Clock& clock();
// Installs another clock (not owned); nullptr restores the system clock.
void setClock(const Clock* c);

// How many times faster than their intervals say the polling timers and
// the ingest's data-loss watch tick (no other timer, no download's
// time-out): 1, but in the test programs that watch in seconds what the
// program does over minutes.
void setTimerPace(int pace);
// An interval at the pace in force.
std::chrono::milliseconds paced(std::chrono::milliseconds interval);

}  // namespace platform

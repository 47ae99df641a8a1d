#pragma once
// The polling timers of the main window: the main tick (connection watch,
// warning checks, the summary schedule, the current-conditions refresh), the
// national and tropical ticks, and the taskbar flash.  The decisions are
// here; the timers are QTimers the scheduler owns, started only once the
// start-up has loaded the program settings.

#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>

#include "shell/neighbours.h"

namespace platform {
class Clock;
}

class PollingScheduler : public QObject {
 public:
  // What the ticks change on the main window.
  struct Window {
    std::function<void(const QString&)> setStatus;
    // "Update" and the national and tropical download menu items.
    std::function<void(bool)> enableDownloadControls;
    std::function<void()> flash;
  };

  PollingScheduler(Window window, std::function<bool()> connected, QObject* parent = nullptr);

  // Starts the main, national and tropical timers (60, 62 and 61 seconds).
  void Start();
  void StopAll();

  // The tick handlers (the timers call them; tests call them directly).
  void MainTick();
  void NationalTick();
  void TropicalTick();
  void FlashTick();

  QTimer& MainTimer() { return timer1_; }
  QTimer& NationalTimer() { return spcTimer_; }
  QTimer& TropicalTimer() { return tpcTimer_; }
  QTimer& FlashTimer() { return timerFlash_; }

  int CheckTicks() const { return checkTicks_; }
  int SummaryTicks() const { return summaryTicks_; }
  int NationalTicks() const { return spcTicks_; }
  int TropicalTicks() const { return tpcTicks_; }

 private:
  Window window_;
  std::function<bool()> connected_;
  QTimer timer1_, spcTimer_, tpcTimer_, timerFlash_;
  int checkTicks_ = 0, summaryTicks_ = 0, spcTicks_ = 0, tpcTicks_ = 0;
  // A tick that comes while the same tick's work still runs (the work
  // yields while it downloads) does nothing.
  bool inMain_ = false, inNational_ = false, inTropical_ = false;
};

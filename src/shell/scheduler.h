#pragma once
// The polling timers of the main window: the main tick (connection watch,
// warning checks, the summary schedule, the current-conditions refresh), the
// national and tropical ticks, and the taskbar flash.  The decisions are
// here; the timers are the scheduler's, started only once the start-up has
// loaded the program settings.
//
// Each timer ticks at its interval whatever the others do: a run that holds
// a timer gives it back with its tick as due as it was (PollTimer), and the
// intervals follow the data source as it changes (the settings' load, the
// dialog's list, the receiver's switch), each set only when it changes.

#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>

#include "shell/neighbours.h"
#include "shell/poll_timer.h"

namespace platform {
class Clock;
}

// The timers' intervals in each data source.
struct PollingIntervals {
  std::chrono::milliseconds main{60000};         // main timer, Internet servers
  std::chrono::milliseconds noConnection{3000};  // main timer, Internet servers without a connection
  std::chrono::milliseconds emwinMain{15000};    // main timer, EMWIN sources
  std::chrono::milliseconds national{62000};     // national timer, Internet servers
  std::chrono::milliseconds tropical{61000};     // tropical timer, Internet servers
  std::chrono::milliseconds emwinCycles{50000};  // national and tropical timers, EMWIN sources
  // These at the pace in force (platform::paced()).
  static PollingIntervals Paced();
};

class PollingScheduler : public QObject {
 public:
  // What the ticks change on the main window.
  struct Window {
    std::function<void(const QString&)> setStatus;
    // "Update" and the national and tropical download menu items.
    std::function<void(bool)> enableDownloadControls;
    std::function<void()> flash;
  };

  PollingScheduler(Window window, std::function<bool()> connected, QObject* parent = nullptr,
                   PollingIntervals intervals = PollingIntervals::Paced());

  // Starts the main, national and tropical timers.
  void Start();
  void StopAll();

  // The tick handlers (the timers call them; tests call them directly).
  void MainTick();
  void NationalTick();
  void TropicalTick();
  void FlashTick();

  PollTimer& MainTimer() { return timer1_; }
  PollTimer& NationalTimer() { return spcTimer_; }
  PollTimer& TropicalTimer() { return tpcTimer_; }
  QTimer& FlashTimer() { return timerFlash_; }
  const PollingIntervals& Intervals() const { return intervals_; }

  int CheckTicks() const { return checkTicks_; }
  int SummaryTicks() const { return summaryTicks_; }
  int NationalTicks() const { return spcTicks_; }
  int TropicalTicks() const { return tpcTicks_; }

 private:
  // The intervals of the data source in force.
  void FollowDataSource();

  Window window_;
  std::function<bool()> connected_;
  PollingIntervals intervals_;
  PollTimer timer1_, spcTimer_, tpcTimer_;
  QTimer timerFlash_;
  int checkTicks_ = 0, summaryTicks_ = 0, spcTicks_ = 0, tpcTicks_ = 0;
  // A tick that comes while the same tick's work still runs (the work
  // yields while it downloads) does nothing.
  bool inMain_ = false, inNational_ = false, inTropical_ = false;
};

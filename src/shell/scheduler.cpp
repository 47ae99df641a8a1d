/*
 * Runs the main window's polling. Three PollTimers and a flash QTimer each drive one tick handler,
 * and each handler decides which downloads and refreshes the services do on that tick. The
 * decision rests on the program options and the connection check. For Internet sources, per-tick
 * counters spread the checks over several ticks (checkInterval, spcInterval, tpcInterval); EMWIN
 * sources act on every tick. FollowDataSource sets the intervals for the data source in force,
 * both at construction and on each DataSourceWatch change, and MainTick also moves the main timer
 * to and from its no-connection interval.
 */
#include "scheduler.h"

#include "platform/clock.h"
#include "shell/program_settings.h"

namespace {
// Sets the flag for as long as the Guard lives. When the flag is already set, entered() is false
// and the destructor leaves the flag alone, so only the outer run of a tick clears it.
struct Guard {
  explicit Guard(bool& flag) : flag_(flag), entered_(!flag) {
    if (entered_) flag_ = true;
  }
  ~Guard() {
    if (entered_) flag_ = false;
  }
  bool entered() const { return entered_; }

 private:
  bool& flag_;
  bool entered_;
};
}  // namespace

PollingIntervals PollingIntervals::Paced() {
  PollingIntervals paced;
  for (std::chrono::milliseconds* interval :
       {&paced.main, &paced.noConnection, &paced.emwinMain, &paced.national, &paced.tropical, &paced.emwinCycles})
    *interval = platform::paced(*interval);
  return paced;
}

PollingScheduler::PollingScheduler(Window window, std::function<bool()> connected, QObject* parent,
                                   PollingIntervals intervals)
    : QObject(parent),
      window_(std::move(window)),
      connected_(std::move(connected)),
      intervals_(intervals),
      timer1_(intervals.main),
      spcTimer_(intervals.national),
      tpcTimer_(intervals.tropical) {
  // Runs before Start, so a non-Internet source has its EMWIN intervals from the timers' first
  // tick.
  FollowDataSource();
  connect(&timer1_, &PollTimer::Tick, this, &PollingScheduler::MainTick);
  connect(&spcTimer_, &PollTimer::Tick, this, &PollingScheduler::NationalTick);
  connect(&tpcTimer_, &PollTimer::Tick, this, &PollingScheduler::TropicalTick);
  connect(&timerFlash_, &QTimer::timeout, this, &PollingScheduler::FlashTick);
  connect(&DataSourceWatch(), &DataSourceChanges::Changed, this, &PollingScheduler::FollowDataSource);
}

void PollingScheduler::Start() {
  timer1_.Start();
  spcTimer_.Start();
  tpcTimer_.Start();
}

void PollingScheduler::StopAll() {
  timer1_.Stop();
  spcTimer_.Stop();
  tpcTimer_.Stop();
  timerFlash_.stop();
}

void PollingScheduler::FollowDataSource() {
  // The main interval goes back to main only while it holds the EMWIN one. A noConnection interval
  // set by MainTick stays until an online tick resets it.
  if (Options().dataSource == DataSource::Internet) {
    // (Without a connection the main tick shortens its own interval.)
    if (timer1_.Interval() == intervals_.emwinMain) timer1_.SetInterval(intervals_.main);
    spcTimer_.SetInterval(intervals_.national);
    tpcTimer_.SetInterval(intervals_.tropical);
  } else {
    timer1_.SetInterval(intervals_.emwinMain);
    spcTimer_.SetInterval(intervals_.emwinCycles);
    tpcTimer_.SetInterval(intervals_.emwinCycles);
  }
}

void PollingScheduler::MainTick() {
  Guard guard(inMain_);
  if (!guard.entered()) return;
  Neighbours& services = Services();
  const bool online = !connected_ || connected_();
  // Being offline matters only for Internet sources. Such a tick shows the status, disables the
  // download controls, polls at the noConnection interval and skips warnings, summary and
  // conditions.
  if (!online && Options().dataSource == DataSource::Internet) {
    if (window_.setStatus) window_.setStatus(QStringLiteral("No Internet Connection Detected!"));
    if (window_.enableDownloadControls) window_.enableDownloadControls(false);
    timer1_.SetInterval(intervals_.noConnection);
    return;
  }
  if (window_.enableDownloadControls) window_.enableDownloadControls(true);
  if (Options().dataSource == DataSource::Internet) timer1_.SetInterval(intervals_.main);
  FollowDataSource();

  if (Options().dataSource == DataSource::Internet) {
    // Internet warnings are fetched every checkInterval ticks. For example, with checkInterval 3
    // and a 60 s main interval they come every third minute; EMWIN sources fetch on each tick.
    checkTicks_ += 1;
    if (checkTicks_ >= Options().checkInterval) {
      services.warnings->GetWarnings();
      checkTicks_ = 0;
    }
  } else {
    services.warnings->GetWarnings();
  }

  PublishingService& publishing = *Services().publishing;
  if (publishing.RapidcastLoaded()) {
    summaryTicks_ += 1;
    bool ok = false;
    const int interval = publishing.SummaryIntervalText().trimmed().toInt(&ok);
    // A summary interval that is no number ends the tick here.
    if (!ok) return;
    WarningEngineService& warnings = *Services().warnings;
    // A summary is due after the summary interval only when a local copy is chosen or the warnings
    // changed. Past 15 ticks it is made anyway: with interval 5 and neither condition, it comes on
    // tick 16.
    if ((summaryTicks_ >= interval && (publishing.LocalCopyChosen() || warnings.WarningsChanged)) ||
        summaryTicks_ > 15) {
      publishing.GenSum();
      summaryTicks_ = 0;
      warnings.WarningsChanged = false;
    }
  }

  // Both conditions panels refresh on ticks that fall in minute 6, 10, 20 or 30 of the hour. At a
  // 15 s EMWIN interval, several ticks can fall in the same minute.
  const int minute = platform::clock().nowLocal().time().minute();
  if (minute == 6 || minute == 10 || minute == 20 || minute == 30) {
    Services().conditions->RefreshPanel(0);
    Services().conditions->RefreshPanel(1);
  }
}

void PollingScheduler::NationalTick() {
  Guard guard(inNational_);
  if (!guard.entered()) return;
  NationalService& national = *Services().national;
  // EMWIN sources run SPCTDL on every tick and SPCGDL every spcInterval ticks; Internet sources
  // run only SPCDL, every spcInterval ticks.
  if (Options().dataSource != DataSource::Internet) national.SPCTDL();
  spcTicks_ += 1;
  if (spcTicks_ >= Options().spcInterval) {
    if (Options().dataSource == DataSource::Internet)
      national.SPCDL();
    else
      national.SPCGDL();
    spcTicks_ = 0;
  }
}

void PollingScheduler::TropicalTick() {
  Guard guard(inTropical_);
  if (!guard.entered()) return;
  NationalService& national = *Services().national;
  // EMWIN sources run TPCDL on every tick without counting; Internet sources run it every
  // tpcInterval ticks.
  if (Options().dataSource != DataSource::Internet) {
    national.TPCDL();
    return;
  }
  tpcTicks_ += 1;
  if (tpcTicks_ >= Options().tpcInterval) {
    national.TPCDL();
    tpcTicks_ = 0;
  }
}

void PollingScheduler::FlashTick() {
  if (window_.flash) window_.flash();
}

#include "scheduler.h"

#include "platform/clock.h"
#include "shell/program_settings.h"

namespace {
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

PollingScheduler::PollingScheduler(Window window, std::function<bool()> connected, QObject* parent)
    : QObject(parent), window_(std::move(window)), connected_(std::move(connected)) {
  timer1_.setInterval(60000);
  spcTimer_.setInterval(62000);
  tpcTimer_.setInterval(61000);
  connect(&timer1_, &QTimer::timeout, this, &PollingScheduler::MainTick);
  connect(&spcTimer_, &QTimer::timeout, this, &PollingScheduler::NationalTick);
  connect(&tpcTimer_, &QTimer::timeout, this, &PollingScheduler::TropicalTick);
  connect(&timerFlash_, &QTimer::timeout, this, &PollingScheduler::FlashTick);
}

void PollingScheduler::Start() {
  timer1_.start();
  spcTimer_.start();
  tpcTimer_.start();
}

void PollingScheduler::StopAll() {
  timer1_.stop();
  spcTimer_.stop();
  tpcTimer_.stop();
  timerFlash_.stop();
}

void PollingScheduler::MainTick() {
  Guard guard(inMain_);
  if (!guard.entered()) return;
  Neighbours& services = Services();
  const bool online = !connected_ || connected_();
  if (!online && Options().dataSource == DataSource::Internet) {
    if (window_.setStatus) window_.setStatus(QStringLiteral("No Internet Connection Detected!"));
    if (window_.enableDownloadControls) window_.enableDownloadControls(false);
    timer1_.setInterval(3000);
    return;
  }
  if (window_.enableDownloadControls) window_.enableDownloadControls(true);
  timer1_.setInterval(60000);

  if (Options().dataSource == DataSource::Internet) {
    checkTicks_ += 1;
    if (checkTicks_ >= Options().checkInterval) {
      services.warnings->GetWarnings();
      checkTicks_ = 0;
    }
  } else {
    timer1_.setInterval(15000);
    tpcTimer_.setInterval(50000);
    spcTimer_.setInterval(50000);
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
    if ((summaryTicks_ >= interval && (publishing.LocalCopyChosen() || warnings.WarningsChanged)) ||
        summaryTicks_ > 15) {
      publishing.GenSum();
      summaryTicks_ = 0;
      warnings.WarningsChanged = false;
    }
  }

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

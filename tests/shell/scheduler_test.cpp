// The polling timers' decisions, tick by tick, without a window.
#include <gtest/gtest.h>

#include <QTimeZone>

#include "fake_services.h"
#include "platform/clock.h"
#include "shell/program_settings.h"
#include "shell/scheduler.h"

namespace {

class SchedulerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    OptionsForTests().dataSource = DataSource::Internet;
    OptionsForTests().checkInterval = 1;
    OptionsForTests().spcInterval = 15;
    OptionsForTests().tpcInterval = 30;
    platform::setClock(&clock);
  }
  void TearDown() override { platform::setClock(nullptr); }
  int Count(const QString& call) const { return services.log.count(call); }

  FakeServices services;
  bool online = true;
  QStringList status;
  QList<bool> controls;
  int flashes = 0;
  // 10:07 local time: no current-conditions refresh unless a test moves it.
  platform::ManualClock clock{QDateTime(QDate(2026, 5, 1), QTime(15, 7), Qt::UTC), QTimeZone("America/Chicago")};
  PollingScheduler scheduler{
      {[this](const QString& s) { status << s; }, [this](bool on) { controls << on; }, [this] { ++flashes; }},
      [this] { return online; }};
};

TEST_F(SchedulerTest, TimersWaitForTheStartUp) {
  EXPECT_FALSE(scheduler.MainTimer().isActive());
  EXPECT_FALSE(scheduler.NationalTimer().isActive());
  EXPECT_FALSE(scheduler.TropicalTimer().isActive());
  scheduler.Start();
  EXPECT_TRUE(scheduler.MainTimer().isActive());
  EXPECT_EQ(scheduler.MainTimer().interval(), 60000);
  EXPECT_EQ(scheduler.NationalTimer().interval(), 62000);
  EXPECT_EQ(scheduler.TropicalTimer().interval(), 61000);
  scheduler.StopAll();
}

TEST_F(SchedulerTest, WarningChecksEveryCheckInterval) {
  struct Case {
    int interval, ticks, checks;
  } cases[] = {{1, 3, 3}, {5, 4, 0}, {5, 5, 1}, {5, 11, 2}};
  for (const Case& c : cases) {
    PollingScheduler s{{}, [] { return true; }};
    OptionsForTests().checkInterval = c.interval;
    services.log.clear();
    for (int i = 0; i < c.ticks; ++i) s.MainTick();
    EXPECT_EQ(Count("GetWarnings"), c.checks) << c.interval << "/" << c.ticks;
    EXPECT_EQ(s.CheckTicks(), c.ticks % c.interval);
  }
}

TEST_F(SchedulerTest, NoConnectionOnTheInternetSource) {
  OptionsForTests().checkInterval = 1;
  online = false;
  scheduler.MainTick();
  EXPECT_EQ(status, QStringList({"No Internet Connection Detected!"}));
  EXPECT_EQ(controls, QList<bool>({false}));
  EXPECT_EQ(scheduler.MainTimer().interval(), 3000);
  EXPECT_EQ(Count("GetWarnings"), 0);
  online = true;
  scheduler.MainTick();
  EXPECT_EQ(controls, QList<bool>({false, true}));
  EXPECT_EQ(scheduler.MainTimer().interval(), 60000);
  EXPECT_EQ(Count("GetWarnings"), 1);
}

TEST_F(SchedulerTest, EmwinSourcesCheckEveryFifteenSecondsWithoutAConnection) {
  OptionsForTests().dataSource = DataSource::EmwinReceiver;
  online = false;
  scheduler.MainTick();
  scheduler.MainTick();
  EXPECT_TRUE(status.isEmpty());
  EXPECT_EQ(Count("GetWarnings"), 2);
  EXPECT_EQ(scheduler.CheckTicks(), 0);
  EXPECT_EQ(scheduler.MainTimer().interval(), 15000);
  EXPECT_EQ(scheduler.NationalTimer().interval(), 50000);
  EXPECT_EQ(scheduler.TropicalTimer().interval(), 50000);
  // Back on the Internet source: the national and tropical timers keep 50 seconds.
  OptionsForTests().dataSource = DataSource::Internet;
  online = true;
  scheduler.MainTick();
  EXPECT_EQ(scheduler.MainTimer().interval(), 60000);
  EXPECT_EQ(scheduler.NationalTimer().interval(), 50000);
  EXPECT_EQ(scheduler.TropicalTimer().interval(), 50000);
}

TEST_F(SchedulerTest, SummarySchedule) {
  struct Case {
    const char* what;
    bool loaded, localCopy;
    int newProductAtTick;  // 0: none
    QList<int> genSumTicks;
  } cases[] = {
      {"FTP, nothing new: only past 15 ticks", true, false, 0, {16}},
      {"FTP, a new product before the interval", true, false, 3, {5, 16 + 5}},
      {"local copy: every interval", true, true, 0, {5, 10, 15, 20}},
      {"window closed", false, true, 0, {}},
  };
  OptionsForTests().checkInterval = 100;
  for (const Case& c : cases) {
    PollingScheduler s{{}, [] { return true; }};
    services.rapidcastLoaded = c.loaded;
    services.localCopy = c.localCopy;
    services.WarningsChanged = false;
    QList<int> ran;
    for (int tick = 1; tick <= 22; ++tick) {
      if (tick == c.newProductAtTick) services.WarningsChanged = true;
      services.log.clear();
      s.MainTick();
      if (Count("GenSum")) ran << tick;
    }
    EXPECT_EQ(ran, c.genSumTicks) << c.what;
    EXPECT_FALSE(services.WarningsChanged) << c.what;
  }
}

TEST_F(SchedulerTest, ASummaryIntervalThatIsNoNumberEndsTheTick) {
  services.rapidcastLoaded = true;
  services.summaryInterval = "five";
  clock.set(QDateTime(QDate(2026, 5, 1), QTime(15, 6), Qt::UTC));  // 10:06 local
  for (int i = 0; i < 20; ++i) scheduler.MainTick();
  EXPECT_EQ(Count("GenSum"), 0);
  EXPECT_EQ(Count("RefreshPanel 0"), 0);
}

TEST_F(SchedulerTest, CurrentConditionsAtMinutes6_10_20_30) {
  QList<int> refreshed;
  for (int minute = 0; minute < 60; ++minute) {
    clock.set(QDateTime(QDate(2026, 5, 1), QTime(15, minute), Qt::UTC));
    services.log.clear();
    scheduler.MainTick();
    if (Count("RefreshPanel 0") && Count("RefreshPanel 1")) refreshed << minute;
  }
  EXPECT_EQ(refreshed, QList<int>({6, 10, 20, 30}));
}

TEST_F(SchedulerTest, NationalAndTropicalTicks) {
  OptionsForTests().spcInterval = 3;
  OptionsForTests().tpcInterval = 2;
  for (int i = 0; i < 6; ++i) {
    scheduler.NationalTick();
    scheduler.TropicalTick();
  }
  EXPECT_EQ(services.log, QStringList({"TPCDL", "SPCDL", "TPCDL", "SPCDL", "TPCDL"}));
  // EMWIN: the text products on every tick, the graphics when the count is reached.
  OptionsForTests().dataSource = DataSource::EmwinNetwork;
  services.log.clear();
  for (int i = 0; i < 3; ++i) scheduler.NationalTick();
  EXPECT_EQ(services.log, QStringList({"SPCTDL", "SPCTDL", "SPCTDL", "SPCGDL"}));
  services.log.clear();
  const int tropicalCount = scheduler.TropicalTicks();
  scheduler.TropicalTick();
  scheduler.TropicalTick();
  EXPECT_EQ(services.log, QStringList({"TPCDL", "TPCDL"}));
  EXPECT_EQ(scheduler.TropicalTicks(), tropicalCount);
}

// A warning check yields while it downloads; a main tick that comes
// meanwhile does not start a second check.
TEST_F(SchedulerTest, ATickDuringItsOwnWorkDoesNothing) {
  services.duringGetWarnings = [this] { scheduler.MainTick(); };
  scheduler.MainTick();
  EXPECT_EQ(Count("GetWarnings"), 1);
}

TEST_F(SchedulerTest, FlashTickFlashes) {
  scheduler.FlashTick();
  EXPECT_EQ(flashes, 1);
}

}  // namespace

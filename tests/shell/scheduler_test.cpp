// The polling timers' decisions, tick by tick, without a window.
#include <gtest/gtest.h>

#include <QTimeZone>

#include <QTimer>
#include <memory>

#include "fake_services.h"
#include "platform/clock.h"
#include "shell/frame_hold.h"
#include "shell/program_settings.h"
#include "shell/program_state.h"
#include "shell/scheduler.h"
#include "support/wait.h"

using namespace std::chrono_literals;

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
  EXPECT_FALSE(scheduler.MainTimer().IsActive());
  EXPECT_FALSE(scheduler.NationalTimer().IsActive());
  EXPECT_FALSE(scheduler.TropicalTimer().IsActive());
  scheduler.Start();
  EXPECT_TRUE(scheduler.MainTimer().IsActive());
  EXPECT_EQ(scheduler.MainTimer().Interval(), 60000ms);
  EXPECT_EQ(scheduler.NationalTimer().Interval(), 62000ms);
  EXPECT_EQ(scheduler.TropicalTimer().Interval(), 61000ms);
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
  EXPECT_EQ(scheduler.MainTimer().Interval(), 3000ms);
  EXPECT_EQ(Count("GetWarnings"), 0);
  online = true;
  scheduler.MainTick();
  EXPECT_EQ(controls, QList<bool>({false, true}));
  EXPECT_EQ(scheduler.MainTimer().Interval(), 60000ms);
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
  EXPECT_EQ(scheduler.MainTimer().Interval(), 15000ms);
  EXPECT_EQ(scheduler.NationalTimer().Interval(), 50000ms);
  EXPECT_EQ(scheduler.TropicalTimer().Interval(), 50000ms);
  // Back on the Internet source: its own intervals again.
  OptionsForTests().dataSource = DataSource::Internet;
  online = true;
  scheduler.MainTick();
  EXPECT_EQ(scheduler.MainTimer().Interval(), 60000ms);
  EXPECT_EQ(scheduler.NationalTimer().Interval(), 62000ms);
  EXPECT_EQ(scheduler.TropicalTimer().Interval(), 61000ms);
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

// The runs as the program's take the frame: a warning check holds the main
// timer, a tropical run the main and the tropical timer, a national text
// run the national timer; each gives them back when its downloads end (on
// the event loop's next turns).  The frame switches the scheduler's timers
// as the main window's does.
struct HoldingRuns : FakeServices {
  void GetWarnings() override {
    FakeServices::GetWarnings();
    Run(FramePart::MainTimer | FramePart::Update);
  }
  void TPCDL() override {
    FakeServices::TPCDL();
    Run(FramePart::MainTimer | FramePart::TropicalTimer | FramePart::RetrieveTropical);
  }
  void SPCTDL() override {
    FakeServices::SPCTDL();
    Run(FramePart::NationalTimer | FramePart::RetrieveNational);
  }
  void SPCDL() override {
    FakeServices::SPCDL();
    Run(FramePart::NationalTimer | FramePart::RetrieveNational);
  }
  static void Run(FrameParts parts) {
    auto held = std::make_shared<FrameHold>(parts);
    QTimer::singleShot(2, [held] { held->GiveBack(); });
  }
};

class TimerFrame : public SilentFrame {
 public:
  explicit TimerFrame(PollingScheduler& s) : s_(s) {}
  void SetMainTimerEnabled(bool on) override { s_.MainTimer().SetEnabled(on); }
  void SetNationalTimerEnabled(bool on) override { s_.NationalTimer().SetEnabled(on); }
  void SetTropicalTimerEnabled(bool on) override { s_.TropicalTimer().SetEnabled(on); }

 private:
  PollingScheduler& s_;
};

// The program's intervals, five thousandths of a second for each second.
PollingIntervals Short() {
  PollingIntervals i;
  for (std::chrono::milliseconds* interval :
       {&i.main, &i.noConnection, &i.emwinMain, &i.national, &i.tropical, &i.emwinCycles})
    *interval /= 200;
  return i;
}

class TimersOnTime : public ::testing::Test {
 protected:
  void SetUp() override {
    OptionsForTests().checkInterval = 1;
    OptionsForTests().spcInterval = 1;
    OptionsForTests().tpcInterval = 1;
    form.SelectDataSource(DataSource::Internet, false);
    gExiting = false;
    SetFrame(&frame);
    connect(MainTimer(), &PollTimer::Tick, [this] { ++mainTicks; });
    connect(NationalTimer(), &PollTimer::Tick, [this] { ++nationalTicks; });
    connect(TropicalTimer(), &PollTimer::Tick, [this] { ++tropicalTicks; });
  }
  void TearDown() override {
    scheduler.StopAll();
    SetFrame(nullptr);
    OptionsForTests().dataSource = DataSource::Internet;
  }
  static void connect(PollTimer* timer, void (PollTimer::*signal)(), std::function<void()> slot) {
    QObject::connect(timer, signal, timer, std::move(slot));
  }
  PollTimer* MainTimer() { return &scheduler.MainTimer(); }
  PollTimer* NationalTimer() { return &scheduler.NationalTimer(); }
  PollTimer* TropicalTimer() { return &scheduler.TropicalTimer(); }

  HoldingRuns runs;
  PollingScheduler scheduler{{}, [] { return true; }, nullptr, Short()};
  TimerFrame frame{scheduler};
  ProgramSettingsForm form;
  int mainTicks = 0, nationalTicks = 0, tropicalTicks = 0;
};

// The user's road through the data sources, with every kind of switch: the
// settings dialog's list (also while the receiver runs), the receiver's
// start, its fall-back to the Internet servers during a signal loss and its
// return when data flows again.  In every source each timer goes on
// ticking while the others' runs hold and give back what they take; a
// warning check comes with every main tick (the check interval is a
// minute), national and tropical runs with their ticks.
TEST_F(TimersOnTime, EveryTimerTicksInEverySourceAcrossEverySwitch) {
  const struct {
    const char* what;
    std::function<void(ProgramSettingsForm&)> change;
    DataSource source;
  } road[] = {
      {"the start, Internet servers", [](ProgramSettingsForm&) {}, DataSource::Internet},
      {"the dialog: EMWIN Internet/LAN Connection",
       [](ProgramSettingsForm& f) { f.SelectDataSource(DataSource::EmwinNetwork, true); }, DataSource::EmwinNetwork},
      {"the dialog: Internet Servers (Default)",
       [](ProgramSettingsForm& f) { f.SelectDataSource(DataSource::Internet, true); }, DataSource::Internet},
      {"the dialog: EMWIN Standalone",
       [](ProgramSettingsForm& f) { f.SelectDataSource(DataSource::EmwinReceiver, true); }, DataSource::EmwinReceiver},
      {"the receiver's fall-back to the Internet servers",
       [](ProgramSettingsForm&) { SwitchDataSource(DataSource::Internet); }, DataSource::Internet},
      {"the receiver's return", [](ProgramSettingsForm&) { SwitchDataSource(DataSource::EmwinReceiver); },
       DataSource::EmwinReceiver},
      {"the dialog loaded again: the stored Internet servers",
       [](ProgramSettingsForm& f) { f.SelectDataSource(DataSource::Internet, false); }, DataSource::Internet},
      {"the receiver's start", [](ProgramSettingsForm&) { SwitchDataSource(DataSource::EmwinReceiver); },
       DataSource::EmwinReceiver},
      {"the dialog: EMWIN Internet/LAN Connection while the receiver runs",
       [](ProgramSettingsForm& f) { f.SelectDataSource(DataSource::EmwinNetwork, true); }, DataSource::EmwinNetwork},
  };
  scheduler.Start();
  for (const auto& step : road) {
    SCOPED_TRACE(step.what);
    step.change(form);
    ASSERT_EQ(Options().dataSource, step.source);
    const bool emwin = step.source != DataSource::Internet;
    // The intervals follow the source at once.
    const PollingIntervals& i = scheduler.Intervals();
    EXPECT_EQ(scheduler.MainTimer().Interval(), emwin ? i.emwinMain : i.main);
    EXPECT_EQ(scheduler.NationalTimer().Interval(), emwin ? i.emwinCycles : i.national);
    EXPECT_EQ(scheduler.TropicalTimer().Interval(), emwin ? i.emwinCycles : i.tropical);

    mainTicks = nationalTicks = tropicalTicks = 0;
    runs.log.clear();
    // Two ticks of the national and the tropical timer, and the main ticks
    // that come meanwhile: four or more in an EMWIN source (15 seconds
    // against 50), one or more on the Internet servers (60 against 61).
    ASSERT_TRUE(testing_support::WaitUntil(
        [&] { return nationalTicks >= 2 && tropicalTicks >= 2 && mainTicks >= (emwin ? 4 : 1); },
        testing_support::kProgramDeadlineMs))
        << mainTicks << " main, " << nationalTicks << " national, " << tropicalTicks << " tropical ticks";
    EXPECT_GE(runs.log.count("GetWarnings"), 1);
    EXPECT_EQ(runs.log.count("TPCDL"), tropicalTicks);
    EXPECT_EQ(runs.log.count(emwin ? "SPCTDL" : "SPCDL"), nationalTicks);
  }
}

// When each timer's next tick comes, asked after every kind of hold,
// give-back and change: a run's give-back never puts another's tick off, a
// tick that fell due while its timer was held comes at the give-back, an
// interval set again to what it is changes nothing (the main tick of an
// EMWIN source sets the national and tropical ones), and a switch of the
// data source measures the period under way with the new interval.
TEST_F(TimersOnTime, EachTickComesWhenItIsDue) {
  using Due = std::optional<PollTimer::Clock::time_point>;
  scheduler.Start();
  const Due main = MainTimer()->Due(), national = NationalTimer()->Due(), tropical = TropicalTimer()->Due();
  ASSERT_TRUE(main && national && tropical);

  // A tropical run and a check take and give back: every tick stays where it was due.
  for (FrameParts parts : {FramePart::MainTimer | FramePart::TropicalTimer | FramePart::RetrieveTropical,
                           FramePart::MainTimer | FramePart::Update, FrameParts(FramePart::NationalTimer)}) {
    FrameHold run(parts);
    EXPECT_FALSE(MainTimer()->IsActive() && parts.testFlag(FramePart::MainTimer));
    run.GiveBack();
    EXPECT_EQ(MainTimer()->Due(), main);
    EXPECT_EQ(NationalTimer()->Due(), national);
    EXPECT_EQ(TropicalTimer()->Due(), tropical);
    EXPECT_TRUE(MainTimer()->IsActive() && NationalTimer()->IsActive() && TropicalTimer()->IsActive());
  }

  // An EMWIN source: the period under way is measured with its intervals.
  const PollingIntervals& i = scheduler.Intervals();
  form.SelectDataSource(DataSource::EmwinNetwork, true);
  EXPECT_EQ(MainTimer()->Due(), *main - (i.main - i.emwinMain));
  EXPECT_EQ(NationalTimer()->Due(), *national - (i.national - i.emwinCycles));
  EXPECT_EQ(TropicalTimer()->Due(), *tropical - (i.tropical - i.emwinCycles));
  // Its main ticks leave the national and tropical ticks where they are.
  const Due emwinNational = NationalTimer()->Due(), emwinTropical = TropicalTimer()->Due();
  for (int tick = 0; tick < 3; ++tick) scheduler.MainTick();
  EXPECT_EQ(NationalTimer()->Due(), emwinNational);
  EXPECT_EQ(TropicalTimer()->Due(), emwinTropical);
  // Back on the Internet servers, their intervals.
  SwitchDataSource(DataSource::Internet);
  EXPECT_EQ(NationalTimer()->Due(), national);
  EXPECT_EQ(TropicalTimer()->Due(), tropical);

  // A main tick that falls due while a tropical run holds the timer comes
  // as the run gives it back.
  runs.log.clear();
  {
    FrameHold run(FramePart::MainTimer | FramePart::TropicalTimer);
    const PollTimer::Clock::time_point due = *MainTimer()->Due();
    ASSERT_TRUE(testing_support::WaitUntil([&] { return PollTimer::Clock::now() > due; }));
    EXPECT_EQ(runs.log.count("GetWarnings"), 0) << "no tick while held";
    run.GiveBack();
    EXPECT_LE(*MainTimer()->Due(), PollTimer::Clock::now()) << "the tick that fell due comes now";
    ASSERT_TRUE(testing_support::WaitUntil([&] { return runs.log.count("GetWarnings") == 1; }));
    EXPECT_GE(*MainTimer()->Due() - i.main, due) << "and the next one an interval after it";
  }
}

}  // namespace

// The polling timers' decisions, tick by tick, without a window.
#include <gtest/gtest.h>

#include <QTimeZone>

#include <QTimer>
#include <algorithm>
#include <memory>
#include <vector>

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
// timer and Update, a tropical run the tropical timer and its command, a
// national text run the national timer and its command.  Each holds them a
// sixth of its timer's interval in force (a server slow to answer), then
// gives them back, as the program's runs do when their downloads end: a
// timer whose give-back put its next tick off would tick a sixth less
// often.  A test can have the tropical run take other parts too, and hold
// them until it lets go.  The frame switches the scheduler's timers as the
// main window's does.
struct HoldingRuns : FakeServices {
  void GetWarnings() override {
    FakeServices::GetWarnings();
    Run(FramePart::MainTimer | FramePart::Update, scheduler->MainTimer());
  }
  void TPCDL() override {
    FakeServices::TPCDL();
    if (tropicalUntilLetGo)
      tropicalRun = std::make_unique<FrameHold>(tropicalParts);
    else
      Run(tropicalParts, scheduler->TropicalTimer());
  }
  void SPCTDL() override {
    FakeServices::SPCTDL();
    Run(FramePart::NationalTimer | FramePart::RetrieveNational, scheduler->NationalTimer());
  }
  void SPCDL() override {
    FakeServices::SPCDL();
    Run(FramePart::NationalTimer | FramePart::RetrieveNational, scheduler->NationalTimer());
  }
  void Run(FrameParts parts, const PollTimer& timer) {
    auto held = std::make_shared<FrameHold>(parts);
    QTimer::singleShot(timer.Interval() / 6, &alive, [held] { held->GiveBack(); });
  }

  PollingScheduler* scheduler = nullptr;
  FrameParts tropicalParts = FramePart::TropicalTimer | FramePart::RetrieveTropical;
  bool tropicalUntilLetGo = false;
  std::unique_ptr<FrameHold> tropicalRun;
  QObject alive;  // the give-backs to come go with the test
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
    runs.scheduler = &scheduler;
    connect(MainTimer(), &PollTimer::Tick, [this] { mainTicks.push_back(PollTimer::Clock::now()); });
    connect(NationalTimer(), &PollTimer::Tick, [this] { nationalTicks.push_back(PollTimer::Clock::now()); });
    connect(TropicalTimer(), &PollTimer::Tick, [this] { tropicalTicks.push_back(PollTimer::Clock::now()); });
  }
  void TearDown() override {
    scheduler.StopAll();
    runs.tropicalRun.reset();
    ForgetFrameHolds();  // (the runs' give-backs to come find nothing of this frame)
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
  // When each timer ticked.
  std::vector<PollTimer::Clock::time_point> mainTicks, nationalTicks, tropicalTicks;
};

// The time between each two ticks, in intervals.
void AddPeriods(const std::vector<PollTimer::Clock::time_point>& ticks, std::chrono::milliseconds interval,
                std::vector<double>* periods) {
  for (size_t i = 1; i < ticks.size(); ++i)
    periods->push_back(std::chrono::duration<double>(ticks[i] - ticks[i - 1]) / interval);
}

double Shortest(const std::vector<double>& values) {
  return values.empty() ? 0 : *std::min_element(values.begin(), values.end());
}

// The user's road through the data sources, with every kind of switch: the
// settings dialog's list (also while the receiver runs), the receiver's
// start, its fall-back to the Internet servers during a signal loss and its
// return when data flows again.  In every source each timer goes on
// ticking at its interval while the runs hold and give back what they take
// (a run's hold puts no tick off: the shortest time between two ticks is
// the interval, not the interval and the hold, whatever a busy machine adds
// to the others); a warning check comes with every main tick (the check
// interval is a minute), national and tropical runs with their ticks.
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
  std::vector<double> mainPeriods, nationalPeriods, tropicalPeriods;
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

    mainTicks.clear();
    nationalTicks.clear();
    tropicalTicks.clear();
    runs.log.clear();
    // Two ticks of the national and the tropical timer, and the main ticks
    // that come meanwhile: four or more in an EMWIN source (15 seconds
    // against 50), one or more on the Internet servers (60 against 61).
    ASSERT_TRUE(testing_support::WaitUntil(
        [&] { return nationalTicks.size() >= 2 && tropicalTicks.size() >= 2 && mainTicks.size() >= (emwin ? 4 : 1); },
        testing_support::kProgramDeadlineMs))
        << mainTicks.size() << " main, " << nationalTicks.size() << " national, " << tropicalTicks.size()
        << " tropical ticks";
    EXPECT_GE(runs.log.count("GetWarnings"), 1);
    EXPECT_EQ(runs.log.count("TPCDL"), qsizetype(tropicalTicks.size()));
    EXPECT_EQ(runs.log.count(emwin ? "SPCTDL" : "SPCDL"), qsizetype(nationalTicks.size()));
    AddPeriods(mainTicks, emwin ? i.emwinMain : i.main, &mainPeriods);
    AddPeriods(nationalTicks, emwin ? i.emwinCycles : i.national, &nationalPeriods);
    AddPeriods(tropicalTicks, emwin ? i.emwinCycles : i.tropical, &tropicalPeriods);
  }
  // A give-back that put the next tick off by the hold would make each 1.17 or more.
  EXPECT_LT(Shortest(mainPeriods), 1.08) << mainPeriods.size() << " main periods";
  EXPECT_LT(Shortest(nationalPeriods), 1.08) << nationalPeriods.size() << " national periods";
  EXPECT_LT(Shortest(tropicalPeriods), 1.08) << tropicalPeriods.size() << " tropical periods";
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

  // Runs take and give back (one that holds two timers, a check, a
  // national run): every tick stays where it was due.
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

  // A main tick that falls due while a run holds the timer comes as the
  // run gives it back.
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

// A tick that fell due while its timer was held comes at the give-back,
// whatever takes the timer meanwhile and in whatever order the holds are
// given back: here a run holds the main and the tropical timer past both
// ticks, and the tropical tick it gives back starts a run that takes the
// main timer too (and holds it until the test lets go).  The main tick
// comes all the same, while that run holds it, not at its end.
TEST_F(TimersOnTime, ATickThatFellDueWhileHeldComesAtTheGiveBackInAnyOrder) {
  const struct {
    const char* what;
    std::function<void(FrameHold&)> giveBack;
  } orders[] = {
      {"the tropical timer first",
       [](FrameHold& run) {
         run.GiveBack(FramePart::TropicalTimer);
         run.GiveBack();
       }},
      {"the main timer first",
       [](FrameHold& run) {
         run.GiveBack(FramePart::MainTimer);
         run.GiveBack();
       }},
      {"both at once", [](FrameHold& run) { run.GiveBack(); }},
  };
  scheduler.Start();
  for (const auto& order : orders) {
    SCOPED_TRACE(order.what);
    ASSERT_TRUE(testing_support::WaitUntil(
        [] { return !FramePartHeld(FramePart::MainTimer) && !FramePartHeld(FramePart::TropicalTimer); }));
    runs.log.clear();
    {
      FrameHold run(FramePart::MainTimer | FramePart::TropicalTimer);
      const PollTimer::Clock::time_point due = std::max(*MainTimer()->Due(), *TropicalTimer()->Due());
      ASSERT_TRUE(testing_support::WaitUntil([&] { return PollTimer::Clock::now() > due; }));
      runs.tropicalParts = FramePart::MainTimer | FramePart::TropicalTimer | FramePart::RetrieveTropical;
      runs.tropicalUntilLetGo = true;
      order.giveBack(run);
    }
    ASSERT_TRUE(testing_support::WaitUntil([&] {
      return runs.log.count("GetWarnings") == 1 && runs.log.count("TPCDL") == 1;
    })) << runs.log.join(", ").toStdString();
    EXPECT_TRUE(runs.tropicalRun && FramePartHeld(FramePart::MainTimer)) << "the tropical run still holds it";
    runs.tropicalUntilLetGo = false;
    runs.tropicalParts = FramePart::TropicalTimer | FramePart::RetrieveTropical;
    runs.tropicalRun.reset();
  }
}

}  // namespace

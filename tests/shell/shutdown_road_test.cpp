// The close box and the exit road, with recording stand-ins for the window
// and the other subsystems.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>

#include "fake_services.h"
#include "platform/message_box.h"
#include "platform/program_folder.h"
#include "platform/registry.h"
#include "shell/log.h"
#include "shell/program_settings.h"
#include "shell/program_state.h"
#include "shell/reg_settings.h"
#include "shell/shutdown_road.h"
#include "shell/tasks.h"
#include "support/store_holder.h"
#include "support/test_env.h"

namespace {

struct RecordingWindow : ShutdownRoad::Actions {
  explicit RecordingWindow(QStringList& entries) : log(entries) {}
  void HideWindow() override { log << "hide"; }
  void ReleaseHotSpots() override { log << "release hot spots"; }
  void StopPollingTimers() override { log << "stop timers"; }
  void SetStatus(const QString& text) override { log << "status " + text; }
  void StartShutdownTimer() override { log << "start shutdown timer"; }
  void StopShutdownTimer() override { log << "stop shutdown timer"; }
  std::optional<QStringList> PanelTexts() override {
    if (!panelsLoaded) return std::nullopt;
    return QStringList{"Oklahoma", "Tulsa", "Kansas", ""};
  }
  void SaveLinks() override { log << "save URLS.ini"; }
  void RemoveTrayIcon() override { log << "remove tray icon"; }
  void WriteSettings(config_file::FailureReport report) override {
    log << (report == config_file::FailureReport::LogOnly ? "WriteSettings, failures logged" : "WriteSettings");
  }
  void UnloadOtherWindows() override { log << "unload other windows"; }
  void ReleaseSettings() override { log << "release settings"; }
  void EndProgram() override { log << "end"; }
  QStringList& log;
  bool panelsLoaded = true;
};

class ShutdownRoadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gExiting = gStopRequested = false;
    OptionsForTests().dataSource = DataSource::EmwinNetwork;
    OptionsForTests().loaded = true;
  }
  void TearDown() override { RunningTasks::Instance().Reset(); }
  const QStringList cancels = {"cancel Inet1",          "cancel Inet2", "cancel frmAlarm.Inet2",
                               "cancel frmAlarm.Inet3", "cancel Inet4", "cancel Inet5"};
  testing_support::ScopedProgramEnv env;
  platform::Registry registry{env.registryPath()};
  CRegSettings settings{"Galecrest", &registry};
  FakeServices services;
  RecordingWindow window{services.log};
  ShutdownRoad road{window, settings};
};

TEST_F(ShutdownRoadTest, TheCloseBoxOnlyHides) {
  EXPECT_FALSE(road.QueryUnload(UnloadMode::CloseBox));
  EXPECT_EQ(services.log, QStringList({"hide"}));
  EXPECT_FALSE(gStopRequested);
}

TEST_F(ShutdownRoadTest, ExitWithNothingBusy) {
  // A store that outlives its hidden window saves after the configuration file.
  ShutdownRoad::AddUnloadSave([this] { services.log << "save e-mail settings"; });
  road.RequestExit();
  EXPECT_TRUE(gExiting);
  EXPECT_TRUE(gStopRequested);
  road.ShutdownTick();
  EXPECT_EQ(services.log,
            QStringList({"status Closing connections..."}) + cancels +
                QStringList({"start shutdown timer", "status Closing connections...", "stop shutdown timer",
                             "release hot spots", "stop timers", "status Writing configuration files...",
                             "save URLS.ini", "status Done", "remove tray icon", "WriteSettings",
                             "save e-mail settings", "unload other windows", "release settings", "end"}));
  ShutdownRoad::ForgetUnloadSaves();
  EXPECT_EQ(settings.GetSetting("Settings", "SWRState", ""), "Oklahoma");
  EXPECT_EQ(settings.GetSetting("Settings", "SWRLoc", ""), "Tulsa");
  EXPECT_EQ(settings.GetSetting("Settings", "SWRState2", ""), "Kansas");
  EXPECT_EQ(settings.GetSetting("Settings", "SWRLoc2", "x"), "");
  EXPECT_EQ(settings.GetSetting("Settings", "Server", ""), "2");
}

TEST_F(ShutdownRoadTest, ExitCancelsAndWaitsForBusyTransfersAndTasks) {
  // A task still running when Exit comes is asked to stop; the exit waits until it has ended.
  std::optional<RunningTasks::Ticket> task = RunningTasks::Instance().Begin("UpdateCheck");
  ASSERT_TRUE(task);
  road.RequestExit();
  EXPECT_TRUE(task->StopRequested());
  EXPECT_FALSE(RunningTasks::Instance().Begin("GetWarnings")) << "no task starts on the exit road";
  services.alarmInet3.busy = true;
  road.ShutdownTick();
  const QStringList atExit =
      QStringList({"status Closing connections..."}) + cancels + QStringList({"start shutdown timer"});
  EXPECT_EQ(services.log, atExit) << "the closing status at once";
  services.alarmInet3.busy = false;
  road.ShutdownTick();
  EXPECT_EQ(services.log, atExit) << "nothing until every task has ended";
  task.reset();

  // A transfer that starts between the timer's test and the query-unload's is cancelled, and the exit retried.
  services.alarmInet3.busy = false;
  services.inet4.busy = true;
  services.log.clear();
  EXPECT_FALSE(road.QueryUnload(UnloadMode::Program));
  EXPECT_EQ(services.log,
            QStringList({"release hot spots", "stop timers", "start shutdown timer", "status Closing connections...",
                         "cancel Inet1", "cancel Inet2", "cancel frmAlarm.Inet2", "cancel frmAlarm.Inet3",
                         "cancel Inet4", "cancel Inet5"}));
  services.log.clear();
  road.ShutdownTick();
  EXPECT_EQ(services.log.last(), "end");
}

TEST_F(ShutdownRoadTest, TheSessionEndingEntersAtTheQueryUnloadAndWaitsForNoClick) {
  services.inet5.busy = true;
  road.UnloadMainWindow(UnloadMode::SystemShutdown);
  EXPECT_TRUE(gStopRequested);
  EXPECT_TRUE(services.log.contains("start shutdown timer"));
  EXPECT_FALSE(services.log.contains("end"));
  road.ShutdownTick();  // cancelled meanwhile: now idle
  EXPECT_EQ(services.log.last(), "end");
  EXPECT_TRUE(services.log.contains("WriteSettings, failures logged")) << "a failed rewrite shows no box";
}

// The national pictures' transfer (the main window's Inet2) is one the
// exit road waits for: the session's end while only the pictures come in
// cancels them before anything is saved.
TEST_F(ShutdownRoadTest, TheNationalPicturesAreWaitedFor) {
  services.mainInet2.busy = true;
  road.UnloadMainWindow(UnloadMode::SystemShutdown);
  EXPECT_TRUE(services.log.contains("cancel Inet2"));
  EXPECT_TRUE(services.log.contains("start shutdown timer"));
  EXPECT_FALSE(services.log.contains("end"));
  road.ShutdownTick();
  EXPECT_EQ(services.log.last(), "end");
}

// Once the session's end has entered the exit road, with nothing busy, no
// task starts any more: what a box held up finds the program closing.
TEST_F(ShutdownRoadTest, OnceTheEndHasBegunNoTaskStarts) {
  road.UnloadMainWindow(UnloadMode::SystemShutdown);
  ASSERT_EQ(services.log.last(), "end");
  EXPECT_TRUE(RunningTasks::Instance().Closing());
  EXPECT_FALSE(RunningTasks::Instance().Begin("CurrentConditions"));
}

// An exit before the ordered start-up (a signal during the splash) saves
// nothing that this run has not loaded.
TEST_F(ShutdownRoadTest, AnExitBeforeTheStartUpSavesNothingItDidNotLoad) {
  settings.SaveSetting("Settings", "SWRState", "Texas");
  settings.SaveSetting("Settings", "Server", "1");
  window.panelsLoaded = false;
  OptionsForTests().loaded = false;
  road.UnloadMainWindow(UnloadMode::SystemShutdown);
  EXPECT_EQ(settings.GetSetting("Settings", "SWRState", ""), "Texas");
  EXPECT_EQ(settings.GetSetting("Settings", "SWRLoc", "none"), "none");
  EXPECT_EQ(settings.GetSetting("Settings", "Server", ""), "1");
  EXPECT_EQ(services.log.last(), "end");
}

// While another program reads the settings store (which holds off every
// write), the exit's saves wait on it no more than a moment: what the
// store takes before the end (the other program let go meanwhile) is in
// it; what it does not take is logged by name, and the end comes all the
// same, without a box.  The log names every setting given up: the log the
// next start deletes held the entries that named them.
TEST_F(ShutdownRoadTest, TheExitsSavesWaitOnNoOtherProgram) {
  using testing_support::StoreHolder;
  const QString names =
      "\"Location 1: Choose a State or Province\", \"Location 1: Now Choose A Location\", \"Location 2: Choose a "
      "State or Province\" and \"Location 2: Now Choose A Location\" of Galecrest; \"Choose a Server or EMWIN "
      "Stream\" of Galecrest Program Settings (the settings store is in use by another program)";
  for (const bool letGoBeforeTheEnd : {true, false}) {
    SCOPED_TRACE(letGoBeforeTheEnd ? "let go before the end" : "held past the end");
    for (const char* name : {"SWRState", "SWRLoc", "SWRState2", "SWRLoc2"})
      settings.SaveSetting("Settings", name, "Texas");
    settings.SaveSetting("Settings", "Server", "0");
    QFile::remove(LogFilePath());
    services.log.clear();
    // Held far longer than the exit may take on a busy machine.
    StoreHolder other(env.registryPath(), StoreHolder::Reading, 20000);
    ASSERT_TRUE(other.holding());
    QElapsedTimer took;
    took.start();
    ASSERT_TRUE(road.QueryUnload(UnloadMode::SystemShutdown));
    EXPECT_LT(took.elapsed(), 5000) << "the exit waited on the other program";
    if (letGoBeforeTheEnd) other.LetGo();
    took.restart();
    road.Unload();
    EXPECT_LT(took.elapsed(), 6000);
    EXPECT_EQ(services.log.last(), "end");
    EXPECT_FALSE(other.LetGoByDeadline());
    other.LetGo();
    platform::Registry stored(env.registryPath());
    const auto server = stored.queryValue("Software\\Kestrelon Inc\\Galecrest\\Settings", "Server");
    ASSERT_TRUE(server);
    EXPECT_EQ(server->data, letGoBeforeTheEnd ? QByteArray("2\0", 2) : QByteArray("0\0", 2));
    const QString log = QString::fromUtf8(testing_support::readFile(LogFilePath()));
    EXPECT_EQ(log.contains("Settings not saved: " + names), !letGoBeforeTheEnd) << log.toStdString();
  }
}

// A full disk: the program settings window's save is kept, and Exit comes
// while the disk is still full.  Neither the store nor the log can take
// the settings given up, so the exit's box names each of them; when the
// session ends no box waits for a click.
TEST_F(ShutdownRoadTest, OnAFullDiskTheExitsBoxNamesTheSettingsItGivesUp) {
  QStringList boxes;
  platform::setMessageHandler(
      [&boxes](const QString& text, const QString& title, platform::MsgIcon) { boxes << title + ": " + text; });
  {  // every value of the window stored, as after its first save
    ProgramSettingsForm first;
    first.Load(settings);
    ASSERT_EQ(first.Save(settings), std::nullopt);
  }
  for (const UnloadMode mode : {UnloadMode::Program, UnloadMode::SystemShutdown}) {
    const bool sessionEnds = mode == UnloadMode::SystemShutdown;
    SCOPED_TRACE(sessionEnds ? "the session ends" : "Exit");
    boxes.clear();
    services.log.clear();
    gExiting = gStopRequested = false;
    RunningTasks::Instance().Reset();
    ProgramSettingsForm options;
    options.Load(settings);
    options.txtTimer.SetText(sessionEnds ? "11" : "9");
    options.SetSPCLocal(sessionEnds ? 0 : 1);
    {
      testing_support::FullDisk full;
      EXPECT_EQ(options.Save(settings), std::nullopt);
      if (sessionEnds) {
        road.UnloadMainWindow(UnloadMode::SystemShutdown);
      } else {
        road.RequestExit();
        road.ShutdownTick();
      }
    }
    EXPECT_EQ(services.log.last(), "end");
    if (sessionEnds) {
      EXPECT_TRUE(boxes.isEmpty()) << boxes.join("\n").toStdString();
      continue;
    }
    ASSERT_EQ(boxes.size(), 1) << boxes.join("\n").toStdString();
    EXPECT_TRUE(boxes[0].startsWith(
        "Galecrest Error: Settings not saved: \"Alarm/Display only Storm Prediction Center weather watches\" and "
        "\"Check for new warnings every\" of Galecrest Program Settings; \"Location 1: Choose a State or Province\", "
        "\"Location 1: Now Choose A Location\", \"Location 2: Choose a State or Province\" and \"Location 2: Now "
        "Choose A Location\" of Galecrest (the settings store cannot be written: disk full); they keep the values "
        "stored before."))
        << boxes[0].toStdString();
    EXPECT_TRUE(boxes[0].contains("set them again")) << boxes[0].toStdString();
  }
  platform::setMessageHandler({});
}

TEST_F(ShutdownRoadTest, PurgesGifsAndHourlyProductsOnly) {
  const char* files[] = {"national/day1otlk.gif", "national/WATCH.GIF", "national/SWODY1.TXT", "national/day1.png",
                         "tropical/TCPAT1.TXT",   "tropical/notes.doc", "hourly/RWROK.TXT"};
  for (const char* f : files) {
    QDir().mkpath(QFileInfo(platform::programPath(f)).absolutePath());
    testing_support::writeFile(platform::programPath(f), "x");
  }
  road.UnloadMainWindow();
  QStringList left;
  for (const char* f : files)
    if (QFile::exists(platform::programPath(f))) left << f;
  EXPECT_EQ(left,
            QStringList({"national/SWODY1.TXT", "national/day1.png", "tropical/TCPAT1.TXT", "tropical/notes.doc"}))
      << "the stored national and tropical texts stay for the next run";
}

}  // namespace

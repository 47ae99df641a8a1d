// The main window's status line against real failures: warning checks
// that a product server refuses, a check stopped while its server hangs,
// alert and test mail to a mail server that has stopped.  The failure stays
// said through the routine messages that follow (the current-conditions
// refresh, the settings written) until a later check or mailing succeeds,
// and "Last Updated" shows only the time of a check that succeeded.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTextLayout>
#include <QTimer>

#include "conditions/conditions_panel.h"
#include "conditions/windows/conditions_windows.h"
#include "config/alarm_table.h"
#include "config/email_settings.h"
#include "config/windows/email_window.h"
#include "library/bookmark_check.h"
#include "library/bookmarks.h"
#include "library/graphic_product.h"
#include "national/graphics_cycle.h"
#include "national/national_products.h"
#include "national/stored_products.h"
#include "national/text_cycle.h"
#include "platform/clock.h"
#include "platform/message_box.h"
#include "platform/program_folder.h"
#include "platform/registry.h"
#include "platform/system_info.h"
#include "shell/commands.h"
#include "shell/neighbours.h"
#include "shell/program_settings.h"
#include "shell/program_state.h"
#include "shell/reg_settings.h"
#include "shell/startup.h"
#include "shell/tasks.h"
#include "shell/windows/main_window.h"
#include "shell/windows/settings_dialog.h"
#include "support/find_control.h"
#include "support/pointer.h"
#include "support/product_server.h"
#include "support/quiet_start.h"
#include "support/smtp_test_server.h"
#include "support/test_env.h"
#include "support/wait.h"
#include "warnings/mail_alerts.h"
#include "warnings/warning_alerts.h"
#include "warnings/warning_check.h"
#include "warnings/warning_lists.h"
#include "warnings/warning_reload.h"
#include "warnings/windows/warnings_grid.h"

using testing_support::Await;
using testing_support::Find;
using testing_support::kProgramDeadlineMs;
using testing_support::ProductServer;
using testing_support::readFile;
using testing_support::SmtpTestServer;
using testing_support::WaitUntil;

namespace {

QByteArray Fixture(const char* name) { return readFile(QStringLiteral(GALECREST_TEST_FIXTURES "/") + name); }

const QDateTime kNow(QDate(2018, 7, 19), QTime(21, 6), Qt::UTC);  // 4:06 PM CDT

class StatusLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(platform::installShippedData(QStringLiteral(GALECREST_SOURCE_DATA_DIR), env.home()));
    gSettings = &settings;
    ASSERT_TRUE(server.LoadCatalogue(env.home() + "/galecrest.ini"));
    qputenv("GALECREST_PRIMARY_SERVER", server.Url().toUtf8());
    qputenv("GALECREST_BACKUP_SERVER", server.Url().toUtf8());
    platform::setClock(&clock);
    server.SetClockOffsetMinutes(int(QDateTime::currentDateTimeUtc().secsTo(kNow) / 60));
    server.AddProduct("TORDMXIA", Fixture("TORDMX_201807192054.txt"));
    server.AddProduct("SVSDMXIA", Fixture("SVSDMX_201807192105.txt"));
    // The Montana roundup, issued now: a refresh that ends with "Status: OK".
    server.AddDocument("RWRMTMT", ProductServer::ShiftProduct(
                                      readFile(QStringLiteral(GALECREST_CONDITIONS_FIXTURES "/RWRMTMT.TXT")), kNow));

    gLocationSet = LocationSet{};
    gLocationSet.offices = {"KDMX"};
    gLocationSet.officeCounts = {"1"};
    gLocationSet.states = {"IA"};
    gLocationSet.stateCounts = {"2"};
    gLocationSet.countyCodes = {"IAC127", "IAC169"};
    OptionsForTests().dataSource = DataSource::Internet;
    gStopRequested = gExiting = false;
    gRequestTimeout = 60;
    RunningTasks::Instance().Reset();
    ActiveWarningList.clear();
    IncomingWarningList.clear();
    for (int i = 0; i < 2; ++i) Panel(i).Clear();

    // No crawler, sound, print or archive copy; mail for tornado warnings.
    AlarmTable table;
    ASSERT_TRUE(table.Load(env.home() + "/galecrest.cfg"));
    for (int row = 1; row <= AlarmTable::RowCount(kLocalGrid); ++row)
      for (int column : {kColCrawler, kColAudio, kColPrint, kColEmail, kColSave})
        table.SetTextMatrix(kLocalGrid, row, column, "NO");
    table.SetTextMatrix(kLocalGrid, 1, kColCheck, "YES");
    table.SetTextMatrix(kLocalGrid, 1, kColEmail, "YES");
    ASSERT_TRUE(table.SaveAlarm(env.home() + "/galecrest.cfg", env.home() + "/temp.cfg"));
    ForgetLiveAlarmTable();
    SetMailPacing({20, 20});
    platform::setModelessMessageHandler(
        [this](const QString& text, const QString&, platform::MsgIcon) { messages << text; });

    engine.Inet().SetLimits({2, 3, 5});  // short waits for the server that never answers
    InstallServices({&engine, &national, nullptr, &conditions, nullptr, nullptr});
    InstallWarningsWindows();
    InstallNationalProducts();
    TextCycles::Instance().ForgetSession();
    // The national runs ask for none of the pictures (row 2 alone, whose
    // product has none), from this server.
    for (int row = 1; row <= kNationalAlarmRows; ++row)
      LiveAlarmTable().SetTextMatrix(kNationalGrid, row, kColCheck, row == 2 ? "YES" : "NO");
    qputenv("GALECREST_SPC_WEB_SITE", server.Url().toUtf8());
    window = std::make_unique<MainWindow>(settings, CommandTable::Instance());
    const QStringList failed = window->InitForm();
    EXPECT_TRUE(failed.isEmpty()) << failed.join(", ").toStdString();
    window->show();
    QApplication::setActiveWindow(window.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    Choose(0, "Montana", "Kalispell");
  }
  void TearDown() override {
    EmailWindow::Instance().hide();
    if (ProgramSettingsDialog* d = ProgramSettingsDialog::Loaded()) delete d;
    window.reset();
    ResetServices();
    SetNationalSteps(nullptr);
    SetBookmarkCheck(nullptr);
    QFile::remove(BookmarkList::FilePath());
    BookmarkList::Instance().Load();
    gBookmarkPacer = {};
    platform::setInternetConnectedOverride(std::nullopt);
    platform::setChoiceHandler({});
    qunsetenv("GALECREST_SPC_WEB_SITE");
    SetWarningAlerts(nullptr);
    SetEmailAlertSender(nullptr);
    SetBulletinsTabHook({});
    SetMailPacing({});
    platform::setClock(nullptr);
    platform::setModelessMessageHandler({});
    qunsetenv("GALECREST_PRIMARY_SERVER");
    qunsetenv("GALECREST_BACKUP_SERVER");
    gEmailRecipients.clear();
    ActiveWarningList.clear();
    IncomingWarningList.clear();
    RunningTasks::Instance().Reset();
    gSettings = nullptr;
  }

  void Choose(int panel, const QString& region, const QString& location) {
    auto* states = Find<QComboBox>(*window, QString("cmbSWRState%1").arg(panel));
    states->setCurrentIndex(states->findText(region));
    emit states->activated(states->currentIndex());
    auto* locations = Find<QComboBox>(*window, QString("cmbSWRLoc%1").arg(panel));
    locations->setCurrentIndex(locations->findText(location));
    emit locations->activated(locations->currentIndex());
  }
  QString StatusLine() const { return Find<QLabel>(*window, "StatusBar1Panel1")->text(); }
  QString LastUpdated() const { return Find<QLabel>(*window, "StatusBar1Panel2")->text(); }
  bool Checking() const { return RunningTasks::Instance().Running("GetWarnings"); }
  // The bookmark check that follows a check, a task of its own.
  bool LookingAtBookmarks() const { return RunningTasks::Instance().Running("CheckBookmarks"); }

  // F1, "Manual Bulletin Update", and the check to its end.
  void CheckByKey() {
    // The key goes to the main window, the window the user works in (the
    // e-mail window, which may have been in front, is a window of its own).
    QApplication::setActiveWindow(window.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    ASSERT_NO_FATAL_FAILURE(PressF1());
    ASSERT_TRUE(WaitUntil([this] { return !Checking(); }, kProgramDeadlineMs));
  }
  // The checks started so far: each asks the server for its clock first
  // (a check can start and end between two looks at Checking()).
  int ChecksStarted() const { return server.RequestCount(ProductServer::kClockPath); }
  // The main timer's next tick, brought forward from a minute, runs a
  // check, and the check ends.
  void NextTickChecks() {
    ASSERT_FALSE(Checking());
    const int before = ChecksStarted();
    window->Scheduler().MainTimer().SetInterval(std::chrono::milliseconds(10));
    ASSERT_TRUE(WaitUntil([&] { return ChecksStarted() > before; }, kProgramDeadlineMs))
        << "the main timer started no check";
    ASSERT_TRUE(WaitUntil([this] { return !Checking(); }, kProgramDeadlineMs));
  }
  // F1, and the check it starts: none runs before the key, one right
  // after it (no timer's tick comes in between), so the check is F1's.
  void PressF1() {
    ASSERT_FALSE(Checking()) << "a check runs before F1";
    QTest::keyClick(window.get(), Qt::Key_F1);
    ASSERT_TRUE(Checking()) << "F1 started no check";
  }
  // The first panel's current conditions, to its end: the routine "Status: OK".
  void RefreshConditions() {
    Panel(0).lblWeather.clear();
    conditions.RefreshPanel(0);
    ASSERT_TRUE(WaitUntil([this] { return conditions.RefreshIdle(); }, kProgramDeadlineMs));
    ASSERT_EQ(Panel(0).lblWeather, " Partly Sunny") << "the refresh filled its panel";
  }

  testing_support::ScopedProgramEnv env;
  platform::Registry registry{env.registryPath()};
  CRegSettings settings{"Galecrest", &registry};
  platform::ManualClock clock{kNow, QTimeZone(QByteArray("America/Chicago"))};
  ProductServer server;
  WarningEngine engine;
  NationalProducts national;
  ConditionsWindows conditions;
  std::unique_ptr<MainWindow> window;
  QStringList messages;
};

// At start-up no check has reached the server: no "Last Updated" time.  A
// check whose bundle the server refuses says so as the check's failure,
// which stays said beside the routine messages that follow (the conditions
// refresh's, the settings written) until the next check that succeeds ends
// it.
TEST_F(StatusLineTest, AFailedCheckStaysSaidUntilACheckSucceeds) {
  ReloadStoredWarnings();
  EXPECT_EQ(LastUpdated(), "Last Updated: ");

  server.SetFault("/weather/KDMX.zip", ProductServer::ServerError{500});
  CheckByKey();
  const QString failed = "Warning check: Download failed for KDMX: HTTP 500";
  EXPECT_EQ(StatusLine(), failed);
  EXPECT_EQ(LastUpdated(), "Last Updated: ") << "no check has succeeded yet";

  RefreshConditions();
  EXPECT_EQ(StatusLine(), "Status: OK | " + failed);
  window->WriteSettings();  // says "Status: OK" once galecrest.cfg is written
  EXPECT_EQ(StatusLine(), "Status: OK | " + failed);
  EXPECT_EQ(LastUpdated(), "Last Updated: ");

  // A check that is refused again in another way says the new failure.
  server.SetFault("/weather/KDMX.zip", ProductServer::NotZip{});
  CheckByKey();
  EXPECT_EQ(StatusLine(), "Warning check: Download failed for KDMX: not a readable zip archive");

  server.ClearFault("/weather/KDMX.zip");
  CheckByKey();
  EXPECT_TRUE(StatusLine().startsWith("There are new warnings")) << StatusLine().toStdString();
  EXPECT_EQ(LastUpdated(), "Last Updated: 4:06 PM");
  EXPECT_EQ(ActiveWarningList.size(), 3u);
  RefreshConditions();
  EXPECT_EQ(StatusLine(), "Status: OK") << "routine messages show again";

  // A later failure keeps the time of the check that succeeded.
  clock.set(kNow.addSecs(120));
  server.SetFault("/weather/KDMX.zip", ProductServer::Reset{});
  server.AddProduct("NOWDMXIA", Fixture("NOWARX_201504221603.txt"));  // a new bundle, which does not arrive
  CheckByKey();
  EXPECT_EQ(StatusLine(), "Warning check: Download failed for KDMX: the download was cut off");
  EXPECT_EQ(LastUpdated(), "Last Updated: 4:06 PM");
  EXPECT_EQ(ActiveWarningList.size(), 3u) << "the warnings listed stay listed";
}

// At start-up the server hangs; the user stops the check with F5.  The
// check is no update, and the status line says it was halted through the
// conditions refresh that follows.
TEST_F(StatusLineTest, ACheckStoppedWhileTheServerHangsIsNoUpdate) {
  ReloadStoredWarnings();
  server.SetFault(ProductServer::kClockPath, ProductServer::Hold{});
  ASSERT_NO_FATAL_FAILURE(PressF1());
  ASSERT_TRUE(WaitUntil([this] { return server.Held() == 1; }));
  QTest::keyClick(window.get(), Qt::Key_F5);
  EXPECT_TRUE(gStopRequested) << "F5 is the Stop command";
  ASSERT_TRUE(WaitUntil([this] { return !Checking(); }, kProgramDeadlineMs));
  EXPECT_EQ(StatusLine(), "Warning check: Download Halted.");
  EXPECT_EQ(LastUpdated(), "Last Updated: ");
  RefreshConditions();
  EXPECT_EQ(StatusLine(), "Status: OK | Warning check: Download Halted.");
  EXPECT_EQ(LastUpdated(), "Last Updated: ");
  server.ClearFault(ProductServer::kClockPath);
  server.Release(ProductServer::kClockPath);
}

// A check held on its bundle, and one held on a backup product, while the
// user changes the data source in "Display/Server Options..." to "EMWIN
// Standalone" and back: the change cancels the check's download, which is
// no failure.  Nothing of it is logged or said; the check begins again at
// once from the EMWIN store (the same check, which asks the server for
// nothing more), lists its tornado warning, ends as a check that succeeded
// and gives back the main timer, Update and the caption.  With the check
// interval at a minute, the main timer's next tick runs a check on the
// Internet servers again.  (The check is F1's, not one of the main timer's
// ticks: none runs before the key, one right after it.)
TEST_F(StatusLineTest, ACheckThatAChangeOfDataSourceCancelsBeginsAgainFromTheNewSource) {
  const QString store = env.root() + "/store";
  ASSERT_TRUE(QDir().mkpath(store));
  ASSERT_TRUE(testing_support::writeFile(store + "/TORDMXIA.TXT", Fixture("TORDMX_201807192054.txt")));
  settings.SaveSetting("Settings", "EMWINTextDir", store);
  ASSERT_TRUE(LoadEmwinStore(settings));
  const QString log = env.home() + "/galecrest.log";
  ReloadStoredWarnings();
  OptionsForTests().checkInterval = 1;
  platform::setInternetConnectedOverride(true);
  platform::setChoiceHandler(
      [](const QString&, const QString&, platform::Buttons, platform::MsgIcon) { return platform::Answer::Cancel; });
  window->Scheduler().Start();
  auto* update = Find<QPushButton>(*window, "cmdUpdate");
  const QString caption = window->windowTitle();
  const int serverClock = server.ClockOffsetMinutes();
  const struct {
    const char* what;
    int ahead;  // the server's clock ahead of the computer's, in minutes
    const char* path;
    const char* found;  // what the check from the store says it found
    size_t rows;        // and the rows listed then
    const char* updated;
  } cases[] = {
      {"held on its bundle", 0, "/weather/KDMX.zip", "There are new warnings", 1, "Last Updated: 4:07 PM"},
      {"held on a backup product", 21, "/ingest_files/TORDMXIA.TXT",
       "There are no new watches, warnings, advisories, or statements", 3, "Last Updated: 4:08 PM"},
  };
  int minutes = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A minute later for each case, the server's clock too.
    clock.set(kNow.addSecs(60 * ++minutes));
    server.SetClockOffsetMinutes(serverClock + minutes + c.ahead);
    server.SetFault(c.path, ProductServer::Hold{});
    QFile::remove(log);
    QApplication::setActiveWindow(window.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    ASSERT_NO_FATAL_FAILURE(PressF1());
    ASSERT_TRUE(WaitUntil([&] { return server.Held() == 1; }, kProgramDeadlineMs));
    const int asked = ChecksStarted();
    EXPECT_FALSE(update->isEnabled());
    EXPECT_FALSE(window->Scheduler().MainTimer().IsActive()) << "the check holds the main timer";

    // Display/Server Options...: the data source, chosen by the keyboard.
    ProgramSettingsDialog& dialog = ProgramSettingsDialog::Open(settings, window.get());
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    auto* source = Find<QComboBox>(dialog, "cmbURL1");
    source->setFocus();
    QTest::keyClick(source, Qt::Key_Down);
    ASSERT_EQ(source->currentText(), "EMWIN Standalone");
    EXPECT_TRUE(Checking()) << "the check goes on";
    ASSERT_TRUE(WaitUntil([this] { return !Checking(); }, kProgramDeadlineMs));
    EXPECT_EQ(ChecksStarted(), asked) << "no other check began";
    EXPECT_TRUE(update->isEnabled());
    EXPECT_EQ(window->windowTitle(), caption);
    EXPECT_TRUE(StatusLine().startsWith(c.found)) << StatusLine().toStdString();
    EXPECT_FALSE(StatusLine().contains("Warning check")) << StatusLine().toStdString();
    EXPECT_EQ(LastUpdated(), c.updated) << "the check from the store succeeded";
    EXPECT_EQ(ActiveWarningList.size(), c.rows) << "the store's tornado warning is listed";
    EXPECT_TRUE(readFile(log).isEmpty()) << "nothing logged: " << readFile(log).toStdString();

    QTest::keyClick(source, Qt::Key_Up);
    ASSERT_EQ(Options().dataSource, DataSource::Internet);
    dialog.hide();
    server.ClearFault(c.path);
    server.Release(c.path);
    ASSERT_TRUE(window->Scheduler().MainTimer().IsActive()) << "the main timer runs again";
    // Its next tick, brought forward from a minute: a check on the Internet servers.
    ASSERT_NO_FATAL_FAILURE(NextTickChecks());
    EXPECT_FALSE(StatusLine().contains("Warning check")) << StatusLine().toStdString();
    EXPECT_EQ(LastUpdated(), c.updated);
    EXPECT_EQ(ActiveWarningList.size(), 3u);
    EXPECT_FALSE(readFile(log).contains("cancelled")) << readFile(log).toStdString();
  }
}

// F3 or F2 while a check runs: while it downloads its bundle, or while it
// looks at its bookmarks (it gave its frame back before them).  The check's
// end gives back only what it took: either run keeps its busy tray picture
// and its caption until it ends, and leaves the main timer running (its
// ticks come meanwhile); after the run the main timer's next tick runs a
// check.
TEST_F(StatusLineTest, ARunStartedDuringACheckKeepsWhatItTookPastTheChecksEnd) {
  ReloadStoredWarnings();
  OptionsForTests().checkInterval = 1;
  platform::setInternetConnectedOverride(true);
  engine.Inet().SetLimits({});  // the check waits for its held request as long as the program does
  // A bookmark, looked at at the end of every check.
  ASSERT_TRUE(testing_support::writeFile(BookmarkList::FilePath(), "SVSDMXIA - Des Moines Statements;\r\n"));
  BookmarkList::Instance().Load();
  SetBookmarkCheck(&CheckBookmarks);
  auto* update = Find<QPushButton>(*window, "cmdUpdate");
  PollTimer& mainTimer = window->Scheduler().MainTimer();
  const QString caption = window->windowTitle();
  const QString nhc = " Galecrest  Downloading National Hurricane Center products...";
  const QString spc = " Galecrest  Downloading Storm Prediction Center products...";
  const struct {
    const char* what;
    const char* checkHeld;  // the check's request on its way when the key is pressed
    Qt::Key key;
    Group group;
    const char* bundle;  // the run's, on its way until the test releases it
    QString caption;
  } cases[] = {
      {"F3 while the check looks at its bookmarks", "/weather/SVSDMXIA.TXT", Qt::Key_F3, Group::Tropical,
       "/weather/KTPC.zip", nhc},
      {"F3 while the check downloads", "/weather/KDMX.zip", Qt::Key_F3, Group::Tropical, "/weather/KTPC.zip", nhc},
      {"F2 while the check looks at its bookmarks", "/weather/SVSDMXIA.TXT", Qt::Key_F2, Group::National,
       "/weather/KSPC.zip", spc},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    gBookmarkPacer = {};
    server.ClearRequests();
    server.SetFault(c.checkHeld, ProductServer::Hold{});
    server.SetFault(c.bundle, ProductServer::Hold{});
    QApplication::setActiveWindow(window.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    ASSERT_NO_FATAL_FAILURE(PressF1());
    ASSERT_TRUE(WaitUntil([&] { return server.Held() == 1; }, kProgramDeadlineMs));
    ASSERT_EQ(server.RequestCount(c.checkHeld), 1) << "the check waits where the case says";
    QTest::keyClick(window.get(), c.key);
    ASSERT_TRUE(TextCycles::Instance().Running(c.group)) << "the key started no run";
    ASSERT_TRUE(WaitUntil([&] { return server.Held() == 2; }, kProgramDeadlineMs));

    // The check goes on to its end (its bookmarks too); the run still waits for its bundle.
    server.ClearFault(c.checkHeld);
    server.Release(c.checkHeld);
    ASSERT_TRUE(WaitUntil([this] { return !Checking() && !LookingAtBookmarks(); }, kProgramDeadlineMs));
    ASSERT_TRUE(TextCycles::Instance().Running(c.group));
    EXPECT_EQ(ActiveWarningList.size(), 3u) << "the check went through its products";
    EXPECT_TRUE(update->isEnabled()) << "the check gave back what it took";
    EXPECT_TRUE(mainTimer.IsActive()) << "the run leaves the main timer to the checks";
    EXPECT_EQ(window->TrayImage(), MainImage::CheckRunning) << "the run's busy picture stays";
    EXPECT_EQ(window->windowTitle(), c.caption) << "the run's caption stays";

    // The run ends: the frame is the program's again.
    server.ClearFault(c.bundle);
    server.Release(c.bundle);
    ASSERT_TRUE(WaitUntil([&] { return !TextCycles::Instance().Running(c.group) && !GraphicsCycleRunning(); },
                          kProgramDeadlineMs));
    EXPECT_TRUE(mainTimer.IsActive()) << "the main timer runs again";
    EXPECT_EQ(window->TrayImage(), MainImage::WarningsActive);
    EXPECT_EQ(window->windowTitle(), caption);
    // Its next tick, brought forward from a minute: a check.
    ASSERT_NO_FATAL_FAILURE(NextTickChecks());
  }
}

// The check's last step looks at the bookmarks, and the server holds the
// first bookmark's product.  Update, clicked meanwhile, begins a check at
// once, and so does the main timer's next tick: neither waits behind the
// bookmarks, nor looks at them again while they are looked at.  F5 then
// stops a check and the bookmarks alike: the second bookmark is not
// fetched, and the next check looks at them all again.
TEST_F(StatusLineTest, UpdateAndTheMainTimerBeginACheckWhileTheBookmarksAreLookedAt) {
  ReloadStoredWarnings();
  const QString program = window->windowTitle();
  OptionsForTests().checkInterval = 1;
  platform::setInternetConnectedOverride(true);
  ASSERT_TRUE(testing_support::writeFile(
      BookmarkList::FilePath(), "SVSDMXIA - Des Moines Statements;\r\nTORDMXIA - Des Moines Tornado Warnings;\r\n"));
  BookmarkList::Instance().Load();
  SetBookmarkCheck(&CheckBookmarks);
  const QString first = "/weather/SVSDMXIA.TXT", second = "/weather/TORDMXIA.TXT";
  server.SetFault(first, ProductServer::Hold{});
  QApplication::setActiveWindow(window.get());
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  ASSERT_NO_FATAL_FAILURE(PressF1());
  ASSERT_TRUE(WaitUntil([&] { return server.Held() == 1; }, kProgramDeadlineMs));
  ASSERT_EQ(server.RequestCount(first), 1) << "the check looks at its bookmarks";
  EXPECT_EQ(ActiveWarningList.size(), 3u);
  EXPECT_EQ(window->windowTitle(), " Galecrest  [Checking for new bookmarks...50% Done]");
  ASSERT_EQ(ChecksStarted(), 1);

  // Update, clicked with the mouse: enabled, and no check runs that
  // would refuse the click.
  auto* update = Find<QPushButton>(*window, "cmdUpdate");
  ASSERT_TRUE(update->isEnabled());
  ASSERT_FALSE(Checking()) << "the check still runs while its bookmarks are looked at";
  ASSERT_EQ(testing_support::ClickOn(update), update);
  ASSERT_TRUE(Checking()) << "Update began no check";
  ASSERT_TRUE(WaitUntil([this] { return !Checking(); }, kProgramDeadlineMs));
  EXPECT_EQ(ChecksStarted(), 2);
  // The main timer's next tick.
  ASSERT_NO_FATAL_FAILURE(NextTickChecks());
  EXPECT_EQ(ChecksStarted(), 3);
  EXPECT_EQ(server.RequestCount(first), 1) << "no second look at the bookmarks while one runs";
  EXPECT_EQ(server.Held(), 1);
  EXPECT_EQ(LastUpdated(), "Last Updated: 4:06 PM");

  // F5 while a check waits for its server: the check and the bookmarks stop.
  server.SetFault(ProductServer::kClockPath, ProductServer::Hold{});
  ASSERT_NO_FATAL_FAILURE(PressF1());
  ASSERT_TRUE(WaitUntil([&] { return server.Held() == 2; }, kProgramDeadlineMs));
  QTest::keyClick(window.get(), Qt::Key_F5);
  ASSERT_TRUE(WaitUntil([this] { return !Checking(); }, kProgramDeadlineMs));
  EXPECT_TRUE(StatusLine().endsWith("Warning check: Download Halted.")) << StatusLine().toStdString();
  server.ClearFault(ProductServer::kClockPath);
  server.Release(ProductServer::kClockPath);
  server.ClearFault(first);
  server.Release(first);
  ASSERT_TRUE(WaitUntil([this] { return !LookingAtBookmarks(); }, kProgramDeadlineMs));
  EXPECT_EQ(StatusLine(), "Status: Error Processing Bookmarks | Warning check: Download Halted.");
  EXPECT_EQ(server.RequestCount(second), 0) << "the stop ended the bookmarks";
  EXPECT_FALSE(gBookmarkPacer.busy) << "the next check looks at them all again";
  EXPECT_EQ(window->windowTitle(), program);
  ASSERT_NO_FATAL_FAILURE(CheckByKey());
  ASSERT_TRUE(WaitUntil([this] { return !LookingAtBookmarks(); }, kProgramDeadlineMs));
  EXPECT_EQ(server.RequestCount(first), 2);
  EXPECT_EQ(server.RequestCount(second), 1);
  EXPECT_TRUE(gBookmarkPacer.busy);
  EXPECT_EQ(StatusLine(), "Status: OK");
}

// A bookmark pass outlives the check after the one that began it: the
// first check is refused its bundle and looks at the bookmarks, whose
// product the server holds; the next check lists new warnings.  The pass
// then takes the bookmark's first version (archived, as its flag asks) and
// ends, and the status line still says what the later check found.
TEST_F(StatusLineTest, ABookmarkPassLeavesALaterChecksWordOnTheStatusLine) {
  ReloadStoredWarnings();
  ASSERT_TRUE(testing_support::writeFile(BookmarkList::FilePath(), "SVSDMXIA - Des Moines Statements;S\r\n"));
  BookmarkList::Instance().Load();
  SetBookmarkCheck(&CheckBookmarks);
  const QString product = "/weather/SVSDMXIA.TXT";
  server.SetFault("/weather/KDMX.zip", ProductServer::ServerError{500});
  server.SetFault(product, ProductServer::Hold{});
  QApplication::setActiveWindow(window.get());
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  ASSERT_NO_FATAL_FAILURE(PressF1());
  ASSERT_TRUE(WaitUntil([&] { return server.Held() == 1; }, kProgramDeadlineMs));
  ASSERT_TRUE(WaitUntil([this] { return !Checking(); }, kProgramDeadlineMs));
  ASSERT_TRUE(LookingAtBookmarks());
  EXPECT_TRUE(StatusLine().endsWith("Warning check: Download failed for KDMX: HTTP 500")) << StatusLine().toStdString();

  server.ClearFault("/weather/KDMX.zip");
  ASSERT_NO_FATAL_FAILURE(CheckByKey());
  const QString found = StatusLine();
  EXPECT_EQ(found, "There are new warnings and statements");
  ASSERT_TRUE(LookingAtBookmarks()) << "the pass outlives the check";

  server.ClearFault(product);
  server.Release(product);
  ASSERT_TRUE(WaitUntil([this] { return !LookingAtBookmarks(); }, kProgramDeadlineMs));
  EXPECT_EQ(BookmarkCopies(BookmarkList::CopyFolder(), "SVSDMXIA").size(), 1) << "the pass took the first version";
  EXPECT_TRUE(gBookmarkPacer.busy) << "the pass went to its end";
  EXPECT_EQ(StatusLine(), found);
}

// A bookmark pass that fails after a later check said what it found: that
// word stays in front, and the pass's failure stands beside it, as a
// check's failure stands beside the pass's text, until a pass goes to its
// end.  The first check is refused its bundle and looks at the two
// bookmarks, whose first the server holds; the next check lists new
// warnings; F5 then ends the pass at its next bookmark.
TEST_F(StatusLineTest, AFailedBookmarkPassStandsBesideALaterChecksWord) {
  ReloadStoredWarnings();
  ASSERT_TRUE(testing_support::writeFile(
      BookmarkList::FilePath(), "SVSDMXIA - Des Moines Statements;\r\nTORDMXIA - Des Moines Tornado Warnings;\r\n"));
  BookmarkList::Instance().Load();
  SetBookmarkCheck(&CheckBookmarks);
  const QString first = "/weather/SVSDMXIA.TXT", second = "/weather/TORDMXIA.TXT";
  server.SetFault("/weather/KDMX.zip", ProductServer::ServerError{500});
  server.SetFault(first, ProductServer::Hold{});
  QApplication::setActiveWindow(window.get());
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  ASSERT_NO_FATAL_FAILURE(PressF1());
  ASSERT_TRUE(WaitUntil([&] { return server.Held() == 1; }, kProgramDeadlineMs));
  ASSERT_TRUE(WaitUntil([this] { return !Checking(); }, kProgramDeadlineMs));
  ASSERT_TRUE(LookingAtBookmarks());

  server.ClearFault("/weather/KDMX.zip");
  ASSERT_NO_FATAL_FAILURE(CheckByKey());
  const QString found = StatusLine();
  ASSERT_EQ(found, "There are new warnings and statements");
  ASSERT_TRUE(LookingAtBookmarks()) << "the pass outlives the check";

  QTest::keyClick(window.get(), Qt::Key_F5);
  server.ClearFault(first);
  server.Release(first);
  ASSERT_TRUE(WaitUntil([this] { return !LookingAtBookmarks(); }, kProgramDeadlineMs));
  EXPECT_EQ(server.RequestCount(second), 0) << "the stop ended the pass";
  EXPECT_EQ(StatusLine(), found + " | Status: Error Processing Bookmarks");

  // A routine text said after it shows first; the failure stays beside it.
  RefreshConditions();
  EXPECT_EQ(StatusLine(), "Status: OK | Status: Error Processing Bookmarks");

  // The next pass goes through the bookmarks: the failure ends.
  ASSERT_NO_FATAL_FAILURE(CheckByKey());
  ASSERT_TRUE(WaitUntil([this] { return !LookingAtBookmarks(); }, kProgramDeadlineMs));
  EXPECT_EQ(server.RequestCount(second), 1);
  EXPECT_EQ(StatusLine(), "Status: OK");
}

// The start's first check takes its frame as every check does: the start
// turns the timers on, the main timer only once the check, which holds it,
// gives it back; its next tick then runs a check.
TEST_F(StatusLineTest, TheCheckAtStartHoldsTheMainTimerUntilItEnds) {
  OptionsForTests().checkInterval = 1;
  platform::setInternetConnectedOverride(true);
  // The start's steps on this window: the stored warnings, then the check.
  struct Host : testing_support::QuietStart {
    ProgramSettings LoadProgramSettings() override { return {true, false, false}; }
    void LoadWarnings() override { Services().warnings->LoadWarnings(); }
    void GetWarnings() override { Services().warnings->GetWarnings(); }
  } host;
  server.SetFault(ProductServer::kClockPath, ProductServer::Hold{});
  StartupSequence startup(host, settings);
  bool running = false;
  startup.OrderedStartup([&] { running = true; });
  ASSERT_TRUE(running);
  ASSERT_TRUE(Checking()) << "the start began a check";
  ASSERT_TRUE(WaitUntil([&] { return server.Held() == 1; }, kProgramDeadlineMs));
  PollingScheduler& timers = window->Scheduler();
  EXPECT_FALSE(timers.MainTimer().IsActive()) << "the check holds the main timer";
  EXPECT_TRUE(timers.NationalTimer().IsActive());
  EXPECT_TRUE(timers.TropicalTimer().IsActive());
  EXPECT_FALSE(Find<QPushButton>(*window, "cmdUpdate")->isEnabled());

  server.ClearFault(ProductServer::kClockPath);
  server.Release(ProductServer::kClockPath);
  ASSERT_TRUE(WaitUntil([this] { return !Checking(); }, kProgramDeadlineMs));
  EXPECT_EQ(ActiveWarningList.size(), 3u);
  EXPECT_TRUE(timers.MainTimer().IsActive()) << "the check gave the main timer back";
  ASSERT_NO_FATAL_FAILURE(NextTickChecks());
}

// The caption says the progress of a run under way, and no more.  A
// picture whose request times out while F2's run waits for its bundle
// leaves the run's caption as it is; a run that ends while a check, which
// waits for its server's clock, has said no progress yet gives back the
// program's caption, not its own "100% Done]".
TEST_F(StatusLineTest, TheCaptionSaysTheProgressOfARunUnderWayAndNoMore) {
  ReloadStoredWarnings();
  const QString program = window->windowTitle();
  const QString spc = " Galecrest  Downloading Storm Prediction Center products...";
  auto runEnded = [] { return !TextCycles::Instance().Running(Group::National) && !GraphicsCycleRunning(); };
  QApplication::setActiveWindow(window.get());
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));

  server.SetFault("/weather/KSPC.zip", ProductServer::Hold{});
  QTest::keyClick(window.get(), Qt::Key_F2);
  ASSERT_TRUE(WaitUntil([&] { return server.Held() == 1; }, kProgramDeadlineMs));
  ASSERT_EQ(window->windowTitle(), spc);
  gRequestTimeout = 1;
  server.SetFault("/weather/MODDY1US.GIF", ProductServer::Hold{});
  EXPECT_EQ(Await(ShowGraphicProduct("MODDY1US.GIF", "Day 1"), kProgramDeadlineMs), GraphicOutcome::TimedOut);
  gRequestTimeout = 60;
  EXPECT_EQ(StatusLine(), "Request for image timed out. Please wait and try again later");
  EXPECT_EQ(window->windowTitle(), spc) << "the run's progress stays";
  server.ClearFault("/weather/MODDY1US.GIF");
  server.Release("/weather/MODDY1US.GIF");
  server.ClearFault("/weather/KSPC.zip");
  server.Release("/weather/KSPC.zip");
  ASSERT_TRUE(WaitUntil(runEnded, kProgramDeadlineMs));
  EXPECT_EQ(window->windowTitle(), program);

  server.SetFault(ProductServer::kClockPath, ProductServer::Hold{});
  ASSERT_NO_FATAL_FAILURE(PressF1());
  ASSERT_TRUE(WaitUntil([&] { return server.Held() == 1; }, kProgramDeadlineMs));
  QTest::keyClick(window.get(), Qt::Key_F2);
  ASSERT_TRUE(WaitUntil(runEnded, kProgramDeadlineMs));
  EXPECT_EQ(window->windowTitle(), program) << "the check has said no progress";
  server.ClearFault(ProductServer::kClockPath);
  server.Release(ProductServer::kClockPath);
  ASSERT_TRUE(WaitUntil([this] { return !Checking(); }, kProgramDeadlineMs));
  EXPECT_EQ(window->windowTitle(), program);
}

// A national run failed and stands on the status line; the next check
// lists a new tornado warning.  The check's text shows, with the national
// failure said beside it as the national products'; both cycles failing
// the same way each say whose failure it is.
TEST_F(StatusLineTest, ACheckSaysWhatItFoundWhileANationalFailureStands) {
  ReloadStoredWarnings();
  QApplication::setActiveWindow(window.get());
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  auto runEnded = [] {
    return !TextCycles::Instance().Running(Group::National) && !TextCycles::Instance().Running(Group::Tropical) &&
           !GraphicsCycleRunning();
  };
  server.SetFault("/weather/KSPC.zip", ProductServer::Drop{});
  QTest::keyClick(window.get(), Qt::Key_F2);
  ASSERT_TRUE(WaitUntil(runEnded, kProgramDeadlineMs));
  const QString timedOut = "National products: Request timed out. Please wait and try again later.";
  ASSERT_EQ(StatusLine(), timedOut);

  CheckByKey();
  EXPECT_TRUE(StatusLine().startsWith("There are new warnings")) << StatusLine().toStdString();
  EXPECT_TRUE(StatusLine().endsWith(" | " + timedOut)) << StatusLine().toStdString();
  EXPECT_EQ(LastUpdated(), "Last Updated: 4:06 PM");
  EXPECT_EQ(ActiveWarningList.size(), 3u);

  // The catalogue gone: the check, F2 and F3 fail alike, each said as its own.
  server.ClearFault("/weather/KSPC.zip");
  ASSERT_TRUE(QFile::rename(env.home() + "/galecrest.ini", env.home() + "/galecrest.ini.away"));
  CheckByKey();
  QTest::keyClick(window.get(), Qt::Key_F2);
  ASSERT_TRUE(WaitUntil(runEnded, kProgramDeadlineMs));
  QTest::keyClick(window.get(), Qt::Key_F3);
  ASSERT_TRUE(WaitUntil(runEnded, kProgramDeadlineMs));
  EXPECT_EQ(StatusLine(),
            "Tropical products: galecrest.ini cannot be read (not found) | National products: galecrest.ini cannot "
            "be read (not found) | Warning check: galecrest.ini not found");
  ASSERT_TRUE(QFile::rename(env.home() + "/galecrest.ini.away", env.home() + "/galecrest.ini"));
  QTest::keyClick(window.get(), Qt::Key_F2);
  ASSERT_TRUE(WaitUntil(runEnded, kProgramDeadlineMs));
  EXPECT_EQ(StatusLine(),
            "National products download complete | Tropical products: galecrest.ini cannot be read (not found) | "
            "Warning check: galecrest.ini not found")
      << "F2's end shows while the others' failures stand";
}

// A backup server whose redirect names a scheme of 6,000 characters: the
// status line says it, cut short, and the main window stays on the
// 1366 x 768 screen.
TEST_F(StatusLineTest, AServersLongTextKeepsTheWindowOnTheScreen) {
  ReloadStoredWarnings();
  server.SetClockOffsetMinutes(server.ClockOffsetMinutes() + 21);  // the backup server
  const QString scheme = QString("x").repeated(6000);
  server.SetFault("/ingest_files/TORDMXIA.TXT", ProductServer::Redirect{scheme + ":/TORDMXIA.TXT"});
  CheckByKey();
  EXPECT_TRUE(StatusLine().startsWith("Warning check: Download failed for TORDMXIA: redirected to another scheme ("))
      << StatusLine().left(300).toStdString();
  EXPECT_LT(StatusLine().size(), 400);
  QApplication::processEvents();  // the window's growth, queued
  const QRect screen = window->screen()->availableGeometry();
  EXPECT_TRUE(screen.contains(window->frameGeometry()))
      << window->frameGeometry().width() << "x" << window->frameGeometry().height() << " on " << screen.width() << "x"
      << screen.height();
}

// The mail server has stopped: neither the test message of the e-mail
// window nor the alert mail of a new tornado warning leaves "E-Mail Sent."
// on the status line; it says which mail or page failed and keeps saying
// it until a later mailing goes through whole.
TEST_F(StatusLineTest, AFailedMailIsSaidUntilAMailGoesThrough) {
  auto smtp = std::make_unique<SmtpTestServer>(SmtpTestServer::Options{});
  ASSERT_TRUE(smtp->Started());
  const int stoppedPort = smtp->Port();
  smtp.reset();  // the server stops
  gEmailRecipients = {"spotter@example.org,0,0,,,", "pager@example.org,1,0,120,,1"};

  EmailWindow::ShowOver(window.get());
  EmailWindow& mail = EmailWindow::Instance();
  auto* result = Find<QLabel>(mail, "lblTestResult");
  auto test = [&](int port) {
    Find<QLineEdit>(mail, "txtEmailFrom")->setText("alerts@example.net");
    Find<QLineEdit>(mail, "txtEmailServer")->setText("127.0.0.1");
    Find<QLineEdit>(mail, "txtSMTPPort")->setText(QString::number(port));
    auto* text = Find<QPlainTextEdit>(mail, "txtAdmin");
    text->clear();
    text->setFocus();
    QTest::keyClicks(text, "Testing the spotter network");
    result->clear();
    EXPECT_EQ(testing_support::ClickOn(Find<QPushButton>(mail, "cmdTest")), Find<QPushButton>(mail, "cmdTest"));
    EXPECT_TRUE(WaitUntil([&] { return result->text().startsWith("The test message"); }, 25000))
        << result->text().toStdString();
  };

  test(stoppedPort);
  EXPECT_TRUE(result->text().startsWith("The test message could not be sent")) << result->text().toStdString();
  EXPECT_TRUE(StatusLine().startsWith("E-mail not sent to spotter@example.org and 1 more: "))
      << StatusLine().toStdString();
  RefreshConditions();
  EXPECT_TRUE(StatusLine().startsWith("Status: OK | E-mail not sent to spotter@example.org and 1 more: "))
      << StatusLine().toStdString();

  // A new tornado warning, mailed and paged through the stopped server.
  mail.hide();
  CheckByKey();
  ASSERT_EQ(ActiveWarningList.size(), 3u);
  EXPECT_TRUE(
      StatusLine().startsWith("There are new warnings and statements | E-mail not sent to spotter@example.org and "))
      << StatusLine().toStdString();
  EXPECT_FALSE(StatusLine().contains("E-Mail Sent."));
  EXPECT_EQ(LastUpdated(), "Last Updated: 4:06 PM") << "the check itself succeeded";
  EXPECT_TRUE(readFile(env.home() + "/galecrest.log").contains("EMAIL SEND ERROR"));
  EXPECT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();

  // The server runs again (on another port): the next test message goes through.
  SmtpTestServer running{{}};
  ASSERT_TRUE(running.Started());
  EmailWindow::ShowOver(window.get());
  test(running.Port());
  EXPECT_TRUE(result->text().startsWith("The test message was sent")) << result->text().toStdString();
  EXPECT_EQ(StatusLine(), "E-Mail Sent.");
  EXPECT_EQ(running.Messages().size(), 2) << "the e-mail and one page";
}

// Whether the label shows the whole of its text: laid out at its width,
// broken between words and, where a word is wider than the label, inside
// it, every line fits its width and all of them its height.
bool ShowsAllOfItsText(const QLabel* label) {
  const QRect area = label->contentsRect();
  QTextLayout layout(label->text(), label->font());
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  layout.beginLayout();
  qreal height = 0;
  bool fits = true;
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(area.width());
    fits = fits && line.naturalTextWidth() <= area.width();
    height += line.height();
  }
  layout.endLayout();
  return fits && height <= area.height();
}

// A recipient line that is no plain address is named on the status line
// by the whole line, as the e-mail window lists it, not by the piece
// before its first comma; and the failure, long as it is, shows whole in
// the main window, which makes room for it below the tabs without taking
// any from them, and gives the room back once a mailing goes through.
TEST_F(StatusLineTest, ALineThatCannotBeSentIsNamedWholeAndShownWhole) {
  SmtpTestServer smtp{{}};
  ASSERT_TRUE(smtp.Started());
  // A name with a comma, and one address without a blank, longer than the status line is wide.
  const QString unbroken =
      "\"Roe,Rita\"<" + QString("rita.roe.of.the.central.oklahoma.spotters.").repeated(3) + "net@example.org>,0,0,,,";
  gEmailRecipients = {unbroken, "\"Roe, Sam\" <sam@example.org>,0,0,,,", "spotter@example.org,0,0,,,"};
  auto* status = Find<QLabel>(*window, "StatusBar1Panel1");
  auto* tabs = Find<QTabWidget>(*window, "SSTab1");
  const int height = window->height();
  const QRect tabsAt = tabs->geometry();
  auto tabsWhole = [&] {
    return window->centralWidget()->rect().contains(tabs->geometry()) && tabs->geometry() == tabsAt;
  };
  ASSERT_TRUE(tabsWhole());

  EmailWindow::ShowOver(window.get());
  EmailWindow& mail = EmailWindow::Instance();
  auto* result = Find<QLabel>(mail, "lblTestResult");
  auto test = [&] {
    Find<QLineEdit>(mail, "txtEmailFrom")->setText("alerts@example.net");
    Find<QLineEdit>(mail, "txtEmailServer")->setText("127.0.0.1");
    Find<QLineEdit>(mail, "txtSMTPPort")->setText(QString::number(smtp.Port()));
    auto* text = Find<QPlainTextEdit>(mail, "txtAdmin");
    text->clear();
    text->setFocus();
    QTest::keyClicks(text, "Testing the spotter network");
    result->clear();
    EXPECT_EQ(testing_support::ClickOn(Find<QPushButton>(mail, "cmdTest")), Find<QPushButton>(mail, "cmdTest"));
    EXPECT_TRUE(WaitUntil([&] { return result->text().startsWith("The test message"); }, 25000))
        << result->text().toStdString();
  };
  test();
  EXPECT_EQ(StatusLine(), "E-mail not sent to " + unbroken +
                              " and 1 more: the recipient line is not one plain e-mail address (it holds a display "
                              "name or quotes)");
  EXPECT_TRUE(WaitUntil([&] { return ShowsAllOfItsText(status) && tabsWhole(); }, 5000))
      << "cut: " << status->height() << ", the tabs gave room: " << !tabsWhole();
  EXPECT_TRUE(window->rect().contains(QRect(status->mapTo(window.get(), QPoint(0, 0)), status->size())));
  EXPECT_GT(window->height(), height);
  EXPECT_EQ(smtp.Messages().size(), 1) << "only the plain address is sent to";
  // Maximised and back: the window is as it was before.
  const int grown = window->height();
  window->showMaximized();
  ASSERT_TRUE(WaitUntil([&] { return window->isMaximized() && ShowsAllOfItsText(status); }, 5000));
  window->showNormal();
  EXPECT_TRUE(WaitUntil([&] { return !window->isMaximized() && window->height() == grown && tabsWhole(); }, 5000))
      << window->height() << " after maximised, " << grown << " before";

  // The plain address alone: the mailing goes through, and the room goes back.
  gEmailRecipients = {"spotter@example.org,0,0,,,"};
  test();
  EXPECT_EQ(StatusLine(), "E-Mail Sent.");
  EXPECT_TRUE(WaitUntil([&] { return window->height() == height; }, 5000)) << window->height();
  EXPECT_TRUE(tabsWhole());
  EXPECT_TRUE(ShowsAllOfItsText(status));
}

}  // namespace

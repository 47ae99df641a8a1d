// The refresh of a current-conditions panel against the loopback product
// server (the 2026 Montana roundup under its id) and a temporary EMWIN
// store, with the clock and zone pinned: the filled panel, the retry rules
// as the server records the requests, the freshness boundary, the EMWIN
// modes, the tray tip and the status texts.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>

#include "conditions/conditions_panel.h"
#include "conditions/conditions_refresh.h"
#include "conditions/windows/conditions_windows.h"
#include "platform/clock.h"
#include "platform/file_roads.h"
#include "platform/program_folder.h"
#include "platform/registry.h"
#include "shell/commands.h"
#include "shell/log.h"
#include "shell/neighbours.h"
#include "shell/program_settings.h"
#include "shell/program_state.h"
#include "shell/reg_settings.h"
#include "shell/settings_schema.h"
#include "shell/tasks.h"
#include "shell/windows/main_window.h"
#include "shell/windows/settings_dialog.h"
#include "support/find_control.h"
#include "support/in_place.h"
#include "support/product_server.h"
#include "support/test_env.h"
#include "support/wait.h"

using testing_support::Find;
using testing_support::ProductServer;
using testing_support::readFile;
using testing_support::WaitUntil;

namespace {

const QString kDeg = QString(QChar(0x00B0));
const char* kPrimary = "/weather/RWRMTMT.TXT";
const char* kBackup = "/ingest_files/RWRMTMT.TXT";

QByteArray Roundup() { return readFile(QStringLiteral(GALECREST_CONDITIONS_FIXTURES "/RWRMTMT.TXT")); }
// The roundup expiring at another time of the 11th (UTC), "hhmm".
QByteArray ExpiringAt(const char* hhmm) { return Roundup().replace("112100-", QByteArray("11") + hhmm + "-"); }
QByteArray Stale() { return ExpiringAt("1900"); }
QByteArray WithoutKalispell() {
  QByteArray text = Roundup();
  const qsizetype at = text.indexOf("Kalispell");
  return text.remove(at, text.indexOf('\n', at) - at + 1);
}

ProductServer::Scripted Ok(const QByteArray& body) { return {200, "text/plain", body}; }
ProductServer::Scripted Status(int status, const QByteArray& body) { return {status, "text/html", body}; }

class RefreshTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.IsListening());
    ASSERT_TRUE(QFile::copy(QStringLiteral(GALECREST_SOURCE_DATA_DIR "/SWR.ini"), platform::programPath("SWR.ini")));
    qputenv("GALECREST_PRIMARY_SERVER", server.Url().toUtf8());
    qputenv("GALECREST_BACKUP_SERVER", server.Url().toUtf8());
    platform::setClock(&clock);
    gSettings = &settings;
    OptionsForTests().dataSource = DataSource::Internet;
    gRequestTimeout = 60;
    OptionsForTests().useProxy = false;
    OptionsForTests().emwinTextDir = store.path() + "/";
    RunningTasks::Instance().Reset();
    for (int i = 0; i < 2; ++i) Panel(i).Clear();
    InstallServices({nullptr, nullptr, nullptr, &conditions, nullptr, nullptr});
    window = std::make_unique<MainWindow>(settings, CommandTable::Instance());
    Choose(0, "Montana", "Kalispell");
  }
  void TearDown() override {
    window.reset();
    ResetServices();
    platform::setClock(nullptr);
    gSettings = nullptr;
    qunsetenv("GALECREST_PRIMARY_SERVER");
    qunsetenv("GALECREST_BACKUP_SERVER");
  }
  void Choose(int panel, const QString& region, const QString& location) {
    auto* states = Find<QComboBox>(*window, QString("cmbSWRState%1").arg(panel));
    if (states->findText(region) < 0) states->addItem(region);
    states->setCurrentIndex(states->findText(region));
    emit states->activated(states->currentIndex());
    auto* locations = Find<QComboBox>(*window, QString("cmbSWRLoc%1").arg(panel));
    locations->setCurrentIndex(locations->findText(location));
    emit locations->activated(locations->currentIndex());
  }
  // A refresh to its end.
  void Refresh(int panel) {
    server.ClearRequests();
    conditions.RefreshPanel(panel);
    ASSERT_TRUE(WaitUntil([this] { return conditions.RefreshIdle(); }, 30000));
  }
  QString Label(const char* name, int panel = 0) const {
    return Find<QLabel>(*window, QString(name) + QString::number(panel))->text();
  }
  QString Frame(int panel = 0) const { return Find<QGroupBox>(*window, QString("frameObs%1").arg(panel))->title(); }

  testing_support::ScopedProgramEnv env;
  QTemporaryDir store;
  platform::Registry registry{env.registryPath()};
  CRegSettings settings{"Galecrest", &registry};
  // Wednesday 11 March 2026, 2:30 PM MDT.
  platform::ManualClock clock{QDateTime(QDate(2026, 3, 11), QTime(20, 30), QTimeZone::utc()),
                              QTimeZone(QByteArray("America/Denver"))};
  ProductServer server;
  ConditionsWindows conditions;
  std::unique_ptr<MainWindow> window;
};

TEST_F(RefreshTest, AFreshRoundupFillsThePanel) {
  server.AddDocument("RWRMTMT", Roundup());
  Refresh(0);
  EXPECT_EQ(server.Requests(), QStringList{kPrimary});
  EXPECT_EQ(Frame(), "Current Conditions as of 200 PM MDT");
  EXPECT_EQ(Label("lblWeather"), " Partly Sunny");
  EXPECT_EQ(Label("lblTemp"), " 38" + kDeg + "F (3" + kDeg + "C)");
  EXPECT_EQ(Label("lblDewpoint"), " 25" + kDeg + "F (-4" + kDeg + "C)");
  EXPECT_EQ(Label("lblRH"), " 59%");
  EXPECT_EQ(Label("lblWind"), " Southwest at 9 mph");
  EXPECT_EQ(Label("lblPressure"), "30.12 \" Falling");
  EXPECT_EQ(Label("lblRemarks"), " Wind Chill 31" + kDeg + "F");
  for (const char* sun : {"lblSunrise", "lblSunset", "lblMoonrise", "lblMoonset"}) {
    SCOPED_TRACE(sun);
    EXPECT_TRUE(Label(sun).endsWith(" MDT") || Label(sun).startsWith(" None") || Label(sun).contains("All Day"))
        << Label(sun).toStdString();
  }
  EXPECT_TRUE(Label("lblSunrise").endsWith(" AM MDT")) << Label("lblSunrise").toStdString();
  EXPECT_TRUE(Label("lblSunset").endsWith(" PM MDT")) << Label("lblSunset").toStdString();
  auto* weather = Find<QLabel>(*window, "imgWxGraphic0");
  EXPECT_FALSE(weather->isHidden());
  EXPECT_FALSE(weather->pixmap().isNull());
  auto* moon = Find<QLabel>(*window, "imgMoon0");
  EXPECT_FALSE(moon->pixmap().isNull());
  EXPECT_TRUE(moon->toolTip().startsWith("Current Moonphase: ")) << moon->toolTip().toStdString();
  EXPECT_EQ(Find<QLabel>(*window, "imgMoon1")->toolTip(), moon->toolTip());
  EXPECT_EQ(window->Status(), "Status: OK");
  EXPECT_EQ(window->TrayTip().size(), 64);
  EXPECT_EQ(window->TrayTip().trimmed(), "Kalispell: Partly Sunny, 38" + kDeg + "F");
  EXPECT_EQ(readFile(platform::programPath("hourly/RWRMTMT.txt")), readFile(platform::programPath("temp/tempHWR.txt")));
  EXPECT_TRUE(Find<QPushButton>(*window, "cmdHWR0")->isEnabled());
  EXPECT_TRUE(Find<QPushButton>(*window, "cmdHWR1")->styleSheet().contains("#00ffff"));
  EXPECT_TRUE(Find<QComboBox>(*window, "cmbSWRLoc0")->isEnabled());

  // Panel 1 from the same roundup's Saskatchewan reports; the tip stays on panel 0.
  Choose(1, "Saskatchewan", "Regina");
  Refresh(1);
  EXPECT_EQ(Label("lblWeather", 1), " Partly Sunny");
  EXPECT_EQ(Label("lblTemp", 1), " 30" + kDeg + "F (-1" + kDeg + "C)");
  EXPECT_EQ(Label("lblWind", 1), " Southeast at 14, gusting to 21 mph");
  EXPECT_EQ(window->TrayTip().trimmed(), "Kalispell: Partly Sunny, 38" + kDeg + "F");
  EXPECT_EQ(Label("lblWeather"), " Partly Sunny") << "panel 0 keeps its report";

  const QByteArray shots = qgetenv("GALECREST_SCREENSHOT_DIR");
  if (!shots.isEmpty()) {
    auto* tabs = Find<QTabWidget>(*window, "SSTab1");
    for (int t = 0; t < tabs->count(); ++t)
      if (tabs->tabText(t) == "Current Conditions") tabs->setCurrentIndex(t);
    window->show();
    window->grab().save(QString::fromLocal8Bit(shots) + "/conditions.png");
  }
}

TEST_F(RefreshTest, OneRetryWhateverItsReason) {
  gRequestTimeout = 1;
  const QString unavailable = "Conditions for Kalispell currently unavailable.";
  struct Case {
    const char* what;
    QList<ProductServer::Scripted> primary, backup;
    bool holdPrimary, holdBackup;
    QStringList requests;
    QString status;
    const char* weather;
  };
  const Case cases[] = {
      {"stale, then fresh from the backup",
       {Ok(Stale())},
       {Ok(Roundup())},
       false,
       false,
       {kPrimary, kBackup},
       "Status: OK",
       " Partly Sunny"},
      {"404, then fresh",
       {Status(404, "<html>Error 404 Not Found</html>")},
       {Ok(Roundup())},
       false,
       false,
       {kPrimary, kBackup},
       "Status: OK",
       " Partly Sunny"},
      {"500, then fresh",
       {Status(500, "<html>Internal error</html>")},
       {Ok(Roundup())},
       false,
       false,
       {kPrimary, kBackup},
       "Status: OK",
       " Partly Sunny"},
      {"time-out, then fresh", {}, {Ok(Roundup())}, true, false, {kPrimary, kBackup}, "Status: OK", " Partly Sunny"},
      {"an empty reply, then fresh",
       {Ok("")},
       {Ok(Roundup())},
       false,
       false,
       {kPrimary, kBackup},
       "Status: OK",
       " Partly Sunny"},
      {"a 200 page naming a 404, twice",
       {Ok("The page says 404 Not Found")},
       {Ok("HTTP 404 here")},
       false,
       false,
       {kPrimary, kBackup},
       unavailable,
       ""},
      {"500 twice", {Status(500, "oops")}, {Status(500, "oops")}, false, false, {kPrimary, kBackup}, unavailable, ""},
      {"time-out twice", {}, {}, true, true, {kPrimary, kBackup}, "Request for current conditions timed out.", ""},
      {"stale twice",
       {Ok(Stale())},
       {Ok(Stale())},
       false,
       false,
       {kPrimary, kBackup},
       "Current Conditions unavailable.",
       " No Report Available"},
      {"404, then stale: no third request",
       {Status(404, "x 404")},
       {Ok(Stale())},
       false,
       false,
       {kPrimary, kBackup},
       "Current Conditions unavailable.",
       " No Report Available"},
      {"the location missing, then there: the primary again",
       {Ok(WithoutKalispell()), Ok(Roundup())},
       {},
       false,
       false,
       {kPrimary, kPrimary},
       "Status: OK",
       " Partly Sunny"},
      {"the location missing twice",
       {Ok(WithoutKalispell()), Ok(WithoutKalispell())},
       {},
       false,
       false,
       {kPrimary, kPrimary},
       "Status: OK",
       " No Report Available"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    server.Script(kPrimary, c.primary);
    server.Script(kBackup, c.backup);
    if (c.holdPrimary) server.SetFault(kPrimary, ProductServer::Hold{});
    if (c.holdBackup) server.SetFault(kBackup, ProductServer::Hold{});
    Refresh(0);
    server.ClearFault(kPrimary);
    server.ClearFault(kBackup);
    server.Release(kPrimary);
    server.Release(kBackup);
    EXPECT_EQ(server.Requests(), c.requests);
    EXPECT_EQ(window->Status(), c.status);
    EXPECT_EQ(Label("lblWeather"), c.weather);
    // The sun and moon are there whatever the end.
    EXPECT_FALSE(Label("lblSunrise").isEmpty());
    EXPECT_TRUE(Find<QPushButton>(*window, "cmdHWR0")->isEnabled());
    if (QString(c.weather) == " No Report Available" && c.status != "Status: OK") {
      EXPECT_EQ(Frame(), "Conditions at Kalispell");
      EXPECT_EQ(window->TrayTip().trimmed(), "Kalispell: No Report Available");
    }
  }
}

// A work file that cannot be written for want of space: the status line and
// the log say the disk is full, and the last work file stays as it was,
// neither emptied nor cut.
TEST_F(RefreshTest, AFullDiskIsSaidInTheStatusLine) {
  testing_support::SmallDisk disk(platform::programPath("temp"), 64 * 1024);
  if (!disk.mounted()) GTEST_SKIP() << "no right to mount a small disk";
  server.AddDocument("RWRMTMT", Roundup());
  Refresh(0);
  ASSERT_EQ(window->Status(), "Status: OK");
  const QString work = platform::programPath("temp/tempHWR.txt");
  const QByteArray last = readFile(work);
  ASSERT_FALSE(last.isEmpty());

  disk.Fill();
  Refresh(0);
  EXPECT_EQ(server.Requests(), QStringList({kPrimary, kBackup}));
  EXPECT_TRUE(window->Status().startsWith("Unable to write to disk: ")) << window->Status().toStdString();
  EXPECT_TRUE(window->Status().endsWith(": disk full")) << window->Status().toStdString();
  EXPECT_TRUE(QString::fromLatin1(readFile(LogFilePath())).contains("tempHWR.txt.part: disk full"));
  EXPECT_EQ(readFile(work), last);
  EXPECT_FALSE(QFile::exists(platform::asidePath(work)));

  disk.Free();
  Refresh(0);
  EXPECT_EQ(window->Status(), "Status: OK");
}

TEST_F(RefreshTest, TenMinutesOfGraceCountedInTime) {
  struct Case {
    QTime now;
    QStringList requests;
    const char* weather;
  };
  const Case cases[] = {
      {QTime(13, 5), {kPrimary}, " Partly Sunny"},
      {QTime(13, 6), {kPrimary, kBackup}, " No Report Available"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.now.toString().toStdString());
    clock.set(QDateTime(QDate(2026, 3, 11), c.now, QTimeZone::utc()));
    server.Script(kPrimary, {Ok(ExpiringAt("1255"))});
    server.Script(kBackup, {Ok(ExpiringAt("1255"))});
    Refresh(0);
    EXPECT_EQ(server.Requests(), c.requests);
    EXPECT_EQ(Label("lblWeather"), c.weather);
  }
}

TEST_F(RefreshTest, TheEmwinStore) {
  OptionsForTests().dataSource = DataSource::EmwinNetwork;
  // The store as another computer keeps it: LF line ends, a name in other capitals, read-only.
  QByteArray lf = Roundup();
  lf.replace("\r\n", "\n");
  const QString file = store.path() + "/rwrmtmt.txt";
  ASSERT_TRUE(testing_support::writeFile(file, lf));
  QFile(file).setPermissions(QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
  // The folder stored without its final separator: the load adds it.
  settings.SaveSetting("Settings", "EMWINTextDir", store.path());
  ASSERT_TRUE(LoadEmwinStore(settings));
  Refresh(0);
  EXPECT_TRUE(server.Requests().isEmpty());
  EXPECT_EQ(Label("lblWeather"), " Partly Sunny");
  EXPECT_EQ(window->Status(), "Status: OK");
  EXPECT_EQ(Options().emwinTextDir, store.path() + "/");
  EXPECT_EQ(readFile(file), lf) << "the store is read, never written";
  EXPECT_TRUE(readFile(platform::programPath("temp/tempHWR.txt")).contains("\r\n"));
  EXPECT_TRUE(QFile::exists(platform::programPath("hourly/RWRMTMT.txt")));

  // A stale store: the backup server, fall-back or not.
  QFile(file).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  ASSERT_TRUE(testing_support::writeFile(file, Stale()));
  server.Script(kBackup, {Ok(Roundup())});
  Refresh(0);
  EXPECT_EQ(server.Requests(), QStringList{kBackup});
  EXPECT_EQ(Label("lblWeather"), " Partly Sunny");

  // Missing, without the fall-back: nothing fetched, no report, the picture hidden.
  ASSERT_TRUE(QFile::remove(file));
  Refresh(0);
  EXPECT_TRUE(server.Requests().isEmpty());
  EXPECT_EQ(window->Status(), "Current Conditions unavailable.");
  EXPECT_EQ(Label("lblWeather"), " No Report Available");
  EXPECT_TRUE(Find<QLabel>(*window, "imgWxGraphic0")->isHidden());

  // Missing, with the fall-back: the primary, then the backup.
  setting::Save(settings, setting::CurrCondInet, "1");
  server.Script(kPrimary, {Status(404, "x 404")});
  server.Script(kBackup, {Ok(Roundup())});
  Refresh(0);
  EXPECT_EQ(server.Requests(), (QStringList{kPrimary, kBackup}));
  EXPECT_EQ(Label("lblWeather"), " Partly Sunny");
}

// The store's roundup replaced by what is no file to read (a named pipe, a
// link to /dev/zero, a file the program may not read): the refresh neither
// waits on the pipe nor reads the device without end (nor copies it into
// its work file); the log says that the store's file cannot be read and
// why, and the panel is filled from the backup server as for a stale store.
TEST_F(RefreshTest, AStoreFileThatCannotBeReadIsLoggedAndTheBackupServes) {
  using testing_support::InPlaceOfFile;
  OptionsForTests().dataSource = DataSource::EmwinNetwork;
  settings.SaveSetting("Settings", "EMWINTextDir", store.path());
  ASSERT_TRUE(LoadEmwinStore(settings));
  const QString file = store.path() + "/RWRMTMT.TXT";
  for (const InPlaceOfFile::Kind kind : InPlaceOfFile::kAll) {
    SCOPED_TRACE(InPlaceOfFile::Name(kind));
    Panel(0).Clear();
    {
      InPlaceOfFile there(file, kind, Roundup());
      ASSERT_TRUE(there.made());
      server.Script(kBackup, {Ok(Roundup())});
      Refresh(0);
      EXPECT_FALSE(there.WaitedOn()) << "the refresh waited on the pipe";
      EXPECT_TRUE(there.Intact());
    }
    EXPECT_EQ(server.Requests(), QStringList{kBackup});
    EXPECT_EQ(Label("lblWeather"), " Partly Sunny");
    const QString log = QString::fromUtf8(readFile(env.home() + "/galecrest.log"));
    EXPECT_TRUE(log.contains("75 : Path/File access error: " + file + " cannot be read (" +
                             (kind == InPlaceOfFile::NoRight ? "no right to read it" : "not a file") + ")"))
        << log.toStdString();
  }
}

TEST_F(RefreshTest, ARefreshAskedForWhileOneRunsWaitsForIt) {
  Choose(1, "Saskatchewan", "Regina");
  server.AddDocument("RWRMTMT", Roundup());
  server.SetFault(kPrimary, ProductServer::Hold{});
  server.ClearRequests();
  conditions.RefreshPanel(0);
  ASSERT_TRUE(WaitUntil([&] { return server.Held() == 1; }));
  EXPECT_FALSE(Find<QPushButton>(*window, "cmdHWR0")->isEnabled());
  EXPECT_FALSE(Find<QComboBox>(*window, "cmbSWRLoc0")->isEnabled());
  EXPECT_TRUE(Find<QComboBox>(*window, "cmbSWRLoc1")->isEnabled()) << "the other panel's lists stay";
  EXPECT_TRUE(Find<QPushButton>(*window, "cmdHWR1")->styleSheet().contains("192"));
  // Panel 1 waits its turn; panel 0 again is not asked twice.
  conditions.RefreshPanel(1);
  conditions.RefreshPanel(0);
  EXPECT_TRUE(Label("lblWeather", 1).isEmpty());
  server.ClearFault(kPrimary);
  server.Release(kPrimary);
  ASSERT_TRUE(WaitUntil([this] { return conditions.RefreshIdle(); }));
  EXPECT_EQ(server.Requests(), (QStringList{kPrimary, kPrimary}));
  EXPECT_EQ(Label("lblWeather"), " Partly Sunny");
  EXPECT_EQ(Label("lblWeather", 1), " Partly Sunny");
}

// The refresh goes while its download waits (as the program's conditions
// windows go at its end: the refresh, then its transfer): it ends there,
// asks for nothing more and writes nothing more, and the panel asked for
// after it is not refreshed.
TEST_F(RefreshTest, ARefreshThatGoesWhileItsDownloadWaitsEndsThere) {
  struct Lists : PanelLists {
    QString StateText(int) const override { return "Montana"; }
    QString LocationText(int) const override { return "Kalispell"; }
  } lists;
  server.AddDocument("RWRMTMT", Roundup());
  server.SetFault(kPrimary, ProductServer::Hold{});
  server.ClearRequests();
  auto inet = std::make_unique<ConditionsTransferControl>();
  auto refresh = std::make_unique<ConditionsRefresh>(*inet, lists);
  refresh->Ask(0);
  refresh->Ask(1);
  ASSERT_TRUE(WaitUntil([&] { return server.Held() == 1; }));
  ASSERT_EQ(window->Status(), "Retrieving Current Conditions For Kalispell...");
  refresh.reset();
  inet.reset();
  EXPECT_FALSE(RunningTasks::Instance().Running("CurrentConditions"));
  EXPECT_EQ(window->Status(), "Retrieving Current Conditions For Kalispell...") << "nothing more is written";
  EXPECT_EQ(server.Requests(), QStringList{kPrimary}) << "nothing more is asked for";
  server.ClearFault(kPrimary);
  server.Release(kPrimary);
}

// The data source changes in the settings window while the refresh waits
// for its download, which that cancels: no failure, so nothing is logged or
// said of it, and the refresh takes the roundup from the source chosen: the
// EMWIN store (nothing more is downloaded), or, back to the Internet
// servers from the store's Internet fall-back, the primary server.
TEST_F(RefreshTest, ADownloadThatAChangeOfDataSourceCancelsIsNoFailure) {
  settings.SaveSetting("Settings", "EMWINTextDir", store.path());
  setting::Save(settings, setting::CurrCondInet, "1");
  const QString file = store.path() + "/RWRMTMT.TXT";
  const struct {
    const char* what;
    const char* from;  // the stored data source
    int to;            // the item chosen in the settings window's list
    bool stored;       // the EMWIN store holds the roundup
    QStringList requests;
  } cases[] = {
      {"to EMWIN Standalone", "0", 1, true, {kPrimary}},
      {"to EMWIN Internet/LAN", "0", 2, true, {kPrimary}},
      {"to the Internet servers", "2", 0, false, {kPrimary, kPrimary}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Panel(0).Clear();
    QFile::remove(env.home() + "/galecrest.log");
    QFile::remove(file);
    if (c.stored) {
      ASSERT_TRUE(testing_support::writeFile(file, Roundup()));
    }
    settings.SaveSetting("Settings", "Server", c.from);
    OptionsForTests().dataSource = DataSource(QString(c.from).toInt());
    ProgramSettingsDialog& dialog = ProgramSettingsDialog::Open(settings, window.get());
    ASSERT_EQ(Options().dataSource, DataSource(QString(c.from).toInt()));
    ASSERT_EQ(Options().emwinTextDir, store.path() + "/");

    server.AddDocument("RWRMTMT", Roundup());
    server.SetFault(kPrimary, ProductServer::Hold{});
    server.ClearRequests();
    conditions.RefreshPanel(0);
    ASSERT_TRUE(WaitUntil([&] { return server.Held() == 1; }));
    server.ClearFault(kPrimary);
    dialog.ChooseDataSource(c.to);
    ASSERT_EQ(Options().dataSource, DataSource(c.to));
    ASSERT_TRUE(WaitUntil([this] { return conditions.RefreshIdle(); }));
    delete &dialog;

    EXPECT_EQ(server.Requests(), c.requests);
    EXPECT_EQ(Label("lblWeather"), " Partly Sunny");
    EXPECT_EQ(window->Status(), "Status: OK");
    const QString log = QString::fromUtf8(readFile(env.home() + "/galecrest.log"));
    EXPECT_FALSE(log.contains("SWRDL")) << log.toStdString();
    EXPECT_FALSE(log.contains("cancel")) << log.toStdString();
    server.Release(kPrimary);  // the cancelled request, long gone
  }
}

TEST_F(RefreshTest, APanelWithoutALocationIsLeftAlone) {
  Find<QComboBox>(*window, "cmbSWRLoc1")->setEditText("");
  Panel(1).summary = "old";
  Panel(1).lblSunrise = "before";
  Panel(1).Changed();
  Refresh(1);
  EXPECT_TRUE(server.Requests().isEmpty());
  EXPECT_TRUE(Panel(1).summary.isEmpty());
  EXPECT_EQ(Label("lblSunrise", 1), "before");
}

}  // namespace

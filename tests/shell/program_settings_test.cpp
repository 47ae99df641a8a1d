// Loading the program settings: defaults, the old data-source value, the
// numeric boxes' reset rules, and the settings in force each load sets.
#include <gtest/gtest.h>

#include "platform/registry.h"
#include "shell/program_settings.h"
#include "shell/reg_settings.h"
#include "support/test_env.h"

namespace {

// The settings in force after a load, held as plain values so that a case table can give the
// expected ones and each field can be compared on its own.
struct InForce {
  int server, check, spc, tpc, speed, crawlTime;
  bool tray, spcLocal, proxy;
};

// Reads the globals through Options(). The data source is cast to int so that the checks compare
// numbers, for example 0 for an empty store and 2 for a stored "2".
InForce Now() {
  const ProgramOptions& o = Options();
  return {int(o.dataSource), o.checkInterval, o.spcInterval,  o.tpcInterval, o.crawlSpeed,
          o.crawlTime,       o.startInTray,   o.spcLocalOnly, o.useProxy};
}

class ProgramSettingsTest : public ::testing::Test {
 protected:
  // Puts -7, true and "stale" into every global the load sets. A check then passes only when the
  // load itself wrote the value, because a global the load left alone would still read -7.
  void SetUp() override {
    ProgramOptions& stale = OptionsForTests();
    stale.dataSource = static_cast<DataSource>(-7);
    stale.checkInterval = stale.spcInterval = stale.tpcInterval = stale.crawlSpeed = stale.crawlTime = -7;
    stale.startInTray = stale.spcLocalOnly = stale.useProxy = true;
    stale.proxyServer = stale.proxyPort = "stale";
  }
  // Each pair goes into the "Settings" section. ASSERT_TRUE returns only from this helper, so
  // after a failed save the caller goes on with the failure recorded.
  void Store(const QList<QPair<QString, QString>>& values) {
    for (const auto& [name, value] : values) ASSERT_TRUE(settings.SaveSetting("Settings", name, value));
  }
  // Both reactions are hooked before Load, so the calls made during the load are recorded. The
  // data-source reaction is kept as "source/visible", with visible printed as 0 or 1, and the
  // start-with-system reaction as its flag.
  ProgramSettingsForm LoadForm() {
    ProgramSettingsForm form;
    form.onDataSourceChange = [this](DataSource source, bool visible) {
      sourceCalls << QString("%1/%2").arg(int(source)).arg(visible);
    };
    form.onStartWithSystemChange = [this](bool on) { startCalls << on; };
    form.Load(settings);
    return form;
  }

  // Members are built in declaration order: registry needs env.registryPath() and settings takes
  // &registry, so these three must stay in this order.
  testing_support::ScopedProgramEnv env;
  platform::Registry registry{env.registryPath()};
  CRegSettings settings{"Galecrest", &registry};
  // Filled by LoadForm's reactions and never cleared by SetUp, so a test that loads twice sees the
  // calls of both loads unless it clears them.
  QStringList sourceCalls;
  QList<bool> startCalls;
};

TEST_F(ProgramSettingsTest, AnEmptyStoreGivesTheFirstStartValues) {
  ProgramSettingsForm form = LoadForm();
  const InForce g = Now();
  EXPECT_EQ(g.server, 0);
  EXPECT_EQ(g.check, 1);
  EXPECT_EQ(g.spc, 15);
  EXPECT_EQ(g.tpc, 30);
  EXPECT_EQ(g.speed, 50);
  EXPECT_EQ(g.crawlTime, 5);
  EXPECT_FALSE(g.tray);
  EXPECT_FALSE(g.spcLocal);
  EXPECT_FALSE(g.proxy);
  EXPECT_EQ(Options().proxyServer, "");
  EXPECT_EQ(Options().proxyPort, "");
  EXPECT_EQ(form.windowMode, WindowMode::Maximized);
  EXPECT_EQ(form.txtTimer.Text(), "1");
  EXPECT_EQ(form.txtCrawlerTime, "5");
  // With nothing stored, both EMWIN folders lie under the program home and end in a separator.
  EXPECT_EQ(form.txtEMWINText, env.home() + "/EMWINIngest/Text/");
  EXPECT_EQ(form.txtEMWINGraphics, env.home() + "/EMWINIngest/Graphics/");
  EXPECT_FALSE(form.proxyBoxesEnabled);
  EXPECT_EQ(sourceCalls, QStringList({"0/0"})) << "the list had no selection: the reaction runs, hidden";
  EXPECT_TRUE(startCalls.isEmpty());
  EXPECT_FALSE(registry.queryValue("Software\\Kestrelon Inc\\Galecrest\\Settings", "Server"))
      << "the load writes nothing";
}

TEST_F(ProgramSettingsTest, StoredValuesAndTheirResets) {
  // Each case: what names it in failure messages, stored is written before the load, and expected
  // and the five texts are checked after it. Rounding is half to even while the text is kept as
  // typed: "2.5" gives 2 and "3.5" gives 4. Out of range or not a number falls back to the reset
  // value: "0" and "75" become 15, "soon" becomes 15, and "" becomes 50.
  struct Case {
    const char* what;
    QList<QPair<QString, QString>> stored;
    InForce expected;
    QString timerText, spcText, tpcText, speedText, crawlText;
  } cases[] = {
      {"stored values",
       {{"Server", "2"},
        {"Time", "5"},
        {"SPCTIME", "20"},
        {"TPCTIME", "45"},
        {"CrawlSpeed", "200"},
        {"CrawlTime", "10"},
        {"SPCLocal", "1"},
        {"ProxyCheck", "1"}},
       {2, 5, 20, 45, 200, 10, false, true, true},
       "5",
       "20",
       "45",
       "200",
       "10"},
      {"out of range and no numbers reset to 15, 15, 15, 50",
       {{"Time", "0"}, {"SPCTIME", "75"}, {"TPCTIME", "soon"}, {"CrawlSpeed", ""}},
       {0, 15, 15, 15, 50, 5, false, false, false},
       "15",
       "15",
       "15",
       "50",
       "5"},
      {"a valid text stays as typed",
       {{"Time", "1.4"}, {"SPCTIME", "2.5"}, {"TPCTIME", "3.5"}, {"CrawlSpeed", " 60 "}},
       {0, 1, 2, 4, 60, 5, false, false, false},
       "1.4",
       "2.5",
       "3.5",
       " 60 ",
       "5"},
      {"the lifetime spinner writes its number back",
       {{"CrawlTime", "7.4"}},
       {0, 1, 15, 30, 50, 7, false, false, false},
       "1",
       "15",
       "30",
       "50",
       "7"},
      {"a lifetime the box cannot hold keeps the default",
       {{"CrawlTime", "500"}},
       {0, 1, 15, 30, 50, 5, false, false, false},
       "1",
       "15",
       "30",
       "50",
       "5"},
      {"a data source out of range",
       {{"Server", "7"}},
       {0, 1, 15, 30, 50, 5, false, false, false},
       "1",
       "15",
       "30",
       "50",
       "5"},
      {"tray mode",
       {{"Max", "False"}, {"Sys", "True"}},
       {0, 1, 15, 30, 50, 5, true, false, false},
       "1",
       "15",
       "30",
       "50",
       "5"},
      {"a greyed proxy box enables the boxes but not the proxy",
       {{"ProxyCheck", "2"}},
       {0, 1, 15, 30, 50, 5, false, false, false},
       "1",
       "15",
       "30",
       "50",
       "5"},
  };
  // Deleting the key and calling SetUp again clears the last case's stored values and puts the -7
  // marks back, so no case inherits another's globals.
  for (const Case& c : cases) {
    registry.deleteKey("Software\\Kestrelon Inc\\Galecrest", "Settings");
    SetUp();
    Store(c.stored);
    ProgramSettingsForm form = LoadForm();
    const InForce g = Now();
    EXPECT_EQ(g.server, c.expected.server) << c.what;
    EXPECT_EQ(g.check, c.expected.check) << c.what;
    EXPECT_EQ(g.spc, c.expected.spc) << c.what;
    EXPECT_EQ(g.tpc, c.expected.tpc) << c.what;
    EXPECT_EQ(g.speed, c.expected.speed) << c.what;
    EXPECT_EQ(g.crawlTime, c.expected.crawlTime) << c.what;
    EXPECT_EQ(g.tray, c.expected.tray) << c.what;
    EXPECT_EQ(g.spcLocal, c.expected.spcLocal) << c.what;
    EXPECT_EQ(g.proxy, c.expected.proxy) << c.what;
    EXPECT_EQ(form.txtTimer.Text(), c.timerText) << c.what;
    EXPECT_EQ(form.txtSPCTime.Text(), c.spcText) << c.what;
    EXPECT_EQ(form.txtTPCTime.Text(), c.tpcText) << c.what;
    EXPECT_EQ(form.txtCrawlerSpeed.Text(), c.speedText) << c.what;
    EXPECT_EQ(form.txtCrawlerTime, c.crawlText) << c.what;
    // The timer's spinner equals the check interval in force: 1 for "1.4", and 15 for "0" after
    // its reset.
    EXPECT_EQ(form.txtTimer.Spinner(), g.check) << c.what;
  }
}

TEST_F(ProgramSettingsTest, TheOldDataSourceValueIsMigrated) {
  struct Case {
    const char* url;
    const char* server;  // nullptr: none stored
    int expected;
  } cases[] = {{"4", nullptr, 2}, {"3", "0", 1}, {"1", "2", 0}, {"0", nullptr, 0}, {"99", "1", 1}, {"junk", "2", 0}};
  const QString key = "Software\\Kestrelon Inc\\Galecrest\\Settings";
  for (const Case& c : cases) {
    registry.deleteKey("Software\\Kestrelon Inc\\Galecrest", "Settings");
    Store({{"URL", c.url}});
    if (c.server) Store({{"Server", c.server}});
    LoadForm();
    EXPECT_EQ(int(Options().dataSource), c.expected) << c.url;
    // The URL value is removed by every load except where it is "99", which stays in the store.
    EXPECT_EQ(registry.queryValue(key, "URL").has_value(), QString(c.url) == "99") << c.url;
    // The load never writes Server; it exists afterwards only where the case stored it.
    EXPECT_EQ(registry.queryValue(key, "Server").has_value(), c.server != nullptr) << "the load writes no Server";
  }
}

TEST_F(ProgramSettingsTest, EveryLoadSetsTheGlobalsBackToTheStore) {
  Store({{"Server", "0"}, {"SPCTIME", "20"}, {"TPCTIME", "45"}});
  LoadForm();
  SwitchDataSource(DataSource::EmwinReceiver);  // the receiver switched the data source while data flowed
  // A changed global is covered too: the second load must put the stored 20 back in place of 3.
  OptionsForTests().spcInterval = 3;
  LoadForm();
  EXPECT_EQ(Options().dataSource, DataSource::Internet);
  EXPECT_EQ(Options().spcInterval, 20);
  EXPECT_EQ(Options().tpcInterval, 45);
}

// The EMWIN store's folders end in a separator wherever they come into
// force: their load, the program settings' save and the ingest set-up's
// save.  The stored text stays as typed.
TEST_F(ProgramSettingsTest, TheStoreFoldersEndInASeparatorOnceInForce) {
  struct Case {
    const char* stored;
    const char* inForce;
  } cases[] = {{"/data/emwin/text", "/data/emwin/text/"},
               {"/data/emwin/text/", "/data/emwin/text/"},
               {"C:\\EMWIN\\Text\\", "C:\\EMWIN\\Text\\"}};
  for (const Case& c : cases) {
    // No key is deleted between cases, so each case overwrites the same three names.
    Store({{"EMWINTextDir", c.stored}, {"EMWINGraphicsDir", c.stored}, {"EMWINVersions", "4"}});
    ASSERT_TRUE(LoadEmwinStore(settings));
    EXPECT_EQ(Options().emwinTextDir, c.inForce) << c.stored;
    EXPECT_EQ(Options().emwinGraphicsDir, c.inForce) << c.stored;
    EXPECT_EQ(Options().emwinVersions, 4);

    // The stale marks make the save, not the earlier LoadEmwinStore, the thing that sets the
    // folders.
    OptionsForTests().emwinTextDir = OptionsForTests().emwinGraphicsDir = "stale";
    ProgramSettingsForm form = LoadForm();
    EXPECT_EQ(form.txtEMWINText, c.stored);
    // Save returns nullopt when it succeeds; any value counts as a failure here.
    ASSERT_EQ(form.Save(settings), std::nullopt);
    EXPECT_EQ(Options().emwinTextDir, c.inForce) << c.stored;
    EXPECT_EQ(Options().emwinGraphicsDir, c.inForce) << c.stored;
    EXPECT_EQ(settings.GetSetting("Settings", "EMWINTextDir", "none"), c.stored) << "stored as typed";

    // Passes the stored text unchanged, so the separator must be added here too. The version count
    // of 3 is what the check after the loop relies on.
    UseEmwinStore(c.stored, c.stored, 3);
    EXPECT_EQ(Options().emwinTextDir, c.inForce) << c.stored;
    EXPECT_EQ(Options().emwinGraphicsDir, c.inForce) << c.stored;
    EXPECT_EQ(Options().emwinVersions, 3);
  }
  // At this point emwinVersions is 3, left by the last UseEmwinStore. A stored "many" makes
  // LoadEmwinStore return false and keeps that 3.
  Store({{"EMWINVersions", "many"}});
  EXPECT_FALSE(LoadEmwinStore(settings));
  EXPECT_EQ(Options().emwinVersions, 3) << "a number of versions that is no number leaves the one in force";
}

// WinStartup "1" makes the load call the reaction with true. "0" makes no call at all, so a load
// never passes a false to the reaction.
TEST_F(ProgramSettingsTest, StartWithTheSystemIsRewrittenOnlyWhenOn) {
  Store({{"WinStartup", "1"}});
  LoadForm();
  EXPECT_EQ(startCalls, QList<bool>({true}));
  startCalls.clear();
  Store({{"WinStartup", "0"}});
  LoadForm();
  EXPECT_TRUE(startCalls.isEmpty());
}

// The spinner and global follow the rounded number. The range check is made on that rounded
// number: "0.6" rounds to 1, which lies inside 1..60, so it is kept as typed. "75" and "" put back
// "15" and set the spinner and global to 15. SetSpinner(42) writes "42" into the text and 42 into
// global.
TEST(SpinnerBox, MirrorsItsSpinnerAndResetsBadTexts) {
  int global = 0;
  SpinnerBox box(1, 60, "15", &global);
  box.SetText("75");
  EXPECT_EQ(box.Text(), "15");
  EXPECT_EQ(box.Spinner(), 15);
  EXPECT_EQ(global, 15);
  box.SetText("");
  EXPECT_EQ(box.Text(), "15");
  box.SetText("0.6");  // rounds to 1: kept as typed
  EXPECT_EQ(box.Text(), "0.6");
  EXPECT_EQ(global, 1);
  box.SetSpinner(42);
  EXPECT_EQ(box.Text(), "42");
  EXPECT_EQ(global, 42);
}

}  // namespace

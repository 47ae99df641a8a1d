// The national and tropical text cycles against a real product server on
// 127.0.0.1 serving real NWS products (KSPC.zip, KTPC.zip and single
// products), on a clock of the tests' own: what is stored under which name,
// what is handed to the View items and alerts, the captions and the end,
// and every road a download can take.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "config/alarm_table.h"
#include "library/product_items.h"
#include "national/graphics_cycle.h"
#include "national/national_downloads.h"
#include "national/national_products.h"
#include "national/product_naming.h"
#include "national/text_cycle.h"
#include "platform/clock.h"
#include "platform/program_folder.h"
#include "platform/registry.h"
#include "shell/frame_hold.h"
#include "shell/log.h"
#include "shell/main_frame.h"
#include "shell/program_settings.h"
#include "shell/program_state.h"
#include "shell/reg_settings.h"
#include "shell/scheduler.h"
#include "support/in_place.h"
#include "support/product_server.h"
#include "support/smtp_test_server.h"
#include "support/test_env.h"
#include "support/wait.h"
#include "warnings/warning_check.h"
#include "warnings/warning_lists.h"

using testing_support::Await;
using testing_support::ProductServer;
using testing_support::readFile;
using testing_support::writeFile;

namespace {

QByteArray Fixture(const char* name) { return readFile(QStringLiteral(GALECREST_NATIONAL_FIXTURES "/") + name); }

const QDateTime kNow(QDate(2026, 12, 14), QTime(10, 30), Qt::UTC);

// The main window as a list of what the cycles did to it.
class RecordingFrame : public SilentFrame {
 public:
  void SetStatus(const QString& text) override { calls << "status " + text; }
  void SetCaption(const QString& caption) override { calls << "caption " + caption; }
  void RestoreCaption() override { calls << "caption restored"; }
  void SetTrayImage(MainImage image, const std::optional<QString>& tip) override {
    calls << QString("tray %1").arg(int(image));
    EXPECT_FALSE(tip.has_value()) << "the cycles never change the tip";
  }
  void SetMainTimerEnabled(bool on) override { calls << QString("main timer ") + (on ? "on" : "off"); }
  void SetNationalTimerEnabled(bool on) override { calls << QString("national timer ") + (on ? "on" : "off"); }
  void SetTropicalTimerEnabled(bool on) override { calls << QString("tropical timer ") + (on ? "on" : "off"); }
  void SetCommandEnabled(Command c, bool on) override {
    if (c == Command::RetrieveNational) calls << QString("F2 ") + (on ? "on" : "off");
    if (c == Command::RetrieveTropical) calls << QString("F3 ") + (on ? "on" : "off");
  }
  QStringList Captions() const {
    QStringList list;
    for (const QString& c : calls)
      if (c.startsWith("caption ")) list << c.mid(8);
    return list;
  }
  QStringList calls;
};

class RecordingSteps : public NationalSteps {
 public:
  void EnableNewProductItems(int row, const QString& path) override {
    calls << QString("items %1 %2").arg(row).arg(QFileInfo(path).fileName());
  }
  QCoro::Task<bool> RaiseAlerts(int row, QString path, QString archive) override {
    calls << QString("alerts %1 %2 %3").arg(row).arg(QFileInfo(path).fileName(), archive);
    co_return true;
  }
  void PurgeExpiredProducts(Group) override {
    calls << "purge";
    if (purge) purge();
  }
  void DisableMissingProductItems(Group) override { calls << "disable"; }
  QStringList calls;
  std::function<void()> purge;
};

class CycleTest : public ::testing::Test {
 protected:
  // A disk of 1 MB mounted on a folder of the program folder (on the
  // program folder itself for "", with the catalogue and the folders the
  // runs write in); null where no disk can be mounted.
  std::unique_ptr<testing_support::SmallDisk> SmallDiskUnder(const QString& sub) {
    auto disk = std::make_unique<testing_support::SmallDisk>(
        sub.isEmpty() ? platform::programFolder() : platform::programPath(sub), 1024 * 1024);
    if (!disk->mounted()) return nullptr;
    if (sub.isEmpty()) {
      EXPECT_TRUE(
          writeFile(platform::programPath("galecrest.ini"), readFile(GALECREST_SOURCE_DATA_DIR "/galecrest.ini")));
      for (const char* folder : {"Incoming", "national", "temp"})
        EXPECT_TRUE(QDir().mkpath(platform::programPath(folder)));
    }
    return disk;
  }
  // A tropical bulletin in the server's bundle and a national product in
  // the EMWIN store, each one a run takes into its work file.
  void ServeAWorkFileProductOfEachRoad() {
    server.AddProduct("KTPC", "HAPT31US",
                      ProductServer::ShiftNationalProduct(Fixture("TCPAT1_202010120245.txt"), kNow));
    const QString emwinStore = env.root() + "/store";
    ASSERT_TRUE(QDir().mkpath(emwinStore));
    ASSERT_TRUE(writeFile(emwinStore + "/SELWNSUS.TXT",
                          ProductServer::ShiftNationalProduct(Fixture("SEL9_202205012048.txt"), kNow)));
    settings.SaveSetting("Settings", "EMWINTextDir", emwinStore);
    ASSERT_TRUE(LoadEmwinStore(settings));
  }
  // Runs take the one national row, from the EMWIN store or the server.
  void TakeOnlyRow(bool emwin, int row) {
    OptionsForTests().dataSource = emwin ? DataSource::EmwinReceiver : DataSource::Internet;
    for (int r = 1; r <= kNationalAlarmRows; ++r) LiveAlarmTable().SetTextMatrix(kNationalGrid, r, kColCheck, "NO");
    Check({row});
  }
  void SetUp() override {
    ASSERT_TRUE(server.IsListening());
    ASSERT_TRUE(platform::installShippedData(QStringLiteral(GALECREST_SOURCE_DATA_DIR), env.home()));
    qputenv("GALECREST_PRIMARY_SERVER", server.Url().toUtf8());
    platform::setClock(&clock);
    gSettings = &settings;
    OptionsForTests().dataSource = DataSource::Internet;
    gServerURLs = {server.PrimaryUrl(), QString(), QString()};
    gStopRequested = gExiting = false;
    OptionsForTests().spcLocalOnly = false;
    gRequestTimeout = 60;
    gLocationSet = {};
    ActiveWarningList.clear();
    ForgetLiveAlarmTable();
    for (int row = 1; row <= kNationalAlarmRows; ++row)
      LiveAlarmTable().SetTextMatrix(kNationalGrid, row, kColCheck, "NO");
    SetFrame(&frame);
    SetNationalSteps(&steps);
    TextCycles::Instance().ForgetSession();
    SetDownloadTimeouts({});
  }
  void TearDown() override {
    TextCycles::Instance().SetGraphicsCycle(nullptr);
    ProductItems::Instance().Reset();
    qunsetenv("GALECREST_SPC_WEB_SITE");
    SetNationalSteps(nullptr);
    SetFrame(nullptr);
    SetDownloadTimeouts({});
    ForgetLiveAlarmTable();
    gSettings = nullptr;
    platform::setClock(nullptr);
    qunsetenv("GALECREST_PRIMARY_SERVER");
  }
  void Check(std::initializer_list<int> rows) {
    for (int row : rows) LiveAlarmTable().SetTextMatrix(kNationalGrid, row, kColCheck, "YES");
  }
  // The national products under today's catalogue names, moved to now.
  void ServeNational() {
    const struct {
      const char* id;
      const char* file;
    } products[] = {{"SELWNSUS", "SEL9_202205012048.txt"},   {"SAWWNSUS", "SAW3_100329.txt"},
                    {"WOUWNSUS", "WOU6_201804031713.txt"},   {"SWOWKCUS", "SWOMCD_202003240850.txt"},
                    {"SWODY1US", "SWODY1_201804031740.txt"}, {"SWODY2US", "SWODY2_201803311714.txt"},
                    {"SWODY3US", "SWODY3_201803290708.txt"}, {"PWOWNSUS", "PTSDY2_202103250601.txt"},
                    {"STAHRYUS", "STADTS_202311061215.txt"}};
    // Moved to now with their valid periods, so that each is current.
    for (const auto& p : products)
      server.AddProduct("KSPC", p.id, ProductServer::ShiftNationalProduct(Fixture(p.file), kNow));
  }
  QStringList Stored(const char* folder) const {
    return QDir(platform::programPath(folder)).entryList(QDir::Files, QDir::Name);
  }
  QStringList Statuses() const {
    QStringList list;
    for (const QString& c : frame.calls)
      if (c.startsWith("status ")) list << c.mid(7);
    return list;
  }

  testing_support::ScopedProgramEnv env;
  platform::Registry registry{env.registryPath()};
  CRegSettings settings{"Galecrest", &registry};
  platform::ManualClock clock{kNow, QTimeZone::utc()};
  ProductServer server;
  RecordingFrame frame;
  RecordingSteps steps;
};

TEST(Naming, StoredNamesOfIdentifiers) {
  const struct {
    const char* id;
    const char* national;
    const char* tropical;
  } cases[] = {
      {"WWUS20", "SELMKC", ""},   {"SELWNSUS", "SELMKC", ""}, {"selwnsus", "", ""},
      {"ACUS01", "SWODY1", ""},   {"SWODY1US", "SWODY1", ""}, {"SWODY2US", "SWODY2", ""},
      {"ACUS03", "SWODY3", ""},   {"SWOWNSUS", "SWOMCD", ""}, {"WOUS20", "WWAMKC", ""},
      {"STAHRYUS", "STAHRY", ""}, {"WTNT31", "", "ATLBUL"},   {"HAPT31US", "", "ATLBUL"},
      {"WTNT21", "", "ATLFCST"},  {"WTNT41", "", "ATLDISC"},  {"WTNT71", "", "ATLSTRIKE"},
      {"ABNT20", "", "ATLTWO"},   {"ABPZ20", "", "EPACTWO"},  {"AXPZ20", "", "EPACTWD"},
      {"WTPZ71", "", ""},         {"WTPZ31", "", "EPACBUL"},  {"", "", ""},
      {"WWUS20  ", "", ""},       {"HAPT31USX", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SPCHeaderChange(c.id), c.national) << c.id;
    EXPECT_EQ(TPCHeaderChange(c.id), c.tropical) << c.id;
  }
}

TEST(LocalFilter, StatesInTheProductText) {
  const QString wou = QString::fromLatin1(Fixture("WOU6_201804031713.txt"));
  const struct {
    const char* name;
    QString text;
    QStringList states;
    bool match;
  } cases[] = {
      {"SAWMKC", "AREA ... OK KS ...", {"TX", "KS"}, true},
      {"SAWMKC", "AREA ... OK,KS,", {"KS"}, false},
      {"SELMKC", "OKZ000-TXZ000-", {"OK"}, true},
      {"SELMKC", "OKZ000-TXZ000-", {"KS"}, false},
      {"SELMKC", "OKZ000", {}, false},
      {"WOUWNS", wou, {"KY"}, true},  // by its county codes
      {"WOUWNS", wou, {"FL"}, false},
      {"SWODY1", "anything", {}, true},
      {"", "anything", {}, true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(LocalMatch(c.name, c.text, c.states), c.match) << c.name << " " << c.states.join(",").toStdString();
}

TEST_F(CycleTest, ANationalRunStoresAlertsAndEndsOnce) {
  ServeNational();
  Check({1, 2, 3, 4, 5, 6, 7, 8, 9});
  Await(TextCycles::Instance().SPCTDL(), 60000);
  EXPECT_EQ(server.Requests(), QStringList({"/weather/KSPC.zip"}));
  const QStringList stored = Stored("national");
  EXPECT_EQ(stored, QStringList({"202612141030PWOMKC.TXT", "202612141030SAWMKC.TXT", "202612141030SELMKC.TXT",
                                 "202612141030STAHRY.TXT", "202612141030SWODY1.TXT", "202612141030SWODY2.TXT",
                                 "202612141030SWODY3.TXT", "202612141030SWOMCD.TXT", "202612141030WOUWNS.TXT"}));
  EXPECT_EQ(steps.calls.first(), "items 1 202612141030SELMKC.TXT");
  EXPECT_EQ(steps.calls[1], "alerts 1 202612141030SELMKC.TXT 202612141030SELMKC.TXT");
  EXPECT_EQ(steps.calls.mid(steps.calls.size() - 2), QStringList({"purge", "disable"}));
  const QStringList captions = frame.Captions();
  QStringList expected = {" Galecrest  Downloading Storm Prediction Center products..."};
  for (const char* p : {"11", "22", "33", "44", "56", "67", "78", "89", "100"})
    expected << QString(" Galecrest  [Checking for new national text products...%1% Done]").arg(p);
  expected << "restored";
  EXPECT_EQ(captions, expected);
  EXPECT_EQ(frame.calls.mid(0, 4), QStringList({"national timer off", "F2 off", "tray 3",
                                                "status Status: Checking for new national products..."}));
  EXPECT_EQ(frame.calls.mid(frame.calls.size() - 5), QStringList({"caption restored", "national timer on", "F2 on",
                                                                  "tray 2", "status National Text Download complete"}));

  // Nothing new the second time: no copy, no item, no alert.
  steps.calls.clear();
  Await(TextCycles::Instance().SPCTDL(), 60000);
  EXPECT_EQ(steps.calls, QStringList({"purge", "disable"}));
  EXPECT_EQ(Stored("national").size(), 9);
}

TEST_F(CycleTest, AnExpiredDayThreeOutlookAlertsOncePerSession) {
  // Issued two days ago: expired, but row 7 is stored whatever its expiry; the purge deletes it again.
  server.AddProduct("KSPC", "SWODY3US",
                    ProductServer::ShiftProduct(Fixture("SWODY3_201803290708.txt"), kNow.addDays(-2)));
  Check({7});
  steps.purge = [this] {
    for (const QString& f : Stored("national")) QFile::remove(platform::programPath("national/" + f));
  };
  for (int run = 0; run < 3; ++run) Await(TextCycles::Instance().SPCTDL(), 60000);
  EXPECT_EQ(steps.calls.filter("alerts").size(), 1) << steps.calls.join("\n").toStdString();
}

// The names of the stored products are kept in Incoming/ across the
// program's runs; a completed run forgets those it no longer finds.
TEST_F(CycleTest, TheStoredNamesOutliveANewStartWhileTheProductIsServed) {
  server.AddProduct("KSPC", "SWODY3US",
                    ProductServer::ShiftProduct(Fixture("SWODY3_201803290708.txt"), kNow.addDays(-2)));
  Check({7});
  steps.purge = [this] {
    for (const QString& f : Stored("national")) QFile::remove(platform::programPath("national/" + f));
  };
  Await(TextCycles::Instance().SPCTDL(), 60000);
  ASSERT_EQ(steps.calls.filter("alerts").size(), 1);
  const QByteArray kept = readFile(StoredListPath(Group::National));
  EXPECT_EQ(kept, "202612121030SWODY3.TXT\r\n");

  TextCycles::Instance().StartAnew();
  Await(TextCycles::Instance().SPCTDL(), 60000);
  EXPECT_EQ(steps.calls.filter("alerts").size(), 1) << "not new after a new start";

  // No longer served: forgotten; served again later, it is new.
  server.RemoveProduct("SWODY3US");
  QFile::remove(platform::programPath("Incoming/SWODY3US.txt"));
  Await(TextCycles::Instance().SPCTDL(), 60000);
  EXPECT_EQ(readFile(StoredListPath(Group::National)), "");
  server.AddProduct("KSPC", "SWODY3US",
                    ProductServer::ShiftProduct(Fixture("SWODY3_201803290708.txt"), kNow.addDays(-2)));
  TextCycles::Instance().StartAnew();
  Await(TextCycles::Instance().SPCTDL(), 60000);
  EXPECT_EQ(steps.calls.filter("alerts").size(), 2);
}

TEST_F(CycleTest, ATropicalRunNamesByExpiryAndWeighsItsProgress) {
  // Row 10 (weight 8) lists six identifiers; two of them are served.
  server.AddProduct("KTPC", "HAPT31US", ProductServer::ShiftProduct(Fixture("TCPAT1_202010120245.txt"), kNow));
  server.AddProduct("KTPC", "HAPT32US", ProductServer::ShiftProduct(Fixture("TCPAT2_201706190240.txt"), kNow));
  Check({10});
  Await(TextCycles::Instance().TPCDL(), 60000);
  EXPECT_EQ(Stored("tropical"), QStringList({"202612142230ATLBUL.TXT"})) << "named by expiry: both share it";
  QStringList percents;
  for (const QString& c : frame.Captions())
    if (c.startsWith(" Galecrest   [Checking for new tropical products..."))
      percents << c.section("...", 1).section('%', 0, 0);
  EXPECT_EQ(percents, QStringList({"0", "12", "25", "38", "50", "62"}));
  EXPECT_EQ(frame.calls.mid(0, 2), QStringList({"tropical timer off", "F3 off"}));
  EXPECT_TRUE(frame.calls.filter("main timer").isEmpty()) << "the warning checks go on meanwhile";
  EXPECT_TRUE(frame.calls.contains("status Download complete"));
  EXPECT_EQ(steps.calls.filter("alerts").size(), 1);
}

TEST_F(CycleTest, TheProductServersFolderProductsPassBothCyclesOnBothRoads) {
  // The fixtures as a products folder, served as the product server program
  // serves them: under the catalogue's names, moved to the time of serving.
  QTemporaryDir folder;
  for (const QString& name : QDir(GALECREST_NATIONAL_FIXTURES).entryList({"*.txt"}, QDir::Files))
    ASSERT_TRUE(writeFile(folder.path() + "/" + name, Fixture(name.toLatin1().constData())));
  ASSERT_EQ(server.LoadProducts(folder.path(), GALECREST_SOURCE_DATA_DIR "/galecrest.ini"), 14);
  server.SetShiftToNow(true);
  clock.set(QDateTime::currentDateTimeUtc());
  for (int row = 1; row <= kNationalAlarmRows; ++row) Check({row});
  auto kinds = [this](const char* store) {
    QStringList names;
    for (const QString& f : Stored(store)) names << f.mid(12, f.size() - 16);
    return names;
  };
  for (const QString& road : {server.PrimaryUrl(), server.BackupUrl()}) {
    SCOPED_TRACE(road.toStdString());
    gServerURLs[0] = road;
    for (const char* store : {"national", "tropical"})
      for (const QString& f : Stored(store)) QFile::remove(platform::programPath(QString(store) + "/" + f));
    TextCycles::Instance().ForgetSession();
    steps.calls.clear();
    Await(TextCycles::Instance().SPCTDL(), 60000);
    Await(TextCycles::Instance().TPCDL(), 60000);
    // Every kind the folder has, fresh and new (no public outlook in it).
    EXPECT_EQ(kinds("national"),
              QStringList({"SAWMKC", "SELMKC", "STAHRY", "SWODY1", "SWODY2", "SWODY3", "SWOMCD", "WOUWNS"}));
    // The two Atlantic bulletins share one expiry and so one name.
    EXPECT_EQ(kinds("tropical"), QStringList({"ATLBUL", "ATLDISC", "ATLFCST", "EPACBUL"}));
    EXPECT_EQ(steps.calls.filter("items").size(), 12) << steps.calls.join("\n").toStdString();
    // Served again: nothing new.
    steps.calls.clear();
    Await(TextCycles::Instance().SPCTDL(), 60000);
    Await(TextCycles::Instance().TPCDL(), 60000);
    EXPECT_TRUE(steps.calls.filter("items").isEmpty()) << steps.calls.join("\n").toStdString();
  }
}

TEST_F(CycleTest, TheBackupServerIsAskedOncePerCheckedIdentifierAndRejectedRepliesAreSkipped) {
  gServerURLs[0] = server.BackupUrl();
  ServeNational();
  server.Script("/ingest_files/SAWWNSUS.TXT", {{200, "text/html", "<html>Service Unavailable</html>"}});
  server.Script("/ingest_files/WOUWNSUS.TXT", {{200, "text/plain", "the proxy  said no: going through a proxy here"}});
  server.Script("/ingest_files/SWOWKCUS.TXT", {{200, "text/plain", ""}});
  server.Script("/ingest_files/SWODY1US.TXT", {{404, "text/html", "not found"}});
  Check({1, 2, 3, 4, 5});
  Await(TextCycles::Instance().SPCTDL(), 60000);
  EXPECT_EQ(server.Requests(),
            QStringList({"/ingest_files/SELWNSUS.TXT", "/ingest_files/SAWWNSUS.TXT", "/ingest_files/WOUWNSUS.TXT",
                         "/ingest_files/SWOWKCUS.TXT", "/ingest_files/SWODY1US.TXT"}));
  EXPECT_EQ(Stored("national"), QStringList({"202612141030SELMKC.TXT"}));
  EXPECT_TRUE(readFile(CycleWorkFile(Group::National)).isEmpty()) << "the last, refused reply left it empty";
}

TEST_F(CycleTest, AStalledBundleEndsTheRunWithTheTimeOutText) {
  SetDownloadTimeouts({1});
  server.SetFault("/weather/KSPC.zip", ProductServer::Hold{});
  Check({1});
  QCoro::Task<> first = TextCycles::Instance().SPCTDL();
  ASSERT_TRUE(testing_support::WaitUntil([&] { return server.Held() == 1; }));
  // F2 again while the run waits (a main-timer tick has enabled it): dropped.
  Await(TextCycles::Instance().SPCTDL(), 60000);
  EXPECT_EQ(server.RequestCount("/weather/KSPC.zip"), 1);
  Await(std::move(first), 60000);
  EXPECT_TRUE(frame.calls.contains("status Request timed out. Please wait and try again later."));
  EXPECT_EQ(frame.Captions().last(), " Galecrest");
  EXPECT_TRUE(steps.calls.isEmpty()) << "no purge after a failure";
  EXPECT_EQ(frame.calls.last(), "tray 2") << "the tray shows the warnings again";
  server.Release("/weather/KSPC.zip");
}

// The national command (F2): the pictures that follow a text cycle whose
// bundle timed out do not say that the download is complete.
TEST_F(CycleTest, TheNationalCommandKeepsTheTimeOutOfItsBundle) {
  SetDownloadTimeouts({1});
  server.SetFault("/weather/KSPC.zip", ProductServer::Hold{});
  server.Script("/climo/reports/today.gif", {{200, "image/gif", "GIF89a picture"}});
  qputenv("GALECREST_SPC_WEB_SITE", server.Url().toUtf8());
  TextCycles::Instance().SetGraphicsCycle(&SPCGDL);
  Check({9});
  Await(TextCycles::Instance().SPCDL(), 60000);
  server.Release("/weather/KSPC.zip");
  EXPECT_EQ(readFile(platform::programPath("national/spcreports.png")), "GIF89a picture");
  EXPECT_EQ(Statuses().last(), "Request timed out. Please wait and try again later.")
      << Statuses().join("\n").toStdString();
  EXPECT_FALSE(Statuses().contains("National products download complete"));
}

// F2, or a national tick, while a national text run waits: dropped whole,
// the pictures included (they would share the run's transfer).
TEST_F(CycleTest, TheNationalCommandDuringANationalRunIsDroppedWithItsPictures) {
  ServeNational();
  server.SetFault("/weather/KSPC.zip", ProductServer::Hold{});
  server.Script("/climo/reports/today.gif", {{200, "image/gif", "GIF89a picture"}});
  qputenv("GALECREST_SPC_WEB_SITE", server.Url().toUtf8());
  TextCycles::Instance().SetGraphicsCycle(&SPCGDL);
  Check({9});
  QCoro::Task<> run = TextCycles::Instance().SPCTDL();
  ASSERT_TRUE(testing_support::WaitUntil([&] { return server.Held() == 1; }));
  Await(TextCycles::Instance().SPCDL(), 60000);
  EXPECT_EQ(server.RequestCount("/climo/reports/today.gif"), 0) << server.Requests().join(", ").toStdString();
  server.ClearFault("/weather/KSPC.zip");
  server.Release("/weather/KSPC.zip");
  Await(std::move(run), 60000);
  EXPECT_TRUE(Statuses().contains("National Text Download complete")) << Statuses().join("\n").toStdString();
  EXPECT_EQ(server.RequestCount("/weather/KSPC.zip"), 1);
}

// F2 pressed again while the pictures of the last one come in (its menu
// item is enabled once the texts are done): the texts are asked for and
// stored beside the pictures, which come whole; nothing says or logs a
// time-out or a cancel.  The second command's own pictures are dropped
// while the first's run.
TEST_F(CycleTest, TheNationalCommandAgainDuringItsPicturesCutsNothing) {
  ServeNational();
  const char* bundle = "/weather/KSPC.zip";
  const char* picture = "/climo/reports/today.gif";
  server.Script(picture, {{200, "image/gif", "GIF89a picture"}});
  server.SetFault(picture, ProductServer::Hold{});
  qputenv("GALECREST_SPC_WEB_SITE", server.Url().toUtf8());
  TextCycles::Instance().SetGraphicsCycle(&SPCGDL);
  Check({9});
  QCoro::Task<> first = TextCycles::Instance().SPCDL();
  ASSERT_TRUE(testing_support::WaitUntil([&] { return server.Held() == 1; }));
  ASSERT_FALSE(TextCycles::Instance().Running(Group::National));
  ASSERT_TRUE(GraphicsCycleRunning());
  ASSERT_EQ(Stored("national").size(), 1);
  for (const QString& f : Stored("national")) QFile::remove(platform::programPath("national/" + f));
  TextCycles::Instance().ForgetSession();
  frame.calls.clear();

  QCoro::Task<> second = TextCycles::Instance().SPCDL();
  ASSERT_TRUE(testing_support::WaitUntil([&] { return frame.calls.contains("F2 on"); }))
      << frame.calls.join("\n").toStdString();
  EXPECT_EQ(Statuses(), QStringList({"Status: Checking for new national products...",
                                     "National Text Download complete"}));
  EXPECT_EQ(server.RequestCount(bundle), 2) << "the second run asked for the texts";
  EXPECT_EQ(Stored("national").size(), 1) << Stored("national").join(" ").toStdString();
  EXPECT_TRUE(GraphicsCycleRunning()) << "the pictures still come";
  EXPECT_EQ(server.Held(), 1);

  server.ClearFault(picture);
  server.Release(picture);
  Await(std::move(second), 60000);
  Await(std::move(first), 60000);
  EXPECT_EQ(server.RequestCount(picture), 1) << "the second command's pictures were dropped";
  EXPECT_EQ(readFile(platform::programPath("national/spcreports.png")), "GIF89a picture");
  EXPECT_EQ(Statuses().last(), "National products download complete") << Statuses().join("\n").toStdString();
  const QByteArray log = readFile(LogFilePath());
  for (const char* never : {"timed out", "busy", "cancelled", "Occured in function/sub SPC", "Occured in function/sub DL"})
    EXPECT_FALSE(log.contains(never)) << never << " in\n" << log.toStdString();
}

TEST_F(CycleTest, ARefusedSingleDownloadEndsTheNationalRunAndSkipsATropicalProduct) {
  gServerURLs[0] = QString("http://127.0.0.1:%1/ingest_files/").arg(testing_support::SmtpTestServer::ClosedPort());
  Check({1, 2, 10});
  Await(TextCycles::Instance().SPCTDL(), 60000);
  EXPECT_FALSE(frame.calls.contains("status National Text Download complete"));
  EXPECT_EQ(frame.Captions().last(), " Galecrest");
  frame.calls.clear();
  Await(TextCycles::Instance().TPCDL(), 60000);
  // The tropical run goes on past the products it does not receive, and
  // names them in place of its end text.
  EXPECT_FALSE(frame.calls.contains("status Download complete")) << frame.calls.join("\n").toStdString();
  EXPECT_EQ(frame.calls
                .filter(QRegularExpression("^status Not received: tropical ATLBUL \\(HAPT31US\\): could not connect "
                                           "\\(127\\.0\\.0\\.1:[0-9]+\\); and 5 more$"))
                .size(),
            1)
      << frame.calls.join("\n").toStdString();
  EXPECT_TRUE(frame.calls.contains("tropical timer on")) << "the run reached its end";
}

TEST_F(CycleTest, ACorruptBundleLeavesTheOlderMembersToServe) {
  ServeNational();
  Check({1});
  Await(TextCycles::Instance().SPCTDL(), 60000);  // unpacks SELWNSUS.txt into Incoming/
  for (const QString& f : Stored("national")) QFile::remove(platform::programPath("national/" + f));
  TextCycles::Instance().ForgetSession();
  server.SetFault("/weather/KSPC.zip", ProductServer::Corrupt{});
  CycleTransfer inet;
  EXPECT_EQ(Await(DownloadBundle(inet, Group::National, server.PrimaryUrl() + "KSPC.zip"), 60000), "corrupted");
  Await(TextCycles::Instance().SPCTDL(), 60000);
  EXPECT_EQ(Stored("national"), QStringList({"202612141030SELMKC.TXT"}));
}

// A full disk: the program folder with a few kilobytes left, which the
// bundle does not fit in, or the work files' folder with none left on the
// backup server's road.  The file that cannot be written leaves nothing of
// it behind (the bundle is written aside and gives its room back, so that
// the log finds room for its entry; the work file stays empty), the failure
// is logged with why and said on the status line, the cause first, and the
// run, which goes on with what Incoming/ holds, does not say it is
// complete.  With room again the next run stores everything.
TEST_F(CycleTest, AFullDiskIsLoggedAndSaidInPlaceOfComplete) {
  const struct {
    const char* what;
    bool backup;
    const char* diskFolder;  // under the program folder
    int bytesLeft;
    const char* failed;   // the file that cannot be written, as the log names it
    const char* product;  // as the status line names it (the last product that failed)
    const char* tag;
  } cases[] = {
      {"the bundle, the program folder with 4 KB left", false, "", 4096, "Incoming/.KSPC.zip.part", "KSPC.zip",
       "DLSPCZIP"},
      {"a single product, temp/ full", true, "temp", 0, "temp/tempSPC.txt", "national STAHRY", "DLSPC"},
  };
  ServeNational();
  Check({1, 2, 3, 4, 5, 6, 7, 8, 9});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    gServerURLs[0] = c.backup ? server.BackupUrl() : server.PrimaryUrl();
    const std::unique_ptr<testing_support::SmallDisk> disk = SmallDiskUnder(c.diskFolder);
    if (!disk) GTEST_SKIP() << "no right to mount a small disk";
    disk->Fill(c.bytesLeft);
    QFile::remove(LogFilePath());
    frame.calls.clear();
    steps.calls.clear();
    TextCycles::Instance().ForgetSession();

    Await(TextCycles::Instance().SPCTDL(), 60000);
    EXPECT_TRUE(Stored("national").isEmpty());
    EXPECT_FALSE(QFile::exists(platform::programPath("Incoming/KSPC.zip")));
    EXPECT_TRUE(QDir(platform::programPath("Incoming")).entryList(QDir::Files | QDir::Hidden).isEmpty())
        << QDir(platform::programPath("Incoming")).entryList(QDir::Files | QDir::Hidden).join(" ").toStdString();
    EXPECT_TRUE(readFile(CycleWorkFile(Group::National)).isEmpty());
    const QString said = QString("status Unable to write to disk: disk full (") + c.product + ")";
    EXPECT_EQ(frame.calls.last(), said) << frame.calls.join("\n").toStdString();
    EXPECT_FALSE(frame.calls.contains("status National Text Download complete"));
    EXPECT_EQ(steps.calls, QStringList({"purge", "disable"})) << "the run reaches its end";
    const QByteArray log = readFile(LogFilePath());
    EXPECT_TRUE(log.contains("75 : Path/File access error: cannot write " + platform::programPath(c.failed).toUtf8() +
                             ": disk full\r\nOccured in function/sub " + c.tag))
        << log.toStdString();

    disk->Free();
    frame.calls.clear();
    Await(TextCycles::Instance().SPCTDL(), 60000);
    EXPECT_EQ(Stored("national").size(), 9);
    EXPECT_EQ(frame.calls.last(), "status National Text Download complete");
    for (const QString& f : Stored("national")) QFile::remove(platform::programPath("national/" + f));
  }
}

// A product longer than the room left below: its discussion goes on for a
// few pages of the disk.
QByteArray Lengthened(const QByteArray& product) {
  QByteArray more;
  while (more.size() < 12000) more += "THE DISCUSSION GOES ON FOR LONGER THAN THE ROOM LEFT ON THE DISK.\n";
  return product + more;
}

// A full disk under the store: national/ or tropical/ with one page (4 KB)
// left, too little for a long product, while the bundle and its members,
// or the backup server's single product in the work file, fit.  The copy
// into the store is written aside and renamed: the product leaves nothing
// behind (no empty or cut file, no file aside), the products stored before
// stay as they were, the failure is logged and said on the status line as
// "disk full" (the product named shortly), and the run ends through its
// closing steps rather than leaving the status line on "Checking".  With
// room again the next run stores the product whole.
TEST_F(CycleTest, AStoreWithoutRoomForTheProductEndsTheRunAndSaysDiskFull) {
  const struct {
    const char* what;
    Group group;
    bool backup;
  } cases[] = {{"national, the bundle", Group::National, false},
               {"national, the backup server", Group::National, true},
               {"tropical, the bundle", Group::Tropical, false},
               {"tropical, the backup server", Group::Tropical, true}};
  const struct {
    const char* store;
    int firstRow;  // stored while there is room
    int longRow;   // the long product's row
    const char* tag;
    const char* complete;
    QStringList closing;  // what the run does after saying the failure
  } groups[] = {{"national",
                 1,
                 4,
                 "SPCTDL",
                 "National Text Download complete",
                 {"national timer on", "F2 on", "caption  Galecrest", "tray 2"}},
                {"tropical",
                 10,
                 12,
                 "TPCDL",
                 "Download complete",
                 {"tropical timer on", "F3 on", "caption  Galecrest", "tray 2"}}};
  server.AddProduct("KSPC", "SELWNSUS", ProductServer::ShiftNationalProduct(Fixture("SEL9_202205012048.txt"), kNow));
  server.AddProduct("KSPC", "SWOWKCUS",
                    Lengthened(ProductServer::ShiftNationalProduct(Fixture("SWOMCD_202003240850.txt"), kNow)));
  server.AddProduct("KTPC", "HAPT31US", ProductServer::ShiftNationalProduct(Fixture("TCPAT1_202010120245.txt"), kNow));
  server.AddProduct("KTPC", "HADT41US",
                    Lengthened(ProductServer::ShiftNationalProduct(Fixture("TCDAT1_202010101441.txt"), kNow)));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto& g = groups[c.group == Group::National ? 0 : 1];
    gServerURLs[0] = c.backup ? server.BackupUrl() : server.PrimaryUrl();
    auto run = [&c] {
      Await(c.group == Group::National ? TextCycles::Instance().SPCTDL() : TextCycles::Instance().TPCDL(), 60000);
    };
    const QString store = platform::programPath(g.store);
    testing_support::SmallDisk disk(store, 1024 * 1024);
    if (!disk.mounted()) GTEST_SKIP() << "no right to mount a small disk";
    for (int row = 1; row <= kNationalAlarmRows; ++row)
      LiveAlarmTable().SetTextMatrix(kNationalGrid, row, kColCheck, "NO");
    TextCycles::Instance().ForgetSession();
    Check({g.firstRow});
    run();
    const QStringList before = Stored(g.store);
    ASSERT_EQ(before.size(), 1) << frame.calls.join("\n").toStdString();
    const QByteArray earlier = readFile(store + "/" + before[0]);

    // One page left.
    Check({g.longRow});
    disk.Fill(4096);
    QFile::remove(LogFilePath());
    frame.calls.clear();
    steps.calls.clear();
    run();
    const QStringList calls = frame.calls;
    const QByteArray log = readFile(LogFilePath());
    EXPECT_EQ(QDir(store).entryList(QDir::Files | QDir::Hidden, QDir::Name), QStringList({".filler", before[0]}))
        << "nothing of the long product";
    EXPECT_EQ(readFile(store + "/" + before[0]), earlier);
    EXPECT_TRUE(steps.calls.isEmpty()) << steps.calls.join("\n").toStdString();

    // Room again: stored whole.
    disk.Free();
    frame.calls.clear();
    run();
    QStringList added = Stored(g.store);
    added.removeOne(before[0]);
    ASSERT_EQ(added.size(), 1) << frame.calls.join("\n").toStdString();
    EXPECT_GT(readFile(store + "/" + added[0]).size(), 12000);
    EXPECT_EQ(frame.calls.last(), QString("status ") + g.complete);

    const QString failed = "cannot write " + store + "/." + added[0] + ".part: disk full";
    const QString name = added[0].mid(12, added[0].size() - 16);  // the stored name
    QStringList expected = {QString("status Unable to write to disk: disk full (%1 %2)").arg(g.store, name)};
    expected << g.closing;
    EXPECT_EQ(calls.mid(calls.size() - expected.size()), expected) << calls.join("\n").toStdString();
    EXPECT_TRUE(
        log.contains("75 : Path/File access error: " + failed.toUtf8() + "\r\nOccured in function/sub " + g.tag))
        << log.toStdString();
  }
}

// A picture of noise: as large as a real outlook map (some 50 KB), and
// different for each seed.
QByteArray NoisePicture(quint32 seed) {
  QImage image(128, 128, QImage::Format_RGB32);
  QRandomGenerator random(seed);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, random.generate() | 0xff000000u);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

// The whole national command (F2: the text cycle, then the pictures) with
// a small disk full under it: national/ (neither the new product nor a
// picture fits), the program folder (the product fits, the pictures do
// not: the log, on the same disk, still gets its entry), or temp/ (the
// product cannot be copied into the work file; the pictures are stored).
// Each file that cannot be written is logged with why and said, the cause
// first and the product named shortly; no "complete" follows a failure
// within the command; the pictures stored before stay whole and their
// items enabled.  With room again the command stores everything and is
// complete.
TEST_F(CycleTest, TheNationalCommandOnAFullDiskSaysItsFailuresAndNeverComplete) {
  const struct {
    const char* what;
    const char* diskFolder;  // under the program folder; "" the program folder itself
    int bytesLeft;
    const char* textFailed;  // the text cycle's file that cannot be written, or nullptr
    bool picturesFail;
    const char* said;  // the status at the command's end
  } cases[] = {
      {"national/ full", "national", 0, "national/.202612141100SELMKC.TXT.part", true,
       "Unable to write to disk: disk full (national ww.png)"},
      {"the program folder with 64 KB left", "", 64 * 1024, nullptr, true,
       "Unable to write to disk: disk full (national ww.png)"},
      {"temp/ full", "temp", 0, "temp/tempSPC.txt", false, "Unable to write to disk: disk full (national SELMKC)"},
  };
  // Rows 1, 5 and 9: the watch, one text product served, and six pictures.
  const struct {
    const char* path;
    const char* file;
    const char* item;
  } pictures[] = {{"/products/watch/validww.png", "ww.png", "mnuWW"},
                  {"/products/outlook/day1otlk.gif", "swody1.png", "mnuSWODY1G"},
                  {"/products/outlook/day1probotlk_torn.gif", "swody1torn.png", "mnuSWODY1GPT"},
                  {"/products/outlook/day1probotlk_wind.gif", "swody1wind.png", "mnuSWODY1GPW"},
                  {"/products/outlook/day1probotlk_hail.gif", "swody1hail.png", "mnuSWODY1GPH"},
                  {"/climo/reports/today.gif", "spcreports.png", "mnuSPCSevereG"}};
  qputenv("GALECREST_SPC_WEB_SITE", server.Url().toUtf8());
  TextCycles::Instance().SetGraphicsCycle(&SPCGDL);
  Check({1, 5, 9});
  const QByteArray sel = Fixture("SEL9_202205012048.txt");
  const QDateTime later = kNow.addSecs(30 * 60);
  auto enabled = [&] {
    QStringList on;
    for (const auto& p : pictures)
      if (ProductItems::Instance().Enabled(ProductItems::Main, p.item) &&
          ProductItems::Instance().Enabled(ProductItems::Text, p.item))
        on << p.item;
    return on;
  };
  QStringList all;
  for (const auto& p : pictures) all << p.item;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::unique_ptr<testing_support::SmallDisk> disk = SmallDiskUnder(c.diskFolder);
    if (!disk) GTEST_SKIP() << "no right to mount a small disk";
    for (const QString& f : Stored("national")) QFile::remove(platform::programPath("national/" + f));
    TextCycles::Instance().ForgetSession();
    ProductItems::Instance().Reset();
    // Each picture in three versions, one for each command.
    for (int i = 0; i < 6; ++i)
      server.Script(pictures[i].path, {{200, "image/png", NoisePicture(quint32(i))},
                                       {200, "image/png", NoisePicture(quint32(10 + i))},
                                       {200, "image/png", NoisePicture(quint32(20 + i))}});
    clock.set(kNow);
    server.AddProduct("KSPC", "SELWNSUS", ProductServer::ShiftNationalProduct(sel, kNow));
    Await(TextCycles::Instance().SPCDL(), 60000);
    ASSERT_EQ(Stored("national").filter(".TXT"), QStringList({"202612141030SELMKC.TXT"}));
    ASSERT_EQ(enabled(), all);
    ASSERT_EQ(Statuses().last(), "National products download complete");

    // A new product, longer than the room left, and new pictures, the disk full.
    clock.set(later);
    server.AddProduct("KSPC", "SELWNSUS", Lengthened(ProductServer::ShiftNationalProduct(sel, later)));
    disk->Fill(c.bytesLeft);
    QFile::remove(LogFilePath());
    frame.calls.clear();
    server.ClearRequests();
    Await(TextCycles::Instance().SPCDL(), 60000);
    EXPECT_EQ(server.RequestCount(pictures[1].path), c.picturesFail ? 0 : 1)
        << "the pictures end at the one that cannot be written";
    const QStringList said = Statuses();
    const qsizetype failure = said.indexOf(QRegularExpression("Unable to write to disk: .*"));
    EXPECT_GE(failure, 0) << said.join("\n").toStdString();
    EXPECT_TRUE(said.mid(std::max<qsizetype>(failure, 0)).filter("complete").isEmpty())
        << said.join("\n").toStdString();
    EXPECT_EQ(said.last(), c.said) << said.join("\n").toStdString();
    EXPECT_EQ(Stored("national").filter(".TXT").size(), c.textFailed ? 1 : 2);
    EXPECT_EQ(enabled(), all) << "the stored pictures keep their items";
    for (int i = 0; i < 6; ++i)
      EXPECT_EQ(readFile(platform::programPath("national/") + pictures[i].file),
                NoisePicture(quint32(c.picturesFail ? i : 10 + i)))
          << pictures[i].file;
    EXPECT_EQ(QDir(platform::programPath("national")).entryList({".*.part"}, QDir::Files | QDir::Hidden),
              QStringList());
    const QByteArray log = readFile(LogFilePath());
    if (c.textFailed) {
      EXPECT_EQ(said.value(failure), "Unable to write to disk: disk full (national SELMKC)");
      EXPECT_TRUE(log.contains("75 : Path/File access error: cannot write " +
                               platform::programPath(c.textFailed).toUtf8() +
                               ": disk full\r\nOccured in function/sub SPCTDL"))
          << log.toStdString();
    }
    EXPECT_EQ(log.contains("75 : Path/File access error: cannot write " +
                           platform::programPath("national/.ww.png.part").toUtf8() +
                           ": disk full\r\nOccured in function/sub SPCGDL"),
              c.picturesFail)
        << log.toStdString();

    // Room again.
    disk->Free();
    frame.calls.clear();
    Await(TextCycles::Instance().SPCDL(), 60000);
    EXPECT_EQ(Stored("national").filter(".TXT"), QStringList({"202612141030SELMKC.TXT", "202612141100SELMKC.TXT"}));
    EXPECT_TRUE(Statuses().filter("Unable").isEmpty()) << Statuses().join("\n").toStdString();
    EXPECT_EQ(Statuses().last(), "National products download complete");
    EXPECT_EQ(readFile(platform::programPath("national/ww.png")), NoisePicture(20));
  }
}

// Links at the cycles' work files (to a file of the user's, symbolic or
// hard, or a symbolic link to nothing), the product taken from the bundle
// or from the EMWIN store: the user's file stays as it was, and the product
// is stored.
TEST_F(CycleTest, LinksAtTheWorkFilesAreNeverWrittenThrough) {
  using testing_support::LinkInPlace;
  const struct {
    const char* what;
    Group group;
    bool emwin;
    int row;
    const char* work;
    const char* complete;
    const char* heading;  // in the product
  } cases[] = {
      {"tropical, the bundle", Group::Tropical, false, 10, "temp/tempTPC.txt", "Download complete", "WTNT"},
      {"national, the EMWIN store", Group::National, true, 1, "temp/tempSPC.txt", "National Text Download complete",
       "WWUS"},
  };
  ASSERT_NO_FATAL_FAILURE(ServeAWorkFileProductOfEachRoad());
  for (const auto& c : cases) {
    TakeOnlyRow(c.emwin, c.row);
    const char* store = c.group == Group::National ? "national" : "tropical";
    for (const LinkInPlace::Kind kind : LinkInPlace::kAll) {
      SCOPED_TRACE(std::string(c.what) + ", " + LinkInPlace::Name(kind));
      LinkInPlace there(platform::programPath(c.work), kind);
      ASSERT_TRUE(there.made());
      frame.calls.clear();
      Await(c.group == Group::National ? TextCycles::Instance().SPCTDL() : TextCycles::Instance().TPCDL(), 60000);
      EXPECT_TRUE(there.UsersFileUnchanged());
      EXPECT_TRUE(there.ReplacedByOwnFile());
      EXPECT_TRUE(readFile(platform::programPath(c.work)).contains(c.heading));
      EXPECT_EQ(Stored(store).size(), 1) << "stored once, by the first run";
      EXPECT_EQ(Statuses().last(), c.complete) << frame.calls.join("\n").toStdString();
    }
  }
}

// A product that cannot be written into the cycle's work file (temp/
// full), taken from the bundle or from the EMWIN store: logged with why,
// said, and the run does not say it is complete.
TEST_F(CycleTest, AProductThatCannotBeCopiedIntoTheWorkFileIsSaidNotComplete) {
  const struct {
    const char* what;
    Group group;
    bool emwin;
    int row;
    const char* work;
    const char* tag;
    const char* product;
    const char* complete;
  } cases[] = {
      {"tropical, the bundle", Group::Tropical, false, 10, "temp/tempTPC.txt", "TPCDL", "tropical ATLBUL",
       "Download complete"},
      {"national, the EMWIN store", Group::National, true, 1, "temp/tempSPC.txt", "SPCTDL", "national SELMKC",
       "National Text Download complete"},
  };
  ASSERT_NO_FATAL_FAILURE(ServeAWorkFileProductOfEachRoad());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TakeOnlyRow(c.emwin, c.row);
    auto run = [&c] {
      Await(c.group == Group::National ? TextCycles::Instance().SPCTDL() : TextCycles::Instance().TPCDL(), 60000);
    };
    const char* store = c.group == Group::National ? "national" : "tropical";
    testing_support::SmallDisk disk(platform::programPath("temp"), 1024 * 1024);
    if (!disk.mounted()) GTEST_SKIP() << "no right to mount a small disk";
    disk.Fill();
    QFile::remove(LogFilePath());
    frame.calls.clear();
    steps.calls.clear();
    run();
    EXPECT_TRUE(Stored(store).isEmpty());
    EXPECT_EQ(Statuses().last(), QString("Unable to write to disk: disk full (%1)").arg(c.product))
        << frame.calls.join("\n").toStdString();
    EXPECT_FALSE(Statuses().contains(c.complete));
    const QByteArray log = readFile(LogFilePath());
    EXPECT_TRUE(log.contains("75 : Path/File access error: cannot write " + platform::programPath(c.work).toUtf8() +
                             ": disk full\r\nOccured in function/sub " + c.tag))
        << log.toStdString();

    disk.Free();
    frame.calls.clear();
    run();
    EXPECT_EQ(Stored(store).size(), 1);
    EXPECT_EQ(Statuses().last(), c.complete);
  }
}

TEST_F(CycleTest, MembersOutsideTheFolderLandNowhere) {
  server.Script("/weather/KSPC.zip", {{200, "application/zip", ProductServer::ZipOf("../EVIL.txt", "escaped")}});
  CycleTransfer inet;
  EXPECT_EQ(Await(DownloadBundle(inet, Group::National, server.PrimaryUrl() + "KSPC.zip"), 60000), "");
  EXPECT_FALSE(QFile::exists(platform::programPath("EVIL.txt")));
  EXPECT_FALSE(QFile::exists(env.root() + "/EVIL.txt"));
  EXPECT_TRUE(QDir(platform::programPath("Incoming")).entryList({"*.txt", "*.TXT"}, QDir::Files).isEmpty());
}

TEST_F(CycleTest, AReadOnlyEmwinStoreStaysAsItIs) {
  OptionsForTests().dataSource = DataSource::EmwinReceiver;
  const QString folder = env.root() + "/store";
  settings.SaveSetting("Settings", "EMWINTextDir", folder);  // without its slash
  ASSERT_TRUE(LoadEmwinStore(settings));
  ASSERT_TRUE(QDir().mkpath(folder));
  const QByteArray sel = ProductServer::ShiftProduct(Fixture("SEL9_202205012048.txt"), kNow);
  const QString file = folder + "/selwnsus.TXT";
  ASSERT_TRUE(writeFile(file, sel));
  QFile(file).setPermissions(QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
  Check({1});
  Await(TextCycles::Instance().SPCTDL(), 60000);
  EXPECT_EQ(Options().emwinTextDir, env.root() + "/store/");
  EXPECT_EQ(readFile(file), sel);
  EXPECT_EQ(Stored("national"), QStringList({"202612141030SELMKC.TXT"}));
  EXPECT_TRUE(server.Requests().isEmpty());
}

TEST_F(CycleTest, OnlyAStopAskedForDuringTheRunEndsIt) {
  ServeNational();
  Check({1});
  RequestStop();  // the Stop command, meant for a warning check that is running
  Await(TextCycles::Instance().SPCTDL(), 60000);
  EXPECT_EQ(Stored("national"), QStringList({"202612141030SELMKC.TXT"}));
  EXPECT_TRUE(gStopRequested) << "the run leaves the request to the check it was meant for";
  gStopRequested = false;

  // A stop while the run waits for its bundle ends it.
  QDir(platform::programPath("national")).removeRecursively();
  server.SetFault("/weather/KSPC.zip", ProductServer::Hold{});
  frame.calls.clear();
  QCoro::Task<> run = TextCycles::Instance().SPCTDL();
  ASSERT_TRUE(testing_support::WaitUntil([&] { return server.Held() == 1; }));
  RequestStop();
  server.Release("/weather/KSPC.zip");
  Await(std::move(run), 60000);
  EXPECT_FALSE(frame.calls.contains("status National Text Download complete"));
  EXPECT_TRUE(Stored("national").isEmpty());
  server.ClearFault("/weather/KSPC.zip");
  gStopRequested = false;

  // The exit road's stop ends the run.
  gExiting = true;
  RequestStop();
  Check({10});
  frame.calls.clear();
  Await(TextCycles::Instance().TPCDL(), 60000);
  EXPECT_FALSE(frame.calls.contains("status Download complete"));
  gExiting = false;
}

// A run that a stop, a connection closed without a reply, a request that
// never ends or a catalogue that cannot be read ends: F2 (the national
// text cycle, then the pictures) and F3 (the tropical cycle), on the
// bundle's road and the backup server's.  The run says what ended it, its
// last word on the status line, and logs it; nothing says "complete"
// after it.  A stop ends the pictures too; any other failure leaves them
// to be fetched.
TEST_F(CycleTest, ARunThatFailsSaysWhatEndedItAndLogsIt) {
  using testing_support::InPlaceOfFile;
  enum class Fault { Stop, Closed, Late, CatalogueMissing, CatalogueInPlace, CatalogueEdited };
  struct Case {
    const char* what;
    Group group;
    bool backup;
    Fault fault;
    const char* path;  // of the request the fault hits
    int stored;        // products stored before the run ended
    QString said;
    int number;                  // the log entry's number
    QString logged = QString();  // and its text, when it is not what is said
    const char* from = nullptr;  // the catalogue's text changed from, to
    const char* to = nullptr;
    InPlaceOfFile::Kind inPlace = InPlaceOfFile::NamedPipe;
  };
  const Group F2 = Group::National, F3 = Group::Tropical;
  const char* nationalBundle = "/weather/KSPC.zip";
  const char* tropicalBundle = "/weather/KTPC.zip";
  const char* nationalProduct = "/ingest_files/SWODY1US.TXT";
  const char* tropicalProduct = "/ingest_files/HADT41US.TXT";
  const QString nationalTimedOut = "Request timed out. Please wait and try again later.";
  const QString tropicalTimedOut = "Request timed out. The server may be down. Please wait and try again later.";
  const QString closed = QString(": connection closed without a reply (127.0.0.1:%1)").arg(server.Port());
  std::vector<Case> cases = {
      {"F2, stopped while its bundle comes in", F2, false, Fault::Stop, nationalBundle, 0,
       "Stopped (national products)", 18},
      {"F2, stopped while a product comes from the backup server", F2, true, Fault::Stop, nationalProduct, 2,
       "Stopped (national products)", 18},
      {"F3, stopped while its bundle comes in", F3, false, Fault::Stop, tropicalBundle, 0,
       "Stopped (tropical products)", 18},
      {"F2, a product's connection closed", F2, true, Fault::Closed, nationalProduct, 1,
       "Request timed out (national SWODY1)", 35761, "Request timed out (national SWODY1)" + closed},
      {"F2, the bundle's connection closed", F2, false, Fault::Closed, nationalBundle, 0, nationalTimedOut, 35761,
       "Request timed out (KSPC.zip)" + closed},
      {"F3, the bundle's connection closed", F3, false, Fault::Closed, tropicalBundle, 0, tropicalTimedOut, 35761,
       "Request timed out (KTPC.zip)" + closed},
      {"F2, a product late", F2, true, Fault::Late, nationalProduct, 1, "Request timed out (national SWODY1)", 35761},
      {"F3, a product late", F3, true, Fault::Late, tropicalProduct, 1, "Request timed out (tropical ATLDISC)", 35761},
      {"F2, the bundle late", F2, false, Fault::Late, nationalBundle, 0, nationalTimedOut, 35761,
       "Request timed out (KSPC.zip)"},
      {"F3, the bundle late", F3, false, Fault::Late, tropicalBundle, 0, tropicalTimedOut, 35761,
       "Request timed out (KTPC.zip)"},
      {"F2, galecrest.ini missing", F2, false, Fault::CatalogueMissing, nullptr, 0,
       "galecrest.ini cannot be read (not found)", 53},
      {"F3, galecrest.ini missing", F3, false, Fault::CatalogueMissing, nullptr, 0,
       "galecrest.ini cannot be read (not found)", 53},
      {"F2, galecrest.ini without its section", F2, false, Fault::CatalogueEdited, nullptr, 0,
       "galecrest.ini has no [EMWIN National Text] section", 62, QString(), "[EMWIN National Text]",
       "[EMWIN National]"},
      {"F3, a line of galecrest.ini cut short", F3, false, Fault::CatalogueEdited, nullptr, 2,
       "galecrest.ini: the line of row 12 in [EMWIN Tropical Products] is not in slots of nine characters", 5,
       QString(), "HADT45US,\r\n", "HADT45US\r\n"},
  };
  for (Group group : {F2, F3})
    for (InPlaceOfFile::Kind kind : InPlaceOfFile::kAll) {
      const QString why = kind == InPlaceOfFile::NoRight ? "no right to read it" : "not a file";
      cases.push_back({InPlaceOfFile::Name(kind), group, false, Fault::CatalogueInPlace, nullptr, 0,
                       "galecrest.ini cannot be read (" + why + ")", 75, QString(), nullptr, nullptr, kind});
    }

  // Rows 1, 5 and 9 (three texts, six pictures) and rows 10 and 12.
  server.AddProduct("KSPC", "SELWNSUS", ProductServer::ShiftNationalProduct(Fixture("SEL9_202205012048.txt"), kNow));
  server.AddProduct("KSPC", "SWODY1US", ProductServer::ShiftNationalProduct(Fixture("SWODY1_201804031740.txt"), kNow));
  server.AddProduct("KSPC", "STAHRYUS", ProductServer::ShiftNationalProduct(Fixture("STADTS_202311061215.txt"), kNow));
  server.AddProduct("KTPC", "HAPT31US", ProductServer::ShiftNationalProduct(Fixture("TCPAT1_202010120245.txt"), kNow));
  server.AddProduct("KTPC", "HADT41US", ProductServer::ShiftNationalProduct(Fixture("TCDAT1_202010101441.txt"), kNow));
  Check({1, 5, 9, 10, 12});
  qputenv("GALECREST_SPC_WEB_SITE", server.Url().toUtf8());
  TextCycles::Instance().SetGraphicsCycle(&SPCGDL);
  SetDownloadTimeouts({1});
  gRequestTimeout = 1;
  const QString catalogue = platform::programPath("galecrest.ini");
  const QByteArray shipped = readFile(catalogue);
  const char* watchPicture = "/products/watch/validww.png";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SCOPED_TRACE(c.group == Group::National ? "F2" : "F3");
    const bool national = c.group == Group::National;
    const char* store = national ? "national" : "tropical";
    for (const QString& f : Stored(store)) QFile::remove(platform::programPath(QString(store) + "/" + f));
    TextCycles::Instance().ForgetSession();
    gServerURLs[0] = c.backup ? server.BackupUrl() : server.PrimaryUrl();
    QFile::remove(LogFilePath());
    frame.calls.clear();
    server.ClearRequests();
    auto start = [&c] {
      return c.group == Group::National ? TextCycles::Instance().SPCDL() : TextCycles::Instance().TPCDL();
    };
    std::unique_ptr<InPlaceOfFile> there;
    switch (c.fault) {
      case Fault::Stop: {
        server.SetFault(c.path, ProductServer::Hold{});
        QCoro::Task<> run = start();
        ASSERT_TRUE(testing_support::WaitUntil([&] { return server.Held() == 1; }));
        RequestStop();
        server.Release(c.path);
        Await(std::move(run), 60000);
        break;
      }
      case Fault::Closed:
        server.SetFault(c.path, ProductServer::Drop{});
        Await(start(), 60000);
        break;
      case Fault::Late:
        server.SetFault(c.path, ProductServer::Hold{});
        Await(start(), 60000);
        server.Release(c.path);
        break;
      case Fault::CatalogueMissing:
        ASSERT_TRUE(QFile::remove(catalogue));
        Await(start(), 60000);
        break;
      case Fault::CatalogueInPlace:
        there = std::make_unique<InPlaceOfFile>(catalogue, c.inPlace, shipped);
        ASSERT_TRUE(there->made());
        Await(start(), 60000);
        EXPECT_FALSE(there->WaitedOn()) << "the run waited on the pipe";
        break;
      case Fault::CatalogueEdited: {
        QByteArray edited = shipped;
        ASSERT_TRUE(edited.contains(c.from));
        ASSERT_TRUE(writeFile(catalogue, edited.replace(c.from, c.to)));
        Await(start(), 60000);
        break;
      }
    }
    there.reset();
    if (c.path) server.ClearFault(c.path);
    QFile::remove(catalogue);
    ASSERT_TRUE(writeFile(catalogue, shipped));
    gStopRequested = false;

    const QStringList said = Statuses();
    const QByteArray log = readFile(LogFilePath());
    EXPECT_EQ(said.value(said.size() - 1), c.said) << said.join("\n").toStdString();
    EXPECT_TRUE(said.filter("complete").isEmpty()) << said.join("\n").toStdString();
    const QString entry = QString("%1 : %2\r\nOccured in function/sub %3")
                              .arg(c.number)
                              .arg(c.logged.isEmpty() ? c.said : c.logged, national ? "SPCTDL" : "TPCDL");
    EXPECT_TRUE(log.contains(entry.toUtf8())) << log.toStdString();
    EXPECT_EQ(Stored(store).size(), c.stored);
    EXPECT_TRUE(frame.calls.contains(national ? "F2 on" : "F3 on")) << "the run ended";
    EXPECT_FALSE(TextCycles::Instance().Running(c.group));
    if (national) {
      EXPECT_EQ(server.RequestCount(watchPicture), c.fault == Fault::Stop ? 0 : 1) << "a stop ends the pictures too";
    }
  }

  // Nothing in the way: both complete.
  frame.calls.clear();
  gServerURLs[0] = server.PrimaryUrl();
  Await(TextCycles::Instance().SPCDL(), 60000);
  Await(TextCycles::Instance().TPCDL(), 60000);
  EXPECT_EQ(Statuses().filter("complete"), QStringList({"National Text Download complete",
                                                        "National products download complete", "Download complete"}));
}

// The polling timers with the program's own national and tropical runs, on
// intervals of a two-hundredth of the program's (a main tick every 0.3 s),
// and warning checks that hold what a check holds a sixth of the main
// interval.  A run whose bundle the server keeps waiting holds its own
// timer and command, never the main timer: the checks come at their
// interval while it waits, while it ends (the server hangs up, or answers
// late) and after it, as the next runs of the cycle come.
class CyclesBesideTheChecks : public CycleTest {
 protected:
  using Clock = PollTimer::Clock;
  // The frame switches the scheduler's timers as the main window's does.
  class TimerFrame : public RecordingFrame {
   public:
    explicit TimerFrame(PollingScheduler& s) : s_(s) {}
    void SetMainTimerEnabled(bool on) override {
      if (forward) s_.MainTimer().SetEnabled(on);
    }
    void SetNationalTimerEnabled(bool on) override {
      if (forward) s_.NationalTimer().SetEnabled(on);
    }
    void SetTropicalTimerEnabled(bool on) override {
      if (forward) s_.TropicalTimer().SetEnabled(on);
    }
    bool forward = true;

   private:
    PollingScheduler& s_;
  };
  // A check: when it began; it holds its parts of the frame a while.
  struct Checks : WarningEngineService {
    void GetWarnings() override {
      began.push_back(Clock::now());
      auto held = std::make_shared<FrameHold>(kWarningRunParts);
      QTimer::singleShot(scheduler->MainTimer().Interval() / 6, &alive, [held] { held->GiveBack(); });
    }
    void LoadWarnings() override {}
    void RemoveSelectedWarning() override {}
    Transfer& WarningTransfer() override { return transfer; }
    int Since(Clock::time_point from) const {
      return int(std::count_if(began.begin(), began.end(), [from](Clock::time_point at) { return at >= from; }));
    }
    // The longest time from a moment on without a check beginning (up to
    // now), in main intervals.
    double LongestWait(Clock::time_point from) const {
      Clock::time_point before = from;
      Clock::duration longest{};
      for (Clock::time_point at : began) {
        if (at < from) continue;
        longest = std::max(longest, at - before);
        before = at;
      }
      longest = std::max(longest, Clock::now() - before);
      return std::chrono::duration<double>(longest) / scheduler->MainTimer().Interval();
    }

    std::vector<Clock::time_point> began;
    PollingScheduler* scheduler = nullptr;
    IdleTransfer transfer;
    QObject alive;
  };
  static PollingIntervals Short() {
    PollingIntervals i;
    for (std::chrono::milliseconds* interval :
         {&i.main, &i.noConnection, &i.emwinMain, &i.national, &i.tropical, &i.emwinCycles})
      *interval /= 200;
    return i;
  }

  void SetUp() override {
    CycleTest::SetUp();
    OptionsForTests().checkInterval = 1;
    OptionsForTests().spcInterval = 1;
    OptionsForTests().tpcInterval = 1;
    checks.scheduler = &scheduler;
    InstallServices({&checks, &national, nullptr, nullptr, nullptr, nullptr});
    SetFrame(&timers);
  }
  void TearDown() override {
    // The runs under way end; nothing starts again.
    timers.forward = false;
    scheduler.StopAll();
    for (Group group : {Group::National, Group::Tropical}) TextCycles::Instance().TransferOf(group).Cancel();
    national.NationalPictureTransfer().Cancel();
    EXPECT_TRUE(testing_support::WaitUntil([] {
      return !TextCycles::Instance().Running(Group::National) && !TextCycles::Instance().Running(Group::Tropical) &&
             !GraphicsCycleRunning();
    }));
    ForgetFrameHolds();
    ResetServices();
    CycleTest::TearDown();
  }

  PollingScheduler scheduler{{}, [] { return true; }, nullptr, Short()};
  TimerFrame timers{scheduler};
  Checks checks;
  NationalProducts national;
};

TEST_F(CyclesBesideTheChecks, TheChecksComeAtTheirIntervalWhileARunWaitsAndAfterItEnds) {
  const struct {
    const char* what;
    Group group;
    bool answered;  // late; else the server gives up
  } cases[] = {
      {"a tropical run that fails", Group::Tropical, false},
      {"a tropical run that succeeds late", Group::Tropical, true},
      {"a national run that fails", Group::National, false},
      {"a national run that succeeds late", Group::National, true},
  };
  server.AddProduct("KSPC", "SELWNSUS", ProductServer::ShiftNationalProduct(Fixture("SEL9_202205012048.txt"), kNow));
  server.AddProduct("KTPC", "HAPT31US", ProductServer::ShiftNationalProduct(Fixture("TCPAT1_202010120245.txt"), kNow));
  Check({1, 10});
  // The checks to count during each wait (each a main interval).
  constexpr int kChecks = 5;
  scheduler.Start();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const bool tropical = c.group == Group::Tropical;
    const QString bundle = tropical ? "/weather/KTPC.zip" : "/weather/KSPC.zip";
    server.SetFault(bundle, ProductServer::Hold{});
    server.ClearRequests();
    timers.calls.clear();

    // The next run of the cycle waits on its bundle.
    ASSERT_TRUE(testing_support::WaitUntil([&] { return server.RequestCount(bundle) == 1; }));
    const Clock::time_point waiting = Clock::now();
    ASSERT_TRUE(testing_support::WaitUntil([&] { return checks.Since(waiting) >= kChecks; }))
        << checks.Since(waiting) << " checks while the run waited";
    EXPECT_TRUE(TextCycles::Instance().Running(c.group));
    EXPECT_EQ(server.RequestCount(bundle), 1) << "the run waited all along";

    // Its end: the bundle at last, or the server hangs up (and does again
    // on the request sent anew, and on the next runs').
    if (c.answered) {
      server.Release(bundle);
    } else {
      server.SetFault(bundle, ProductServer::Drop{});
      server.Cut(bundle);
    }
    const QString end = tropical ? (c.answered ? "Download complete"
                                               : "Request timed out. The server may be down. Please wait and try "
                                                 "again later.")
                                 : (c.answered ? "National Text Download complete"
                                               : "Request timed out. Please wait and try again later.");
    ASSERT_TRUE(testing_support::WaitUntil([&] { return timers.calls.contains("status " + end); }))
        << timers.calls.join("\n").toStdString();
    const Clock::time_point ended = Clock::now();
    ASSERT_TRUE(testing_support::WaitUntil([&] { return checks.Since(ended) >= kChecks / 2; }))
        << checks.Since(ended) << " checks after the run";
    // Never a main interval without a check, but for what a busy machine adds.
    EXPECT_LT(checks.LongestWait(waiting), 2.0);

    // The next runs go on without waiting.
    server.ClearFault(bundle);
    server.Release(bundle);
  }
}

// A national run whose bundle drips fails (the server hangs up) while a
// national tick falls due; the tick owed at the run's give-back starts the
// next run just as the run's pictures begin.  That run asks for the texts
// and stores them beside the pictures, which come whole: nothing but the
// failed run says or logs a time-out, and nothing says a cancel.
TEST_F(CyclesBesideTheChecks, TheTickOwedAsThePicturesBeginCutsNothing) {
  const char* bundle = "/weather/KSPC.zip";
  const char* picture = "/products/watch/validww.png";
  server.AddProduct("KSPC", "SELWNSUS", ProductServer::ShiftNationalProduct(Fixture("SEL9_202205012048.txt"), kNow));
  server.Script(picture, {{200, "image/gif", "GIF89a watches"}});
  server.SetFault(picture, ProductServer::Hold{});
  server.SetFault(bundle, ProductServer::Drip{});
  qputenv("GALECREST_SPC_WEB_SITE", server.Url().toUtf8());
  TextCycles::Instance().SetGraphicsCycle(&SPCGDL);
  Check({1});
  const QString timedOut = "status Request timed out. Please wait and try again later.";
  scheduler.Start();

  // The bundle drips past a national interval (two main ones).
  ASSERT_TRUE(testing_support::WaitUntil([&] { return server.Held() == 1; }));
  const Clock::time_point dripping = Clock::now();
  ASSERT_TRUE(testing_support::WaitUntil([&] { return checks.Since(dripping) >= 2; }));
  ASSERT_TRUE(TextCycles::Instance().Running(Group::National));
  ASSERT_EQ(server.RequestCount(bundle), 1);
  timers.calls.clear();
  server.ClearFault(bundle);
  server.Cut(bundle);

  // The run fails; its pictures begin, and the next run comes beside them.
  ASSERT_TRUE(testing_support::WaitUntil([&] { return timers.calls.count("F2 on") >= 2; }))
      << timers.calls.join("\n").toStdString();
  timers.forward = false;
  scheduler.StopAll();
  ASSERT_TRUE(testing_support::WaitUntil([] { return !TextCycles::Instance().Running(Group::National); }));
  EXPECT_EQ(timers.calls.count(timedOut), 1) << timers.calls.join("\n").toStdString();
  EXPECT_TRUE(timers.calls.contains("status National Text Download complete")) << timers.calls.join("\n").toStdString();
  EXPECT_GE(server.RequestCount(bundle), 2) << "the next run asked for the texts";
  EXPECT_EQ(Stored("national"), QStringList({"202612141030SELMKC.TXT"}));
  EXPECT_TRUE(GraphicsCycleRunning()) << "the pictures still come";
  EXPECT_EQ(server.Held(), 1);

  server.ClearFault(picture);
  server.Release(picture);
  ASSERT_TRUE(testing_support::WaitUntil([] { return !GraphicsCycleRunning(); }));
  EXPECT_EQ(server.RequestCount(picture), 1);
  EXPECT_EQ(readFile(platform::programPath("national/ww.png")), "GIF89a watches");
  EXPECT_EQ(timers.calls.filter("timed out").size(), 1) << timers.calls.join("\n").toStdString();
  EXPECT_TRUE(timers.calls.filter("cancelled").isEmpty()) << timers.calls.join("\n").toStdString();
  const QString log = QString::fromUtf8(readFile(LogFilePath()));
  EXPECT_EQ(log.count("Request timed out"), 1) << log.toStdString();
  EXPECT_FALSE(log.contains("busy")) << log.toStdString();
  EXPECT_FALSE(log.contains("cancelled")) << log.toStdString();
}

}  // namespace

// The national and tropical products with the main window and the shared
// text window, offscreen: the View items of both windows through real
// cycle runs against a loopback product server, the purge, the alerts of
// new products (archive, PDF printer, a real SMTP server, crawlers, the
// run's one sound) and the viewers of the stored products.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTest>

#include "config/alarm_table.h"
#include "config/email_settings.h"
#include "library/library_services.h"
#include "library/product_items.h"
#include "library/windows/graphics_window.h"
#include "library/windows/text_window.h"
#include "national/graphics_cycle.h"
#include "national/national_downloads.h"
#include "national/national_products.h"
#include "national/stored_products.h"
#include "platform/clock.h"
#include "platform/message_box.h"
#include "platform/program_folder.h"
#include "platform/registry.h"
#include "shell/commands.h"
#include "shell/log.h"
#include "shell/neighbours.h"
#include "shell/program_settings.h"
#include "shell/program_state.h"
#include "shell/reg_settings.h"
#include "shell/settings_schema.h"
#include "shell/shutdown_road.h"
#include "shell/startup.h"
#include "shell/tasks.h"
#include "shell/windows/main_window.h"
#include "shell/windows/settings_dialog.h"
#include "support/product_server.h"
#include "support/quiet_start.h"
#include "support/smtp_test_server.h"
#include "support/test_env.h"
#include "support/wait.h"
#include "warnings/alert_dispatch.h"
#include "warnings/alert_outputs.h"
#include "warnings/mail_alerts.h"
#include "warnings/windows/crawler_window.h"
#include "warnings/windows/text_printer.h"
#include "warnings/windows/warnings_grid.h"

using testing_support::Await;
using testing_support::kProgramDeadlineMs;
using testing_support::ProductServer;
using testing_support::readFile;
using testing_support::SmtpTestServer;
using testing_support::WaitUntil;
using testing_support::writeFile;

namespace {

QByteArray Fixture(const char* name) { return readFile(QStringLiteral(GALECREST_NATIONAL_FIXTURES "/") + name); }

const QDateTime kNow(QDate(2026, 12, 14), QTime(10, 30), Qt::UTC);

struct RecordingSound : SoundOutput {
  bool Play(const QString& path) override {
    played << QFileInfo(path).fileName();
    return true;
  }
  QStringList played;
};

QList<GraphicsWindow*> PictureWindows() {
  QList<GraphicsWindow*> found;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* g = qobject_cast<GraphicsWindow*>(w); g && g->isVisible()) found << g;
  return found;
}

QList<CrawlerWindow*> Crawlers() {
  QList<CrawlerWindow*> found;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* c = dynamic_cast<CrawlerWindow*>(w); c && c->isVisible()) found << c;
  return found;
}

// The program's exit road and start-up around the stores, with the rest of
// the program standing by: what an exit and a new start do to the stored
// products.
struct QuietExit : ShutdownRoad::Actions {
  void HideWindow() override {}
  void ReleaseHotSpots() override {}
  void StopPollingTimers() override {}
  void SetStatus(const QString&) override {}
  void StartShutdownTimer() override {}
  void StopShutdownTimer() override {}
  std::optional<QStringList> PanelTexts() override { return std::nullopt; }
  void SaveLinks() override {}
  void RemoveTrayIcon() override {}
  void WriteSettings(config_file::FailureReport) override {}
  void UnloadOtherWindows() override {}
  void ReleaseSettings() override {}
  void EndProgram() override {}
};

// The start's steps do nothing but reload the stored products.
struct QuietStart : testing_support::QuietStart {
  void LoadStoredProducts() override { Services().national->LoadStoredProducts(); }
};

class StoredProductsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.IsListening());
    ASSERT_TRUE(platform::installShippedData(QStringLiteral(GALECREST_SOURCE_DATA_DIR), env.home()));
    for (const char* store : {"national", "tropical"}) ASSERT_TRUE(QDir().mkpath(platform::programPath(store)));
    qputenv("GALECREST_PRIMARY_SERVER", server.Url().toUtf8());
    platform::setClock(&clock);
    platform::setModelessMessageHandler([this](const QString& t, const QString&, platform::MsgIcon) { messages << t; });
    platform::setMessageHandler([this](const QString& t, const QString&, platform::MsgIcon) { messages << t; });
    gSettings = &settings;
    OptionsForTests().dataSource = DataSource::Internet;
    gServerURLs = {server.PrimaryUrl(), QString(), QString()};
    gStopRequested = gExiting = false;
    OptionsForTests().spcLocalOnly = false;
    gLocationSet = {};
    gCrawlerCount = 0;
    RunningTasks::Instance().Reset();
    ForgetLiveAlarmTable();
    for (int row = 1; row <= kNationalAlarmRows; ++row)
      for (int column = 1; column <= 7; ++column)
        if (column != kColSoundFile) LiveAlarmTable().SetTextMatrix(kNationalGrid, row, column, "NO");
    ProductItems::Instance().Reset();
    TextCycles::Instance().ForgetSession();
    InstallServices({nullptr, &national, &library, nullptr, nullptr});
    InstallLibraryWindows();
    InstallWarningsWindows();
    InstallNationalProducts();
    SetSoundOutput(&sound);
    printer.SetPrepare([this](QPrinter& p) {
      p.setOutputFormat(QPrinter::PdfFormat);
      p.setOutputFileName(env.root() + QString("/print%1.pdf").arg(++prints));
      return true;
    });
    SetTextPrinter(&printer);
    window = std::make_unique<MainWindow>(settings, CommandTable::Instance());
    SetFrame(window.get());
    window->show();
  }
  void TearDown() override {
    for (CrawlerWindow* c : Crawlers()) delete c;
    for (GraphicsWindow* g : PictureWindows()) delete g;
    if (TextWindow* t = &SharedTextWindow()) delete t;
    window.reset();
    SetFrame(nullptr);
    SetTextPrinter(nullptr);
    SetSoundOutput(nullptr);
    SetNationalSteps(nullptr);
    ResetServices();
    ForgetLiveAlarmTable();
    ProductItems::Instance().Reset();
    gEmailRecipients.clear();
    gSettings = nullptr;
    platform::setClock(nullptr);
    platform::setModelessMessageHandler({});
    platform::setMessageHandler({});
    SetDownloadTimeouts({});
    qunsetenv("GALECREST_SPC_WEB_SITE");
    qunsetenv("GALECREST_PRIMARY_SERVER");
  }
  void Cell(int row, int column, const char* text) { LiveAlarmTable().SetTextMatrix(kNationalGrid, row, column, text); }
  void Serve(const char* id, const char* file, const QDateTime& when = kNow) {
    // Moved with their valid periods, so that each is current then.
    server.AddProduct(QString(id).startsWith("H") ? "KTPC" : "KSPC", id,
                      ProductServer::ShiftNationalProduct(Fixture(file), when));
  }
  bool Main(const char* item) const { return window->MenuItemEnabled(item); }
  bool Text(const char* item) const { return SharedTextWindow().ProductItemEnabled(item); }
  QStringList Stored(const char* folder) const {
    return QDir(platform::programPath(folder)).entryList(QDir::Files, QDir::Name);
  }
  QString ProductText(const char* folder, const QString& name) const {
    return QString::fromLatin1(readFile(platform::programPath(QString(folder) + "/" + name)));
  }

  testing_support::ScopedProgramEnv env;
  platform::Registry registry{env.registryPath()};
  CRegSettings settings{"Galecrest", &registry};
  platform::ManualClock clock{kNow, QTimeZone::utc()};
  ProductServer server;
  ProductLibraryServices library;
  NationalProducts national;
  RecordingSound sound;
  QtTextPrinter printer;
  int prints = 0;
  std::unique_ptr<MainWindow> window;
  QStringList messages;
};

// F2 and F3, Exit, a new start, F2 and F3 again with the same bundles: the
// products stored before are there at once with their View items, and none
// of them raises its crawler again, not even the day 3 outlook that is
// stored and purged in the same run.
TEST_F(StoredProductsTest, ANewStartKeepsTheStoredProductsAndAlertsNothingTwice) {
  Serve("SELWNSUS", "SEL9_202205012048.txt");
  Serve("SWOWKCUS", "SWOMCD_202003240850.txt");
  // Issued four days ago and valid until yesterday.
  server.AddProduct("KSPC", "SWODY3US",
                    ProductServer::ShiftNationalProduct(Fixture("SWODY3_201803290708.txt"), kNow.addDays(-4)));
  Serve("PWOWNSUS", "PTSDY2_202103250601.txt");
  Serve("HAPT31US", "TCPAT1_202010120245.txt");
  Serve("HEPZ32US", "TCPEP2_201406031822.txt");
  const QList<int> rows = {1, 4, 7, 8, 10, 16};
  for (int row : rows) {
    Cell(row, kColCheck, "YES");
    Cell(row, kColCrawler, "YES");
  }
  auto crawlers = [] {
    QStringList captions;
    for (CrawlerWindow* c : Crawlers()) captions << c->windowTitle();
    captions.sort();
    return captions;
  };
  Await(TextCycles::Instance().SPCTDL(), 60000);
  Await(TextCycles::Instance().TPCDL(), 60000);
  const QStringList all = {"Atlantic Storm Bulletin",       "E Pacific Storm Bulletin", "Mesoscale Discussion",
                           "Public Severe Weather Outlook", "Public Watch Box",         "SPC Day 3 Outlook"};
  ASSERT_EQ(crawlers(), all);
  const QStringList nationalStore = Stored("national"), tropicalStore = Stored("tropical");
  ASSERT_EQ(nationalStore.size(), 3) << nationalStore.join(" ").toStdString();
  ASSERT_EQ(tropicalStore.size(), 2) << tropicalStore.join(" ").toStdString();
  const char* items[] = {"mnuWWPub", "mnuWWBox", "mnuDisc", "mnuPublicSWO", "mnuATLBul", "mnuEPACBul"};

  // Exit: the crawlers close with the program.
  QuietExit exitActions;
  ShutdownRoad(exitActions, settings).UnloadMainWindow(UnloadMode::Program);
  for (CrawlerWindow* c : Crawlers()) delete c;
  delete &SharedTextWindow();
  window.reset();
  SetFrame(nullptr);
  gCrawlerCount = 0;

  // A new start of the same version: nothing in memory, every item made disabled.
  settings.SaveSetting("Settings", "AppInfo", "1");
  settings.SaveSetting("Settings", "Version", QString::number(StartupSequence::VersionNumber()));
  TextCycles::Instance().StartAnew();
  ProductItems::Instance().Reset();
  RunningTasks::Instance().Reset();  // the exit road's closing ends with its process
  window = std::make_unique<MainWindow>(settings, CommandTable::Instance());
  SetFrame(window.get());
  window->show();
  for (const char* item : items) ASSERT_FALSE(Main(item)) << item;
  QuietStart host;
  StartupSequence startup(host, settings);
  ASSERT_EQ(startup.Main(), StartupSequence::Outcome::Continue);
  startup.OrderedStartup();
  EXPECT_EQ(Stored("national"), nationalStore);
  EXPECT_EQ(Stored("tropical"), tropicalStore);
  for (const char* item : items) {
    EXPECT_TRUE(Main(item)) << item << " is enabled at start";
    EXPECT_TRUE(Text(item)) << item;
  }
  EXPECT_FALSE(Main("mnuSWODY3T")) << "the expired outlook is not stored";

  // F2 and F3 with the same bundles.
  server.ClearRequests();
  Await(TextCycles::Instance().SPCTDL(), 60000);
  Await(TextCycles::Instance().TPCDL(), 60000);
  EXPECT_EQ(server.Requests(), QStringList({"/weather/KSPC.zip", "/weather/KTPC.zip"}));
  EXPECT_EQ(crawlers(), QStringList()) << "no product is new after the new start";
  for (const char* item : items) EXPECT_TRUE(Main(item)) << item;

  // A changed product is new again.
  Serve("SELWNSUS", "SEL0_201512271003.txt", kNow.addSecs(60));
  clock.set(kNow.addSecs(120));
  Await(TextCycles::Instance().SPCTDL(), 60000);
  EXPECT_EQ(crawlers(), QStringList({"Public Watch Box"}));
}

TEST_F(StoredProductsTest, TheMenusAsTheyAreMade) {
  const QMenuBar* bar = window->menuBar();
  QStringList names;
  for (QAction* a : window->findChild<QAction*>("mnuNational")->menu()->actions()) names << a->objectName();
  EXPECT_EQ(names, QStringList({"mnuDownloadNtl", "mnuNationalConfig", "mnuFiller3", "mnuWWBox", "mnuDisc",
                                "mnuSPCOutlook", "mnuPublicSWO", "mnuSPCSevere", "mnuSPCSevereG"}));
  EXPECT_EQ(window->findChild<QAction*>("mnuDownloadNtl")->shortcut(), QKeySequence(Qt::Key_F2));
  for (const QString& item : ProductItemNames()) EXPECT_FALSE(window->MenuItemEnabled(item)) << item.toStdString();
  EXPECT_FALSE(Main("mnuWWBox") || Main("mnuSPCOutlook"));
  EXPECT_TRUE(Main("mnuATL") && Main("mnuEPAC"));
  EXPECT_EQ(window->findChild<QAction*>("mnuSWODY1GPT")->text(), "Day 1 Outlook Tornado Probabilities (Graphic)");
  EXPECT_EQ(window->findChild<QAction*>("mnuATLTWO")->text(), "Atlantic Tropical Outlook");
  (void)bar;
}

TEST_F(StoredProductsTest, ItemsFollowWhatTheRunsStore) {
  Serve("SWODY1US", "SWODY1_201804031740.txt");
  Cell(5, kColCheck, "YES");
  bool duringRun = false;
  QObject::connect(&ProductItems::Instance(), &ProductItems::changed, [&](int w, const QString& name, bool on) {
    if (w == ProductItems::Text && name == "mnuSPCOutlook" && on)
      duringRun = TextCycles::Instance().Running(Group::National);
  });
  Await(TextCycles::Instance().SPCTDL(), 60000);
  EXPECT_TRUE(duringRun) << "enabled while the run goes on";
  EXPECT_TRUE(Main("mnuSWODY1T") && Main("mnuSPCOutlook"));
  EXPECT_TRUE(Text("mnuSWODY1T") && Text("mnuSPCOutlook"));

  // A text window made after the run agrees with the main window.
  delete &SharedTextWindow();
  EXPECT_TRUE(Text("mnuSWODY1T") && Text("mnuSPCOutlook"));

  // A WWAMKC product found under row 3 enables its row's items until the run's end.
  const QString catalogue = platform::programPath("galecrest.ini");
  QString ini = QString::fromLatin1(readFile(catalogue));
  ini.replace("WOUWNSUS\r\n", "WWAWNSUS\r\n");
  ASSERT_TRUE(writeFile(catalogue, ini.toLatin1()));
  Serve("WWAWNSUS", "WOU6_201804031713.txt");
  Cell(3, kColCheck, "YES");
  bool statusDuringRun = false;
  QObject::connect(&ProductItems::Instance(), &ProductItems::changed, [&](int w, const QString& name, bool on) {
    if (w == ProductItems::Main && name == "mnuWWStatus" && on) statusDuringRun = true;
  });
  Await(TextCycles::Instance().SPCTDL(), 60000);
  EXPECT_TRUE(statusDuringRun);
  EXPECT_FALSE(Main("mnuWWStatus") || Main("mnuWWBox")) << "no WOUWNS file is stored";
  EXPECT_TRUE(Stored("national").contains("202612141030WWAMKC.TXT"));
}

TEST_F(StoredProductsTest, TheDisablingRules) {
  StoredProducts steps;
  ProductItems& items = ProductItems::Instance();
  // An enabled watch-box picture keeps its submenu.
  for (const char* item :
       {"mnuWW", "mnuWWPub", "mnuWWBox", "mnuSWODY1GPT", "mnuSWODY1T", "mnuSPCOutlook", "mnuATLBul", "mnuEPACBul"})
    items.SetEnabled(ProductItems::Main, item, true);
  // A stray file, a lower-case ".txt" and a storm bulletin in the tropical store.
  ASSERT_TRUE(writeFile(platform::programPath("tropical/readme.TXT"), "not ours"));
  ASSERT_TRUE(writeFile(platform::programPath("tropical/202612141030WTNT61.TXT"), "storm bulletin"));
  ASSERT_TRUE(writeFile(platform::programPath("tropical/202612141030epacbul.txt"), "due now"));
  ASSERT_TRUE(writeFile(platform::programPath("tropical/202612141029EPACFCST.TXT"), "expired"));
  steps.PurgeExpiredProducts(Group::National);
  steps.DisableMissingProductItems(Group::National);
  EXPECT_TRUE(Main("mnuWWBox")) << "mnuWW still enabled";
  EXPECT_FALSE(Main("mnuWWPub"));
  EXPECT_FALSE(Main("mnuSPCOutlook")) << "probability pictures alone do not keep it";
  EXPECT_FALSE(Text("mnuSPCOutlook"));

  steps.PurgeExpiredProducts(Group::Tropical);
  steps.DisableMissingProductItems(Group::Tropical);
  EXPECT_EQ(Stored("tropical"), QStringList({"202612141030WTNT61.TXT", "202612141030epacbul.txt", "readme.TXT"}))
      << "an expiry equal to now survives; the stray file is left and does not block";
  EXPECT_TRUE(Main("mnuATLBul")) << "a storm bulletin keeps the Atlantic bulletins";
  EXPECT_TRUE(Main("mnuEPACBul")) << "a lower-case .txt counts";
  EXPECT_TRUE(QString::fromLatin1(readFile(LogFilePath())).contains("readme.TXT")) << LogFilePath().toStdString();

  // The viewer deletes what is due now.
  items.SetEnabled(ProductItems::Main, "mnuEPACBul", true);
  ASSERT_TRUE(writeFile(platform::programPath("tropical/202612141030EPACBUL.TXT"),
                        ProductServer::ShiftProduct(Fixture("TCPEP2_201406031822.txt"), kNow.addSecs(-12 * 3600))));
  QFile::remove(platform::programPath("tropical/202612141030epacbul.txt"));
  EXPECT_TRUE(ShowStoredTexts("mnuEPACBul"));
  EXPECT_FALSE(QFile::exists(platform::programPath("tropical/202612141030EPACBUL.TXT")));
}

TEST_F(StoredProductsTest, AlertsOfNewProductsInTheirOrder) {
  SmtpTestServer smtp{{"plain", "", {}}};
  ASSERT_TRUE(smtp.Started());
  EmailSettingsForm& form = LiveEmailSettings();
  form.txtEmailFrom = "alerts@example.net";
  form.txtEmailServer = "127.0.0.1";
  form.txtSMTPPort = QString::number(smtp.Port());
  form.SetAuthenticate(0);
  gEmailEncryptFlag = 0;
  gEmailRecipients = {"full@example.org", "pager@example.org,1,1,100,,0"};
  SetMailPacing({20, 10});
  const QString archive = env.root() + "/archive";
  ASSERT_TRUE(QDir().mkpath(archive));
  settings.SaveSetting("Settings", "SavePath", archive);

  Serve("SELWNSUS", "SEL9_202205012048.txt");
  Serve("SAWWNSUS", "SAW3_100329.txt");
  Serve("SWODY1US", "SWODY1_201804031740.txt");
  Serve("PWOWNSUS", "PTSDY2_202103250601.txt");
  for (int row : {1, 2, 5, 8}) Cell(row, kColCheck, "YES");
  // Row 1: everything; row 2: "yes" only; row 5: sound and crawler; row 8: sound only.
  for (int column : {kColCrawler, kColAudio, kColPrint, kColEmail, kColSave}) Cell(1, column, "YES");
  for (int column : {kColCrawler, kColAudio, kColPrint, kColEmail, kColSave}) Cell(2, column, "yes");
  Cell(5, kColAudio, "YES");
  Cell(5, kColCrawler, "YES");
  Cell(8, kColAudio, "YES");
  Await(TextCycles::Instance().SPCTDL(), 120000);

  EXPECT_EQ(QDir(archive).entryList(QDir::Files), QStringList({"202612141030SELMKC.TXT"}));
  EXPECT_EQ(prints, 1);
  ASSERT_TRUE(smtp.WaitForMessages(2));
  const QString product = ProductText("national", "202612141030SELMKC.TXT");
  const QList<QByteArray> mail = smtp.Messages();
  EXPECT_TRUE(mail[0].contains("Subject: Public Watch Box"));
  const QString firstLine = product.section("\r\n", 1, 1).trimmed();
  EXPECT_TRUE(QString::fromLatin1(mail[0]).contains(firstLine)) << "the whole product";
  EXPECT_TRUE(QString::fromLatin1(mail.last()).contains("pager@example.org"));
  EXPECT_EQ(sound.played.size(), 1) << "one sound per run";
  EXPECT_EQ(sound.played.value(0), QFileInfo(gAlarmSoundFiles[kNationalGrid][5]).fileName()) << "row 5, not row 8";

  const QList<CrawlerWindow*> crawlers = Crawlers();
  ASSERT_EQ(crawlers.size(), 2);
  QStringList captions;
  for (CrawlerWindow* c : crawlers) captions << c->windowTitle();
  captions.sort();
  EXPECT_EQ(captions, QStringList({"Public Watch Box", "SPC Day 1 Outlook"}));
  EXPECT_EQ(gCrawlerCount, 2);
  EXPECT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();

  // Without mail settings: the message once per product, through the hook.
  form.txtEmailServer.clear();
  Serve("SELWNSUS", "SEL0_201512271003.txt", kNow.addSecs(60));
  clock.set(kNow.addSecs(120));
  Await(TextCycles::Instance().SPCTDL(), 120000);
  EXPECT_EQ(messages, QStringList({"Please setup your email settings"}));
  SetMailPacing({});
}

TEST_F(StoredProductsTest, ALocallyFilteredProductRaisesNothing) {
  OptionsForTests().spcLocalOnly = true;
  gLocationSet.states = {"FL"};
  Serve("SELWNSUS", "SEL9_202205012048.txt");
  Cell(1, kColCheck, "YES");
  Cell(1, kColAudio, "YES");
  Cell(1, kColCrawler, "YES");
  Await(TextCycles::Instance().SPCTDL(), 60000);
  EXPECT_EQ(Stored("national"), QStringList({"202612141030SELMKC.TXT"}));
  EXPECT_TRUE(Main("mnuWWPub") && Main("mnuWWBox")) << "stored, its items enabled";
  EXPECT_TRUE(sound.played.isEmpty());
  EXPECT_TRUE(Crawlers().isEmpty());
}

TEST_F(StoredProductsTest, TheViewersShowEveryCopyNewestFirst) {
  const char* days[] = {"202612121030", "202612131030", "202612141030"};
  QStringList texts;
  for (int i = 0; i < 3; ++i) {
    // Three copies of one kind, each still valid.
    const QByteArray copy =
        ProductServer::ShiftNationalProduct(Fixture("SWODY1_201804031740.txt"), kNow.addSecs(-600 * (3 - i)));
    const QString name = QString(days[i]) + "SWODY1.TXT";
    ASSERT_TRUE(writeFile(platform::programPath("national/" + name), copy));
    texts << QString::fromLatin1(copy);
  }
  ASSERT_TRUE(writeFile(platform::programPath("national/202612141030SWODY2.TXT"),
                        ProductServer::ShiftNationalProduct(Fixture("SWODY2_201803311714.txt"), kNow)));
  ProductItems::Instance().SetEnabled(ProductItems::Main, "mnuSWODY1T", true);
  ASSERT_TRUE(window->findChild<QAction*>("mnuSWODY1T")->isEnabled());
  window->findChild<QAction*>("mnuSWODY1T")->trigger();
  TextWindow& shared = SharedTextWindow();
  EXPECT_TRUE(shared.isVisible());
  EXPECT_EQ(shared.windowTitle(), "SPC Day 1 Convective Outlook");
  const QString expected = QString(texts[2] + texts[1] + texts[0]).replace("\r\n", "\n");
  EXPECT_EQ(shared.Text(), expected);
  EXPECT_EQ(Stored("national").size(), 4) << "other kinds stay";

  // Accumulate: a second opening adds above; the text window's item does the same.
  shared.findChild<QCheckBox*>("chkAccum")->setChecked(true);
  const QString before = shared.Text();
  QAction* textItem = shared.findChild<QAction*>("mnuSWODY1T");
  ASSERT_NE(textItem, nullptr);
  textItem->setEnabled(true);
  textItem->trigger();
  EXPECT_EQ(shared.Text(), expected + before);
}

TEST_F(StoredProductsTest, ThePictureItemsOpenTheirPictures) {
  const QByteArray gif = readFile(QStringLiteral(GALECREST_LIBRARY_FIXTURES "/RADALLUS.GIF"));
  const struct {
    const char* item;
    const char* file;
    const char* caption;
    int heightMargin;
  } pictures[] = {
      {"mnuWW", "ww.png", "Current Active Weather Watch Boxes", 700},
      {"mnuSWODY1G", "swody1.png", "SPC Day 1 Convective Outlook", 600},
      {"mnuSWODY1GPT", "swody1torn.png", "SPC Day 1 Tornado Probabilities", 600},
      {"mnuSWODY1GPW", "swody1wind.png", "SPC Day 1 Damaging Wind Probabilities", 600},
      {"mnuSWODY1GPH", "swody1hail.png", "SPC Day 1 Severe Hail Probabilities", 600},
      {"mnuSWODY2G", "swody2.png", "SPC Day 2 Convective Outlook", 600},
      {"mnuSWODY2GP", "swody2prob.png", "SPC Day 2 Convective Outlook Probabilities", 600},
      {"mnuSWODY3G", "swody3.png", "SPC Day 3 Convective Outlook", 600},
      {"mnuSWODY3GP", "swody3prob.png", "SPC Day 3 Convective Outlook Probabilities", 600},
      {"mnuSPCSevereG", "spcreports.png", "NWS Received Storm Reports - Since Midnight", 500},
  };
  // Missing: the message, no window.
  ProductItems::Instance().SetEnabled(ProductItems::Main, "mnuWW", true);
  window->findChild<QAction*>("mnuWW")->trigger();
  EXPECT_EQ(messages, QStringList({"Please download national products before proceeding"}));
  EXPECT_TRUE(PictureWindows().isEmpty());

  for (const auto& p : pictures) {
    SCOPED_TRACE(p.item);
    // GIF data under a ".png" name.
    ASSERT_TRUE(writeFile(platform::programPath(QString("national/") + p.file), gif));
    for (ProductItems::Window w : {ProductItems::Main, ProductItems::Text}) {
      ProductItems::Instance().SetEnabled(w, p.item, true);
      QAction* item = w == ProductItems::Main ? window->findChild<QAction*>(p.item)
                                              : SharedTextWindow().findChild<QAction*>(p.item);
      ASSERT_NE(item, nullptr);
      item->trigger();
      const QList<GraphicsWindow*> open = PictureWindows();
      ASSERT_EQ(open.size(), 1);
      GraphicsWindow* g = open.first();
      EXPECT_EQ(g->windowTitle(), p.caption);
      EXPECT_EQ(g->Image1->pixmap().size(), QSize(40, 24));
      const double perTwip = g->logicalDpiX() / 1440.0;
      EXPECT_EQ(g->width(), 40 + int(120 * perTwip));
      EXPECT_EQ(g->height(), 24 + int(p.heightMargin * perTwip));
      delete g;
    }
  }
  // A file that holds no picture: an empty window, no message.
  messages.clear();
  ASSERT_TRUE(writeFile(platform::programPath("national/swody2.png"), "<html>gone</html>"));
  window->findChild<QAction*>("mnuSWODY2G")->trigger();
  ASSERT_EQ(PictureWindows().size(), 1);
  EXPECT_TRUE(PictureWindows().first()->Image1->pixmap().isNull());
  EXPECT_TRUE(messages.isEmpty());
}

TEST_F(StoredProductsTest, Screenshots) {
  const QByteArray shots = qgetenv("GALECREST_SCREENSHOT_DIR");
  if (shots.isEmpty()) GTEST_SKIP() << "GALECREST_SCREENSHOT_DIR is not set";
  Serve("SWODY1US", "SWODY1_201804031740.txt");
  Serve("SELWNSUS", "SEL9_202205012048.txt");
  Cell(1, kColCheck, "YES");
  Cell(5, kColCheck, "YES");
  Await(TextCycles::Instance().SPCTDL(), 60000);
  window->resize(900, 640);
  QMenu* menu = window->findChild<QAction*>("mnuNational")->menu();
  menu->popup(window->mapToGlobal(QPoint(60, 20)));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
  QPixmap shot = window->grab();
  {
    QPainter painter(&shot);
    painter.drawPixmap(60, 20, menu->grab());
  }
  EXPECT_TRUE(shot.save(QString::fromLocal8Bit(shots) + "/national-menu.png"));
  menu->hide();
  window->findChild<QAction*>("mnuSWODY1T")->trigger();
  TextWindow& shared = SharedTextWindow();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&shared));
  EXPECT_TRUE(shared.grab().save(QString::fromLocal8Bit(shots) + "/national-text.png"));

  // An outlook picture as the graphics cycle stores it.
  QImage map(420, 280, QImage::Format_RGB32);
  map.fill(QColor(232, 228, 214));
  {
    QPainter painter(&map);
    painter.setBrush(QColor(120, 200, 120));
    painter.drawEllipse(QRect(90, 60, 260, 160));
    painter.setBrush(QColor(250, 230, 90));
    painter.drawEllipse(QRect(160, 100, 140, 90));
    painter.setBrush(QColor(230, 80, 80));
    painter.drawEllipse(QRect(205, 125, 55, 40));
    painter.drawText(QRect(0, 250, 420, 24), Qt::AlignCenter, "Day 1 Convective Outlook");
  }
  ASSERT_TRUE(map.save(platform::programPath("national/swody1.png"), "PNG"));
  ProductItems::Instance().SetEnabled(ProductItems::Main, "mnuSWODY1G", true);
  window->findChild<QAction*>("mnuSWODY1G")->trigger();
  ASSERT_EQ(PictureWindows().size(), 1);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(PictureWindows().first()));
  EXPECT_TRUE(PictureWindows().first()->grab().save(QString::fromLocal8Bit(shots) + "/outlook-picture.png"));
}

// F2 and F3 on the main window, each cycle's end its own on the status
// line: F3's time-out stays said beside the end of a run of F2 that
// completes, F2's stop (F5) beside a run of F3 likewise, both side by side
// while both stand, the newest first, each named as its cycle's, until a
// run of its own cycle completes.
TEST_F(StoredProductsTest, EachCyclesFailureStaysSaidThroughTheOthersRuns) {
  Serve("SELWNSUS", "SEL9_202205012048.txt");
  Serve("HAPT31US", "TCPAT1_202010120245.txt");
  Cell(1, kColCheck, "YES");
  Cell(10, kColCheck, "YES");
  qputenv("GALECREST_SPC_WEB_SITE", server.Url().toUtf8());
  SetDownloadTimeouts({1});
  QApplication::setActiveWindow(window.get());
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  const char* nationalBundle = "/weather/KSPC.zip";
  const char* tropicalBundle = "/weather/KTPC.zip";
  // The key, and the run it starts to its end (F2's pictures included).
  auto run = [this](Qt::Key key, Group group, const std::function<void()>& meanwhile = {}) {
    QTest::keyClick(window.get(), key);
    ASSERT_TRUE(TextCycles::Instance().Running(group)) << "the key started no run";
    if (meanwhile) meanwhile();
    ASSERT_TRUE(WaitUntil(
        [] {
          return !TextCycles::Instance().Running(Group::National) && !TextCycles::Instance().Running(Group::Tropical) &&
                 !GraphicsCycleRunning();
        },
        30000));
  };
  const QString timedOut =
      "Tropical products: Request timed out. The server may be down. Please wait and try again later.";
  const QString stopped = "National products: Stopped (national products)";

  // F3 waits for its bundle past its time.
  server.SetFault(tropicalBundle, ProductServer::Hold{});
  run(Qt::Key_F3, Group::Tropical);
  server.Release(tropicalBundle);
  EXPECT_EQ(window->Status(), timedOut);

  // F2 completes; its end shows beside F3's failure.
  run(Qt::Key_F2, Group::National);
  EXPECT_EQ(Stored("national").size(), 1) << "F2 did its work";
  EXPECT_EQ(window->Status(), "National products download complete | " + timedOut);

  // F2 stopped while its bundle comes in: both failures said.
  server.SetFault(nationalBundle, ProductServer::Hold{});
  run(Qt::Key_F2, Group::National, [&] {
    ASSERT_TRUE(WaitUntil([&] { return server.Held() == 1; }));
    QTest::keyClick(window.get(), Qt::Key_F5);
    server.Release(nationalBundle);
  });
  EXPECT_EQ(window->Status(), stopped + " | " + timedOut);

  // F3 completes: its failure ends, F2's stays.
  server.ClearFault(tropicalBundle);
  run(Qt::Key_F3, Group::Tropical);
  EXPECT_EQ(Stored("tropical").size(), 1) << "F3 did its work";
  EXPECT_EQ(window->Status(), "Download complete | " + stopped);

  // F2 completes: its own end.
  server.ClearFault(nationalBundle);
  run(Qt::Key_F2, Group::National);
  EXPECT_EQ(window->Status(), "National products download complete");
}

// The data source changes in the program settings while F2 or F3 waits
// for its bundle, which that cancels: no failure, so nothing of a cancel is
// logged or said, and the run begins again from the source chosen (the
// EMWIN store) and completes.
TEST_F(StoredProductsTest, ARunThatAChangeOfDataSourceCancelsIsNoFailure) {
  const QByteArray gif = readFile(QStringLiteral(GALECREST_LIBRARY_FIXTURES "/RADALLUS.GIF"));
  ASSERT_FALSE(gif.isEmpty());
  qputenv("GALECREST_SPC_WEB_SITE", server.Url().toUtf8());
  const QString emwinStore = env.root() + "/store";
  ASSERT_TRUE(QDir().mkpath(emwinStore));
  ASSERT_TRUE(writeFile(emwinStore + "/SELWNSUS.TXT",
                        ProductServer::ShiftNationalProduct(Fixture("SEL9_202205012048.txt"), kNow)));
  ASSERT_TRUE(writeFile(emwinStore + "/HAPT31US.TXT",
                        ProductServer::ShiftNationalProduct(Fixture("TCPAT1_202010120245.txt"), kNow)));
  settings.SaveSetting("Settings", "EMWINTextDir", emwinStore);
  ASSERT_TRUE(LoadEmwinStore(settings));
  Cell(1, kColCheck, "YES");   // a text and the watch map
  Cell(10, kColCheck, "YES");  // a tropical bulletin
  const struct {
    const char* what;
    Qt::Key key;
    const char* bundle;
    const char* store;
    const char* end;
  } cases[] = {
      {"F2", Qt::Key_F2, "/weather/KSPC.zip", "national", "National products download complete"},
      {"F3", Qt::Key_F3, "/weather/KTPC.zip", "tropical", "Download complete"},
  };
  const QString log = env.home() + "/galecrest.log";
  auto ended = [] {
    return !TextCycles::Instance().Running(Group::National) && !TextCycles::Instance().Running(Group::Tropical) &&
           !GraphicsCycleRunning();
  };
  QApplication::setActiveWindow(window.get());
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    settings.SaveSetting("Settings", "Server", "0");
    ProgramSettingsDialog& dialog = ProgramSettingsDialog::Open(settings, window.get());
    ASSERT_EQ(Options().dataSource, DataSource::Internet);
    server.Script("/products/watch/validww.png", {{200, "image/gif", gif}});
    server.SetFault(c.bundle, ProductServer::Hold{});
    server.ClearRequests();
    QFile::remove(log);
    QTest::keyClick(window.get(), c.key);
    ASSERT_TRUE(WaitUntil([&] { return server.Held() == 1; }, kProgramDeadlineMs));
    server.ClearFault(c.bundle);
    dialog.ChooseDataSource(2);
    ASSERT_EQ(Options().dataSource, DataSource::EmwinNetwork);
    ASSERT_TRUE(WaitUntil(ended, kProgramDeadlineMs));
    delete &dialog;

    EXPECT_EQ(window->Status(), c.end);
    EXPECT_EQ(Stored(c.store).filter(".TXT").size(), 1) << "the run began again from the EMWIN store";
    EXPECT_EQ(server.RequestCount(c.bundle), 1);
    const QByteArray logged = readFile(log);
    EXPECT_FALSE(logged.contains("cancelled")) << logged.toStdString();
    EXPECT_FALSE(logged.contains("Occured in function/sub SPC")) << logged.toStdString();
    EXPECT_FALSE(logged.contains("Occured in function/sub TPC")) << logged.toStdString();
    server.Release(c.bundle);  // the cancelled request, long gone
  }
}

// F3 on the backup server, which closes the connection of one product
// without a reply: the run goes on with the others, and ends saying which
// product did not come and why, as the tropical products' failure, in place
// of "Download complete"; the log says it too.
TEST_F(StoredProductsTest, ATropicalProductThatDoesNotComeIsSaidAndLogged) {
  Serve("HAPT31US", "TCPAT1_202010120245.txt");
  Cell(10, kColCheck, "YES");
  Cell(11, kColCheck, "YES");
  gServerURLs[0] = server.BackupUrl();  // as the last warning check chose
  server.SetFault("/ingest_files/HAFT25US.TXT", ProductServer::Drop{});
  QApplication::setActiveWindow(window.get());
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  QTest::keyClick(window.get(), Qt::Key_F3);
  ASSERT_TRUE(TextCycles::Instance().Running(Group::Tropical)) << "F3 started no run";
  ASSERT_TRUE(WaitUntil([] { return !TextCycles::Instance().Running(Group::Tropical); }, kProgramDeadlineMs));
  EXPECT_EQ(Stored("tropical").size(), 1) << "the run went on with the other products";
  const QString said = QString(
                           "Not received: tropical ATLFCST (HAFT25US): connection closed without a reply "
                           "(127.0.0.1:%1)")
                           .arg(QUrl(server.Url()).port());
  EXPECT_EQ(window->Status(), "Tropical products: " + said);
  const QByteArray log = readFile(env.home() + "/galecrest.log");
  EXPECT_TRUE(log.contains(said.toUtf8())) << log.toStdString();
  EXPECT_TRUE(Main("mnuATLBul")) << "the product that came has its item";

  // The next run receives it: the failure ends.
  server.ClearFault("/ingest_files/HAFT25US.TXT");
  QTest::keyClick(window.get(), Qt::Key_F3);
  ASSERT_TRUE(WaitUntil([] { return !TextCycles::Instance().Running(Group::Tropical); }, kProgramDeadlineMs));
  EXPECT_EQ(window->Status(), "Download complete");
}

// F2 stores the texts and the pictures; the next F2 meets a slow picture
// site, and the user stops it (F5) once the texts are done.  The stop is
// said and logged as the national products', and every picture still on
// the disk keeps its items.
TEST_F(StoredProductsTest, AStopDuringTheNationalPicturesIsSaidAndKeepsThePictures) {
  const QByteArray gif = readFile(QStringLiteral(GALECREST_LIBRARY_FIXTURES "/RADALLUS.GIF"));
  ASSERT_FALSE(gif.isEmpty());
  qputenv("GALECREST_SPC_WEB_SITE", server.Url().toUtf8());
  Serve("SELWNSUS", "SEL9_202205012048.txt");
  Cell(1, kColCheck, "YES");  // the watch map
  Cell(5, kColCheck, "YES");  // the day 1 outlook's four maps
  const struct {
    const char* path;
    const char* item;
  } pictures[] = {
      {"/products/watch/validww.png", "mnuWW"},
      {"/products/outlook/day1otlk.gif", "mnuSWODY1G"},
      {"/products/outlook/day1probotlk_torn.gif", "mnuSWODY1GPT"},
      {"/products/outlook/day1probotlk_wind.gif", "mnuSWODY1GPW"},
      {"/products/outlook/day1probotlk_hail.gif", "mnuSWODY1GPH"},
  };
  for (const auto& p : pictures) server.Script(p.path, {{200, "image/gif", gif}, {200, "image/gif", gif}});
  QApplication::setActiveWindow(window.get());
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  auto ended = [] { return !TextCycles::Instance().Running(Group::National) && !GraphicsCycleRunning(); };
  QTest::keyClick(window.get(), Qt::Key_F2);
  ASSERT_TRUE(WaitUntil(ended, kProgramDeadlineMs));
  ASSERT_EQ(window->Status(), "National products download complete");
  for (const auto& p : pictures) ASSERT_TRUE(Main(p.item) && Text(p.item)) << p.item;

  // The third picture hangs; F5 while it does.
  const char* slow = pictures[2].path;
  server.SetFault(slow, ProductServer::Hold{});
  QTest::keyClick(window.get(), Qt::Key_F2);
  ASSERT_TRUE(WaitUntil([&] { return server.Held() == 1; }, kProgramDeadlineMs));
  EXPECT_EQ(window->Status(), "National Text Download complete");
  QTest::keyClick(window.get(), Qt::Key_F5);
  server.ClearFault(slow);
  server.Release(slow);
  ASSERT_TRUE(WaitUntil(ended, kProgramDeadlineMs));
  EXPECT_EQ(window->Status(), "National products: Stopped (national products)");
  const QByteArray log = readFile(env.home() + "/galecrest.log");
  EXPECT_TRUE(log.contains("Stopped (national products)")) << log.toStdString();
  EXPECT_TRUE(log.contains("SPCGDL")) << log.toStdString();
  for (const auto& p : pictures) {
    EXPECT_TRUE(Main(p.item)) << p.item << " in the main window";
    EXPECT_TRUE(Text(p.item)) << p.item << " in the text window";
  }
  EXPECT_EQ(server.RequestCount(pictures[3].path), 1) << "no picture is asked for after the stop";
}

// The program's own end while F2 runs, during its texts or its pictures:
// the Exit command, and the session's end (a termination signal, a
// log-off), which takes the exit road at its query-unload.  Neither is a
// stop: nothing of a stop is logged or said (the Stop command's is, above).
TEST_F(StoredProductsTest, TheProgramsEndDuringTheNationalProductsIsNoStop) {
  qputenv("GALECREST_SPC_WEB_SITE", server.Url().toUtf8());
  Serve("SELWNSUS", "SEL9_202205012048.txt");
  Cell(1, kColCheck, "YES");  // a text and the watch map
  enum class End { ExitCommand, SessionEnd };
  const char* texts = "/weather/KSPC.zip";
  const char* pictures = "/products/watch/validww.png";
  const struct {
    const char* what;
    End end;
    const char* held;  // the request on its way when the program ends
  } cases[] = {
      {"Exit during the texts", End::ExitCommand, texts},
      {"the session's end during the texts", End::SessionEnd, texts},
      {"Exit during the pictures", End::ExitCommand, pictures},
      {"the session's end during the pictures", End::SessionEnd, pictures},
  };
  const QString log = env.home() + "/galecrest.log";
  auto ended = [] { return !TextCycles::Instance().Running(Group::National) && !GraphicsCycleRunning(); };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A new start after the end of the case before.
    RunningTasks::Instance().Reset();
    gExiting = gStopRequested = false;
    window = std::make_unique<MainWindow>(settings, CommandTable::Instance());
    SetFrame(window.get());
    window->show();
    server.ClearRequests();
    QFile::remove(log);
    server.SetFault(c.held, ProductServer::Hold{});
    QApplication::setActiveWindow(window.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    QTest::keyClick(window.get(), Qt::Key_F2);
    ASSERT_TRUE(TextCycles::Instance().Running(Group::National)) << "F2 started no run";
    ASSERT_TRUE(WaitUntil([&] { return server.Held() == 1; }, kProgramDeadlineMs));
    ASSERT_EQ(server.RequestCount(c.held), 1);

    // The road the Exit command takes, or the one a termination signal takes.
    QuietExit quiet;
    ShutdownRoad road(quiet, settings);
    if (c.end == End::ExitCommand)
      road.RequestExit();
    else
      road.UnloadMainWindow(UnloadMode::SystemShutdown);
    ASSERT_TRUE(WaitUntil(ended, kProgramDeadlineMs));
    server.ClearFault(c.held);
    server.Release(c.held);

    // Nothing ended the run but the program's end: no failure of the
    // national products logged or said, a stop, a cancel or a time-out.
    const QByteArray logged = readFile(log);
    EXPECT_FALSE(logged.contains("Stopped (")) << logged.toStdString();
    EXPECT_FALSE(logged.contains("Occured in function/sub SPC")) << logged.toStdString();
    EXPECT_FALSE(window->Status().contains("National products: ")) << window->Status().toStdString();
  }
  RunningTasks::Instance().Reset();
  gExiting = gStopRequested = false;
}

}  // namespace

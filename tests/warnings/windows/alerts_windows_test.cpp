// The alerts of a real tornado warning found by a check against the
// loopback product server, in their order: archive copy, printout (to a PDF
// read back as text), mail and pages to a loopback SMTP server, crawler
// window; one sound for the check.  And the crawler window's own rules.
#include <gtest/gtest.h>

#include <QApplication>
#include <QAudioDevice>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMediaDevices>
#include <QPrinterInfo>
#include <QProcess>
#include <QPushButton>
#include <QTest>

#include "config/alarm_table.h"
#include "config/email_settings.h"
#include "library/library_services.h"
#include "library/windows/text_window.h"
#include "platform/clock.h"
#include "platform/message_box.h"
#include "platform/program_folder.h"
#include "platform/registry.h"
#include "shell/log.h"
#include "shell/neighbours.h"
#include "shell/program_settings.h"
#include "shell/program_state.h"
#include "shell/reg_settings.h"
#include "shell/tasks.h"
#include "support/product_server.h"
#include "support/smtp_test_server.h"
#include "support/test_env.h"
#include "support/wait.h"
#include "warnings/alert_dispatch.h"
#include "warnings/alert_outputs.h"
#include "warnings/mail_alerts.h"
#include "warnings/warning_check.h"
#include "warnings/warning_lists.h"
#include "warnings/windows/crawler_window.h"
#include "warnings/windows/sound_player.h"
#include "warnings/windows/text_printer.h"
#include "warnings/windows/warnings_grid.h"

using testing_support::Await;
using testing_support::ProductServer;
using testing_support::readFile;
using testing_support::SmtpTestServer;

namespace {

// GALECREST_TEST_FIXTURES is a string literal, so it joins "/" at compile time; the name is
// appended at run time and the whole file is read as bytes.
QByteArray Fixture(const char* name) { return readFile(QStringLiteral(GALECREST_TEST_FIXTURES "/") + name); }

// The open crawlers, by their captions.
QList<CrawlerWindow*> Crawlers() {
  // Only visible CrawlerWindow top-levels are kept, so a crawler that has been hidden drops out
  // even while its widget still exists; other top-level windows fail the dynamic_cast.
  QList<CrawlerWindow*> found;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* c = dynamic_cast<CrawlerWindow*>(w); c && c->isVisible()) found << c;
  // Sorting by caption gives a fixed order: the tests that open several crawlers prefix their
  // captions "A", "B", "C" so index 0 is always the first one opened.
  std::sort(found.begin(), found.end(),
            [](CrawlerWindow* a, CrawlerWindow* b) { return a->windowTitle() < b->windowTitle(); });
  return found;
}

// Each output notes itself in one log, with what had happened before it.
struct Order {
  // The recording printer and crawlers append here in call order; the first test reads entry 0 as
  // the print and entry 1 as the crawler.
  QStringList log;
};

// Delegates to a real QtTextPrinter, whose prepare hook sends the page to a PDF file instead of a
// device, so the test can read the printout back as text.
class RecordingPrinter : public TextPrinter {
 public:
  RecordingPrinter(Order& order, QString pdf, std::function<QString()> before)
      : order_(order), before_(std::move(before)) {
    // The path is captured by value, so the hook keeps it after the constructor's argument is
    // gone.
    printer_.SetPrepare([pdf](QPrinter& p) {
      p.setOutputFormat(QPrinter::PdfFormat);
      p.setOutputFileName(pdf);
      return true;
    });
  }
  // The entry is logged before the real print starts, so the snapshot from before_() shows only
  // outputs that finished earlier; the result is whatever the real printer returns.
  bool Print(const QString& text, int l, int t, int r, int b) override {
    order_.log << "print after " + before_();
    return printer_.Print(text, l, t, r, b);
  }

 private:
  Order& order_;
  std::function<QString()> before_;
  QtTextPrinter printer_;
};

// Same pattern as RecordingPrinter: note the order, then open a real crawler window so its widget
// can be inspected.
class RecordingCrawlers : public CrawlerWindows {
 public:
  RecordingCrawlers(Order& order, std::function<QString()> before) : order_(order), before_(std::move(before)) {}
  // Logging first means the "N mailed" part counts the mail that left before the crawler opened.
  void OpenCrawler(const CrawlerRequest& request) override {
    order_.log << "crawler after " + before_();
    real_.OpenCrawler(request);
  }

 private:
  Order& order_;
  std::function<QString()> before_;
  QtCrawlerWindows real_;
};

// Plays nothing and always reports success; the first test expects exactly one path here for the
// whole check.
class RecordingSound : public SoundOutput {
 public:
  bool Play(const QString& path) override {
    played << path;
    return true;
  }
  QStringList played;
};

class AlertsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The shipped data must be in the home folder before the catalogue at galecrest.ini and the
    // alarm table at galecrest.cfg are read from there.
    ASSERT_TRUE(platform::installShippedData(QStringLiteral(GALECREST_SOURCE_DATA_DIR), env.home()));
    // Later checks compare gCrawlerCount with absolute numbers, so no crawler may be left over
    // from an earlier test.
    ASSERT_EQ(gCrawlerCount, 0);
    gSettings = &settings;
    ASSERT_TRUE(server.LoadCatalogue(env.home() + "/galecrest.ini"));
    // Both the primary and the backup server point at the loopback server, so no request leaves
    // the machine.
    qputenv("GALECREST_PRIMARY_SERVER", server.Url().toUtf8());
    qputenv("GALECREST_BACKUP_SERVER", server.Url().toUtf8());
    const QDateTime now(QDate(2018, 7, 19), QTime(21, 6), Qt::UTC);
    clock.set(now);
    // The offset is the fixed time minus the real time, in whole minutes truncated toward zero;
    // for a real time 5,430 s after the fixed one, secsTo gives -5430 and the offset is -90.
    server.SetClockOffsetMinutes(int(QDateTime::currentDateTimeUtc().secsTo(now) / 60));
    platform::setClock(&clock);
    // The tornado warning and the statement the check is meant to find.
    server.AddProduct("TORDMXIA", Fixture("TORDMX_201807192054.txt"));
    server.AddProduct("SVSDMXIA", Fixture("SVSDMX_201807192105.txt"));

    // Reset first so no office or county from an earlier test survives; only KDMX and the two
    // counties are set.
    gLocationSet = LocationSet{};
    gLocationSet.offices = {"KDMX"};
    gLocationSet.countyCodes = {"IAC127", "IAC169"};
    OptionsForTests().dataSource = DataSource::Internet;
    gStopRequested = gExiting = false;
    // Speed 50 is what the first test reads back as ScrollSpeed; crawlTime is lowered to 2 in the
    // crawler test to make a crawler close itself.
    OptionsForTests().crawlSpeed = 50;
    OptionsForTests().crawlTime = 5;
    RunningTasks::Instance().Reset();

    // Every alert for tornado warnings; statements sound too.
    AlarmTable table;
    ASSERT_TRUE(table.Load(env.home() + "/galecrest.cfg"));
    // Row 1 gets every output; row 3 sounds but has no crawler, so the first test expects exactly
    // two log entries and one sound.
    for (int column : {kColCheck, kColCrawler, kColAudio, kColPrint, kColEmail, kColSave})
      table.SetTextMatrix(kLocalGrid, 1, column, "YES");
    table.SetTextMatrix(kLocalGrid, 3, kColAudio, "YES");
    table.SetTextMatrix(kLocalGrid, 3, kColCrawler, "NO");
    // The edited table is written to galecrest.cfg by way of temp.cfg, and the live table is
    // dropped so the check does not run on one loaded earlier.
    ASSERT_TRUE(table.SaveAlarm(env.home() + "/galecrest.cfg", env.home() + "/temp.cfg"));
    ForgetLiveAlarmTable();

    // Done() counts the files in this folder, so it has to exist and be empty before the check.
    archive = env.root() + "/archive";
    ASSERT_TRUE(QDir().mkpath(archive));
    settings.SaveSetting("Settings", "SavePath", archive);

    // The SMTP server's port has to be known before it is written into the mail settings.
    ASSERT_TRUE(smtp.Started());
    EmailSettingsForm& mail = LiveEmailSettings();
    mail.txtEmailFrom = "alerts@example.net";
    mail.txtEmailServer = "127.0.0.1";
    mail.txtSMTPPort = QString::number(smtp.Port());
    gEmailEncryptFlag = 0;
    // Two recipients: the first test expects the first message to the spotter and the second, to
    // the pager, to carry a "(1 of " page marker.
    gEmailRecipients = {"spotter@example.org,0,0,,,", "pager@example.org,1,0,120,,1"};
    SetMailPacing({20, 20});

    // Only the warning engine and the library services are installed; the other slots stay null.
    InstallServices({&engine, nullptr, &library, nullptr, nullptr});
    InstallLibraryWindows();
    InstallWarningsWindows();
    SetSoundOutput(&sound);
    // Both recorders capture this to call Done(), so they must not be used after the fixture ends;
    // TearDown unregisters them first.
    printer = std::make_unique<RecordingPrinter>(order, env.root() + "/printout.pdf", [this] { return Done(); });
    SetTextPrinter(printer.get());
    crawlers = std::make_unique<RecordingCrawlers>(order, [this] { return Done(); });
    SetCrawlerWindows(crawlers.get());
    // Message boxes are collected rather than shown, so the crawler test can compare their texts.
    platform::setMessageHandler([this](const QString& text, const QString&, platform::MsgIcon) { messages << text; });
  }
  void TearDown() override {
    // Open crawlers are deleted before the crawler service is cleared, so none carries into the
    // next test's count.
    for (CrawlerWindow* c : Crawlers()) delete c;
    SetCrawlerWindows(nullptr);
    SetTextPrinter(nullptr);
    SetSoundOutput(nullptr);
    SetWarningAlerts(nullptr);
    SetEmailAlertSender(nullptr);
    SetBulletinsTabHook({});
    SetTextWindowOpener({});
    ResetServices();
    SetMailPacing({});
    platform::setClock(nullptr);
    platform::setMessageHandler({});
    qunsetenv("GALECREST_PRIMARY_SERVER");
    qunsetenv("GALECREST_BACKUP_SERVER");
    gEmailRecipients.clear();
    ActiveWarningList.clear();
    gSettings = nullptr;
    // The product viewers opened by "View Text" are top-level windows of their own and are deleted
    // here.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->objectName() == "frmTEXT") delete w;
  }
  // What the outputs before this one have left: archive copies and mail.
  QString Done() const {
    // For one archived file and no mail this gives "1 archived, 0 mailed", the text the print
    // entry is compared with.
    return QStringLiteral("%1 archived, %2 mailed")
        .arg(QDir(archive).entryList(QDir::Files).size())
        .arg(smtp.Messages().size());
  }

  testing_support::ScopedProgramEnv env;
  platform::Registry registry{env.registryPath()};
  CRegSettings settings{"Galecrest", &registry};
  // The same instant as SetUp's now, so displayed local times follow the America/Chicago zone.
  platform::ManualClock clock{QDateTime(QDate(2018, 7, 19), QTime(21, 6), Qt::UTC),
                              QTimeZone(QByteArray("America/Chicago"))};
  ProductServer server;
  SmtpTestServer smtp{{"plain", "", {}}};
  WarningEngine engine;
  ProductLibraryServices library;
  RecordingSound sound;
  Order order;
  std::unique_ptr<RecordingPrinter> printer;
  std::unique_ptr<RecordingCrawlers> crawlers;
  QString archive;
  QStringList messages;
};

TEST_F(AlertsTest, ARealTornadoWarningRaisesEveryAlertInOrder) {
  // The check is awaited for up to 120000 ms, and it has to end as Finished, not stopped or
  // failed.
  ASSERT_EQ(Await(RunWarningCheck(engine.Inet()), 120000), CheckEnd::Finished);

  // Archive copy, then the print, then the mail (one full, pages for the pager), then the crawler.
  ASSERT_GE(order.log.size(), 2) << order.log.join(" / ").toStdString();
  EXPECT_EQ(order.log[0], "print after 1 archived, 0 mailed");
  EXPECT_TRUE(order.log[1].startsWith("crawler after 1 archived, ")) << order.log[1].toStdString();
  // Splitting "crawler after 1 archived, N mailed" at spaces puts N at index 4, so this reads the
  // mail count at the moment the crawler opened.
  const int mailed = order.log[1].section(' ', 4, 4).toInt();
  EXPECT_GE(mailed, 2) << "the full message and at least one page before the crawler";
  // A third entry would mean the statement printed or opened a crawler, which its row does not ask
  // for.
  EXPECT_EQ(order.log.size(), 2) << "the statement only sounds";

  const QStringList archived = QDir(archive).entryList(QDir::Files);
  ASSERT_EQ(archived.size(), 1);
  EXPECT_TRUE(archived[0].endsWith("DMXTOR1.TXT")) << archived[0].toStdString();

  // The external pdftotext tool writes the PDF's text to standard output ("-"), and the test waits
  // up to 30 s for it.
  QProcess pdftotext;
  pdftotext.start("pdftotext", {env.root() + "/printout.pdf", "-"});
  ASSERT_TRUE(pdftotext.waitForFinished(30000));
  const QString printed = QString::fromUtf8(pdftotext.readAllStandardOutput());
  EXPECT_TRUE(printed.contains("Tornado Warning")) << printed.left(300).toStdString();
  EXPECT_TRUE(printed.contains("Marshalltown"));

  const QList<QByteArray> mail = smtp.Messages();
  // Messages are read in the order the server received them: the full mail first, then the page.
  EXPECT_TRUE(mail[0].contains("X-Envelope-To: spotter@example.org"));
  EXPECT_TRUE(mail[0].contains("Subject: Tornado Warning\r\n"));
  EXPECT_TRUE(mail[1].contains("X-Envelope-To: pager@example.org"));
  EXPECT_TRUE(mail[1].contains("(1 of ")) << mail[1].left(400).toStdString();

  // One sound for the check: that of the lowest row.
  EXPECT_EQ(sound.played, QStringList({gAlarmSoundFiles[kLocalGrid][1]}));

  // The crawler: above the others, red for a warning, its headline scrolling.
  const QList<CrawlerWindow*> open = Crawlers();
  ASSERT_EQ(open.size(), 1);
  CrawlerWindow* crawler = open.first();
  EXPECT_EQ(gCrawlerCount, 1);
  EXPECT_TRUE(crawler->windowTitle().startsWith("Tornado Warning    Expires: "))
      << crawler->windowTitle().toStdString();
  EXPECT_TRUE(crawler->windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_TRUE(crawler->Label1->text().endsWith("DMXTOR1.TXT"));
  EXPECT_EQ(crawler->MsgScroller1->property("BackColor").toUInt(), 255u);
  EXPECT_TRUE(crawler->MsgScroller1->property("Text").toString().startsWith("* Tornado Warning for..."));
  EXPECT_TRUE(crawler->MsgScroller1->property("IsScrolling").toBool());
  EXPECT_EQ(crawler->MsgScroller1->property("ScrollSpeed").toInt(), 50);

  // The screenshot is taken only when GALECREST_SCREENSHOT_DIR is set; otherwise this block does
  // nothing.
  const QByteArray shots = qgetenv("GALECREST_SCREENSHOT_DIR");
  if (!shots.isEmpty()) {
    // Forty timer steps move the headline along before the grab, so the picture shows it scrolled.
    for (int i = 0; i < 40; ++i) QMetaObject::invokeMethod(crawler->MsgScroller1, "Timer1_Timer");
    crawler->grab().save(QString::fromLocal8Bit(shots) + "/crawler.png");
  }

  // "View Text" opens the product and closes the crawler.
  crawler->cmdView->click();
  // The crawler may close after the click returns, so the test polls until no visible crawler is
  // left.
  ASSERT_TRUE(testing_support::WaitUntil([] { return Crawlers().isEmpty(); }));
  EXPECT_EQ(gCrawlerCount, 0);
  bool viewer = false;
  // The product viewer carries the object name "frmTEXT"; it has to be visible, not just created.
  for (QWidget* w : QApplication::topLevelWidgets()) viewer |= w->objectName() == "frmTEXT" && w->isVisible();
  EXPECT_TRUE(viewer);
}

// On a computer without a printer and without an audio device (as this
// one is) a check's printouts and its sound are lost: the log says so, once
// for each in a check, however many printouts the check had.  The sound's
// file is not at fault, so no message says it is.
TEST_F(AlertsTest, WithoutAPrinterOrAnAudioDeviceEachIsLoggedOncePerCheck) {
  // The test needs both outputs missing, so any printer or audio device skips it.
  if (!QPrinterInfo::availablePrinters().isEmpty() || !QMediaDevices::audioOutputs().isEmpty())
    GTEST_SKIP() << "this computer has a printer or an audio device";
  // Real outputs replace the recording ones; they are cleared again at the end, before these
  // locals go out of scope.
  QtSoundOutput speaker;
  SetSoundOutput(&speaker);
  QtTextPrinter paper;
  SetTextPrinter(&paper);
  // Only the live table changes, so the statement's printout joins the tornado warning's in this
  // check.
  LiveAlarmTable().SetTextMatrix(kLocalGrid, 3, kColPrint, "YES");  // the statement prints too
  // The sound file exists, so a failure to play can only come from the missing device.
  ASSERT_TRUE(QFileInfo(gAlarmSoundFiles[kLocalGrid][1]).isFile()) << gAlarmSoundFiles[kLocalGrid][1].toStdString();
  // Each call rereads the whole log, so the counts add up over both checks.
  auto count = [](const char* text) { return QString::fromLatin1(readFile(LogFilePath())).count(text); };

  ASSERT_EQ(Await(RunWarningCheck(engine.Inet()), 120000), CheckEnd::Finished);
  ASSERT_GE(ActiveWarningList.size(), 2u) << "products of the check, each with a printout";
  EXPECT_EQ(count("No printer is set up: the alert printout was not printed: "), 1)
      << readFile(LogFilePath()).toStdString();
  EXPECT_EQ(count("the alert printout was not printed: Tornado Warning"), 1);
  EXPECT_EQ(count("No audio device: the alert sound was not played: "), 1);
  EXPECT_FALSE(messages.join("\n").contains("invalid audio file")) << messages.join("\n").toStdString();

  // The next check with a new warning: one line for each again.
  QByteArray next = Fixture("TORDMX_201807192054.txt");
  // A new event number and issue time make this product a new warning, so the second check raises
  // alerts again, two minutes later on the fixed clock.
  next.replace("TO.W.0043", "TO.W.0044").replace("KDMX 192054", "KDMX 192058");
  server.AddProduct("TORDMXIA", next);
  clock.advanceSecs(120);
  ASSERT_EQ(Await(RunWarningCheck(engine.Inet()), 120000), CheckEnd::Finished);
  EXPECT_EQ(count("No printer is set up: the alert printout was not printed: "), 2);
  EXPECT_EQ(count("No audio device: the alert sound was not played: "), 2);
  SetTextPrinter(nullptr);
  SetSoundOutput(nullptr);
}

// The count is the number of open alert crawlers, however they close.
TEST_F(AlertsTest, CrawlersCloseByAcknowledgeLifetimeOrAMissingProduct) {
  // The real crawler service is used directly, without order logging.
  QtCrawlerWindows windows;
  const QString file = env.root() + "/product.TXT";
  ASSERT_TRUE(testing_support::writeFile(file, "text"));
  // The A, B, C prefixes fix the order Crawlers() returns: flash flood warning, watch, statement.
  for (const char* name : {"A Flash Flood Warning", "B Winter Storm Watch", "C Severe Weather Statement"})
    windows.OpenCrawler({QString(name) + "    Expires: 4:45 PM CDT", file, "headline", CrawlerColoursFor(name)});
  QList<CrawlerWindow*> open = Crawlers();
  ASSERT_EQ(open.size(), 3);
  EXPECT_EQ(gCrawlerCount, 3);
  EXPECT_EQ(open[0]->MsgScroller1->property("BackColor").toUInt(), 255u);
  EXPECT_EQ(open[1]->MsgScroller1->property("BackColor").toUInt(), 0x0080FFu) << "a watch of another kind keeps orange";
  EXPECT_EQ(open[2]->MsgScroller1->property("BackColor").toUInt(), quint32(160 + 256 * 80));
  // The cascade: each one 200 twips right and 400 down of the one before.
  const QPoint step = open[2]->pos() - open[1]->pos();
  EXPECT_NEAR(step.x(), 200 * 96 / 1440.0, 1.0);
  EXPECT_NEAR(step.y(), 400 * 96 / 1440.0, 1.0);

  open[0]->cmdClose->click();
  ASSERT_TRUE(testing_support::WaitUntil([] { return Crawlers().size() == 2; }));
  EXPECT_EQ(gCrawlerCount, 2);
  // With a lifetime of 2 minutes, the first tick leaves the crawler open and the second closes it.
  OptionsForTests().crawlTime = 2;
  open = Crawlers();
  open[0]->MinuteTick();
  EXPECT_TRUE(open[0]->isVisible());
  open[0]->MinuteTick();
  ASSERT_TRUE(testing_support::WaitUntil([] { return Crawlers().size() == 1; }));
  EXPECT_EQ(gCrawlerCount, 1) << "a crawler that closes itself is no longer counted";

  // View Text on a product that expired meanwhile: the message, the crawler stays.
  QFile::remove(file);
  Crawlers().first()->cmdView->click();
  EXPECT_EQ(messages, QStringList({"The product you are trying to view has expired and is no longer valid"}));
  EXPECT_EQ(Crawlers().size(), 1);
  EXPECT_EQ(gCrawlerCount, 1);
}

// A crawler is acknowledged from the keyboard: "Acknowledge" is the default
// button and has the focus, so Enter, Return and Space press it, and Escape
// acknowledges too; Enter on "View Text" views the product.
TEST_F(AlertsTest, CrawlersAreAcknowledgedFromTheKeyboard) {
  QtCrawlerWindows windows;
  const QString file = env.root() + "/product.TXT";
  ASSERT_TRUE(testing_support::writeFile(file, "the product's text"));
  // Each pass opens a fresh crawler, because the previous key has to have closed the last one.
  for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space, Qt::Key_Escape}) {
    SCOPED_TRACE(QKeySequence(key).toString().toStdString());
    windows.OpenCrawler(
        {"Tornado Warning    Expires: 4:45 PM CDT", file, "headline", CrawlerColoursFor("Tornado Warning")});
    ASSERT_EQ(Crawlers().size(), 1);
    CrawlerWindow* crawler = Crawlers().first();
    EXPECT_TRUE(crawler->cmdClose->isDefault());
    ASSERT_EQ(crawler->focusWidget(), crawler->cmdClose);
    QTest::keyClick(crawler->focusWidget(), key);
    ASSERT_TRUE(testing_support::WaitUntil([] { return Crawlers().isEmpty(); })) << "not acknowledged";
    EXPECT_EQ(gCrawlerCount, 0);
  }
  // Tab to "View Text", then Enter: the product opens.
  windows.OpenCrawler(
      {"Tornado Warning    Expires: 4:45 PM CDT", file, "headline", CrawlerColoursFor("Tornado Warning")});
  CrawlerWindow* crawler = Crawlers().first();
  // Backtab moves focus back from "Acknowledge" to "View Text".
  QTest::keyClick(crawler->focusWidget(), Qt::Key_Backtab);
  ASSERT_EQ(crawler->focusWidget(), crawler->cmdView);
  QTest::keyClick(crawler->focusWidget(), Qt::Key_Return);
  ASSERT_TRUE(testing_support::WaitUntil([] { return Crawlers().isEmpty(); }));
  QWidget* viewer = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && w->windowTitle() == "Tornado Warning    Expires: 4:45 PM CDT") viewer = w;
  ASSERT_NE(viewer, nullptr) << "the product is shown";
  viewer->close();
}

}  // namespace

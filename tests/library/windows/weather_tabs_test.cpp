// The "Graphical Data" and "Jumpmarks/News" tabs with the main window and
// the web window: clicks on the radar and satellite pictures, the forecast
// look-up, the news and menu pages, the user's links and their editor.
// Every weather server is a real HTTP server on 127.0.0.1; what goes to the
// desktop is recorded.  The web window is reached as the program reaches
// it, through its library loaded with the first page: this test program
// does not link the browser engine either.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTabWidget>
#include <QTest>

#include "library/library_services.h"
#include "library/weather_pages.h"
#include "library/windows/text_window.h"
#include "library/windows/weather_tabs.h"
#include "library/windows/web_window.h"
#include "platform/message_box.h"
#include "platform/open_external.h"
#include "platform/program_folder.h"
#include "platform/registry.h"
#include "platform/windows/window_size.h"
#include "shell/commands.h"
#include "shell/jumpmarks.h"
#include "shell/neighbours.h"
#include "shell/program_settings.h"
#include "shell/program_state.h"
#include "shell/reg_settings.h"
#include "shell/tasks.h"
#include "shell/windows/main_window.h"
#include "support/find_control.h"
#include "support/http_test_server.h"
#include "support/pointer.h"
#include "support/test_env.h"
#include "support/wait.h"

#include <unistd.h>

using testing_support::Action;
using testing_support::Find;
using testing_support::HttpTestServer;
using testing_support::WaitUntil;

namespace {

class WeatherTabsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The browser engine will not start as root with its sandbox: the tests
    // (never the program) run it without.
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    ASSERT_TRUE(platform::installShippedData(QStringLiteral(GALECREST_SOURCE_DATA_DIR), env.home()));
    for (const char* name :
         {"GALECREST_FORECAST_LOOKUP", "GALECREST_NWS_SERVER", "GALECREST_RADAR_SERVER", "GALECREST_SATELLITE_SERVER"})
      qputenv(name, server.Url().toUtf8());
    platform::setMessageHandler([this](const QString& text, const QString&, platform::MsgIcon) { messages << text; });
    platform::setExternalOpener([this](const QUrl& url) {
      external << url;
      return true;
    });
    gSettings = &settings;
    RunningTasks::Instance().Reset();
    InstallServices({nullptr, nullptr, &library, nullptr, nullptr});
    InstallLibraryWindows();
    window = std::make_unique<MainWindow>(settings, CommandTable::Instance());
    window->InitForm();
    window->show();
    tab = GraphicalTabController::Current();
    ASSERT_NE(tab, nullptr);
  }
  void TearDown() override {
    if (QWidget* web = WebWindowIfOpen()) delete web;
    if (JumpmarkEditor* editor = JumpmarkEditor::IfOpen()) delete editor;
    window.reset();
    ResetServices();
    gSettings = nullptr;
    platform::setMessageHandler({});
    platform::setExternalOpener({});
    for (const char* name :
         {"GALECREST_FORECAST_LOOKUP", "GALECREST_NWS_SERVER", "GALECREST_RADAR_SERVER", "GALECREST_SATELLITE_SERVER"})
      qunsetenv(name);
    gJumpmarks = {};
  }
  // The pixel of a point given in a picture's units.
  static QPoint Pixel(QLabel* picture, QPointF at, double width, double height, double left) {
    const QRect area = picture->contentsRect();
    return QPoint(area.x() + int((at.x() - left) * area.width() / width + 0.5),
                  area.y() + int(at.y() * area.height() / height + 0.5));
  }
  QPoint RadarPixel(QPointF at) { return Pixel(tab->Tab().imgRad, at, 621, 405, -5); }
  QPoint SatellitePixel(QPointF at) { return Pixel(tab->Tab().imgSat, at, 3990, 2280, 0); }
  // Clicks a picture and waits until the web window asked for its page.
  QByteArray ClickAndWait(QLabel* picture, QPoint pixel) {
    const qsizetype before = Pages().size();
    QTest::mouseClick(picture, Qt::LeftButton, {}, pixel);
    if (!WaitUntil([&] { return Pages().size() > before; }, 60000)) return "no request";
    return Pages().last();
  }
  // What the web window asked for, its icon requests left out.
  QList<QByteArray> Pages() const {
    QList<QByteArray> pages;
    for (const QByteArray& r : server.Requests())
      if (r != "/favicon.ico") pages << r;
    return pages;
  }
  // The web window's browser, and the title of the page it shows.
  static QWidget* Browser(QWidget* web) { return web->findChild<QWidget*>("web"); }
  static QString PageTitle(QWidget* web) { return Browser(web)->property("title").toString(); }
  QStringList Site(const char* id) const {
    for (const QStringList& site : window->RadarSites())
      if (site.value(2).startsWith(id)) return site;
    return {};
  }

  testing_support::ScopedProgramEnv env;
  platform::Registry registry{env.registryPath()};
  CRegSettings settings{"Galecrest", &registry};
  HttpTestServer server;
  ProductLibraryServices library;
  std::unique_ptr<MainWindow> window;
  GraphicalTabController* tab = nullptr;
  QStringList messages;
  QList<QUrl> external;
};

TEST_F(WeatherTabsTest, ClicksOnTheRadarPicture) {
  const GraphicalTab& t = tab->Tab();
  const QStringList tlx = Site("KTLX");
  ASSERT_FALSE(tlx.isEmpty());
  const QPointF at(tlx[0].toDouble(), tlx[1].toDouble());
  // The pointer converts from the drawn picture into its 621 x 405 units.
  EXPECT_NEAR(tab->RadarUnits(RadarPixel(at)).x(), at.x(), 2.0);
  EXPECT_NEAR(tab->RadarUnits(RadarPixel(at)).y(), at.y(), 2.0);
  tab->RadarMove(at);
  EXPECT_EQ(t.imgRad->toolTip(), "KTLX Oklahoma City, OK");
  tab->RadarMove(QPointF(-4, 2));
  EXPECT_EQ(t.imgRad->toolTip(), "");

  const struct {
    int type;
    bool loop;
    const char* request;
    const char* caption;
  } cases[] = {
      {0, false, "/radar.php?rid=tlx&product=N0R&overlay=11101111&loop=False",
       "KTLX Oklahoma City, OK-Base Reflectivity"},
      {2, true, "/radar.php?rid=tlx&product=NCR&overlay=11101111&loop=True",
       "KTLX Oklahoma City, OK-Composite Reflectivity"},
      {5, false, "/radar.php?rid=tlx&product=N1P&overlay=11101111&loop=False",
       "KTLX Oklahoma City, OK-One Hour Precipitation "},
  };
  QWidget* first = nullptr;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.request);
    t.optRadType[c.type]->setChecked(true);
    t.optRadLoop[c.loop ? 1 : 0]->setChecked(true);
    t.optLoop[2]->setChecked(true);  // the satellite panel's loop has no say
    EXPECT_EQ(ClickAndWait(t.imgRad, RadarPixel(at)), c.request);
    ASSERT_NE(WebWindowIfOpen(), nullptr);
    EXPECT_EQ(WebWindowIfOpen()->windowTitle(), c.caption);
    if (!first) first = WebWindowIfOpen();
    EXPECT_EQ(WebWindowIfOpen(), first) << "one web window, reused";
  }
  // The page's size, within the screen's free area less a title bar.
  const QRect free = first->screen()->availableGeometry();
  EXPECT_EQ(
      first->size(),
      QSize((12150 - 100) / 15, (12200 - 500) / 15).boundedTo(QSize(free.width(), free.height() - kFrameAllowance)));
  EXPECT_LE(first->height() + kFrameAllowance, free.height());

  // Off every site: the message, no page.
  const qsizetype before = Pages().size();
  QTest::mouseClick(t.imgRad, Qt::LeftButton, {}, RadarPixel(QPointF(-4, 2)));
  EXPECT_EQ(messages, QStringList({"You must click on a radar site."}));
  EXPECT_EQ(Pages().size(), before);
}

TEST_F(WeatherTabsTest, ClicksOnTheSatellitePicture) {
  const GraphicalTab& t = tab->Tab();
  const std::vector<QStringList>& regions = window->SatelliteRegions();
  const QPointF den(regions[7][0].toDouble(), regions[7][1].toDouble());
  const QString code = regions[7][2], name = regions[7][3];
  const QString date = QDate::currentDate().toString("yyyyMMdd");
  tab->SatelliteMove(den);
  EXPECT_EQ(t.imgSat->toolTip(), code);
  tab->SatelliteMove(QPointF(5, 5));
  EXPECT_EQ(t.imgSat->toolTip(), "US");

  // Loops show the duration list; station plots take the loops away.
  EXPECT_TRUE(t.cmbLoop->isHidden());
  t.optLoop[1]->setChecked(true);
  EXPECT_FALSE(t.cmbLoop->isHidden() || t.lblLoop->isHidden());
  t.optSat[5]->setChecked(true);
  EXPECT_FALSE(t.optLoop[1]->isEnabled() || t.optLoop[2]->isEnabled() || t.cmbLoop->isEnabled());
  EXPECT_TRUE(t.optLoop[0]->isEnabled());
  EXPECT_TRUE(t.optLoop[1]->isChecked()) << "stays selected while disabled";
  t.optSat[0]->setChecked(true);
  EXPECT_TRUE(t.optLoop[1]->isEnabled() && t.cmbLoop->isEnabled());
  t.optLoop[0]->setChecked(true);
  EXPECT_TRUE(t.cmbLoop->isHidden());

  const struct {
    int type, loop;
    const char* duration;
    QPointF at;
    QString request, caption;
  } cases[] = {
      {0, 0, "12 Hours", den,
       "/weather/satellite/displaySat.php?region=" + code + "&size=small&itype=vis&endDate=" + date +
           "&endTime=-1&duration=0",
       name + " Regional Visible Satellite Imagery"},
      {1, 2, "12 Hours", den,
       "/weather/satellite/displaySat.php?region=" + code + "&size=large&itype=ir&endDate=" + date +
           "&endTime=-1&duration=12",
       name + " Regional IR Color Satellite Imagery"},
      {3, 1, "3 Hours", den,
       "/weather/satellite/displaySat.php?region=US&size=small&itype=wv&endDate=" + date + "&endTime=-1&duration=3",
       "US Water Vapor * Satellite Imagery"},
      {5, 0, "3 Hours", den, "/weather/surface/sfc_" + code.toLower() + ".gif",
       name + " Regional Surface Observations"},
      {5, 0, "3 Hours", QPointF(5, 5), "/weather/surface/sfc_us.gif",
       regions[25][3] + " Regional Surface Observations"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.request.toStdString());
    t.optSat[c.type]->setChecked(true);
    t.optLoop[c.loop]->setChecked(true);
    t.cmbLoop->setCurrentText(c.duration);
    EXPECT_EQ(ClickAndWait(t.imgSat, SatellitePixel(c.at)), c.request.toLatin1());
    ASSERT_NE(WebWindowIfOpen(), nullptr);
    EXPECT_EQ(WebWindowIfOpen()->windowTitle(), c.caption);
  }
  EXPECT_TRUE(messages.isEmpty());
}

TEST_F(WeatherTabsTest, TheForecastLookUpShowsThePageAndKeepsThePlace) {
  server.Serve("/zipcity.php?inputstring=Norman%2C%20OK",
               {200,
                "<html><head><title>Norman Forecast</title></head><body>Sunny"
                "<a id=\"away\" href=\"http://localhost:1/elsewhere\" style=\"position:fixed; left:0; top:0;"
                " width:100%; height:100%\">elsewhere</a></body></html>",
                "text/html"});
  auto* tabs = Find<QTabWidget>(*window, "SSTab1");
  EXPECT_EQ(tabs->tabText(tabs->indexOf(tab->Tab().txtCityStateZip->parentWidget())), "Graphical Data");
  QLineEdit* box = tab->Tab().txtCityStateZip;
  EXPECT_EQ(box->text(), "New York, NY") << "the stored place, by default New York";
  box->setText("Norman, OK");
  QTest::keyClick(box, Qt::Key_Return);
  EXPECT_EQ(box->text(), "Norman, OK") << "Enter puts nothing into the box";
  ASSERT_TRUE(WaitUntil([&] { return !Pages().isEmpty(); }, 60000));
  EXPECT_EQ(Pages(), QList<QByteArray>({"/zipcity.php?inputstring=Norman%2C%20OK"}));
  QWidget* web = WebWindowIfOpen();
  ASSERT_NE(web, nullptr);
  EXPECT_EQ(web->windowTitle(), kForecastCaption);
  ASSERT_TRUE(WaitUntil([&] { return PageTitle(web) == "Norman Forecast"; }, 60000)) << PageTitle(web).toStdString();
  EXPECT_EQ(settings.GetSetting("Settings", "CityStZip", ""), "Norman, OK");

  // A click on a link to another host (the link covers the page) goes to
  // the desktop; the window stays on its page.  The engine may drop a click
  // that comes before it has laid the page out: the user clicks again until
  // the link answers.
  QWidget* page = Browser(web)->focusProxy() ? Browser(web)->focusProxy() : Browser(web);
  for (int tries = 0; tries < 60 && external.isEmpty(); ++tries) {
    QTest::mouseClick(page, Qt::LeftButton, {}, page->rect().center());
    WaitUntil([&] { return !external.isEmpty(); }, 300);
  }
  ASSERT_FALSE(external.isEmpty());
  EXPECT_EQ(external.first(), QUrl("http://localhost:1/elsewhere"));
  EXPECT_EQ(PageTitle(web), "Norman Forecast");

  // A second look-up, with an empty box, reuses the window.
  box->clear();
  Find<QPushButton>(*window, "cmdGo")->click();
  ASSERT_TRUE(WaitUntil([&] { return Pages().size() == 2; }, 60000));
  EXPECT_EQ(Pages().last(), "/zipcity.php?inputstring=");
  EXPECT_EQ(WebWindowIfOpen(), web);
  EXPECT_EQ(settings.GetSetting("Settings", "CityStZip", "x"), "");

  // Closed, the next page opens in a fresh window.
  web->close();
  ASSERT_TRUE(WaitUntil([] { return WebWindowIfOpen() == nullptr; }));
  Find<QPushButton>(*window, "cmdGo")->click();
  ASSERT_NE(WebWindowIfOpen(), nullptr);
}

// As root, with the sandbox on as a user has it, the browser engine would
// end the whole program: a radar site, a satellite region and "Get
// Forecast" hand their pages to the desktop's browser with a message, and
// no web window is made.
TEST_F(WeatherTabsTest, AsRootThePagesGoToTheDesktopsBrowser) {
  if (::geteuid() != 0) GTEST_SKIP() << "the test does not run as root here";
  qunsetenv("QTWEBENGINE_DISABLE_SANDBOX");
  QStringList told;
  platform::setModelessMessageHandler(
      [&told](const QString& text, const QString&, platform::MsgIcon) { told << text; });
  const GraphicalTab& t = tab->Tab();
  const QStringList tlx = Site("KTLX");
  ASSERT_FALSE(tlx.isEmpty());
  QTest::mouseClick(t.imgRad, Qt::LeftButton, {}, RadarPixel(QPointF(tlx[0].toDouble(), tlx[1].toDouble())));
  const QStringList& den = window->SatelliteRegions()[7];
  QTest::mouseClick(t.imgSat, Qt::LeftButton, {}, SatellitePixel(QPointF(den[0].toDouble(), den[1].toDouble())));
  t.txtCityStateZip->setText("Norman, OK");
  QTest::keyClick(t.txtCityStateZip, Qt::Key_Return);

  EXPECT_EQ(WebWindowIfOpen(), nullptr) << "the engine was started";
  ASSERT_EQ(external.size(), 3);
  EXPECT_EQ(external[0].toString(), server.Url() + "/radar.php?rid=tlx&product=N0R&overlay=11101111&loop=False");
  EXPECT_TRUE(external[1].toString().startsWith(server.Url() + "/weather/satellite/displaySat.php?region=" + den[2]));
  EXPECT_EQ(external[2], ForecastLookupUrl("Norman, OK"));
  ASSERT_EQ(told.size(), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(told[i].contains("does not show pages while Galecrest runs as root")) << told[i].toStdString();
    EXPECT_TRUE(told[i].endsWith("handed to your web browser: " + external[i].toString())) << told[i].toStdString();
  }
  EXPECT_EQ(settings.GetSetting("Settings", "CityStZip", ""), "Norman, OK") << "the place is kept all the same";

  // A desktop without a browser: the user is told to open the address.
  platform::setExternalOpener([](const QUrl&) { return false; });
  told.clear();
  Find<QPushButton>(*window, "cmdGo")->click();
  ASSERT_EQ(told.size(), 1);
  EXPECT_TRUE(told[0].endsWith("please open the page yourself: " + ForecastLookupUrl("Norman, OK").toString()))
      << told[0].toStdString();
  platform::setModelessMessageHandler({});
  qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
}

// When the engine can run, and when it cannot.
TEST(WebEngine, RunsOnlyWhereItCan) {
  const struct {
    WebEngineConditions conditions;
    bool runs;
  } cases[] = {
      {{false, false, true, false}, true},          // an ordinary user
      {{true, false, true, false}, false},          // root, sandbox on: it would end the program
      {{true, true, true, false}, true},            // root with the sandbox turned off by the user
      {{false, false, false, false}, false},        // its helper program is missing
      {{false, false, true, true}, false},          // it failed earlier in this run
      {{false, false, true, false, false}, false},  // the web window's library is missing
  };
  for (const auto& c : cases) EXPECT_EQ(!WebEngineRefusal(c.conditions).has_value(), c.runs);
}

TEST_F(WeatherTabsTest, NewsAndMenuPagesGoToTheDesktop) {
  for (int i = 0; i < 5; ++i) {
    auto* news = Find<QPushButton>(*window, QString("cmdNews%1").arg(i));
    EXPECT_EQ(news->text(), NewsSites()[i]);
    news->click();
  }
  Action(*window, "mnuNWSTG")->trigger();
  Action(*window, "mnuForum")->trigger();
  Action(*window, "mnuSupport")->trigger();
  ASSERT_EQ(external.size(), 8);
  EXPECT_EQ(external[0], QUrl("http://www." + NewsSites()[0]));
  EXPECT_EQ(external[5], QUrl(server.Url() + "/tgstatus/"));
  EXPECT_TRUE(external[6].toString().endsWith("/forum"));
  EXPECT_EQ(external[7].toString(QUrl::FullyEncoded),
            "mailto:" + SupportAddress() + "?subject=Galecrest%20V4.2%20Feedback");
  EXPECT_EQ(Action(*window, "mnuNWSTG")->text(), "NWS Communications Status");
  EXPECT_EQ(Action(*window, "mnuForum")->text(), "Galecrest Online User's Forum...");
  EXPECT_EQ(Action(*window, "mnuSupport")->text(), "Send Message For Support...");

  // A desktop that opens nothing: each says so, naming the address.
  platform::setExternalOpener([](const QUrl&) { return false; });
  ASSERT_TRUE(messages.isEmpty());
  Find<QPushButton>(*window, "cmdNews0")->click();
  Action(*window, "mnuNWSTG")->trigger();
  Action(*window, "mnuForum")->trigger();
  Action(*window, "mnuSupport")->trigger();
  ASSERT_EQ(messages.size(), 4);
  EXPECT_EQ(messages[0], "Your desktop has no web browser that answered. Please open http://www." + NewsSites()[0] +
                             " in your web browser yourself.");
  EXPECT_TRUE(messages[1].contains(server.Url() + "/tgstatus/"));
  EXPECT_TRUE(messages[2].contains(ForumUrl().toString()));
  EXPECT_EQ(messages[3],
            "Could not open default e-mail program. If you wish to send me feedback, e-mail me at " + SupportAddress());
}

TEST_F(WeatherTabsTest, LinksOpenWithTheirLoginAndTheEditorChangesThem) {
  gJumpmarks[0] = {"Both", "http://example.com/a", "ann", "p:w@d"};
  gJumpmarks[1] = {"Name only", "https://example.com/", "ann", ""};
  gJumpmarks[2] = {"No scheme", "www.spc.noaa.gov", "", ""};
  gJumpmarks[3] = {"File", "file:///etc/passwd", "", ""};
  gJumpmarks[4] = {"Empty", "", "", ""};
  for (int i = 0; i < 5; ++i) Find<QPushButton>(*window, QString("cmdJumpmark%1").arg(i))->click();
  ASSERT_EQ(external.size(), 3);
  EXPECT_EQ(external[0].password(), "p:w@d");
  EXPECT_EQ(external[0].userName(), "ann");
  EXPECT_EQ(external[0].host(), "example.com");
  EXPECT_EQ(external[1], QUrl("https://example.com/"));
  EXPECT_EQ(external[2], QUrl("http://www.spc.noaa.gov"));
  const QString message =
      "You must have a valid website entered for this to work.\r\nPlease click the appropriate \"!\" to change the "
      "link.";
  EXPECT_EQ(messages, QStringList({message, message}));

  // The editor: refilled by a second "!", saved into that link, cancelled.
  Find<QPushButton>(*window, "cmdLinkChange0")->click();
  JumpmarkEditor* editor = JumpmarkEditor::IfOpen();
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->windowTitle(), "Change URL");
  EXPECT_EQ(editor->txtPassword->echoMode(), QLineEdit::Password);
  EXPECT_EQ(editor->txtURL->text(), "http://example.com/a");
  Find<QPushButton>(*window, "cmdLinkChange4")->click();
  EXPECT_EQ(JumpmarkEditor::IfOpen(), editor);
  EXPECT_EQ(editor->txtCaption->text(), "Empty");
  EXPECT_EQ(editor->lblIndex->text(), "4");
  editor->txtCaption->setText("Storm Prediction Center");
  editor->txtURL->setText("https://www.spc.noaa.gov/");
  editor->cmdSave->click();
  EXPECT_EQ(gJumpmarks[4].Caption, "Storm Prediction Center");
  EXPECT_EQ(gJumpmarks[4].URL, "https://www.spc.noaa.gov/");
  EXPECT_EQ(Find<QPushButton>(*window, "cmdJumpmark4")->text(), "Storm Prediction Center");
  EXPECT_EQ(gJumpmarks[0].Caption, "Both") << "the first link kept its values";
  ASSERT_TRUE(WaitUntil([] { return JumpmarkEditor::IfOpen() == nullptr; }));

  Find<QPushButton>(*window, "cmdLinkChange1")->click();
  editor = JumpmarkEditor::IfOpen();
  ASSERT_NE(editor, nullptr);
  editor->txtCaption->setText("changed");
  editor->cmdCancel->click();
  EXPECT_EQ(gJumpmarks[1].Caption, "Name only");
  EXPECT_EQ(Find<QPushButton>(*window, "cmdLinkChange1")->toolTip(), "Click Here To Change This Link");
}

// A desktop that opens nothing: the message names the link's address
// without the user name and password that go into it, which the link
// editor masks.
TEST_F(WeatherTabsTest, ALinkNoBrowserOpensIsNamedWithoutItsLogin) {
  gJumpmarks[0] = {"Login", "http://host.example/wx/page?day=1", "bob", "p@ss;w:rd"};
  platform::setExternalOpener([](const QUrl&) { return false; });
  auto* tabs = Find<QTabWidget>(*window, "SSTab1");
  auto* link = Find<QPushButton>(*window, "cmdJumpmark0");
  tabs->setCurrentIndex(tabs->indexOf(link->parentWidget()));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  ASSERT_EQ(testing_support::ClickOn(link), link);
  ASSERT_EQ(messages.size(), 1);
  EXPECT_EQ(messages[0],
            "Your desktop has no web browser that answered. Please open http://host.example/wx/page?day=1 in your "
            "web browser yourself.");
  for (const char* secret : {"bob", "p@ss", "p%40ss", "w:rd"}) EXPECT_FALSE(messages[0].contains(secret)) << secret;
}

TEST_F(WeatherTabsTest, Screenshots) {
  const QByteArray shots = qgetenv("GALECREST_SCREENSHOT_DIR");
  if (shots.isEmpty()) GTEST_SKIP() << "GALECREST_SCREENSHOT_DIR is not set";
  auto* tabs = Find<QTabWidget>(*window, "SSTab1");
  window->resize(900, 680);
  tabs->setCurrentIndex(tabs->indexOf(tab->Tab().txtCityStateZip->parentWidget()));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  EXPECT_TRUE(window->grab().save(QString::fromLocal8Bit(shots) + "/graphical.png"));
  tabs->setCurrentIndex(tabs->indexOf(Find<QPushButton>(*window, "cmdJumpmark0")->parentWidget()));
  EXPECT_TRUE(window->grab().save(QString::fromLocal8Bit(shots) + "/links.png"));

  server.Serve("/zipcity.php?inputstring=Norman%2C%20OK",
               {200,
                "<html><head><title>Norman, OK forecast</title></head><body style=\"font-family:sans-serif\">"
                "<h1>Norman, OK</h1><p>Tonight: Mostly clear, low around 28. North wind 5 to 10 mph.</p>"
                "<p>Tuesday: Sunny, high near 52.</p></body></html>",
                "text/html"});
  tab->Tab().txtCityStateZip->setText("Norman, OK");
  tab->ForecastLookup();
  QWidget* web = WebWindowIfOpen();
  ASSERT_NE(web, nullptr);
  ASSERT_TRUE(WaitUntil([&] { return PageTitle(web) == "Norman, OK forecast"; }, 60000));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(web));
  // The page is drawn by the browser engine: read it off the screen.
  QScreen* screen = web->screen();
  ASSERT_TRUE(WaitUntil(
      [&] {
        const QImage shot = screen->grabWindow(web->winId()).toImage();
        return !shot.isNull() && shot.pixelColor(20, 20) != shot.pixelColor(shot.width() / 2, 40);
      },
      20000));
  EXPECT_TRUE(screen->grabWindow(web->winId()).save(QString::fromLocal8Bit(shots) + "/web.png"));
}

}  // namespace

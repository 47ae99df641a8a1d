// The map window's refresh against a real HTTP server on 127.0.0.1: the
// Last-Modified stamp, error pages, failed and cut replies, chunked
// replies, a stalled server, no connection, and when the image is saved;
// the blinking polygons and the legend tip under the mouse.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHelpEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QToolTip>
#include <algorithm>

#include "map/map_refresh.h"
#include "map/map_state.h"
#include "map/windows/map_window.h"
#include "map/windows/map_windows.h"
#include "map/windows/save_window.h"
#include "platform/message_box.h"
#include "platform/program_folder.h"
#include "platform/registry.h"
#include "platform/system_info.h"
#include "shell/log.h"
#include "shell/main_frame.h"
#include "shell/program_state.h"
#include "shell/reg_settings.h"
#include "shell/settings_schema.h"
#include "shell/tasks.h"
#include "support/http_test_server.h"
#include "support/in_place.h"
#include "support/test_env.h"
#include "support/wait.h"

using testing_support::HttpTestServer;
using testing_support::readFile;
using testing_support::WaitUntil;
using testing_support::writeFile;

namespace {

// Oklahoma: a Wind Chill Warning over a zone, a Flash Flood Warning's polygon.
const QByteArray kData =
    "WCW,Z,OKZ002,261215T1800Z,-101.4900;36.7479\r\n"
    "FFW,C,OKC031,261215T1800Z,-98.4717;34.6621\r\n"
    "FFW,L,OKC031,261215T1800Z,34.69;-98.61;34.77;-98.30;34.52;-98.29;34.51;-98.42";
const QByteArray kOther = "SVW,C,OKC031,261215T1800Z,-98.4717;34.6621";

class MapRefreshTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(platform::installShippedData(QStringLiteral(GALECREST_SOURCE_DATA_DIR), env.home()));
    qputenv("GALECREST_PRIMARY_SERVER", server.Url().toUtf8());
    gSettings = &settings;
    platform::setMessageHandler(
        [this](const QString& t, const QString& title, platform::MsgIcon) { messages << title + ": " + t; });
    platform::setModelessMessageHandler(
        [this](const QString& t, const QString& title, platform::MsgIcon) { messages << title + ": " + t; });
    platform::setQuestionHandler([](const QString&, const QString&) { return true; });
    QDir().mkpath(platform::programPath("temp"));
    ASSERT_TRUE(writeFile(map::MapDataFile(), "FFW,C,OKC031,261215T1800Z,-98.4717;34.6621\r\n"));
    setting::Save(settings, setting::MapAbbrev, "OK");
    setting::Save(settings, setting::MapState, "Oklahoma");
    MapWindow::SetRefreshTimeout(2);
    RunningTasks::Instance().Reset();
  }
  void TearDown() override {
    delete SaveWindow::IfLoaded();
    delete MapWindowIfOpen();
    gSettings = nullptr;
    qunsetenv("GALECREST_PRIMARY_SERVER");
    platform::setMessageHandler({});
    platform::setModelessMessageHandler({});
    platform::setQuestionHandler({});
    platform::setInternetConnectedOverride(std::nullopt);
    MapWindow::SetRefreshTimeout(60);
  }
  MapWindow& Open() {
    PublishingWindows publishing;
    publishing.OpenMap();
    MapWindow* w = MapWindowIfOpen();
    EXPECT_NE(w, nullptr);
    w->Timer1.stop();  // the tests run the ticks themselves
    return *w;
  }
  // One refresh tick to its end; whether it redrew the map.
  bool Tick(MapWindow& w) {
    w.lblUpdate->setText("before");
    w.Timer1_Timer();
    EXPECT_TRUE(WaitUntil([] { return !RunningTasks::Instance().Running("MapRefresh"); }, 30000));
    EXPECT_TRUE(w.Timer1.isActive()) << "the next tick is due";
    EXPECT_EQ(w.Timer1.interval(), 60000);
    w.Timer1.stop();
    return w.lblUpdate->text().startsWith("Last Updated: ");
  }
  void Serve(const QByteArray& body, const QByteArray& stamp = {}, int status = 200) {
    HttpTestServer::Reply r{status, body};
    if (!stamp.isEmpty()) r.extraHeaders = {"Last-Modified: " + stamp};
    server.Serve("/weather/ActiveWWA.txt", r);
  }
  QByteArray Data() const { return readFile(map::MapDataFile()); }
  QString Log() const { return QString::fromUtf8(readFile(env.home() + "/galecrest.log")); }
  int Requests() const { return int(server.Requests().count("/weather/ActiveWWA.txt")); }

  testing_support::ScopedProgramEnv env;
  platform::Registry registry{env.registryPath()};
  CRegSettings settings{"Galecrest", &registry};
  SilentFrame frame;
  HttpTestServer server;
  QStringList messages;
};

TEST_F(MapRefreshTest, TheStampSkipsAnUnchangedFile) {
  MapWindow& w = Open();
  const char* stamp = "Mon, 14 Dec 2026 18:00:00 GMT";
  Serve(kData, stamp);
  EXPECT_TRUE(Tick(w));
  EXPECT_EQ(Data(), kData + "\r\n");
  EXPECT_EQ(readFile(map::MapStampFile()), QByteArray(stamp) + "\r\n");
  EXPECT_TRUE(w.NewMapData);
  // The same stamp with another body: not read, but the map is drawn again.
  Serve(kOther, stamp);
  EXPECT_TRUE(Tick(w));
  EXPECT_EQ(Requests(), 2);
  EXPECT_EQ(Data(), kData + "\r\n");
  EXPECT_FALSE(w.NewMapData);
  // A stamp kept for a data file that has gone does not keep the file away.
  ASSERT_TRUE(QFile::remove(map::MapDataFile()));
  EXPECT_TRUE(Tick(w));
  EXPECT_EQ(Data(), kOther + "\r\n");
  // A new stamp brings the file.
  Serve(kData, "Mon, 14 Dec 2026 18:05:00 GMT");
  Tick(w);
  EXPECT_EQ(Data(), kData + "\r\n");
  EXPECT_TRUE(Log().isEmpty()) << Log().toStdString();
}

// The data file or its stamp replaced by what is no file to read (a named
// pipe, a link to /dev/zero, a file the program may not read), with the
// server's stamp the stored one: the tick neither waits on the pipe nor
// reads the device without end.  The data is fetched again and stored in
// its place, and the map drawn from it; a data file that is a plain file
// but not the user's to read is not fetched again (the stamp holds it
// back) and the log says it cannot be read.
TEST_F(MapRefreshTest, ADataFileOrStampThatIsNoFileToReadIsNeverWaitedOn) {
  using testing_support::InPlaceOfFile;
  MapWindow& w = Open();
  const QByteArray stamp = "Mon, 14 Dec 2026 18:00:00 GMT";
  Serve(kData, stamp);
  for (const QString& file : {map::MapStampFile(), map::MapDataFile()}) {
    for (const InPlaceOfFile::Kind kind : InPlaceOfFile::kAll) {
      SCOPED_TRACE(QFileInfo(file).fileName().toStdString() + ", " + InPlaceOfFile::Name(kind));
      for (const QString& f : {map::MapStampFile(), map::MapDataFile()}) QFile::remove(f);
      ASSERT_TRUE(writeFile(map::MapStampFile(), stamp + "\r\n"));
      ASSERT_TRUE(writeFile(map::MapDataFile(), kOther + "\r\n"));
      QFile::remove(env.home() + "/galecrest.log");
      const bool heldBack = file == map::MapDataFile() && kind == InPlaceOfFile::NoRight;
      {
        InPlaceOfFile there(file, kind, file == map::MapStampFile() ? stamp + "\r\n" : kOther + "\r\n");
        ASSERT_TRUE(there.made());
        EXPECT_EQ(Tick(w), !heldBack);
        EXPECT_FALSE(there.WaitedOn()) << "the tick waited on the pipe";
      }
      if (heldBack) {
        EXPECT_TRUE(Log().contains("Path/File access error: temp/ActiveWWA.txt cannot be read (no right to read it)"))
            << Log().toStdString();
        continue;
      }
      ASSERT_TRUE(QFileInfo(file).isFile() && !QFileInfo(file).isSymLink()) << "a plain file in its place";
      EXPECT_EQ(Data(), kData + "\r\n");
      EXPECT_EQ(readFile(map::MapStampFile()), stamp + "\r\n");
    }
  }
}

TEST_F(MapRefreshTest, RepliesThatAreNotStored) {
  struct Case {
    const char* what;
    HttpTestServer::Reply reply;
    bool stored;
    bool logged;
  };
  const QByteArray withStamp = "Last-Modified: Mon, 14 Dec 2026 18:00:00 GMT";
  const Case cases[] = {
      {"an HTML page", {200, "<html><body>Moved</body></html>"}, false, false},
      {"a proxy's page", {200, "The proxy server refused the request"}, false, false},
      {"Proxy with a capital is data", {200, kOther + "\r\nProxy"}, true, false},
      {"a failed status with a plain body", {500, "Internal failure"}, false, false},
      {"an error page with a stamp",
       {404, "Not here", "text/plain", false, false, 0, false, false, {withStamp}},
       false,
       false},
      {"a cut body", {200, kOther + QByteArray(2000, ' '), "text/plain", false, false, 0, true}, false, true},
      {"a chunked reply",
       {200, kOther + QByteArray(450, ' '), "text/plain", false, false, 0, false, true},
       true,
       false},
      {"an empty reply", {200, ""}, true, false},
  };
  MapWindow& w = Open();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(writeFile(map::MapDataFile(), kData + "\r\n"));
    QFile::remove(map::MapStampFile());
    QFile::remove(env.home() + "/galecrest.log");
    server.Serve("/weather/ActiveWWA.txt", c.reply);
    EXPECT_TRUE(Tick(w)) << "redrawn after every attempt";
    EXPECT_EQ(Data(), c.stored ? c.reply.body + "\r\n" : kData + "\r\n");
    EXPECT_EQ(w.NewMapData, c.stored);
    EXPECT_FALSE(QFile::exists(map::MapStampFile())) << "no stamp without a stored file";
    EXPECT_EQ(Log().contains("MapInet"), c.logged) << Log().toStdString();
  }
  // After the error page with a stamp, the good reply of that stamp is taken.
  Serve(kOther, "Mon, 14 Dec 2026 18:00:00 GMT");
  Tick(w);
  EXPECT_EQ(Data(), kOther + "\r\n");
}

TEST_F(MapRefreshTest, AStalledServerAndNoConnection) {
  MapWindow& w = Open();
  ASSERT_TRUE(writeFile(map::MapDataFile(), kData + "\r\n"));
  HttpTestServer::Reply held{200, kOther};
  held.hold = true;
  server.Serve("/weather/ActiveWWA.txt", held);
  EXPECT_TRUE(Tick(w)) << "past the time-out the map is drawn from the old file";
  EXPECT_EQ(Data(), kData + "\r\n");
  EXPECT_FALSE(w.NewMapData);
  EXPECT_TRUE(Log().isEmpty()) << "a time-out is not logged";

  // A closed port: refused, silent.
  qputenv("GALECREST_PRIMARY_SERVER", "http://127.0.0.1:1");
  EXPECT_TRUE(Tick(w));
  EXPECT_TRUE(Log().isEmpty()) << Log().toStdString();

  qputenv("GALECREST_PRIMARY_SERVER", server.Url().toUtf8());
  Serve(kOther);
  platform::setInternetConnectedOverride(false);
  const int asked = Requests();
  const QImage before = w.Shown();
  EXPECT_FALSE(Tick(w));
  EXPECT_EQ(w.lblUpdate->text(), "No Internet Connection Detected!");
  EXPECT_EQ(Requests(), asked);
  EXPECT_EQ(w.Shown(), before);
}

// The window closed while its refresh waits for the server: the refresh
// ends with the close, and the closed window's timer stays stopped.
TEST_F(MapRefreshTest, ClosingTheWindowEndsItsRefresh) {
  MapWindow& w = Open();
  MapWindow::SetRefreshTimeout(30);  // the server's silence does not end it first
  HttpTestServer::Reply held{200, kOther};
  held.hold = true;
  server.Serve("/weather/ActiveWWA.txt", held);
  w.Timer1_Timer();
  ASSERT_TRUE(WaitUntil([&] { return server.Held() == 1; }));
  ASSERT_TRUE(RunningTasks::Instance().Running("MapRefresh"));
  w.close();  // deleted once the event loop runs again
  EXPECT_FALSE(RunningTasks::Instance().Running("MapRefresh"));
  EXPECT_FALSE(w.Timer1.isActive()) << "the closed window's refresh ticks no more";
}

TEST_F(MapRefreshTest, TheImageIsSavedOncePerNewFileWhileTheMapIsActiveAndABoxIsTicked) {
  MapWindow& w = Open();
  const QString image = platform::programPath("galecrest_wwa.jpg");
  struct Step {
    const char* what;
    QByteArray stamp;
    bool local, upload, active;
    bool saved;
  };
  const Step steps[] = {
      {"a new file, no box ticked", "", false, false, true, false},
      {"a new file, local copy", "A", true, false, true, true},
      {"the same stamp", "A", true, false, true, false},
      {"no stamp: new every time", "", true, false, true, true},
      {"no stamp again", "", true, false, true, true},
      {"upload alone", "B", false, true, true, true},
      {"the map not active", "C", true, false, false, false},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    QFile::remove(image);
    SaveWindow& save = SaveWindow::Load(settings);
    save.chkLocal->setChecked(s.local);
    save.chkFTP->setChecked(s.upload);
    w.MapActive = s.active;
    Serve(kData, s.stamp);
    Tick(w);
    EXPECT_EQ(QFile::exists(image), s.saved);
  }
  // Upload ticked with no account: the message, and the image all the same.
  EXPECT_TRUE(
      messages.contains("Galecrest Error: Cannot Upload Galecrest Real-Time Map Display due to missing settings"))
      << messages.join("\n").toStdString();
}

TEST_F(MapRefreshTest, TheRefreshLoadsTheSaveSettingsUnseen) {
  setting::Save(settings, setting::WWALocal, "1");
  MapWindow& w = Open();
  ASSERT_EQ(SaveWindow::IfLoaded(), nullptr);
  Serve(kData);
  Tick(w);
  ASSERT_NE(SaveWindow::IfLoaded(), nullptr);
  EXPECT_FALSE(SaveWindow::IfLoaded()->isVisible());
  EXPECT_TRUE(QFile::exists(platform::programPath("galecrest_wwa.jpg")));
}

// Map data from the server with values that are no place on the earth:
// not numbers, infinite, past the poles or the date line, past what a
// pixel can hold.  A polygon with one of them is not drawn, and the log
// names it; a county's point with one is skipped.  The rest of the map is
// drawn as it would be without them.
TEST_F(MapRefreshTest, ValuesOutOfRangeDrawNothingOfTheirRecord) {
  MapWindow& w = Open();
  Serve(kData);
  ASSERT_TRUE(Tick(w));
  const QImage composed = w.Composed(), polygons = w.Polygons();
  ASSERT_NE(map::Visible(composed, &polygons), map::Visible(composed, nullptr)) << "the fixture has a polygon";
  // A latitude and a longitude.
  const char* corners[] = {
      "nan;-97.10",   "35.70;NaN",         "inf;-97.10",    "35.70;-inf",
      "+inf;-97.10",  "1e300;-97.10",      "35.70;-1e300",  "35.70;1.7976931348623157e308",
      "4e9;-97.10",   "35.70;-2147483649", "3e38;-97.10",   "35.70;1e10",
      "90.01;-97.10", "-90.01;-97.10",     "35.70;-180.01", "35.70;181",
  };
  for (const char* corner : corners) {
    SCOPED_TRACE(corner);
    const QList<QByteArray> latLon = QByteArray(corner).split(';');
    // A tornado warning's polygon around Oklahoma City, one corner spoilt,
    // and a county's point (longitude first) with the same values.
    const QByteArray polygon = "TOR,L,OKC109,261215T1800Z,35.30;-97.70;" + QByteArray(corner) + ";35.40;-97.20";
    const QByteArray county = "TOR,C,OKC109,261215T1800Z," + latLon[1] + ";" + latLon[0] + ",1";
    QFile::remove(env.home() + "/galecrest.log");
    Serve(kData + "\r\n" + polygon + "\r\n" + county);
    ASSERT_TRUE(Tick(w));
    EXPECT_TRUE(w.NewMapData);
    EXPECT_EQ(w.Polygons(), polygons) << "nothing of the spoilt polygon is drawn";
    EXPECT_EQ(w.Composed(), composed) << "no fill for the spoilt point";
    const QString log = Log();
    EXPECT_EQ(log.count("PlotMap"), 1) << log.toStdString();
    EXPECT_TRUE(log.contains("a polygon value out of range: " + QString::fromLatin1(polygon))) << log.toStdString();
  }
  // A polygon of the same corners, all on the earth, is drawn.
  Serve(kData + "\r\nTOR,L,OKC109,261215T1800Z,35.30;-97.70;35.70;-97.10;35.40;-97.20");
  ASSERT_TRUE(Tick(w));
  EXPECT_NE(w.Polygons(), polygons);
}

// Products whose polygons hold a value out of range, refreshed minute
// after minute: each is logged once, when it first comes, not at every
// refresh; a new one is logged when it comes.
TEST_F(MapRefreshTest, APolygonOutOfRangeIsLoggedOncePerProduct) {
  MapWindow& w = Open();
  auto spoilt = [](int n) {
    return "TOR,L,OKC10" + QByteArray::number(n) + ",261215T1800Z,35.30;-97.70;95.70;-97.10;35.40;-97.20";
  };
  QByteArray data = kData;
  for (int n = 1; n <= 5; ++n) data += "\r\n" + spoilt(n);
  QFile::remove(env.home() + "/galecrest.log");
  for (int minute = 0; minute < 3; ++minute) {
    Serve(data);  // no stamp: a new file every minute
    ASSERT_TRUE(Tick(w));
    EXPECT_TRUE(w.NewMapData);
  }
  // The same file again, not downloaded (its stamp is the one kept), but drawn again.
  Serve(data, "Mon, 14 Dec 2026 18:00:00 GMT");
  ASSERT_TRUE(Tick(w));
  ASSERT_TRUE(Tick(w));
  EXPECT_FALSE(w.NewMapData);
  QString log = Log();
  EXPECT_EQ(log.count("a polygon value out of range: "), 5) << log.toStdString();
  for (int n = 1; n <= 5; ++n) EXPECT_EQ(log.count(QString::fromLatin1(spoilt(n)) + "\r\n"), 1) << n;

  // A sixth comes: it alone is logged.
  Serve(data + "\r\n" + spoilt(6));
  ASSERT_TRUE(Tick(w));
  ASSERT_TRUE(Tick(w));
  log = Log();
  EXPECT_EQ(log.count("a polygon value out of range: "), 6) << log.toStdString();
  EXPECT_EQ(log.count(QString::fromLatin1(spoilt(6)) + "\r\n"), 1);
}

// A state box of no size in mapborders.ini (its height or width 0 or
// below): the state's products could not be placed on the map.  The box
// is refused and logged once; the map says it cannot be drawn for the
// state, minute after minute, without "Last Updated", without a map and
// without logging again.  Put right, the state chosen again is drawn.
TEST_F(MapRefreshTest, AStateBoxOfNoSizeIsRefusedAndSaid) {
  const QString borders = map::MapBordersFile();
  const QByteArray shipped = readFile(borders);
  const QByteArray line = "OK,-103.6002,-38.9700,7.3336,9.7871";
  ASSERT_TRUE(shipped.contains(line + "\r\n"));
  const char* boxes[] = {
      "OK,-103.6002,-38.9700,0,9.7871",
      "OK,-103.6002,-38.9700,7.3336,0",
      "OK, -103.6002, -38.9700, -7.3336, 9.7871",
      "OK,-103.6002,-38.9700,7.3336,-9.7871",
  };
  Serve(kData);
  for (const char* box : boxes) {
    SCOPED_TRACE(box);
    ASSERT_TRUE(writeFile(borders, QByteArray(shipped).replace(line, box)));
    QFile::remove(env.home() + "/galecrest.log");
    MapWindow& w = Open();
    for (int minute = 0; minute < 3; ++minute) {
      EXPECT_FALSE(Tick(w));
      EXPECT_EQ(w.lblUpdate->text(), "The map cannot be drawn for Oklahoma");
      EXPECT_TRUE(w.Picture1->pixmap().isNull()) << "no map";
    }
    const QString log = Log();
    EXPECT_EQ(log.count("Occured in function/sub"), 1) << log.toStdString();
    EXPECT_TRUE(log.contains("The state box of OK in mapborders.ini has no size: " + QString::fromLatin1(box) + "\r\n"))
        << log.toStdString();
    EXPECT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();

    // Put right and chosen again.
    ASSERT_TRUE(writeFile(borders, shipped));
    QAction* oklahoma = nullptr;
    for (QAction* a : w.mnuHeader2->actions())
      if (a->text() == "Oklahoma - OK") oklahoma = a;
    ASSERT_NE(oklahoma, nullptr);
    w.ChooseState(oklahoma);
    w.Timer1.stop();
    EXPECT_TRUE(Tick(w));
    EXPECT_FALSE(w.Picture1->pixmap().isNull());
    delete &w;
  }
}

TEST_F(MapRefreshTest, BlinkingAndTheLegendTip) {
  ASSERT_TRUE(writeFile(map::MapDataFile(), kData + "\r\n"));
  MapWindow& w = Open();
  ASSERT_FALSE(w.Polygons().isNull());
  const QImage with = map::Visible(w.Composed(), &w.Polygons());
  const QImage without = map::Visible(w.Composed(), nullptr);
  ASSERT_NE(with, without) << "the fixture has a polygon";
  w.mnuBlink->setChecked(true);
  EXPECT_EQ(w.Shown(), with);
  QList<bool> shown;
  for (int step = 0; step < 4; ++step) {
    w.tmrBlink_Timer();
    EXPECT_TRUE(w.tmrBlink.isActive());
    shown << (w.Shown() == with);
  }
  EXPECT_EQ(shown, QList<bool>({true, false, true, false})) << "twice with after a redraw, then alternating";
  w.mnuBlink->setChecked(false);
  w.tmrBlink_Timer();
  EXPECT_FALSE(w.tmrBlink.isActive()) << "unticked, the blinking stops";

  // The tip over the Wind Chill fill names the first legend entry of that colour.
  w.PlotMap();
  QPoint fill(-1, -1), background(-1, -1);
  const QImage shownNow = w.Shown();
  for (int y = 0; y < shownNow.height() && (fill.x() < 0 || background.x() < 0); ++y)
    for (int x = 0; x < shownNow.width(); ++x) {
      const QRgb c = shownNow.pixel(x, y) & 0xFFFFFF;
      if (c == qRgb(255, 0, 128) - 0xFF000000u) fill = {x, y};
      if (c == 0 && background.x() < 0) background = {x, y};
    }
  ASSERT_GE(fill.x(), 0) << "the fill is drawn";
  auto move = [&](QPoint at) {
    const QPointF local = at + w.Picture1->contentsRect().topLeft();
    QMouseEvent e(QEvent::MouseMove, local, w.Picture1->mapToGlobal(local), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w.Picture1, &e);
    return w.Picture1->toolTip();
  };
  EXPECT_EQ(move(fill), "Ice Storm Warning");
  {
    // Shown as the desktop shows a tip, its text stands out from its background.
    const QPoint local = fill + w.Picture1->contentsRect().topLeft();
    QHelpEvent help(QEvent::ToolTip, local, w.Picture1->mapToGlobal(local));
    QCoreApplication::sendEvent(w.Picture1, &help);
    QWidget* tip = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
      if (top->inherits("QTipLabel") && top->isVisible()) tip = top;
    ASSERT_NE(tip, nullptr);
    const QImage image = tip->grab().toImage();
    QHash<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) ++counts[image.pixel(x, y)];
    const QRgb back = std::max_element(counts.begin(), counts.end()).key();
    int text = 0;
    for (auto it = counts.begin(); it != counts.end(); ++it)
      if (std::abs(qGray(it.key()) - qGray(back)) > 100) text += it.value();
    EXPECT_GT(text, 20) << "no text readable on the tip's background " << std::hex << back;
    QToolTip::hideText();
  }
  if (background.x() >= 0) {
    EXPECT_EQ(move(background), "");
  }
  EXPECT_EQ(move({1, 1}), "") << "the map's background";
}

}  // namespace

// The national graphics cycle against a web site on 127.0.0.1, and the
// outlook risk summary over small outlooks and real ones, and over those
// kept in national/.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTcpSocket>

#include "config/alarm_table.h"
#include "library/product_items.h"
#include "national/graphics_cycle.h"
#include "national/national_bundle.h"
#include "national/text_cycle.h"
#include "platform/program_folder.h"
#include "platform/registry.h"
#include "shell/log.h"
#include "shell/main_frame.h"
#include "shell/program_settings.h"
#include "shell/program_state.h"
#include "shell/reg_settings.h"
#include "support/http_test_server.h"
#include "support/test_env.h"
#include "support/wait.h"
#include "warnings/warning_lists.h"

using testing_support::Await;
using testing_support::HttpTestServer;
using testing_support::readFile;
using testing_support::writeFile;

namespace {

// Reads a file by name from the national fixtures folder, whose path comes from the
// GALECREST_NATIONAL_FIXTURES string macro.
QByteArray Fixture(const char* name) { return readFile(QStringLiteral(GALECREST_NATIONAL_FIXTURES "/") + name); }
// Every GIF path is served these same bytes, so a stored picture can be compared with Gif() byte
// for byte.
QByteArray Gif() { return readFile(QStringLiteral(GALECREST_LIBRARY_FIXTURES "/RADALLUS.GIF")); }
// Encodes a plain size-by-size PNG in memory; different sizes give different bytes, so Png(80) can
// stand for an older stored picture that Png(40) cannot be mistaken for.
QByteArray Png(int size) {
  QImage image(size, size, QImage::Format_RGB32);
  image.fill(Qt::darkGreen);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

// Indexes match kItems one for one: the picture at kPaths[i] enables the item kItems[i]; index 0,
// the watch, is the only PNG.
const char* kPaths[] = {"/products/watch/validww.png",
                        "/products/outlook/day1otlk.gif",
                        "/products/outlook/day1probotlk_torn.gif",
                        "/products/outlook/day1probotlk_wind.gif",
                        "/products/outlook/day1probotlk_hail.gif",
                        "/products/outlook/day2otlk.gif",
                        "/products/outlook/day2probotlk_any.gif",
                        "/products/outlook/day3otlk.gif",
                        "/products/outlook/day3prob.gif",
                        "/climo/reports/today.gif"};
const char* kItems[] = {"mnuWW",      "mnuSWODY1G",  "mnuSWODY1GPT", "mnuSWODY1GPW", "mnuSWODY1GPH",
                        "mnuSWODY2G", "mnuSWODY2GP", "mnuSWODY3G",   "mnuSWODY3GP",  "mnuSPCSevereG"};

// Keeps each status text, caption and tray image (as an int) so tests can check the last one or
// count them; RestoreCaption is recorded as the caption "restored".
class RecordingFrame : public SilentFrame {
 public:
  void SetStatus(const QString& text) override { statuses << text; }
  void SetCaption(const QString& caption) override { captions << caption; }
  void RestoreCaption() override { captions << "restored"; }
  void SetTrayImage(MainImage image, const std::optional<QString>&) override { tray << int(image); }
  QStringList statuses, captions;
  QList<int> tray;
};

class GraphicsTest : public ::testing::Test {
 protected:
  // Points the program at this fixture's server, clears the warnings and sets every national row
  // to "NO", so only the rows a test checks choose pictures.
  void SetUp() override {
    qputenv("GALECREST_SPC_WEB_SITE", site.Url().toUtf8());
    gSettings = &settings;
    gStopRequested = gExiting = false;
    ActiveWarningList.clear();
    ForgetLiveAlarmTable();
    for (int row = 1; row <= kNationalAlarmRows; ++row)
      LiveAlarmTable().SetTextMatrix(kNationalGrid, row, kColCheck, "NO");
    ProductItems::Instance().Reset();
    SetFrame(&frame);
    SetGraphicsTimeout(30);
    // Each test starts with all ten pictures answered at once; a test changes one path by serving
    // it again.
    for (int i = 0; i < 10; ++i)
      site.Serve(kPaths[i], {200, i == 0 ? Png(40) : Gif(), i == 0 ? "image/png" : "image/gif"});
  }
  // Detaches the frame before the alarm table and items are reset, and unsets the site variable
  // SetUp set.
  void TearDown() override {
    SetFrame(nullptr);
    ForgetLiveAlarmTable();
    ProductItems::Instance().Reset();
    gSettings = nullptr;
    qunsetenv("GALECREST_SPC_WEB_SITE");
  }
  // Sets the check cell of each row; the cell text can be passed so a case can show that "yes" or
  // " YES" choose nothing.
  void Check(std::initializer_list<int> rows, const char* cell = "YES") {
    for (int row : rows) LiveAlarmTable().SetTextMatrix(kNationalGrid, row, kColCheck, cell);
  }
  // Only PNG files count, sorted by name, so the list can be compared with a fixed one.
  QStringList Stored() const {
    return QDir(platform::programPath("national")).entryList({"*.png"}, QDir::Files, QDir::Name);
  }
  // An item counts as enabled only when both its Main and Text entries are; the result keeps
  // kItems order.
  QStringList EnabledItems() const {
    QStringList on;
    for (const char* item : kItems)
      if (ProductItems::Instance().Enabled(ProductItems::Main, item) &&
          ProductItems::Instance().Enabled(ProductItems::Text, item))
        on << item;
    return on;
  }
  // Takes the text between the caption's first "..." and the following "%": a caption ending
  // "...12% Done]" gives "12".
  QStringList Percents() const {
    QStringList list;
    for (const QString& c : frame.captions)
      if (c.startsWith(" Galecrest   [Checking for new national graphics..."))
        list << c.section("...", 1).section('%', 0, 0);
    return list;
  }

  // Members are built in declaration order: the registry needs env's path and the settings need
  // the registry.
  testing_support::ScopedProgramEnv env;
  platform::Registry registry{env.registryPath()};
  CRegSettings settings{"Galecrest", &registry};
  HttpTestServer site;
  RecordingFrame frame;
};

// Rows choose pictures: row 1 the watch (1), row 5 day one (4), rows 6 and 7 two each, row 9 the
// reports (1); rows 2, 3, 4 and 8 choose none.
TEST_F(GraphicsTest, TheCheckedRowsChooseThePictures) {
  const struct {
    std::initializer_list<int> rows;
    const char* cell;
    int pictures;
  } cases[] = {{{1}, "YES", 1}, {{5}, "YES", 4},          {{6}, "YES", 2},    {{7}, "YES", 2},
               {{9}, "YES", 1}, {{2, 3, 4, 8}, "YES", 0}, {{1, 5}, "yes", 0}, {{1, 5}, " YES", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pictures);
    // Check only sets cells, so each case first clears all nine rows left by the case before it.
    for (int row = 1; row <= 9; ++row) LiveAlarmTable().SetTextMatrix(kNationalGrid, row, kColCheck, "NO");
    Check(c.rows, c.cell);
    // The server's request list grows across cases, so each case counts only the requests made
    // after this point.
    const qsizetype before = site.Requests().size();
    Await(SPCGDL(), 60000);
    EXPECT_EQ(site.Requests().size() - before, c.pictures);
    EXPECT_EQ(EnabledItems().size(), c.pictures);
    EXPECT_EQ(frame.statuses.last(), "National products download complete");
  }
  // Rows 5, 6 and 7: eight pictures, in table order.
  for (int row = 1; row <= 9; ++row) LiveAlarmTable().SetTextMatrix(kNationalGrid, row, kColCheck, "NO");
  // Rows 5, 6 and 7 give 4 + 2 + 2 = 8 pictures. The percents are the share done before each
  // picture: 1 of 8 is 12.5 and shows 12, 3 of 8 is 37.5 and shows 38.
  Check({5, 6, 7});
  frame.captions.clear();
  site.Serve("/products/outlook/day3prob.gif", {200, Gif(), "image/gif"});
  Await(SPCGDL(), 60000);
  EXPECT_EQ(Percents(), QStringList({"0", "12", "25", "38", "50", "62", "75", "88"}));
  EXPECT_EQ(frame.captions.last(), "restored");
  EXPECT_EQ(EnabledItems(), QStringList({"mnuSWODY1G", "mnuSWODY1GPT", "mnuSWODY1GPW", "mnuSWODY1GPH", "mnuSWODY2G",
                                         "mnuSWODY2GP", "mnuSWODY3G", "mnuSWODY3GP"}));
  EXPECT_TRUE(ProductItems::Instance().Enabled(ProductItems::Main, "mnuSPCOutlook"));
  // The day-one outlook is stored under a .png name with the served GIF bytes unchanged.
  EXPECT_EQ(readFile(platform::programPath("national/swody1.png")), Gif());
}

// Row 5's four pictures: an HTML page with 200, a 404 and an empty body are refused, so only hail
// enables its item. Each refusal adds one SPCGDL log entry, three in all.
TEST_F(GraphicsTest, ARepliesThatAreNoPictureLeaveTheirItemAlone) {
  Check({5});
  const QByteArray older = Png(80);
  ASSERT_TRUE(QDir().mkpath(platform::programPath("national")));
  ASSERT_TRUE(writeFile(platform::programPath("national/swody1torn.png"), older));
  site.Serve("/products/outlook/day1otlk.gif", {200, "<html>Service Unavailable</html>", "text/html"});
  site.Serve("/products/outlook/day1probotlk_torn.gif", {404, "not here", "text/html"});
  site.Serve("/products/outlook/day1probotlk_wind.gif", {200, "", "image/gif"});
  Await(SPCGDL(), 60000);
  EXPECT_EQ(EnabledItems(), QStringList({"mnuSWODY1GPH"}));
  EXPECT_EQ(readFile(platform::programPath("national/swody1torn.png")), older) << "the stored picture stays";
  EXPECT_FALSE(QFile::exists(platform::programPath("national/swody1.png")));
  const QString log = QString::fromLatin1(readFile(LogFilePath()));
  EXPECT_EQ(log.count("SPCGDL"), 3) << log.toStdString();

  // A shorter picture replaces a longer one whole.
  site.Serve("/products/outlook/day1probotlk_torn.gif", {200, Gif(), "image/gif"});
  Await(SPCGDL(), 60000);
  EXPECT_EQ(readFile(platform::programPath("national/swody1torn.png")), Gif());
}

// With a one-second timeout, the torn picture is held unanswered. The watch and swody1 fetched
// before it stay, wind and hail are never asked for, and the tray is not touched.
TEST_F(GraphicsTest, ATimeOutKeepsWhatCameBefore) {
  SetGraphicsTimeout(1);
  Check({1, 5});
  site.Serve("/products/outlook/day1probotlk_torn.gif", {200, Gif(), "image/gif", true});  // held
  ActiveWarningList.clear();
  Await(SPCGDL(), 60000);
  EXPECT_EQ(Stored(), QStringList({"swody1.png", "ww.png"}));
  EXPECT_EQ(EnabledItems(), QStringList({"mnuWW", "mnuSWODY1G"}));
  EXPECT_EQ(frame.statuses.last(), "Request for image timed out. Please wait and try again later.");
  EXPECT_EQ(frame.captions.last(), "restored");
  EXPECT_TRUE(frame.tray.isEmpty()) << "the tray stays as it was";
  EXPECT_TRUE(QString::fromLatin1(readFile(LogFilePath())).contains("SPCGDL"));
  // Lets go of the held request so the server does not keep it past the test.
  site.Release("/products/outlook/day1probotlk_torn.gif");
}

// A site that cannot be reached ends the cycle at its first picture with
// one log entry; a picture it lacks costs that picture only.
TEST_F(GraphicsTest, AnUnreachableSiteEndsTheCycleAMissingPictureDoesNot) {
  // Rows 1, 5, 6, 7 and 9 choose 10 pictures. One missing costs only that one (9 stored,
  // complete); a drop at the third picture keeps the first two and ends the cycle; a refused site
  // stores none.
  const struct {
    const char* what;
    bool closedPort;
    const char* path;  // the picture that fails, or nullptr
    HttpTestServer::Reply reply;
    int stored;
    bool complete;
  } cases[] = {
      {"the site refuses connections", true, nullptr, {}, 0, false},
      {"one picture missing", false, "/products/outlook/day2otlk.gif", {404, "Not Found", "text/html"}, 9, true},
      {"the connection drops in the middle of a picture",
       false,
       "/products/outlook/day1probotlk_torn.gif",
       {200, Gif(), "image/gif", false, false, 0, true},
       2,
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A new server for each case, so the fault served in one case cannot reach the next.
    HttpTestServer other;
    for (int i = 0; i < 10; ++i)
      other.Serve(kPaths[i], {200, i == 0 ? Png(40) : Gif(), i == 0 ? "image/png" : "image/gif"});
    if (c.path) other.Serve(c.path, c.reply);
    // A port held by a socket that does not listen: it refuses, and no other
    // test's server can take it meanwhile.
    QTcpSocket closed;
    ASSERT_TRUE(closed.bind(QHostAddress::LocalHost, 0, QAbstractSocket::DontShareAddress));
    const QString url = c.closedPort ? QStringLiteral("http://127.0.0.1:%1").arg(closed.localPort()) : other.Url();
    qputenv("GALECREST_SPC_WEB_SITE", url.toUtf8());
    // The folder, log and frame records are emptied so each case's counts start from zero.
    QDir(platform::programPath("national")).removeRecursively();
    QFile::remove(LogFilePath());
    frame.statuses.clear();
    frame.captions.clear();
    frame.tray.clear();
    Check({1, 5, 6, 7, 9});
    Await(SPCGDL(), 60000);
    EXPECT_EQ(Stored().size(), c.stored) << Stored().join(" ").toStdString();
    EXPECT_EQ(EnabledItems().size(), c.stored);
    const QString log = QString::fromLatin1(readFile(LogFilePath()));
    EXPECT_EQ(log.count("SPCGDL"), 1) << log.toStdString();
    EXPECT_EQ(frame.statuses.contains("National products download complete"), c.complete)
        << frame.statuses.join("\n").toStdString();
    // A cycle that ends early leaves the status line and tray untouched but still restores the
    // caption.
    if (!c.complete) {
      EXPECT_TRUE(frame.statuses.isEmpty()) << "the status line stays as it was";
      EXPECT_TRUE(frame.tray.isEmpty()) << "the tray stays as it was";
      EXPECT_EQ(frame.captions.last(), "restored") << "the caption no longer says that it checks";
    }
  }
}

// The national folder is absent at the start and the cycle must make it; row 9 asks for one
// picture, which is held.
TEST_F(GraphicsTest, AMissingFolderIsMadeASecondStartIsDroppedAndTheTrayShowsTheWarnings) {
  ASSERT_FALSE(QDir(platform::programPath("national")).exists());
  Check({9});
  site.Serve("/climo/reports/today.gif", {200, Gif(), "image/gif", true});
  QCoro::Task<> first = SPCGDL();
  // Waiting until the request is held ensures the second start happens while the first cycle is
  // mid-transfer.
  ASSERT_TRUE(testing_support::WaitUntil([&] { return site.Held() == 1; }));
  // The second start makes no request of its own: the server still counts one.
  Await(SPCGDL(), 60000);  // dropped
  EXPECT_EQ(site.Requests().size(), 1);
  // Served again without the hold before the release, so the third run's request for the same path
  // is answered at once.
  site.Serve("/climo/reports/today.gif", {200, Gif(), "image/gif"});
  site.Release("/climo/reports/today.gif");
  Await(std::move(first), 60000);
  EXPECT_EQ(Stored(), QStringList({"spcreports.png"}));
  EXPECT_EQ(frame.tray.last(), int(MainImage::NoWarnings));
  // A list of one entry changes the tray image the next cycle shows from NoWarnings to
  // WarningsActive.
  ActiveWarningList.resize(1);
  Await(SPCGDL(), 60000);
  EXPECT_EQ(frame.tray.last(), int(MainImage::WarningsActive));
  ActiveWarningList.clear();
}

// Category 0 is no risk, 1 general thunder, 2 slight, 3 moderate and 4 high. The headline is the
// recased text inside a "..." or "---" frame; a synopsis frame or an empty frame gives none.
TEST(OutlookSummary, ThePartsOwnLines) {
  const struct {
    const char* what;
    QString text;
    int category;
    const char* headline;
  } cases[] = {
      {"a slight risk", "\n...THERE IS A SLGT RISK OF SVR TSTMS FROM KS TO THE HI PLAINS...\n", 2,
       "There IS A Slgt Risk OF Svr Tstms From KS to High Plains"},
      {"a region", "...CNTRL/ERN U.S....\n", 0, "Cntrl/Ern US"},
      {"general thunder wins its line", "...GEN TSTMS AND A SLGT RISK OF STORMS...\n", 1,
       "Gen Tstms And A Slgt Risk OF Storms"},
      {"a synopsis adds nothing", "...SYNOPSIS... MDT RISK OF SVR TSTMS...\n", 3, ""},
      {"no frame, no risk", "quiet day\n", 0, ""},
      {"six dots", "......\n", 0, ""},
      {"a high risk", "---HIGH RISK OF SEVERE THUNDERSTORMS---\n", 4, "High Risk OF Severe Thunderstorms"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const OutlookSummary s = SummariseOutlook(1, c.text);
    EXPECT_EQ(s.category, c.category);
    EXPECT_EQ(s.headline, c.headline);
  }
  // Slight, moderate and high risk each have their own back color; these lines pin those values.
  EXPECT_EQ(SummariseOutlook(1, "...SLGT RISK OF SVR TSTMS...").backColor, 65280);
  EXPECT_EQ(SummariseOutlook(1, "MDT RISK OF").categoryText, "Mdt Risk");
  EXPECT_EQ(SummariseOutlook(1, "MDT RISK OF").backColor, 65535);
  EXPECT_EQ(SummariseOutlook(1, "HIGH RISK OF").backColor, 255);
  EXPECT_EQ(SummariseOutlook(1, "").categoryText, "No Tstms");
}

// Day one is a moderate risk with four framed risk headlines joined by ';', so three separators;
// days two and three stay below slight.
TEST(OutlookSummary, RealOutlooks) {
  const OutlookSummary day1 = SummariseOutlook(1, QString::fromLatin1(Fixture("SWODY1_201804031740.txt")));
  EXPECT_EQ(day1.categoryText, "Mdt Risk");
  EXPECT_EQ(day1.headline.count(';'), 3) << day1.headline.toStdString() << " (four risk headlines)";
  const OutlookSummary day2 = SummariseOutlook(2, QString::fromLatin1(Fixture("SWODY2_201803311714.txt")));
  EXPECT_LT(day2.category, 2) << day2.headline.toStdString();
  const OutlookSummary day3 = SummariseOutlook(3, QString::fromLatin1(Fixture("SWODY3_201803290708.txt")));
  EXPECT_LT(day3.category, 2) << day3.headline.toStdString();
}

// The stored outlooks of the three days fill the summary's rows; a day
// missing ends it, the days before it written.
TEST(OutlookSummary, TheStoredOutlooksFillTheGrid) {
  testing_support::ScopedProgramEnv env;
  ASSERT_TRUE(QDir().mkpath(platform::programPath("national")));
  ASSERT_TRUE(writeFile(platform::programPath("national/SWODY1.TXT"), Fixture("SWODY1_201804031740.txt")));
  ASSERT_TRUE(writeFile(platform::programPath("national/swody2.txt"), Fixture("SWODY2_201803311714.txt")));
  std::array<OutlookSummary, 4> grid;
  EXPECT_EQ(ProcessSWODY(grid), 2);
  ASSERT_TRUE(writeFile(platform::programPath("national/SWODY3.TXT"), Fixture("SWODY3_201803290708.txt")));
  EXPECT_EQ(ProcessSWODY(grid), 3);
  EXPECT_EQ(grid[1].categoryText, "Mdt Risk");
  EXPECT_EQ(grid[2].day, 2);
  EXPECT_EQ(grid[3].day, 3);
}

}  // namespace

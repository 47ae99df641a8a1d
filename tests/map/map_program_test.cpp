// The map window in the real program, as a user meets it: a first opening
// with no base maps in Maps/ offers to unpack maps.zip; the window closed
// and opened again while that offer waits asks nothing more (one offer for
// the program, unpacked at most once); answered No, the window says that
// the base maps are not installed and how to unpack them, and its "Unzip
// State Maps..." does so.  The program is started here with the click
// driver (a user's hand inside it), which says what it does and sees.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <algorithm>
#include <optional>

#include "support/driven_program.h"
#include "support/product_server.h"
#include "support/test_env.h"
#include "support/wait.h"

namespace {

const QByteArray kOffer = "message shown: Are you sure you would like to install the basemaps into the ";

// One run of the program, its map on Iowa (maps.zip as shipped, no Maps/).
class MapProgramRun : public testing_support::DrivenProgram {
 public:
  explicit MapProgramRun(const QString& server)
      : DrivenProgram(server, {{"Server", "0"}, {"MapState", "Iowa"}, {"MapAbbrev", "IA"}}) {}
  // Asks the driver what the map window shows until it holds all the texts.
  std::optional<QByteArray> WaitForMap(const QList<QByteArray>& texts) {
    std::optional<QByteArray> shown;
    testing_support::WaitUntil(
        [&] {
          shown = Drive("map");
          return !shown || !shown->startsWith("click driver: map window: ") ||
                 std::all_of(texts.begin(), texts.end(), [&](const QByteArray& t) { return shown->contains(t); });
        },
        testing_support::kProgramDeadlineMs);
    return shown;
  }
};

class MapProgram : public ::testing::TestWithParam<const char*> {
 protected:
  // The map's data: a tornado warning in Iowa.
  void SetUp() override { ASSERT_TRUE(testing_support::ServeDesMoinesTornado(server)); }
  testing_support::ProductServer server;
};

// The map window opened with the main window's map button offers to unpack
// the base maps; the user closes the window and opens it again while the
// offer waits: no second offer opens.  The offer answered (the parameter):
// no question is left, so that maps.zip is unpacked at most once.  On Yes
// the map of Iowa is drawn on the unpacked maps.  On No nothing is unpacked
// and the window says that the base maps are not installed and how to
// unpack them, as does the log (which claims no answer); "Unzip State
// Maps..." in the window's File menu then offers them again, and Yes draws
// the map.
TEST_P(MapProgram, OneBaseMapOfferAndAWindowWithoutThemSaysSo) {
  const QByteArray answer = GetParam();
  MapProgramRun run(server.Url());
  run.program.start();
  ASSERT_TRUE(run.program.waitForStarted(testing_support::kProgramDeadlineMs)) << "the program did not start";
  ASSERT_TRUE(run.WaitToAnnounce("Galecrest is running", testing_support::kProgramDeadlineMs))
      << run.Said().toStdString();

  ASSERT_EQ(run.Drive("map open"), "click driver: clicked the map button") << run.Said().toStdString();
  ASSERT_TRUE(run.WaitToSay(kOffer)) << run.Said().toStdString();
  ASSERT_EQ(run.Drive("map close"), "click driver: closed the map window") << run.Said().toStdString();
  ASSERT_EQ(run.Drive("map open"), "click driver: clicked the map button") << run.Said().toStdString();
  EXPECT_EQ(run.Drive("boxes"), "click driver: 1 message boxes open") << run.Said().toStdString();
  EXPECT_EQ(run.Said().count(kOffer), 1) << "one offer for the program\n" << run.Said().toStdString();

  ASSERT_EQ(run.Drive("answer " + answer), "click driver: answered " + answer) << run.Said().toStdString();
  EXPECT_EQ(run.Drive("boxes"), "click driver: 0 message boxes open") << "a second offer waits\n"
                                                                      << run.Said().toStdString();
  EXPECT_EQ(run.Drive("answer Yes"), "click driver: no message box with Yes") << run.Said().toStdString();

  const QString background = run.Home() + "/Maps/IA_background.gif";
  const QByteArray unzipNamed = "To unpack them from maps.zip, choose / Unzip State Maps... in the File menu.";
  if (answer == "No") {
    const std::optional<QByteArray> shown =
        run.WaitForMap({"map window: The base maps are not installed | ", unzipNamed, "| unzip enabled"});
    ASSERT_TRUE(shown) << run.Said().toStdString();
    EXPECT_TRUE(shown->contains("map window: The base maps are not installed | ")) << shown->toStdString();
    EXPECT_TRUE(shown->contains(unzipNamed)) << shown->toStdString();
    EXPECT_TRUE(shown->contains("| no map | unzip enabled")) << shown->toStdString();
    EXPECT_FALSE(QFileInfo::exists(run.Home() + "/Maps")) << "No unpacked the maps";
    const QByteArray log = run.Log();
    EXPECT_TRUE(
        log.contains("The map of Iowa is not drawn: its base maps are not installed (IA_background.gif is "
                     "not in Maps). Unzip State Maps... in the map window's File menu unpacks them from "
                     "maps.zip."))
        << log.toStdString();
    EXPECT_FALSE(log.contains("do not load")) << log.toStdString();
    const QByteArray shots = qgetenv("GALECREST_SCREENSHOT_DIR");
    if (!shots.isEmpty()) {
      EXPECT_EQ(run.Drive("map grab " + shots + "/map-no-base-maps.png"), "click driver: grabbed the map window")
          << run.Said().toStdString();
    }

    // The way the window names.
    ASSERT_EQ(run.Drive("map unzip"), "click driver: chose Unzip State Maps...") << run.Said().toStdString();
    ASSERT_TRUE(
        testing_support::WaitUntil([&] { return run.Said().count(kOffer) == 2; }, testing_support::kProgramDeadlineMs))
        << "the menu offers the maps again\n"
        << run.Said().toStdString();
    ASSERT_EQ(run.Drive("answer Yes"), "click driver: answered Yes") << run.Said().toStdString();
  }
  EXPECT_TRUE(
      testing_support::WaitUntil([&] { return QFileInfo::exists(background); }, testing_support::kProgramDeadlineMs))
      << "the maps are not unpacked";
  const std::optional<QByteArray> shown = run.WaitForMap({"map window: Last Updated: ", "| drawn | unzip enabled"});
  ASSERT_TRUE(shown) << run.Said().toStdString();
  EXPECT_TRUE(shown->contains("map window: Last Updated: ")) << shown->toStdString();
  EXPECT_TRUE(shown->contains("| drawn | unzip enabled")) << shown->toStdString();
  EXPECT_FALSE(shown->contains("not installed")) << shown->toStdString();

  run.program.terminate();
  ASSERT_TRUE(run.program.waitForFinished(testing_support::kProgramDeadlineMs)) << run.Said().toStdString();
  EXPECT_EQ(run.program.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(run.program.exitCode(), 0);
}

INSTANTIATE_TEST_SUITE_P(, MapProgram, ::testing::Values("Yes", "No"),
                         [](const ::testing::TestParamInfo<const char*>& p) {
                           return std::string("Answered") + p.param;
                         });

}  // namespace

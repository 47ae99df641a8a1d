// The map window driven offscreen over the shipped base maps: its first
// opening, the state menus, an unknown state, the legend colours and
// mapcolors.ini, the unpacking question, closing.
#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPushButton>

#include "map/map_state.h"
#include "map/windows/map_window.h"
#include "map/windows/map_windows.h"
#include "platform/message_box.h"
#include "platform/program_folder.h"
#include "platform/registry.h"
#include "shell/commands.h"
#include "shell/main_frame.h"
#include "shell/program_state.h"
#include "shell/reg_settings.h"
#include "shell/settings_schema.h"
#include "support/find_control.h"
#include "support/in_place.h"
#include "support/test_env.h"

using testing_support::readFile;

namespace {

// A frame that records the commands' state.
class RecordingFrame : public SilentFrame {
 public:
  void SetCommandEnabled(Command command, bool enabled) override {
    if (command == Command::OpenMap) mapEnabled = enabled;
  }
  bool mapEnabled = true;
};

class MapWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(platform::installShippedData(QStringLiteral(GALECREST_SOURCE_DATA_DIR), env.home()));
    gSettings = &settings;
    SetFrame(&frame);
    platform::setMessageHandler(
        [this](const QString& t, const QString& title, platform::MsgIcon) { messages << title + ": " + t; });
    platform::setQuestionHandler([this](const QString& t, const QString&) {
      questions << t;
      return answer;
    });
    QDir().mkpath(platform::programPath("temp"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(GALECREST_MAP_FIXTURES "/ActiveWWA.txt"), map::MapDataFile()));
  }
  void TearDown() override {
    delete MapWindowIfOpen();
    SetFrame(nullptr);
    gSettings = nullptr;
    platform::setMessageHandler({});
    platform::setQuestionHandler({});
    MapWindow::SetColourChooser({});
  }
  MapWindow& Open() {
    PublishingWindows publishing;
    publishing.OpenMap();
    EXPECT_NE(MapWindowIfOpen(), nullptr);
    return *MapWindowIfOpen();
  }
  QStringList Ticked(MapWindow& w) const {
    QStringList ticked;
    for (QMenu* m : {w.mnuHeader1, w.mnuHeader2})
      for (QAction* a : m->actions())
        if (a->isChecked()) ticked << a->text();
    return ticked;
  }

  testing_support::ScopedProgramEnv env;
  platform::Registry registry{env.registryPath()};
  CRegSettings settings{"Galecrest", &registry};
  RecordingFrame frame;
  QStringList messages, questions;
  bool answer = true;
};

TEST_F(MapWindowTest, AFirstOpeningMapsAlabama) {
  MapWindow& w = Open();
  EXPECT_EQ(questions.size(), 1) << "no maps yet: the unpacking is offered";
  // The question names the folder the maps go to.
  EXPECT_EQ(questions.value(0), "Are you sure you would like to install the basemaps into the " +
                                    QDir::toNativeSeparators(map::MapsFolder()) + " directory?");
  EXPECT_TRUE(map::MapsFolder().startsWith(env.home())) << map::MapsFolder().toStdString();
  EXPECT_TRUE(QFile::exists(map::MapsFolder() + "/AL_county.gif"));
  EXPECT_EQ(w.windowTitle(), "Current Watches and Warnings for Alabama");
  EXPECT_EQ(Ticked(w), QStringList{"Alabama - AL"});
  EXPECT_TRUE(w.mnuCities->isChecked());
  for (QAction* a : {w.mnuCounty, w.mnuBlink, w.mnuTopMost, w.mnuStartup, w.mnuTrayIcon}) EXPECT_FALSE(a->isChecked());
  EXPECT_EQ(w.Colours, map::DefaultColours());
  EXPECT_TRUE(w.MapActive);
  EXPECT_TRUE(w.Timer1.isActive());
  EXPECT_FALSE(w.Picture1->pixmap().isNull());
  EXPECT_TRUE(w.lblUpdate->text().startsWith("Last Updated: "));
  EXPECT_EQ(w.size(), QSize(829, 552));
  EXPECT_EQ(w.mnuHeader1->actions().size(), 25);
  EXPECT_EQ(w.mnuHeader2->actions().size(), 24);
  EXPECT_FALSE(frame.mapEnabled);
  EXPECT_EQ(w.mnuTray->defaultAction()->text(), "Maximize Real-Time Map Display");

  const QByteArray shots = qgetenv("GALECREST_SCREENSHOT_DIR");
  if (!shots.isEmpty()) {
    ASSERT_TRUE(QFile::remove(map::MapDataFile()));
    ASSERT_TRUE(QFile::copy(QStringLiteral(GALECREST_MAP_FIXTURES "/ActiveWWA_OK.txt"), map::MapDataFile()));
    w.ChooseState(w.mnuHeader2->actions().at(9));  // Oklahoma
    w.show();
    w.grab().save(QString::fromLocal8Bit(shots) + "/map.png");
  }
}

TEST_F(MapWindowTest, AFirstOpeningMapsTheStateOfTheLocations) {
  // Marine zones first, then Iowa's counties: the first state that has a map.
  gLocationSet.states = {"AM", "ia", "NE"};
  MapWindow& w = Open();
  EXPECT_EQ(w.windowTitle(), "Current Watches and Warnings for Iowa");
  EXPECT_EQ(Ticked(w), QStringList{"Iowa - IA"});
  w.close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  // A state once shown is kept, whatever the locations.
  gLocationSet.states = {"TX"};
  EXPECT_EQ(Open().windowTitle(), "Current Watches and Warnings for Iowa");
  gLocationSet = LocationSet();
}

TEST_F(MapWindowTest, TheSavedStateAndTheStateMenus) {
  setting::Save(settings, setting::MapAbbrev, "MT");
  setting::Save(settings, setting::MapState, "Montana");
  MapWindow& w = Open();
  EXPECT_EQ(Ticked(w), QStringList{"Montana - MT"});
  EXPECT_EQ(w.windowTitle(), "Current Watches and Warnings for Montana");
  QAction* nebraska = w.mnuHeader2->actions().first();
  w.ChooseState(nebraska);
  EXPECT_EQ(Ticked(w), QStringList{"Nebraska - NE"}) << "one tick over both menus";
  EXPECT_EQ(w.StateCode, "NE");
  EXPECT_EQ(w.StateName, "Nebraska");
  EXPECT_TRUE(w.Timer1.isActive());
}

TEST_F(MapWindowTest, AStateNoItemCarriesDrawsNothing) {
  setting::Save(settings, setting::MapAbbrev, "ZZ");
  MapWindow& w = Open();
  EXPECT_TRUE(Ticked(w).isEmpty());
  EXPECT_TRUE(w.Picture1->pixmap().isNull());
  EXPECT_FALSE(w.Timer1.isActive());
}

TEST_F(MapWindowTest, LegendColours) {
  QStringList stored;
  for (int k = 0; k < 10; ++k) stored << QString("x:%1").arg(k + 1);
  ASSERT_TRUE(testing_support::writeFile(map::MapColoursFile(), stored.join("\r\n").toLatin1()));
  MapWindow& w = Open();
  EXPECT_EQ(w.Colours[9], map::FromColourValue(10));
  EXPECT_EQ(w.Colours[10], map::DefaultColours()[10]);

  // A choice is snapped; a colour another entry holds is warned about, and kept.
  MapWindow::SetColourChooser([](const QColor&) { return QColor(250, 7, 130); });
  w.ChooseColour(3);
  EXPECT_EQ(w.Colours[3], qRgb(255, 0, 128));
  // Ice Storm took a stored colour; Wind Chill keeps the default (255, 0, 128).
  ASSERT_EQ(messages.size(), 1) << messages.join("\n").toStdString();
  EXPECT_EQ(messages[0],
            "Galecrest Warning: WARNING: The color you have selected is the same color as \r\n"
            "Wind Chill Warning\r\nPlease make sure that one of these settings is changed so that\r\n"
            "Galecrest will function correctly.");
  messages.clear();
  MapWindow::SetColourChooser([](const QColor&) { return std::nullopt; });
  const QRgb before = w.Colours[0];
  w.ChooseColour(0);
  EXPECT_EQ(w.Colours[0], before);
  EXPECT_TRUE(messages.isEmpty()) << "cancelled: nothing";

  // Closing while shown writes all 32 colours.
  w.show();
  w.close();
  const QStringList lines = map::ReadLines(map::MapColoursFile()).value();
  ASSERT_EQ(lines.size(), 32);
  EXPECT_EQ(lines[3], "Areal/River Flood Warning:" + QString::number(map::ColourValue(qRgb(255, 0, 128))));
  EXPECT_TRUE(frame.mapEnabled) << "the Map button is back";
  EXPECT_EQ(MapWindowIfOpen(), nullptr);
}

TEST_F(MapWindowTest, ClosingWhileHiddenKeepsTheColoursButStoresTheState) {
  ASSERT_TRUE(testing_support::writeFile(map::MapColoursFile(), "kept"));
  MapWindow& w = Open();
  w.ChooseState(w.mnuHeader1->actions().at(13));  // Iowa
  w.mnuStartup->setChecked(true);
  w.hide();
  w.close();
  EXPECT_EQ(readFile(map::MapColoursFile()), "kept");
  EXPECT_EQ(setting::Get(settings, setting::MapAbbrev), "IA");
  EXPECT_EQ(setting::Get(settings, setting::MapState), "Iowa");
  EXPECT_EQ(setting::Get(settings, setting::MapStartup), "True");
  EXPECT_TRUE(frame.mapEnabled);
}

TEST_F(MapWindowTest, NoToTheUnpackingChangesNothing) {
  answer = false;
  MapWindow& w = Open();
  EXPECT_FALSE(QDir(map::MapsFolder()).exists());
  EXPECT_TRUE(w.Picture1->pixmap().isNull()) << "no maps: nothing drawn";
}

// The map's files replaced by what is no file to read (a named pipe, a link
// to /dev/zero, a file the program may not read): the window opens without
// waiting on the pipe or reading the device without end, and the log says
// which file cannot be read and why; the file is left as it is while the
// window is open.
TEST_F(MapWindowTest, MapFilesThatCannotBeReadAreLoggedAndNeverWaitedOn) {
  using testing_support::InPlaceOfFile;
  delete &Open();  // the maps unpacked
  const struct {
    const char* file;
    const char* logged;  // %1: why
  } cases[] = {
      {"temp/ActiveWWA.txt", "75 : Path/File access error: temp/ActiveWWA.txt cannot be read (%1)"},
      {"mapborders.ini", "53 : mapborders.ini cannot be read (%1)"},
      {"mapcolors.ini", "75 : Path/File access error: mapcolors.ini cannot be read (%1)"},
      {"cities.txt", "75 : Path/File access error: cities.txt cannot be read (%1)"},
      {"counties.txt", "75 : Path/File access error: counties.txt cannot be read (%1)"},
      {"Maps/AL_zone.gif", "53 : The map files of AL do not load (AL_zone.gif: %1)."},
  };
  const QString log = env.home() + "/galecrest.log";
  for (const auto& c : cases) {
    const QString path = platform::programPath(c.file);
    const QByteArray original = readFile(path);
    for (const InPlaceOfFile::Kind kind : InPlaceOfFile::kAll) {
      SCOPED_TRACE(std::string(c.file) + ", " + InPlaceOfFile::Name(kind));
      QFile::remove(log);
      {
        InPlaceOfFile there(path, kind, original);
        ASSERT_TRUE(there.made());
        MapWindow& w = Open();
        EXPECT_FALSE(there.WaitedOn()) << "the window waited on the pipe";
        EXPECT_TRUE(there.Intact());
        delete &w;  // (closing writes the colours over mapcolors.ini, never into it)
      }
      const QString why = kind == InPlaceOfFile::NoRight ? "no right to read it" : "not a file";
      EXPECT_TRUE(QString::fromUtf8(readFile(log)).contains(QString::fromLatin1(c.logged).arg(why)))
          << readFile(log).toStdString();
      EXPECT_TRUE(questions.size() == 1) << "the maps are not offered again";
    }
    QFile::remove(path);
    ASSERT_TRUE(testing_support::writeFile(path, original));
  }
}

}  // namespace

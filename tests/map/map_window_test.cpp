// The map window driven offscreen over the shipped base maps: its first
// opening, the state menus, an unknown state, the legend colours and
// mapcolors.ini, the unpacking question, closing.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

#include "map/map_state.h"
#include "map/windows/map_window.h"
#include "map/windows/map_windows.h"
#include "platform/message_box.h"
#include "platform/program_folder.h"
#include "platform/registry.h"
#include "platform/system_info.h"
#include "platform/windows/dialogs.h"
#include "shell/commands.h"
#include "shell/main_frame.h"
#include "shell/program_state.h"
#include "shell/reg_settings.h"
#include "shell/settings_schema.h"
#include "support/answer_box.h"
#include "support/find_control.h"
#include "support/in_place.h"
#include "support/pointer.h"
#include "support/test_env.h"
#include "support/wait.h"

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
    platform::setChoiceHandler({});
    platform::setModelessMessageHandler({});
    platform::setAsyncQuestionHandler({});
    platform::setInternetConnectedOverride(std::nullopt);
    for (QWidget* top : QApplication::topLevelWidgets())
      if (qobject_cast<QMessageBox*>(top)) delete top;
    MapWindow::SetColourChooser({});
  }
  MapWindow& Open() {
    PublishingWindows publishing;
    publishing.OpenMap();
    EXPECT_NE(MapWindowIfOpen(), nullptr);
    return *MapWindowIfOpen();
  }
  // The box of that object name open on the screen, whose text starts so.
  static QMessageBox* OpenBox(const char* name, const QString& text) {
    for (QWidget* top : QApplication::topLevelWidgets()) {
      auto* box = qobject_cast<QMessageBox*>(top);
      if (box && box->objectName() == QLatin1String(name) && box->isVisible() && box->text().startsWith(text))
        return box;
    }
    return nullptr;
  }
  static QMessageBox* OpenQuestion() {
    return OpenBox("awaitedQuestion", "Are you sure you would like to install the basemaps into the ");
  }
  // A click on the box's button of that caption, where it is drawn.
  static void Click(QMessageBox* box, const QString& caption) {
    for (QAbstractButton* button : box->buttons())
      if (button->text().remove('&') == caption) {
        testing_support::ClickOn(button);
        return;
      }
    ADD_FAILURE() << "no button " << caption.toStdString();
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

// A mapcolors.ini that is there but cannot be read (a file the user may not
// read, one past the readers' cap): the legend says that the colours are
// not saved into it, and closing the window, shown, after a colour was
// chosen leaves the file as it is.
TEST_F(MapWindowTest, AMapcolorsIniThatCannotBeReadIsSaidAndNeverWrittenOver) {
  using testing_support::UnreadableFile;
  delete &Open();  // the maps unpacked
  QStringList stored;
  for (int k = 0; k < 32; ++k) stored << QString("x:%1").arg(k + 1);
  const QByteArray kept = stored.join("\r\n").toLatin1() + "\r\n";
  MapWindow::SetColourChooser([](const QColor&) { return QColor(250, 7, 130); });
  for (const UnreadableFile::Kind kind : UnreadableFile::kAll) {
    UnreadableFile file(map::MapColoursFile(), kind, kept);
    SCOPED_TRACE(file.Why());
    ASSERT_TRUE(file.made());
    MapWindow& w = Open();
    w.show();
    auto* said = testing_support::Find<QLabel>(w, "lblColoursNotSaved");
    EXPECT_TRUE(said->isVisible());
    EXPECT_EQ(said->text(),
              QString("mapcolors.ini cannot be read (%1): the colours are not saved into it").arg(file.Why()));
    EXPECT_EQ(w.Colours, map::DefaultColours());
    testing_support::ClickOn(w.lblProduct[3]);
    EXPECT_EQ(w.Colours[3], qRgb(255, 0, 128)) << "the choice holds for the run";
    w.close();
    EXPECT_EQ(MapWindowIfOpen(), nullptr);
    EXPECT_TRUE(file.Unchanged()) << "written over";
  }
  // A file that can be read is not said.
  ASSERT_TRUE(testing_support::writeFile(map::MapColoursFile(), kept));
  MapWindow& w = Open();
  EXPECT_FALSE(testing_support::Find<QLabel>(w, "lblColoursNotSaved")->isVisibleTo(&w));
  EXPECT_EQ(w.Colours[3], map::FromColourValue(4));
}

// No to the unpacking changes nothing on disk; the window says that the
// base maps are not installed and how to unpack them, and the log says why
// the map is not drawn (once, not at every refresh).
TEST_F(MapWindowTest, NoToTheUnpackingChangesNothing) {
  answer = false;
  MapWindow& w = Open();
  EXPECT_FALSE(QDir(map::MapsFolder()).exists());
  EXPECT_TRUE(w.Picture1->pixmap().isNull()) << "no maps: nothing drawn";
  EXPECT_EQ(w.lblUpdate->text(), "The base maps are not installed");
  EXPECT_EQ(w.Picture1->text(),
            "The base maps are not installed.\n\n"
            "To unpack them from maps.zip, choose\nUnzip State Maps... in the File menu.");
  const QString entry =
      "The map of Alabama is not drawn: its base maps are not installed (AL_background.gif is not in Maps). Unzip "
      "State Maps... in the map window's File menu unpacks them from maps.zip.";
  EXPECT_EQ(QString::fromUtf8(readFile(env.home() + "/galecrest.log")).count(entry), 1)
      << readFile(env.home() + "/galecrest.log").toStdString();
  w.PlotMap();
  EXPECT_EQ(QString::fromUtf8(readFile(env.home() + "/galecrest.log")).count(entry), 1) << "logged once";

  const QByteArray shots = qgetenv("GALECREST_SCREENSHOT_DIR");
  if (!shots.isEmpty()) {
    w.show();
    w.grab().save(QString::fromLocal8Bit(shots) + "/map-no-base-maps.png");
  }
}

// With the desktop's own boxes, answered as a user answers them: the offer
// to unpack the base maps waits beside the window, which opens, shows its
// state and runs its refresh without waiting for the answer (the File
// menu's "Unzip State Maps..." waits for it too).  Yes unpacks maps.zip and
// draws the map; No changes nothing; a window closed while the question
// waits is not touched by the answer (the maps are unpacked all the same);
// one opened again meanwhile asks nothing more (one offer for the program)
// and takes the answer; an unpacking that fails is logged and said in a box
// that waits for no click.
TEST_F(MapWindowTest, TheUnpackingQuestionHoldsNothing) {
  platform::installDesktopDialogs();
  platform::setInternetConnectedOverride(false);  // the refresh downloads nothing
  const struct {
    const char* what;
    const char* click;
    bool closeFirst;   // the window closed while the question waits
    bool reopen;       // and opened again
    bool mapsIsAFile;  // Maps/ cannot be made
  } cases[] = {
      {"Yes", "Yes", false, false, false},
      {"No", "No", false, false, false},
      {"the window closed, then Yes", "Yes", true, false, false},
      {"the window closed and opened again, then Yes", "Yes", true, true, false},
      {"the window closed and opened again, then No", "No", true, true, false},
      {"Yes, and the unpacking fails", "Yes", false, false, true},
  };
  const QString log = env.home() + "/galecrest.log";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    QDir(map::MapsFolder()).removeRecursively();
    QFile::remove(map::MapsFolder());
    QFile::remove(log);
    if (c.mapsIsAFile) {
      ASSERT_TRUE(testing_support::writeFile(map::MapsFolder(), "a file where the folder goes"));
    }
    // A box that holds the opening (one of its own event loop) is answered No.
    const auto held = testing_support::AnswerNextBox(testing_support::ClickButton("No"));
    MapWindow& w = Open();
    EXPECT_FALSE(held->seen) << "the question held the window's opening";
    QMessageBox* question = OpenQuestion();
    ASSERT_NE(question, nullptr) << "no question waits";
    EXPECT_EQ(question->windowTitle(), "Galecrest Map Installation");
    EXPECT_EQ(question->text(), "Are you sure you would like to install the basemaps into the " +
                                    QDir::toNativeSeparators(map::MapsFolder()) + " directory?");
    EXPECT_EQ(w.windowTitle(), "Current Watches and Warnings for Alabama");
    EXPECT_TRUE(w.MapActive);
    // The first refresh comes and goes while the question waits (and draws
    // nothing: the maps are not there yet).
    EXPECT_TRUE(testing_support::WaitUntil([&] { return w.Timer1.interval() == 60000 && w.Timer1.isActive(); }))
        << "the refresh does not run while the question waits";
    EXPECT_TRUE(w.Picture1->pixmap().isNull()) << "no maps yet";
    QAction* unzip = testing_support::Action(w, "mnuUnzip");
    EXPECT_FALSE(unzip->isEnabled()) << "one question at a time";
    QPointer<MapWindow> window(&w);
    if (c.closeFirst) {
      w.close();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      ASSERT_TRUE(window.isNull());
      ASSERT_EQ(OpenQuestion(), question) << "the question stays";
    }
    if (c.reopen) {
      window = &Open();
      unzip = testing_support::Action(*window, "mnuUnzip");
      int open = 0;
      for (QWidget* top : QApplication::topLevelWidgets())
        if (qobject_cast<QMessageBox*>(top) && top->isVisible()) ++open;
      EXPECT_EQ(open, 1) << "one offer for the program";
      EXPECT_EQ(OpenQuestion(), question);
      EXPECT_FALSE(unzip->isEnabled()) << "one question at a time";
      EXPECT_TRUE(testing_support::WaitUntil([&] {
        return window->Timer1.interval() == 60000 && window->Timer1.isActive();
      })) << "the refresh does not run while the question waits";
    }
    Click(question, c.click);
    ASSERT_TRUE(testing_support::WaitUntil([&] { return OpenQuestion() == nullptr; })) << "the question stays open";
    if (c.mapsIsAFile) {
      QMessageBox* failure = nullptr;
      ASSERT_TRUE(testing_support::WaitUntil([&] {
        return (failure = OpenBox("modelessMessage", "Could not install basemap files: ")) != nullptr;
      })) << "the failure is not said in a box that waits for no click";
      EXPECT_EQ(failure->windowTitle(), "Galecrest Error");
      EXPECT_TRUE(failure->text().contains(QDir::toNativeSeparators(map::MapsFolder())))
          << failure->text().toStdString();
      EXPECT_TRUE(testing_support::readFile(log).contains("Could not unzip: "))
          << testing_support::readFile(log).toStdString();
      EXPECT_TRUE(QFileInfo(map::MapsFolder()).isFile());
      EXPECT_TRUE(w.Picture1->pixmap().isNull());
      EXPECT_TRUE(unzip->isEnabled());
      failure->close();
    } else if (QByteArray(c.click) == "No") {
      EXPECT_TRUE(testing_support::WaitUntil([&] { return unzip->isEnabled(); })) << "the answer was not taken";
      EXPECT_FALSE(QFileInfo::exists(map::MapsFolder())) << "No changes nothing";
      EXPECT_TRUE(window->Picture1->pixmap().isNull());
      // (Its status line may say that there is no connection.)
      EXPECT_TRUE(window->Picture1->text().startsWith("The base maps are not installed.\n"))
          << window->Picture1->text().toStdString();
    } else {
      EXPECT_TRUE(testing_support::WaitUntil([&] { return QFile::exists(map::MapsFolder() + "/AL_county.gif"); }));
      if (window) {
        EXPECT_TRUE(testing_support::WaitUntil([&] { return !window->Picture1->pixmap().isNull(); })) << "no map drawn";
        EXPECT_TRUE(window->lblUpdate->text().startsWith("Last Updated: ")) << window->lblUpdate->text().toStdString();
        EXPECT_TRUE(unzip->isEnabled());
      } else {
        EXPECT_EQ(MapWindowIfOpen(), nullptr);
      }
    }
    EXPECT_FALSE(held->seen) << "a box held the window";
    delete window.data();
  }
}

// The File menu's "Unzip State Maps..." asks the same question and unpacks
// the maps again on Yes; its item waits for the answer.
TEST_F(MapWindowTest, TheMenuUnpacksTheMapsAgain) {
  MapWindow& w = Open();  // the maps unpacked (the blocking question answered Yes)
  platform::installDesktopDialogs();
  ASSERT_TRUE(QFile::remove(map::MapsFolder() + "/AL_county.gif"));
  QAction* unzip = testing_support::Action(w, "mnuUnzip");
  const auto held = testing_support::AnswerNextBox(testing_support::ClickButton("No"));
  unzip->trigger();
  EXPECT_FALSE(held->seen) << "the question held the window";
  QMessageBox* question = OpenQuestion();
  ASSERT_NE(question, nullptr);
  EXPECT_FALSE(unzip->isEnabled());
  Click(question, "Yes");
  EXPECT_TRUE(testing_support::WaitUntil([&] { return QFile::exists(map::MapsFolder() + "/AL_county.gif"); }));
  EXPECT_TRUE(testing_support::WaitUntil([&] { return unzip->isEnabled(); }));
}

// A base map that is there but damaged (bytes that are no picture, an
// empty file, a picture's header alone): the map says so as it says that
// the base maps are not installed, naming the file, with how to unpack the
// maps again, and the log says it once, not at every refresh.  The File
// menu's "Unzip State Maps...", chosen with the pointer and answered Yes,
// unpacks them again and the map is drawn.
TEST_F(MapWindowTest, ADamagedBaseMapIsSaidOnTheMapWithHowToUnpackTheMapsAgain) {
  delete &Open();  // the maps unpacked (the question answered Yes)
  const struct {
    const char* file;
    QByteArray bytes;
  } cases[] = {
      {"AL_county.gif", "these bytes are no picture\r\n"},
      {"AL_background.gif", ""},
      {"AL_overlay.gif", "GIF89a"},
  };
  const QString log = env.home() + "/galecrest.log";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const QString path = map::MapsFolder() + "/" + c.file;
    const QByteArray shipped = readFile(path);
    ASSERT_FALSE(shipped.isEmpty());
    ASSERT_TRUE(testing_support::writeFile(path, c.bytes));
    QFile::remove(log);
    const int asked = int(questions.size());

    MapWindow& w = Open();
    w.show();
    EXPECT_EQ(int(questions.size()), asked) << "the maps are there: no offer to unpack them";
    EXPECT_TRUE(w.Picture1->pixmap().isNull()) << "a map drawn without its base map";
    EXPECT_EQ(w.Picture1->text(), "The base map " + QString(c.file) +
                                      " cannot be read (not a picture).\n\n"
                                      "To unpack the maps again from maps.zip, choose\n"
                                      "Unzip State Maps... in the File menu.");
    EXPECT_EQ(w.lblUpdate->text(), "The base map " + QString(c.file) + " cannot be read");
    const QString entry = "53 : The map files of AL do not load (" + QString(c.file) +
                          ": not a picture). Unzip State Maps... in the map window's File menu unpacks them again "
                          "from maps.zip.";
    w.PlotMap();  // a refresh
    EXPECT_EQ(QString::fromUtf8(readFile(log)).count(entry), 1) << readFile(log).toStdString();

    // The File menu's item, as the user chooses it.
    QMenuBar* bar = w.menuBar();
    QMenu* file = testing_support::Find<QMenu>(w, "mnuFile");
    QAction* unzip = testing_support::Action(w, "mnuUnzip");
    ASSERT_TRUE(unzip->isEnabled());
    testing_support::ClickAt(bar, bar->actionGeometry(file->menuAction()).center());
    ASSERT_TRUE(testing_support::WaitUntil([&] { return file->isVisible(); })) << "the File menu did not open";
    const QRect item = file->actionGeometry(unzip);
    QTest::mouseMove(file, item.center());
    QTest::mouseClick(file, Qt::LeftButton, {}, item.center());
    EXPECT_EQ(int(questions.size()), asked + 1) << "no question";
    EXPECT_TRUE(testing_support::WaitUntil([&] { return !w.Picture1->pixmap().isNull(); })) << "no map drawn";
    EXPECT_EQ(readFile(path), shipped);
    EXPECT_TRUE(w.lblUpdate->text().startsWith("Last Updated: ")) << w.lblUpdate->text().toStdString();
    EXPECT_FALSE(w.Picture1->text().contains("cannot be read")) << w.Picture1->text().toStdString();
    delete &w;
  }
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

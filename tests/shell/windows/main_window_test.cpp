// The main window under the offscreen platform: tabs, menus and their
// commands, status texts, the ordered initialisation, the hot spots, the
// close box and the Delete key; and an update check that the exit road
// cancels while its server still holds the reply.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <optional>

#include "fake_services.h"
#include "library/library_services.h"
#include "library/windows/weather_tabs.h"
#include "platform/message_box.h"
#include "platform/program_folder.h"
#include "platform/registry.h"
#include "platform/secret_store.h"
#include "shell/commands.h"
#include "shell/hot_spots.h"
#include "shell/jumpmarks.h"
#include "shell/log.h"
#include "shell/menu_commands.h"
#include "shell/program_settings.h"
#include "shell/program_state.h"
#include "shell/reg_settings.h"
#include "shell/settings_schema.h"
#include "shell/tasks.h"
#include "shell/windows/main_window.h"
#include "support/find_control.h"
#include "support/http_test_server.h"
#include "support/in_place.h"
#include "support/pointer.h"
#include "support/store_holder.h"
#include "support/test_env.h"
#include "support/wait.h"

using testing_support::readFile;
using testing_support::writeFile;

namespace {

using testing_support::Action;
using testing_support::Find;

// The menu bar's entries, walked into their submenus.
void CollectActions(QMenu* menu, QList<QAction*>* out) {
  for (QAction* a : menu->actions()) {
    if (a->isSeparator()) continue;
    if (a->menu())
      CollectActions(a->menu(), out);
    else
      out->append(a);
  }
}

class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::installShippedData(QStringLiteral(GALECREST_SOURCE_DATA_DIR), env.home());
    OptionsForTests().dataSource = DataSource::Internet;
    gExiting = gStopRequested = false;
  }
  void TearDown() override { RunningTasks::Instance().Reset(); }
  testing_support::ScopedProgramEnv env;
  platform::Registry registry{env.registryPath()};
  CRegSettings settings{"Galecrest", &registry};
  FakeServices services;
  CommandTable& commands = CommandTable::Instance();
};

TEST_F(MainWindowTest, TabsMenusAndStatusAfterInitialisation) {
  MainWindow w(settings, commands);
  auto* tabs = Find<QTabWidget>(w, "SSTab1");
  QStringList captions;
  for (int i = 0; i < tabs->count(); ++i) captions << tabs->tabText(i);
  EXPECT_EQ(captions, QStringList({"Bulletins", "Storm Reports", "Current Conditions", "Text Data", "Graphical Data",
                                   "Jumpmarks/News"}));
  QStringList menus;
  for (QAction* a : w.menuBar()->actions())
    if (a->isVisible()) menus << a->text();
  EXPECT_EQ(menus, QStringList({"&File", "&Setup", "&National", "&Tropical", "&Bookmarks", "&Plug-ins", "&Help"}));
  EXPECT_EQ(Action(w, "mnuDownload")->shortcut(), QKeySequence(Qt::Key_F1));
  EXPECT_EQ(Action(w, "mnuExit")->text(), "E&xit");
  EXPECT_EQ(Action(w, "mnuSearch")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_F));
  EXPECT_FALSE(Action(w, "mnuSPCSevere")->isEnabled());
  EXPECT_EQ(Find<QMenu>(w, "mnuTray")->defaultAction(), Action(w, "mnuMaximize"));

  services.captions = {"29.1830  TORLOTIL - Tornado Warnings"};
  settings.SaveSetting("Settings", "SWRState", "Oklahoma");
  settings.SaveSetting("Settings", "SWRLoc2", "Nowhere");
  const QStringList failed = w.InitForm();
  EXPECT_TRUE(failed.isEmpty()) << failed.join(", ").toStdString();
  EXPECT_EQ(w.SatelliteRegions().size(), 26u);
  EXPECT_GT(w.RadarSites().size(), 100u);
  EXPECT_EQ(w.windowTitle(), " Galecrest V4.2");
  EXPECT_EQ(w.Status(), "Status: OK");
  EXPECT_EQ(w.TrayTip(), " Status:OK ");
  EXPECT_EQ(tabs->currentIndex(), 0);
  EXPECT_EQ(gServerURLs[0], PrimaryProductFolder());
  EXPECT_TRUE(gServerURLs[0].endsWith("/weather/"));
  EXPECT_EQ(Find<QComboBox>(w, "cmbSWRState0")->count(), 59);
  EXPECT_EQ(Find<QComboBox>(w, "cmbSWRState0")->currentText(), "Oklahoma");
  EXPECT_EQ(Find<QComboBox>(w, "cmbSWRLoc0")->count(), 2) << "the region's locations listed";
  EXPECT_EQ(Find<QComboBox>(w, "cmbSWRLoc0")->currentText(), "") << "no location saved: none chosen";
  EXPECT_FALSE(w.PanelHasLocation(0));
  EXPECT_EQ(Find<QComboBox>(w, "cmbSWRState1")->currentText(), "Alabama");
  EXPECT_EQ(Find<QComboBox>(w, "cmbSWRLoc1")->currentText(), "Nowhere");
  EXPECT_TRUE(w.PanelHasLocation(1));
  EXPECT_EQ(Options().emwinTextDir, env.home() + "/EMWINIngest/Text/");
  EXPECT_EQ(Options().emwinVersions, 1);
  EXPECT_EQ(Find<QLineEdit>(w, "txtCityStateZip")->text(), "New York, NY");
  EXPECT_EQ(Find<QPushButton>(w, "cmdJumpmark0")->text(), gJumpmarks[0].Caption);
  EXPECT_FALSE(gJumpmarks[0].Caption.isEmpty());
  EXPECT_FALSE(Action(w, "mnuBookmarkAdd")->isEnabled());
  EXPECT_FALSE(Find<QPushButton>(w, "cmdBookmark")->isEnabled());
  EXPECT_EQ(Action(w, "mnuBookmark0")->text(), "29.1830  TORLOTIL - Tornado Warnings");
  EXPECT_EQ(w.findChildren<QAction*>(QRegularExpression("^mnuBookmark\\d+$")).size(), 1);
  EXPECT_EQ(Find<QComboBox>(w, "cmbLoop")->currentText(), "3 Hours");
}

// Every menu entry either does something or is greyed; an entry lights up
// when its part installs the command, and runs it.
TEST_F(MainWindowTest, EntriesWithoutACommandAreGreyed) {
  ResetServices();  // no part of the program installed
  MainWindow w(settings, commands);
  // The entries the window serves itself.
  const QStringList own = {"mnuStop", "mnuExit", "mnuCopy", "mnuLogNormal", "mnuLogVerbose"};
  QList<QAction*> entries;
  for (QAction* top : w.menuBar()->actions())
    if (top->menu()) CollectActions(top->menu(), &entries);
  ASSERT_GE(entries.size(), 24);
  QStringList enabled;
  for (QAction* a : entries)
    if (a->isEnabled()) enabled << a->objectName();
  EXPECT_EQ(enabled, own);
  for (const char* name : {"cmdUpdate", "cmdRemove", "cmdMap", "cmdHWR0", "cmdJumpmark3", "cmdLinkChange3"})
    EXPECT_FALSE(Find<QPushButton>(w, name)->isEnabled()) << name;

  QList<int> glossary;
  commands.Install(Command::Glossary, [&](int index) { glossary << index; });
  EXPECT_TRUE(Action(w, "mnuGlossary")->isEnabled());
  Action(w, "mnuGlossary")->trigger();
  EXPECT_EQ(glossary, QList<int>({0}));
  commands.Remove(Command::Glossary);
  EXPECT_FALSE(Action(w, "mnuGlossary")->isEnabled());

  // An indexed command gets the control's index; the program's own greying
  // (a check running) holds while the command is installed.
  QList<int> links;
  commands.Install(Command::OpenJumpmark, [&](int index) { links << index; });
  Find<QPushButton>(w, "cmdJumpmark7")->click();
  EXPECT_EQ(links, QList<int>({7}));
  commands.Remove(Command::OpenJumpmark);

  FakeServices installed;  // the services install their commands
  EXPECT_TRUE(Action(w, "mnuDownload")->isEnabled());
  EXPECT_TRUE(Find<QPushButton>(w, "cmdHWR1")->isEnabled());
  w.SetCommandEnabled(Command::ManualUpdate, false);
  EXPECT_FALSE(Action(w, "mnuDownload")->isEnabled());
  EXPECT_FALSE(Find<QPushButton>(w, "cmdUpdate")->isEnabled());
  EXPECT_FALSE(Action(w, "mnuUpdate")->isEnabled());
  w.SetCommandEnabled(Command::ManualUpdate, true);
  Action(w, "mnuUpdate")->trigger();
  Find<QPushButton>(w, "cmdHWR1")->click();
  Action(w, "mnuDownloadNtl")->trigger();
  EXPECT_EQ(installed.log, QStringList({"GetWarnings", "RefreshPanel 1", "SPCDL"}));
}

TEST_F(MainWindowTest, EachInitialisationStepRunsOnItsOwn) {
  QFile::remove(platform::programPath("URLS.ini"));
  writeFile(platform::programPath("satsites.txt"), "10,20,GOES-E,East\r\n30,40,GOES-W,West, Pacific");
  writeFile(platform::programPath("nationalsites.txt"), "1,2,KTLX Oklahoma City\n3,4,KINX Tulsa, OK\n");
  settings.SaveSetting("Settings", "EMWINVersions", "two");
  MainWindow w(settings, commands);
  const QStringList failed = w.InitForm();
  EXPECT_EQ(failed, QStringList({"EMWIN folders", "links"}));
  EXPECT_EQ(Find<QLineEdit>(w, "txtCityStateZip")->text(), "New York, NY") << "steps after a failure still run";
  EXPECT_EQ(Find<QComboBox>(w, "cmbLoop")->currentText(), "3 Hours");
  // Every line is a spot, the last one too; the last field keeps its commas.
  EXPECT_EQ(w.SatelliteRegions().size(), 26u);
  EXPECT_EQ(w.SatelliteRegions()[1], QStringList({"30", "40", "GOES-W", "West, Pacific"}));
  EXPECT_EQ(w.SatelliteRegions()[2], QStringList({"", "", "", ""}));
  ASSERT_EQ(w.RadarSites().size(), 2u);
  EXPECT_EQ(w.RadarSites()[1], QStringList({"3", "4", "KINX Tulsa, OK"}));
  const QString log = QString::fromUtf8(readFile(LogFilePath()));
  EXPECT_TRUE(log.contains("Step 12 (links) failed"));
  EXPECT_TRUE(log.contains("Step 10 (EMWIN folders) failed"));
}

// What the last run's end could not save is said once, where the user
// reads it: in a note of its own, which names each setting, says that they
// need setting again and waits for no click.  The status line says nothing
// of it: no word there turns red, and the window keeps its size.  A save of
// other settings leaves the note; the save of those settings, though it
// changes nothing, takes it away.
TEST_F(MainWindowTest, WhatTheLastEndCouldNotSaveIsSaidOnceUntilThoseSettingsAreSaved) {
  {  // The last run: another program reads the store from the window's save to the exit.
    platform::Registry lastStore(env.registryPath());
    CRegSettings last("Galecrest", &lastStore);
    ProgramSettingsForm first;
    first.Load(last);
    ASSERT_EQ(first.Save(last), std::nullopt);
    testing_support::StoreHolder other(env.registryPath(), testing_support::StoreHolder::Reading, 20000);
    ASSERT_TRUE(other.holding());
    ProgramSettingsForm window;
    window.Load(last);
    window.SetSPCLocal(1);
    window.txtTimer.SetText("9");
    EXPECT_EQ(window.Save(last), std::nullopt);
    last.SaveUnsavedAtExit();
  }
  const QString stored = settings.GetSetting("Settings", "Time", "x");
  ASSERT_NE(stored, "9");

  // The next start.
  settings.SayNotSavedAtLastEnd(CRegSettings::NotSavedAtLastEnd(readFile(LogFilePath())));
  MainWindow w(settings, commands);
  const QStringList failed = w.InitForm();
  EXPECT_TRUE(failed.isEmpty()) << failed.join(", ").toStdString();
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  QPointer<QMessageBox> note;
  ASSERT_TRUE(testing_support::WaitUntil([&] {
    note = w.findChild<QMessageBox*>("msgLostSettings");
    return note && note->isVisible();
  }));
  EXPECT_EQ(note->text(),
            "Settings not saved when Galecrest last ended: \"Alarm/Display only Storm Prediction Center weather "
            "watches\" and \"Check for new warnings every\" of Galecrest Program Settings (the settings store is in "
            "use by another program); they keep the values stored before. Please set them again.");
  EXPECT_FALSE(note->isModal());
  const int height = w.height();
  auto* statusLine = Find<QLabel>(w, "StatusBar1Panel1");
  w.SetStatus("There are new warnings");
  QCoreApplication::processEvents();
  EXPECT_EQ(w.Status(), "There are new warnings");
  EXPECT_TRUE(statusLine->styleSheet().isEmpty()) << statusLine->styleSheet().toStdString();

  ASSERT_TRUE(settings.SaveSetting("Settings", "CrawlTime", "10"));
  QCoreApplication::processEvents();
  EXPECT_TRUE(note && note->isVisible()) << "gone at a save of another setting";

  ProgramSettingsForm again;
  again.Load(settings);
  EXPECT_EQ(again.txtTimer.Text(), stored);
  EXPECT_EQ(again.Save(settings), std::nullopt);
  EXPECT_TRUE(testing_support::WaitUntil([&] { return !note || !note->isVisible(); }));
  EXPECT_EQ(w.height(), height);
  EXPECT_TRUE(statusLine->styleSheet().isEmpty());
}

// A URLS.ini that is there but cannot be read (a file the user may not
// read, one past the readers' cap, a named pipe, a link to /dev/zero) is
// said on the status line, red, for the run, in the link editor where a
// link is changed, and in the log with why; the exit leaves it as it is
// and the links' passwords in the secret service with it.  A missing one
// is written at the exit, as ever, with the edits of the run.
TEST_F(MainWindowTest, AURLSIniThatCannotBeReadIsSaidAndNeverWrittenOver) {
  using testing_support::InPlaceOfFile;
  using testing_support::UnreadableFile;
  platform::KeychainSecretStore keychain{testing_support::testSecretService()};
  CRegSettings linkSettings{"Galecrest", &registry, &keychain};
  const QString links = JumpmarksPath();
  const QByteArray shipped = readFile(links);
  ASSERT_EQ(shipped.count("\r\n"), 80);
  const struct {
    const char* what;
    std::optional<UnreadableFile::Kind> unreadable;
    std::optional<InPlaceOfFile::Kind> notAFile;  // neither: no file
  } cases[] = {
      {"no right to read it", UnreadableFile::NoRight, std::nullopt},
      {"too large", UnreadableFile::TooLarge, std::nullopt},
      {"a named pipe", std::nullopt, InPlaceOfFile::NamedPipe},
      {"a link to /dev/zero", std::nullopt, InPlaceOfFile::LinkToZero},
      {"missing", std::nullopt, std::nullopt},
  };
  // The "!" buttons' command, as the library's windows install it.
  commands.Install(Command::EditJumpmark, [](int index) { JumpmarkEditor::Shared().Fill(index); });
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(setting::Save(linkSettings, setting::JumpmarkPassword(3), "s3cret"));
    QFile::remove(links);
    std::optional<UnreadableFile> unreadable;
    std::optional<InPlaceOfFile> notAFile;
    QString said;
    if (c.unreadable) {
      unreadable.emplace(links, *c.unreadable, shipped);
      ASSERT_TRUE(unreadable->made());
      said = QString("URLS.ini cannot be read (%1): the links are not saved into it").arg(unreadable->Why());
    } else if (c.notAFile) {
      notAFile.emplace(links, *c.notAFile, shipped);
      ASSERT_TRUE(notAFile->made());
      said = "URLS.ini cannot be read (not a file): the links are not saved into it";
    }
    gExiting = gStopRequested = false;
    // The log names the file and why the links were not loaded.
    const QString step =
        "Step 12 (links) failed: " + (said.isEmpty() ? QString("URLS.ini not found") : said.section(':', 0, 0));
    const qsizetype loggedBefore = QString::fromUtf8(readFile(LogFilePath())).count(step);

    auto* w = new MainWindow(linkSettings, commands);
    w->InitForm();
    w->show();
    auto* status = Find<QLabel>(*w, "StatusBar1Panel1");
    if (!said.isEmpty()) {
      EXPECT_EQ(status->text(), said);
      EXPECT_TRUE(status->styleSheet().contains("#b00000")) << "said as a failure";
    } else {
      EXPECT_EQ(status->text(), "Status: OK");
    }
    const QString logged = QString::fromUtf8(readFile(LogFilePath()));
    EXPECT_EQ(logged.count(step), loggedBefore + 1) << logged.toStdString();

    // The link editor, opened by the "!" of a link on its tab, says it where
    // the edit is made; the edit holds for the run.
    auto* tabs = Find<QTabWidget>(*w, "SSTab1");
    testing_support::ClickAt(tabs->tabBar(), tabs->tabBar()->tabRect(5).center());
    ASSERT_EQ(tabs->currentIndex(), 5);
    testing_support::ClickOn(Find<QPushButton>(*w, "cmdLinkChange3"));
    JumpmarkEditor* editor = JumpmarkEditor::IfOpen();
    ASSERT_NE(editor, nullptr);
    auto* notSaved = Find<QLabel>(*editor, "lblNotSaved");
    ASSERT_NE(notSaved, nullptr);
    EXPECT_EQ(notSaved->isVisible(), !said.isEmpty());
    EXPECT_EQ(notSaved->text(), said);
    editor->txtCaption->selectAll();
    QTest::keyClicks(editor->txtCaption, "Edited");
    editor->txtPassword->selectAll();
    QTest::keyClicks(editor->txtPassword, "edited");
    testing_support::ClickOn(editor->cmdSave);
    EXPECT_EQ(gJumpmarks[3].Caption, "Edited");
    // File > Exit, and the shutdown timer's tick: the exit road to its end.
    QTimer::singleShot(0, w, [w] {
      Action(*w, "mnuExit")->trigger();
      w->Road().ShutdownTick();
    });
    QTimer::singleShot(8000, w, [] { QCoreApplication::exit(99); });
    EXPECT_EQ(QApplication::exec(), 0) << "the event loop went on after the exit";
    delete w;

    if (said.isEmpty()) {
      EXPECT_EQ(readFile(links).count("\r\n"), 80) << "the missing file is written";
      EXPECT_TRUE(readFile(links).contains("\r\nEdited\r\n"));
      continue;
    }
    if (notAFile) {
      EXPECT_FALSE(notAFile->WaitedOn()) << "the program waited on the pipe";
      EXPECT_TRUE(notAFile->Intact()) << "written over";
    } else {
      EXPECT_TRUE(unreadable->Unchanged()) << "written over";
    }
    EXPECT_EQ(setting::Get(linkSettings, setting::JumpmarkPassword(3)), "s3cret") << "a password was deleted";
  }
  setting::Delete(linkSettings, setting::JumpmarkPassword(3));
  commands.Remove(Command::EditJumpmark);
  gJumpmarks = {};
}

TEST(HotSpots, TooManySatelliteRegionsIsAFailure) {
  testing_support::ScopedProgramEnv env;
  QByteArray many;
  for (int i = 0; i < 27; ++i) many += "1,2,R,Name\n";
  writeFile(env.root() + "/satsites.txt", many);
  EXPECT_FALSE(ReadSatelliteRegions(env.root() + "/satsites.txt"));
  EXPECT_FALSE(ReadRadarSites(env.root() + "/missing.txt"));
}

TEST_F(MainWindowTest, WithoutATrayTheCloseBoxMinimises) {
  MainWindow w(settings, commands);
  w.InitForm();
  w.show();
  ASSERT_FALSE(w.HasTray()) << "the offscreen platform has no tray";
  w.close();
  EXPECT_TRUE(w.isVisible());
  EXPECT_TRUE(w.isMinimized());
  w.ShowOnFirstTab();
  EXPECT_FALSE(w.isMinimized());
  EXPECT_EQ(Find<QTabWidget>(w, "SSTab1")->currentIndex(), 0);
}

TEST_F(MainWindowTest, DeleteInTheGridRemovesTheSelectedWarning) {
  MainWindow w(settings, commands);
  QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
  QApplication::sendEvent(Find<QTableView>(w, "WarningGrid"), &del);
  QKeyEvent other(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
  QApplication::sendEvent(Find<QTableView>(w, "WarningGrid"), &other);
  EXPECT_EQ(services.log, QStringList({"RemoveSelectedWarning"}));
}

TEST_F(MainWindowTest, StormReportCommandShowsTheNationalReports) {
  MainWindow w(settings, commands);
  w.show();
  // The national text cycle enables the entry.
  w.SetCommandEnabled(Command::NationalStormReports, true);
  Action(w, "mnuSPCSevere")->trigger();
  EXPECT_EQ(Find<QTabWidget>(w, "SSTab1")->currentIndex(), 1);
  auto* national = Find<QTextEdit>(w, "rtfSTADTS");
  EXPECT_TRUE(national->isVisible());
  EXPECT_FALSE(Find<QTextEdit>(w, "rtfLSR")->isVisible());
  // The storm-report boxes copy their selection.
  national->setPlainText("0830 TORNADO 2 N NORMAN OK\nline two");
  national->selectAll();
  Action(w, "mnuSTADTSCopy")->trigger();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "0830 TORNADO 2 N NORMAN OK\nline two");
  EXPECT_EQ(Action(w, "mnuLSRCopy")->text(), "&Copy");
  Action(w, "mnuLogVerbose")->trigger();
  EXPECT_TRUE(gVerboseLog);
  Action(w, "mnuLogNormal")->trigger();
  EXPECT_FALSE(gVerboseLog);
  EXPECT_TRUE(Action(w, "mnuLogNormal")->isChecked());
  EXPECT_FALSE(Action(w, "mnuLogVerbose")->isChecked());
}

// The update check waits for its server as a task: the menus stay usable,
// a second start does nothing, and Exit cancels it; once the program has
// ended nothing of the check runs any more.
// A window that leaves only through its own button (the e-mail and
// location windows) refuses a close: the exit ends the program all the same.
TEST_F(MainWindowTest, ExitEndsTheProgramWhileAWindowRefusesToClose) {
  class OnlyThroughItsButton : public QWidget {
    void closeEvent(QCloseEvent* event) override { event->ignore(); }
  } settingsWindow;
  settingsWindow.show();
  auto* w = new MainWindow(settings, commands);
  w->InitForm();
  w->show();
  QTimer::singleShot(0, w, [w] {
    Action(*w, "mnuExit")->trigger();
    w->Road().ShutdownTick();  // the shutdown timer's tick
  });
  // A guard that goes with the test: a later test's event loop is not ended by it.
  QTimer::singleShot(8000, &settingsWindow, [] { QCoreApplication::exit(99); });
  EXPECT_EQ(QApplication::exec(), 0) << "the event loop went on after the exit";
  delete w;
}

TEST_F(MainWindowTest, ExitCancelsAnUpdateCheckThatWaits) {
  testing_support::HttpTestServer server;
  server.Serve("/GCversion.txt", {200, "4.3\r\n", "text/plain", true});
  qputenv("GALECREST_WEB_SITE", server.Url().toUtf8());
  ProductLibraryServices library;
  InstallServices({nullptr, nullptr, &library, nullptr, nullptr});
  QStringList shown;
  platform::setMessageHandler([&](const QString& text, const QString&, platform::MsgIcon) { shown << text; });
  platform::setQuestionHandler([&](const QString& text, const QString&) {
    shown << text;
    return true;
  });
  commands.Install(Command::CheckUpdate, [](int) { CheckForProgramUpdate(); });

  auto* w = new MainWindow(settings, commands);
  bool ended = false;
  QObject::connect(w, &QObject::destroyed, [&] { ended = true; });
  w->InitForm();
  w->show();
  Action(*w, "mnuChkUpdate")->trigger();
  ASSERT_TRUE(testing_support::WaitUntil([&] { return server.Held() == 1; }));
  EXPECT_TRUE(RunningTasks::Instance().Running("UpdateCheck"));
  EXPECT_TRUE(library.LibraryTransfer().StillExecuting());

  // While it waits the menus work: the logging level switches, a second check does nothing.
  Action(*w, "mnuLogVerbose")->trigger();
  EXPECT_TRUE(gVerboseLog);
  Action(*w, "mnuLogNormal")->trigger();
  Action(*w, "mnuChkUpdate")->trigger();
  EXPECT_EQ(server.Requests().count("/GCversion.txt"), 1);

  // Exit: the check is cancelled at once and the window goes once the task has ended.
  Action(*w, "mnuExit")->trigger();
  EXPECT_TRUE(gExiting);
  EXPECT_FALSE(library.LibraryTransfer().StillExecuting());
  ASSERT_TRUE(testing_support::WaitUntil([&] { return !RunningTasks::Instance().Busy(); }));
  // The shutdown timer's tick ends the program's event loop, as in the
  // program (an exit asked for with no loop running would end the next
  // loop at once, a later test's dialog among them).
  QTimer::singleShot(0, w, [w] { w->Road().ShutdownTick(); });
  QTimer::singleShot(8000, w, [] { QCoreApplication::exit(99); });
  EXPECT_EQ(QApplication::exec(), 0) << "the event loop went on after the exit";
  delete w;
  EXPECT_TRUE(ended);

  // The server answers after all: nothing of the check runs.
  server.Release("/GCversion.txt");
  testing_support::WaitUntil([] { return false; }, 300);
  EXPECT_TRUE(shown.isEmpty()) << shown.join("\n").toStdString();
  EXPECT_FALSE(testing_support::readFile(env.home() + "/temp/tempEMWIN.txt").contains("4.3"));

  commands.Remove(Command::CheckUpdate);
  platform::setMessageHandler({});
  platform::setQuestionHandler({});
  qunsetenv("GALECREST_WEB_SITE");
}

}  // namespace

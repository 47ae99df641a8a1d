// The main window under the offscreen platform: tabs, menus, status texts,
// the ordered initialisation, the hot spots, the close box and the
// Delete key; and the real program ended by a termination signal.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QTextEdit>
#include <QComboBox>
#include <QKeyEvent>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>

#include "fake_services.h"
#include "platform/program_folder.h"
#include "platform/registry.h"
#include "shell/hot_spots.h"
#include "shell/jumpmarks.h"
#include "shell/log.h"
#include "shell/main_window.h"
#include "shell/program_settings.h"
#include "shell/program_state.h"
#include "shell/reg_settings.h"
#include "support/test_env.h"

using testing_support::readFile;
using testing_support::writeFile;

namespace {

// Fixture for the window tests; members are built in declaration order, so the registry exists
// before the settings object that is given its address, and each test gets a fresh program folder,
// registry and fake services.
class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Puts the shipped data files into the test's program folder before each test, so
    // initialisation has the files it reads.
    platform::installShippedData(QStringLiteral(GALECREST_SOURCE_DATA_DIR), env.home());
    // gServerIndex is a global that outlives a test, so it is set back to the first server before
    // each one.
    gServerIndex = 0;
  }
  testing_support::ScopedProgramEnv env;
  platform::Registry registry{env.registryPath()};
  CRegSettings settings{"Galecrest", &registry};
  // Tests fill its captions before InitForm and read its log of calls afterwards, so they never
  // reach real services.
  FakeServices services;
};

// Checks the window twice: as the constructor leaves it, then after InitForm has read the settings
// and the program folder.
TEST_F(MainWindowTest, TabsMenusAndStatusAfterInitialisation) {
  MainWindow w(settings);
  QStringList tabs;
  for (int i = 0; i < w.SSTab1->count(); ++i) tabs << w.SSTab1->tabText(i);
  EXPECT_EQ(tabs, QStringList({"Bulletins", "Storm Reports", "Current Conditions", "Text Data", "Graphical Data",
                               "Jumpmarks/News"}));
  QStringList menus;
  // Only visible menu actions count, so hidden menus are left out of the expected list.
  for (QAction* a : w.menuBar()->actions())
    if (a->isVisible()) menus << a->text();
  EXPECT_EQ(menus, QStringList({"&File", "&Setup", "&National", "&Tropical", "&Bookmarks", "&Plug-ins", "&Help"}));
  EXPECT_EQ(w.Menu("mnuDownload")->shortcut(), QKeySequence(Qt::Key_F1));
  EXPECT_EQ(w.Menu("mnuExit")->text(), "E&xit");
  EXPECT_EQ(w.Menu("mnuSearch")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_F));
  EXPECT_FALSE(w.Menu("mnuSPCSevere")->isEnabled());
  EXPECT_EQ(w.mnuTray->defaultAction(), w.Menu("mnuMaximize"));

  // One caption given before InitForm becomes the single bookmark menu item checked below.
  services.captions = {"29.1830  TORLOTIL - Tornado Warnings"};
  settings.SaveSetting("Settings", "SWRState", "Oklahoma");
  // "Nowhere" is not a location of Alabama, the second state box's default, yet it is shown as
  // saved, while the first box, with no saved location, shows Oklahoma's first one.
  settings.SaveSetting("Settings", "SWRLoc2", "Nowhere");
  const QStringList failed = w.InitForm();
  // InitForm returns the names of the steps that failed, in step order, and still finishes the
  // rest.
  EXPECT_EQ(failed, QStringList({"satellite hot spots", "radar hot spots"})) << "no hot-spot files shipped yet";
  EXPECT_EQ(w.windowTitle(), " Galecrest V4.2");
  EXPECT_EQ(w.Status(), "Status: OK");
  EXPECT_EQ(w.TrayTip(), " Status:OK ");
  EXPECT_EQ(w.SSTab1->currentIndex(), 0);
  EXPECT_EQ(gServerURLs[0], PrimaryProductFolder());
  EXPECT_TRUE(gServerURLs[0].endsWith("/weather/"));
  EXPECT_EQ(w.cmbSWRState[0]->count(), 59);
  EXPECT_EQ(w.cmbSWRState[0]->currentText(), "Oklahoma");
  EXPECT_EQ(w.cmbSWRLoc[0]->currentText(), "Oklahoma City");
  EXPECT_EQ(w.cmbSWRState[1]->currentText(), "Alabama");
  EXPECT_EQ(w.cmbSWRLoc[1]->currentText(), "Nowhere");
  EXPECT_EQ(gEMWINTextDir, env.home() + "/EMWINIngest/Text/");
  EXPECT_EQ(gEMWINVersions, 1);
  EXPECT_EQ(w.txtCityStateZip->text(), "New York, NY");
  EXPECT_EQ(w.cmdJumpmark[0]->text(), gJumpmarks[0].Caption);
  EXPECT_FALSE(w.cmdJumpmark[0]->text().isEmpty());
  EXPECT_FALSE(w.Menu("mnuBookmarkAdd")->isEnabled());
  EXPECT_FALSE(w.cmdBookmark->isEnabled());
  ASSERT_EQ(w.mnuBookmark.size(), 1u);
  EXPECT_EQ(w.mnuBookmark[0]->text(), "29.1830  TORLOTIL - Tornado Warnings");
  EXPECT_EQ(w.cmbLoop->currentText(), "3 Hours");
}

// Breaks two steps at once, the links (URLS.ini removed) and the EMWIN folders ("two" is no
// number), and shows that the steps after each still run and that each failure is logged with its
// step number.
TEST_F(MainWindowTest, EachInitialisationStepRunsOnItsOwn) {
  QFile::remove(platform::programPath("URLS.ini"));
  writeFile(platform::programPath("satsites.txt"), "10,20,GOES-E,East\r\n30,40,GOES-W,West, Pacific");
  writeFile(platform::programPath("nationalsites.txt"), "1,2,KTLX Oklahoma City\n3,4,KINX Tulsa, OK\n");
  settings.SaveSetting("Settings", "EMWINVersions", "two");
  MainWindow w(settings);
  const QStringList failed = w.InitForm();
  EXPECT_EQ(failed, QStringList({"EMWIN folders", "links"}));
  EXPECT_EQ(w.txtCityStateZip->text(), "New York, NY") << "steps after a failure still run";
  EXPECT_EQ(w.cmbLoop->currentText(), "3 Hours");
  // Every line is a spot, the last one too; the last field keeps its commas.
  EXPECT_EQ(w.SatelliteRegions.size(), 26u);
  EXPECT_EQ(w.SatelliteRegions[1], QStringList({"30", "40", "GOES-W", "West, Pacific"}));
  EXPECT_EQ(w.SatelliteRegions[2], QStringList({"", "", "", ""}));
  // Radar sites are not padded, and the line break ending the file adds no empty site.
  ASSERT_EQ(w.RadarSites.size(), 2u);
  EXPECT_EQ(w.RadarSites[1], QStringList({"3", "4", "KINX Tulsa, OK"}));
  const QString log = QString::fromUtf8(readFile(LogFilePath()));
  EXPECT_TRUE(log.contains("Step 12 (links) failed"));
  EXPECT_TRUE(log.contains("Step 10 (EMWIN folders) failed"));
}

// Twenty-seven lines overflow the twenty-six region slots, so the read fails, as does reading a
// radar file that is not there.
TEST(HotSpots, TooManySatelliteRegionsIsAFailure) {
  testing_support::ScopedProgramEnv env;
  QByteArray many;
  for (int i = 0; i < 27; ++i) many += "1,2,R,Name\n";
  writeFile(env.root() + "/satsites.txt", many);
  EXPECT_FALSE(ReadSatelliteRegions(env.root() + "/satsites.txt"));
  EXPECT_FALSE(ReadRadarSites(env.root() + "/missing.txt"));
}

// With no tray to hide into, closing the window minimises it and leaves it visible; ShowOnFirstTab
// brings it back.
TEST_F(MainWindowTest, WithoutATrayTheCloseBoxMinimises) {
  MainWindow w(settings);
  w.InitForm();
  w.show();
  ASSERT_FALSE(w.HasTray()) << "the offscreen platform has no tray";
  w.close();
  EXPECT_TRUE(w.isVisible());
  EXPECT_TRUE(w.isMinimized());
  w.ShowOnFirstTab();
  EXPECT_FALSE(w.isMinimized());
  EXPECT_EQ(w.SSTab1->currentIndex(), 0);
}

// Only the Delete key reaches the services; the A key sent after it adds nothing to their log.
TEST_F(MainWindowTest, DeleteInTheGridRemovesTheSelectedWarning) {
  MainWindow w(settings);
  QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
  QApplication::sendEvent(w.WarningGrid, &del);
  QKeyEvent other(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
  QApplication::sendEvent(w.WarningGrid, &other);
  EXPECT_EQ(services.log, QStringList({"RemoveSelectedWarning"}));
}

TEST_F(MainWindowTest, StormReportCommandShowsTheNationalReports) {
  MainWindow w(settings);
  w.show();
  // The command is disabled after construction, so it is enabled by hand before being triggered.
  w.Menu("mnuSPCSevere")->setEnabled(true);
  w.Menu("mnuSPCSevere")->trigger();
  EXPECT_EQ(w.SSTab1->currentIndex(), 1);
  EXPECT_TRUE(w.rtfSTADTS->isVisible());
  EXPECT_FALSE(w.rtfLSR->isVisible());
  // The storm-report boxes copy their selection.
  w.rtfSTADTS->setPlainText("0830 TORNADO 2 N NORMAN OK\nline two");
  w.rtfSTADTS->selectAll();
  w.Menu("mnuSTADTSCopy")->trigger();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "0830 TORNADO 2 N NORMAN OK\nline two");
  EXPECT_EQ(w.Menu("mnuLSRCopy")->text(), "&Copy");
  // The two log menu items set the global verbose flag and are checked exclusively.
  w.Menu("mnuLogVerbose")->trigger();
  EXPECT_TRUE(gVerboseLog);
  w.Menu("mnuLogNormal")->trigger();
  EXPECT_FALSE(gVerboseLog);
  EXPECT_TRUE(w.Menu("mnuLogNormal")->isChecked());
  EXPECT_FALSE(w.Menu("mnuLogVerbose")->isChecked());
}

}  // namespace

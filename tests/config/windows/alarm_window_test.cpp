// The alarm settings window, driven offscreen: the grids, clicks that
// toggle, the sound file and its test, the printer, and the two ways out.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>

#include "config/alarm_table.h"
#include "config/windows/alarm_window.h"
#include "platform/message_box.h"
#include "platform/program_folder.h"
#include "platform/registry.h"
#include "shell/config_file.h"
#include "shell/program_state.h"
#include "shell/reg_settings.h"
#include "support/find_control.h"
#include "support/test_env.h"

using testing_support::Find;

namespace {

// Fixture that installs the shipped data under the test home, points the global settings at its
// own, clears the live alarm table, collects message-box text in messages, and replaces the sound
// tester with one that records each path and accepts only ".wav".
class AlarmWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::installShippedData(QStringLiteral(GALECREST_SOURCE_DATA_DIR), env.home());
    gSettings = &settings;
    ForgetLiveAlarmTable();
    platform::setMessageHandler([this](const QString& text, const QString&, platform::MsgIcon) { messages << text; });
    SetSoundTester([this](const QString& path) {
      tested << path;
      return path.endsWith(".wav");
    });
  }
  void TearDown() override {
    // Deletes any window still loaded so the next test opens a new one.
    if (AlarmWindow* w = AlarmWindow::Loaded()) delete w;
    platform::setMessageHandler({});
    SetSoundTester({});
    gSettings = nullptr;
    ForgetLiveAlarmTable();
  }
  AlarmWindow& Window() {
    // Shown so that the visibility checks on the grids mean something.
    AlarmWindow& w = AlarmWindow::Open(settings);
    w.show();
    return w;
  }
  // Rows are counted from 1 here, so row 1 is table row 0.
  QString Cell(AlarmWindow& w, int grid, int row, int column) { return w.Grid(grid)->item(row - 1, column)->text(); }
  testing_support::ScopedProgramEnv env;
  platform::Registry registry{env.registryPath()};
  CRegSettings settings{"Galecrest", &registry};
  QStringList messages, tested;
};

TEST_F(AlarmWindowTest, ClicksToggleCellsForEveryReaderAndTheSaveKeepsThem) {
  AlarmWindow& w = Window();
  EXPECT_EQ(w.windowTitle(), "Galecrest Configuration/Alarm Settings");
  EXPECT_EQ(w.ShownGrid(), kLocalGrid);
  EXPECT_TRUE(w.Grid(kLocalGrid)->isVisible());
  EXPECT_FALSE(w.Grid(kNationalGrid)->isVisible());
  EXPECT_EQ(Cell(w, kLocalGrid, 1, kColName), "Tornado Warnings");
  // The sound box starts with the local grid's row 1 file, from the same 1-based index.
  EXPECT_EQ(Find<QLineEdit>(w, "txtSound")->text(), gAlarmSoundFiles[kLocalGrid][1]);
  EXPECT_EQ(w.Grid(kLocalGrid)->item(0, kColAudio)->toolTip(),
            "Do you want to have Galecrest to play an alert sound for this weather product? YES/NO");
  EXPECT_EQ(w.Grid(kLocalGrid)->item(0, kColSoundFile)->toolTip(), "DOUBLE Click to change audio alert");

  ASSERT_EQ(Cell(w, kLocalGrid, 1, kColCrawler), "YES");
  // ClickCell flips YES and NO in the shown grid and updates the live table at once.
  w.ClickCell(1, kColCrawler);
  EXPECT_EQ(Cell(w, kLocalGrid, 1, kColCrawler), "NO");
  EXPECT_FALSE(LiveAlarmTable().IsOn(kLocalGrid, 1, kColCrawler)) << "the check reads the new value at once";
  w.ClickCell(13, kColPrint);  // "NO" becomes "YES"
  EXPECT_TRUE(LiveAlarmTable().IsOn(kLocalGrid, 13, kColPrint));
  w.ClickCell(2, kColName);  // the name column changes nothing
  EXPECT_EQ(Cell(w, kLocalGrid, 2, kColName), "Severe T-Storm Warnings");

  // Switching to the national grid makes later ClickCell calls act on that grid.
  Find<QRadioButton>(w, "optAdvanced")->click();
  EXPECT_EQ(w.ShownGrid(), kNationalGrid);
  EXPECT_TRUE(w.Grid(kNationalGrid)->isVisible());
  w.ClickCell(1, kColCheck);
  EXPECT_FALSE(LiveAlarmTable().IsOn(kNationalGrid, 1, kColCheck));

  // Exit hides the window and saves, and a new table loaded from the config file shows the toggles
  // from both grids.
  Find<QPushButton>(w, "cmdExit")->click();
  EXPECT_FALSE(w.isVisible());
  AlarmTable saved;
  ASSERT_TRUE(saved.Load(config_file::ConfigPath()));
  EXPECT_FALSE(saved.IsOn(kLocalGrid, 1, kColCrawler));
  EXPECT_TRUE(saved.IsOn(kLocalGrid, 13, kColPrint));
  EXPECT_FALSE(saved.IsOn(kNationalGrid, 1, kColCheck));
}

TEST_F(AlarmWindowTest, TheCloseBoxDiscardsTheEdits) {
  AlarmWindow& w = Window();
  w.ClickCell(1, kColCrawler);
  EXPECT_FALSE(LiveAlarmTable().IsOn(kLocalGrid, 1, kColCrawler));
  // The close box drops the edits, so the live table goes back to the file's YES.
  w.close();
  EXPECT_TRUE(LiveAlarmTable().IsOn(kLocalGrid, 1, kColCrawler)) << "the next reader sees the file";
}

TEST_F(AlarmWindowTest, SoundsPrinterAndTheirRefusals) {
  AlarmWindow& w = Window();
  QString picked = env.home() + "/Audio/siren, loud.wav";
  // chooseSoundFile stands in for the file dialog; a path containing a comma is refused with a
  // message, and the stored file is left as it was.
  w.chooseSoundFile = [&] { return picked; };
  w.DoubleClickSound(2);
  ASSERT_EQ(messages.size(), 1);
  EXPECT_TRUE(messages[0].contains("comma"));
  EXPECT_NE(gAlarmSoundFiles[kLocalGrid][2], picked);

  picked = env.home() + "/Audio/siren.wav";
  w.DoubleClickSound(2);
  // An accepted file is stored with its full path, the cell shows only the file name, and the
  // sound box shows the full path.
  EXPECT_EQ(gAlarmSoundFiles[kLocalGrid][2], picked);
  EXPECT_EQ(Cell(w, kLocalGrid, 2, kColSoundFile), "siren.wav");
  EXPECT_EQ(Find<QLineEdit>(w, "txtSound")->text(), picked);

  // Test hands the sound box's text to the tester; a ".wav" passes without a message, anything
  // else brings the invalid-sound message.
  Find<QPushButton>(w, "cmdTest")->click();
  EXPECT_EQ(tested, QStringList({picked}));
  EXPECT_EQ(messages.size(), 1);
  Find<QLineEdit>(w, "txtSound")->setText("/tmp/not-a-sound.txt");
  Find<QPushButton>(w, "cmdTest")->click();
  EXPECT_EQ(messages.last(), "Not a valid sound file, please choose another");

  // The chosen printer goes both to the Printer setting and to the global name; an empty answer
  // counts as cancelled and leaves the setting unchanged.
  w.choosePrinter = [] { return QStringLiteral("Office Laser"); };
  w.ChoosePrinter();
  EXPECT_EQ(settings.GetSetting("Settings", "Printer", ""), "Office Laser");
  EXPECT_EQ(gPrinterName, "Office Laser");
  w.choosePrinter = [] { return QString(); };  // cancelled
  w.ChoosePrinter();
  EXPECT_EQ(settings.GetSetting("Settings", "Printer", ""), "Office Laser");

  // Closing keeps the test box's sound for the next time; the next opening is a new window.
  w.close();
  // Closing stores whatever the sound box holds, even a file the tester refused, and leaves no
  // window loaded.
  EXPECT_EQ(settings.GetSetting("Settings", "SoundFile", ""), "/tmp/not-a-sound.txt");
  EXPECT_EQ(AlarmWindow::Loaded(), nullptr);

  // A screenshot is taken only when GALECREST_SCREENSHOT_DIR is set, and it uses a newly opened
  // window.
  const QByteArray shots = qgetenv("GALECREST_SCREENSHOT_DIR");
  if (!shots.isEmpty()) {
    AlarmWindow& again = Window();
    again.grab().save(QString::fromLocal8Bit(shots) + "/alarms.png");
  }
}

}  // namespace

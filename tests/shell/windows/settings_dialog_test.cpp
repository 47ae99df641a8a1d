// The program settings dialog, driven offscreen by its controls: the
// mirrors, the data source with its prompts and what it shows, start at
// login, the crawler test, and "Save and Exit" with its checks.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>

#include "fake_services.h"
#include "platform/message_box.h"
#include "platform/program_folder.h"
#include "platform/registry.h"
#include "shell/autostart.h"
#include "shell/program_settings.h"
#include "shell/program_state.h"
#include "shell/reg_settings.h"
#include "shell/windows/main_window.h"
#include "shell/windows/settings_dialog.h"
#include "support/find_control.h"
#include "support/shown_captions.h"
#include "support/test_env.h"

using testing_support::Find;

namespace {

// Members are built in declaration order, which the fixture relies on: the registry opens the file
// named by env, the settings use that registry under "Galecrest", and the main window the dialog
// opens over is built from those settings.
class SettingsDialogTest : public ::testing::Test {
 protected:
  // Time and CrawlTime are stored as 5, so a test can tell whether a save rewrote them; the data
  // source starts as Internet, so that choosing another one is a real change.
  void SetUp() override {
    platform::installShippedData(QStringLiteral(GALECREST_SOURCE_DATA_DIR), env.home());
    // The autostart entry is placed under XDG_CONFIG_HOME, so pointing it into the test root keeps
    // the start-at-login test inside its own folder.
    qputenv("XDG_CONFIG_HOME", (env.root() + "/config").toUtf8());
    settings.SaveSetting("Settings", "Time", "5");
    settings.SaveSetting("Settings", "CrawlTime", "5");
    OptionsForTests().dataSource = DataSource::Internet;
    // Boxes are recorded as "title: text" instead of shown, so a test reads what the user would
    // have seen from messages.
    platform::setMessageHandler(
        [this](const QString& text, const QString& title, platform::MsgIcon) { messages << title + ": " + text; });
    // Only the first 40 characters of a question are kept, which is why the data-source test
    // compares with a prefix; the reply is whatever answer holds when the dialog asks.
    platform::setChoiceHandler([this](const QString& text, const QString&, platform::Buttons, platform::MsgIcon) {
      messages << "asked: " + text.left(40);
      return answer;
    });
    SetTestCrawlerOpener([this](const QString& caption, const QString& text) { crawlers << caption + " | " + text; });
  }
  // The dialog is deleted before the handlers are cleared, and the handlers are cleared because
  // they capture this fixture, which is destroyed next.
  void TearDown() override {
    if (ProgramSettingsDialog* d = ProgramSettingsDialog::Loaded()) delete d;
    platform::setMessageHandler({});
    platform::setChoiceHandler({});
    SetTestCrawlerOpener({});
    qunsetenv("XDG_CONFIG_HOME");
  }
  // Showing the dialog is needed because the frame checks use isVisible, which is false for any
  // child of a hidden window.
  ProgramSettingsDialog& Dialog() {
    ProgramSettingsDialog& d = ProgramSettingsDialog::Open(settings, &window);
    d.show();
    return d;
  }
  testing_support::ScopedProgramEnv env;
  platform::Registry registry{env.registryPath()};
  CRegSettings settings{"Galecrest", &registry};
  FakeServices services;
  MainWindow window{settings, CommandTable::Instance()};
  QStringList messages, crawlers;
  platform::Answer answer = platform::Answer::Cancel;
};

// The box holds only values its spinner can take: a text outside the range is put back to the last
// good value, while the spinner and the option always follow the value that was accepted.
TEST_F(SettingsDialogTest, TheBoxesMirrorTheirSpinners) {
  ProgramSettingsDialog& d = Dialog();
  EXPECT_EQ(d.windowTitle(), "Galecrest Program Settings");
  auto* timer = Find<QLineEdit>(d, "txtTimer");
  EXPECT_EQ(timer->text(), "5");
  timer->clear();
  EXPECT_EQ(timer->text(), "15") << "an emptied box takes its reset value at once";
  // Typing "0" after "15" would give "150", which is refused.
  QTest::keyClicks(timer, "0");  // "150" lies outside the range
  EXPECT_EQ(timer->text(), "15");
  timer->setText("75");
  EXPECT_EQ(timer->text(), "15");
  // The rejected texts touched neither the spinner nor the option.
  EXPECT_EQ(Find<QScrollBar>(d, "vsbTime")->value(), 15);
  EXPECT_EQ(Options().checkInterval, 15);
  timer->setText("1.4");
  EXPECT_EQ(timer->text(), "1.4") << "a valid text stays as typed";
  // The option keeps whole minutes: "1.4" gives 1.
  EXPECT_EQ(Options().checkInterval, 1);
  // The other direction: a spinner move writes its value into its box and into the option.
  Find<QScrollBar>(d, "vsbCrawler")->setValue(120);
  EXPECT_EQ(Find<QLineEdit>(d, "txtCrawlerSpeed")->text(), "120");
  EXPECT_EQ(Options().crawlSpeed, 120);

  // The lifetime: its spinner acts at once, the store only at the save.
  Find<QScrollBar>(d, "vsbScrollTime")->setValue(10);
  EXPECT_EQ(Options().crawlTime, 10);
  EXPECT_EQ(Find<QLineEdit>(d, "txtCrawlerTime")->text(), "10");
  EXPECT_EQ(settings.GetSetting("Settings", "CrawlTime", ""), "5");
  // The proxy boxes follow their check box.
  EXPECT_FALSE(Find<QLineEdit>(d, "txtProxy")->isEnabled());
  // One click enables the proxy box and sets the option at once, without a save.
  Find<QCheckBox>(d, "chkProxy")->click();
  EXPECT_TRUE(Find<QLineEdit>(d, "txtProxy")->isEnabled());
  EXPECT_TRUE(Options().useProxy);
  Find<QRadioButton>(d, "optSys")->click();
  EXPECT_TRUE(Options().startInTray);
}

// Opening the dialog cancels nothing; a real change of the data source
// cancels every download and sets up the windows for the new source.
TEST_F(SettingsDialogTest, TheDataSource) {
  // Opening the dialog at once is enough to check that it logs no cancel.
  ProgramSettingsDialog& d = Dialog();
  EXPECT_TRUE(services.log.filter("cancel").isEmpty()) << services.log.join(", ").toStdString();
  EXPECT_TRUE(Find<QGroupBox>(d, "frameTimer")->isVisible());
  EXPECT_FALSE(Find<QGroupBox>(d, "fEMWIN")->isVisible());

  answer = platform::Answer::Cancel;
  // Index 1 is the EMWIN receiver; with Cancel the question is still asked and the change still
  // happens, with five cancel calls logged.
  d.ChooseDataSource(1);
  EXPECT_EQ(Options().dataSource, DataSource::EmwinReceiver);
  EXPECT_EQ(services.log.filter("cancel").size(), 5) << services.log.join(", ").toStdString();
  EXPECT_TRUE(messages.last().startsWith("asked: You have chosen to use the Galecre")) << messages.last().toStdString();
  EXPECT_TRUE(services.log.filter("EMWIN").isEmpty()) << "Cancel opens nothing";
  // In this source the EMWIN frame replaces the timer frame, and its text box cannot be edited.
  EXPECT_TRUE(Find<QGroupBox>(d, "fEMWIN")->isVisible());
  EXPECT_TRUE(Find<QLineEdit>(d, "txtEMWINText")->isReadOnly());
  EXPECT_FALSE(Find<QGroupBox>(d, "frameTimer")->isVisible());
  EXPECT_TRUE(Find<QLabel>(d, "lblData")->isVisible());
  EXPECT_FALSE(Find<QPushButton>(window, "cmdNext")->isHidden()) << "the version buttons of the Text Data tab";

  // A folder box offers the ingest set-up in this source.
  answer = platform::Answer::Ok;
  d.ClickFolderBox();
  EXPECT_EQ(services.log.filter("EMWIN"), QStringList({"EMWIN OpenSetup"}));

  // With Yes, switching away and back opens the receiver and then its set-up, and EMWINMessage is
  // stored as 1; mid(1) skips the OpenSetup that the earlier folder click logged.
  answer = platform::Answer::Yes;
  d.ChooseDataSource(0);
  d.ChooseDataSource(1);
  EXPECT_EQ(settings.GetSetting("Settings", "EMWINMessage", ""), "1");
  EXPECT_EQ(services.log.filter("EMWIN").mid(1), QStringList({"EMWIN Open", "EMWIN OpenSetup"}));

  // Index 2 asks for the folders with a message rather than a question, makes the text box
  // editable and hides the main window's version buttons.
  d.ChooseDataSource(2);
  EXPECT_TRUE(messages.last().contains("Please provide the incoming EMWIN data directories"));
  EXPECT_FALSE(Find<QLineEdit>(d, "txtEMWINText")->isReadOnly());
  EXPECT_TRUE(Find<QPushButton>(window, "cmdNext")->isHidden());
  services.log.clear();
  d.ClickFolderBox();
  EXPECT_TRUE(services.log.isEmpty()) << "no offer in this source";
}

TEST_F(SettingsDialogTest, BackToTheInternetServersTheDialogTakesItsOwnSizeAgain) {
  ProgramSettingsDialog& d = Dialog();
  // Pending layout events run before the size is read, both here and after each change of source.
  QCoreApplication::processEvents();
  const QSize internet = d.size();
  auto* list = Find<QComboBox>(d, "cmbURL1");
  list->setFocus();
  answer = platform::Answer::Cancel;
  QTest::keyClick(list, Qt::Key_Down);  // "EMWIN Standalone"
  ASSERT_EQ(Options().dataSource, DataSource::EmwinReceiver);
  QCoreApplication::processEvents();
  EXPECT_GT(d.height(), internet.height()) << "the EMWIN folders take room";
  QTest::keyClick(list, Qt::Key_Up);  // back to the Internet servers
  ASSERT_EQ(Options().dataSource, DataSource::Internet);
  QCoreApplication::processEvents();
  // The size must come back exactly, not merely shrink.
  EXPECT_EQ(d.size(), internet);
}

TEST_F(SettingsDialogTest, StartAtLoginWritesAndRemovesTheAutostartEntry) {
  ProgramSettingsDialog& d = Dialog();
  // The path follows from the XDG_CONFIG_HOME set in SetUp.
  const QString entry = env.root() + "/config/autostart/galecrest.desktop";
  EXPECT_EQ(AutostartEntryPath(), entry);
  Find<QCheckBox>(d, "chkWinStartup")->click();
  // The click writes the entry file at once.
  const QByteArray text = testing_support::readFile(entry);
  EXPECT_TRUE(text.startsWith("[Desktop Entry]\n"));
  EXPECT_TRUE(text.contains("\nExec=env \"GALECREST_HOME=")) << text.toStdString();
  EXPECT_TRUE(text.contains("/galecrest\"\n"));
  EXPECT_EQ(settings.GetSetting("Settings", "WinStartup", "none"), "none") << "the setting waits for the save";
  // Unticking removes the file again, also before any save.
  Find<QCheckBox>(d, "chkWinStartup")->click();
  EXPECT_FALSE(QFile::exists(entry));
}

TEST_F(SettingsDialogTest, TheCrawlerTestAndSaveAndExit) {
  ProgramSettingsDialog& d = Dialog();
  // The crawler test goes to the opener installed in SetUp, which records "caption | text".
  Find<QPushButton>(d, "cmdCrawler")->click();
  ASSERT_EQ(crawlers.size(), 1);
  EXPECT_TRUE(
      crawlers[0].startsWith("Galecrest Warning Crawler Test | This is a test of the Galecrest Warning Crawler."));

  // 0.6 is below the one-minute floor: the save shows an error, the dialog stays open and no
  // setting is written.
  Find<QLineEdit>(d, "txtTimer")->setText("0.6");
  Find<QPushButton>(d, "cmdDisplayExit")->click();
  EXPECT_EQ(messages.last(), "Galecrest Error: Warning Update Time must be 1 minute or greater");
  EXPECT_TRUE(d.isVisible());
  EXPECT_EQ(settings.GetSetting("Settings", "Time", ""), "5") << "nothing written";

  // Each kind of input is checked by one save: a valid interval, a proxy text, an unreadable
  // lifetime and a ticked box.
  Find<QLineEdit>(d, "txtTimer")->setText("7");
  Find<QLineEdit>(d, "txtProxy")->setText("proxy.example.net");
  Find<QLineEdit>(d, "txtCrawlerTime")->setText("not a number");
  Find<QCheckBox>(d, "chkStartup")->click();
  Find<QPushButton>(d, "cmdDisplayExit")->click();
  EXPECT_FALSE(d.isVisible()) << "saved and closed";
  // After a successful save the dialog no longer exists, so TearDown has nothing to delete.
  EXPECT_EQ(ProgramSettingsDialog::Loaded(), nullptr);
  EXPECT_EQ(settings.GetSetting("Settings", "Time", ""), "7");
  EXPECT_EQ(settings.GetSetting("Settings", "Startup", ""), "1");
  EXPECT_EQ(settings.GetSetting("Settings", "ProxyServer", ""), "proxy.example.net");
  EXPECT_EQ(settings.GetSetting("Settings", "CrawlTime", ""), "5") << "a lifetime the load could not use is not stored";
  // The save also writes Max as "True", although no control was touched for it.
  EXPECT_EQ(settings.GetSetting("Settings", "Max", ""), "True");
  EXPECT_EQ(Options().checkInterval, 7);
}

// ExpectCaptionsShown returns how many schema values it matched with the dialog's captions; the
// count pins it, so adding or dropping a control changes this number.
TEST_F(SettingsDialogTest, TheSchemaNamesItsValuesAsTheDialogShowsThem) {
  // The data source, the three intervals, the crawler's two, the window mode's
  // three, the three check boxes, the EMWIN block's three and the proxy's three.
  EXPECT_EQ(testing_support::ExpectCaptionsShown(Dialog()), 18);
}

// Runs only when a folder is given, so an ordinary test run writes no files.
TEST_F(SettingsDialogTest, Screenshot) {
  const QByteArray shots = qgetenv("GALECREST_SCREENSHOT_DIR");
  if (shots.isEmpty()) GTEST_SKIP() << "GALECREST_SCREENSHOT_DIR not set";
  ProgramSettingsDialog& d = Dialog();
  // adjustSize gives the dialog its own size before the picture is taken.
  d.adjustSize();
  d.grab().save(QString::fromLocal8Bit(shots) + "/settings.png");
}

}  // namespace

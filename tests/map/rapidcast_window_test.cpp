// The Rapidcast window offscreen: its first start, its settings both ways
// in their order, the minutes spinner, the folder rule, the transmit
// choice, the viewers and help, a second opening; the main timer running
// the summary through the service; and the summary's upload to a real FTP
// server on 127.0.0.1.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTimeZone>

#include "map/rapidcast_summary.h"
#include "map/windows/map_windows.h"
#include "map/windows/rapidcast_window.h"
#include "platform/clock.h"
#include "platform/message_box.h"
#include "platform/open_external.h"
#include "platform/program_folder.h"
#include "platform/registry.h"
#include "platform/secret_store.h"
#include "platform/system_info.h"
#include "shell/main_frame.h"
#include "shell/neighbours.h"
#include "shell/program_state.h"
#include "shell/reg_settings.h"
#include "shell/scheduler.h"
#include "shell/settings_schema.h"
#include "shell/tasks.h"
#include "support/ftp_test_server.h"
#include "support/pointer.h"
#include "support/test_env.h"
#include "support/wait.h"
#include "warnings/warning_lists.h"

using testing_support::FtpTestServer;
using testing_support::readFile;
using testing_support::WaitUntil;

namespace {

const char* kPassword = "s3cret pass";

// Each test gets its own program home, registry file, keyring entry and manual clock, and message
// boxes and external opens are captured into lists instead of reaching the desktop.
class RapidcastWindowTest : public ::testing::Test {
 protected:
  // The settings object is made global and the clock and hooks are installed here, before any test
  // opens a window.
  void SetUp() override {
    ASSERT_TRUE(QDir().mkpath(env.home()));
    gSettings = &settings;
    platform::setClock(&clock);
    // Each box is recorded as "title: text", so a box titled "Galecrest Error" with text "A
    // summary file does not yet exist." is kept as "Galecrest Error: A summary file does not yet
    // exist.".
    platform::setMessageHandler(
        [this](const QString& t, const QString& title, platform::MsgIcon) { messages << title + ": " + t; });
    // The URL is recorded, and openerAnswers is returned as the desktop's answer, so setting it
    // false makes every open report that no viewer took the file.
    platform::setExternalOpener([this](const QUrl& url) {
      opened << url;
      return openerAnswers;
    });
    // The task registry and warning list are process-wide, so they are emptied to keep one test's
    // running task or warnings out of the next.
    RunningTasks::Instance().Reset();
    ActiveWarningList.clear();
  }
  // A window still loaded is closed, and its Rapidcast task is waited out before deletion. Then
  // the global hooks are undone in reverse, so the next test starts with none.
  void TearDown() override {
    if (RapidcastWindow* w = RapidcastWindow::IfLoaded()) {
      w->close();
      WaitUntil([] { return !RunningTasks::Instance().Running("Rapidcast"); });
      // Deletes whatever IfLoaded still returns after the close; if that is null, the delete does
      // nothing.
      delete RapidcastWindow::IfLoaded();
    }
    // deleteLater'd objects are only destroyed when their DeferredDelete events run, so they are
    // flushed before the services are reset.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ResetServices();
    gSettings = nullptr;
    platform::setClock(nullptr);
    platform::setMessageHandler({});
    platform::setExternalOpener({});
    platform::setInternetConnectedOverride(std::nullopt);
    ActiveWarningList.clear();
  }
  // The window is opened through PublishingWindows, as the program does. EXPECT rather than ASSERT
  // is used because gtest's fatal assertions need a void function, and this helper returns a
  // reference.
  RapidcastWindow& Open() {
    publishing.OpenRapidcast();
    EXPECT_NE(RapidcastWindow::IfLoaded(), nullptr);
    return *RapidcastWindow::IfLoaded();
  }
  // close() only schedules the deletion, so the posted DeferredDelete events are run before
  // checking that the window is gone.
  void Close(RapidcastWindow& w) {
    w.close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(RapidcastWindow::IfLoaded(), nullptr);
  }
  // One summary run to its end.
  void Generate(RapidcastWindow& w) {
    // The ASSERT ends only this helper on a timeout of 60 s; the calling test goes on.
    w.cmdGenSum->click();
    ASSERT_TRUE(WaitUntil([] { return !RunningTasks::Instance().Running("Rapidcast"); }, 60000));
  }
  // Reads the failure log as UTF-8; the tests take an empty result to mean nothing was logged.
  QString Log() const { return QString::fromUtf8(readFile(env.home() + "/rapidcast.log")); }
  // Keeps the names, in the order GetAllSettings returns them, of the "Settings" section's entries
  // that start with "Rapidcast". A missing section gives an empty list.
  QStringList Stored() const {
    QStringList names;
    for (const auto& [name, text] :
         settings.GetAllSettings("Settings").value_or(std::vector<std::pair<QString, QString>>{}))
      if (name.startsWith("Rapidcast")) names << name;
    return names;
  }

  // Members are built in declaration order, so env exists before the registry asks for its path,
  // and registry and secrets exist before settings takes pointers to both.
  testing_support::ScopedProgramEnv env;
  platform::Registry registry{env.registryPath()};
  // A keyring entry of the test's own: tests running at the same time never share the password.
  platform::KeychainSecretStore secrets{testing_support::testSecretService()};
  CRegSettings settings{"Galecrest", &registry, &secrets};
  // At 18:05 UTC in December, Chicago is on CST (UTC-6), so local time is 12:05 PM, matching the
  // "12/14/2026 12:05 PM" line of the failure log.
  platform::ManualClock clock{QDateTime(QDate(2026, 12, 14), QTime(18, 5), QTimeZone::utc()),
                              QTimeZone("America/Chicago")};
  SilentFrame frame;
  PublishingWindows publishing;
  QStringList messages;
  QList<QUrl> opened;
  // Starts true, so opens succeed until a test says otherwise.
  bool openerAnswers = true;
};

// On a first start with empty settings, every control shows its default.
TEST_F(RapidcastWindowTest, AFirstStart) {
  RapidcastWindow& w = Open();
  EXPECT_EQ(w.windowTitle(), "Rapidcast Summary Web Plug-in");
  EXPECT_TRUE(w.isVisible());
  EXPECT_TRUE(gRapidcastLoaded);
  EXPECT_TRUE(w.optXMIT[0]->isChecked());
  EXPECT_TRUE(w.optSummary[0]->isChecked());
  EXPECT_EQ(w.txtLead->text(), "From the Galecrest Weather Center...");
  EXPECT_EQ(w.txtEnd->text(), "Stay tuned to this web site for the latest weather information...");
  EXPECT_EQ(w.txtNoWarn->text(), "There are currently no watches, warnings, or advisories in effect...");
  EXPECT_EQ(w.txtLocalDir->text(), QDir::cleanPath(env.home()) + "/");
  EXPECT_EQ(w.txtFTPPort->text(), "21");
  EXPECT_EQ(w.txtTimer->text(), "5");
  // The scroll bar holds the negated minutes, so 5 minutes is the value -5.
  EXPECT_EQ(-w.VScroll1->value(), 5);
  EXPECT_TRUE(w.chkPassive->isChecked());
  EXPECT_FALSE(w.chkAuto->isChecked());
  EXPECT_FALSE(w.mnuMin->isChecked());
  EXPECT_EQ(w.txtPassword->echoMode(), QLineEdit::Password);
  // The local folder chosen: its box on and bold, the FTP boxes off.
  EXPECT_TRUE(w.txtLocalDir->isEnabled());
  EXPECT_TRUE(w.lblLocalDir->font().bold());
  EXPECT_FALSE(w.txtFTP->isEnabled());
  EXPECT_FALSE(w.lblFTP->font().bold());
  EXPECT_TRUE(w.txtFTPPort->isEnabled());
  // The default folder is the program folder: the copy is refused.
  Generate(w);
  // The summary is still written to the program folder and the update time stamped, though the
  // status reports the error.
  EXPECT_EQ(w.StatusText(1), "Error: Cannot Create Summary Message.");
  EXPECT_TRUE(QFile::exists(env.home() + "/summary.txt"));
  EXPECT_TRUE(w.StatusText(2).startsWith("Last Updated: "));

  // The screenshot is taken only when GALECREST_SCREENSHOT_DIR names a folder; otherwise the test
  // ends here.
  const QByteArray shots = qgetenv("GALECREST_SCREENSHOT_DIR");
  if (!shots.isEmpty()) {
    w.SetScrollText(
        "  Dec 14, 2026   12:05 PM CST      From the Galecrest Weather Center...There are currently no "
        "watches, warnings, or advisories in effect...");
    // Once the text has scrolled into view (white letters on the red band).
    WaitUntil(
        [&] {
          // Every second pixel of the band's middle row, across its left half, is checked for
          // white.
          const QImage band = w.SummaryScroll->grab().toImage();
          for (int x = 0; x < band.width() / 2; x += 2)
            if (band.pixelColor(x, band.height() / 2) == Qt::white) return true;
          return false;
        },
        10000);
    w.grab().save(QString::fromLocal8Bit(shots) + "/rapidcast.png");
  }
}

// Every control is changed, the window closed, and the stored names checked for their order and
// for the password's absence.
TEST_F(RapidcastWindowTest, EverySettingBothWaysInItsOrder) {
  RapidcastWindow& w = Open();
  w.optXMIT[1]->click();
  w.optSummary[1]->click();
  w.txtLead->setText("Lead");
  w.txtEnd->setText("End");
  w.txtNoWarn->setText("Nothing");
  w.txtLocalDir->setText("/srv/www/");
  w.txtFTP->setText("ftp.example.net");
  w.txtFTPPort->setText("2121");
  w.txtUsername->setText("weather");
  w.txtPassword->setText("pw 1");
  w.txtRemoteDir->setText("/public_html");
  w.txtTimer->setText("12");
  w.chkAuto->setChecked(true);
  // mnuMin starts unchecked, so one trigger checks it, and it is stored as RapidcastTray.
  w.mnuMin->trigger();
  w.chkPassive->setChecked(false);
  // Choosing FTP enables its boxes, bolds their labels and disables the local folder box.
  EXPECT_TRUE(w.txtFTP->isEnabled());
  EXPECT_TRUE(w.lblUsername->font().bold());
  EXPECT_FALSE(w.txtLocalDir->isEnabled());
  Close(w);
  EXPECT_FALSE(gRapidcastLoaded);
  // The password lives in the keyring; the others in the table's order.
  EXPECT_EQ(Stored(),
            QStringList({"RapidcastIndex", "RapidcastSummary", "RapidcastLead", "RapidcastEnd", "RapidcastDefault",
                         "RapidcastLocalDir", "RapidcastFTP", "RapidcastFTPPort", "RapidcastUsername",
                         "RapidcastRemoteDir", "RapidcastTime", "RapidcastAuto", "RapidcastTray", "RapidcastPassive"}));
  // The registry file is read raw, so a plain-text password would show up in it.
  EXPECT_FALSE(readFile(env.registryPath()).contains("pw 1"));
  // Booleans are stored as "True", and the transmit choice as its index, so the second option
  // gives "1".
  EXPECT_EQ(setting::Get(settings, setting::RapidcastTray), "True");
  EXPECT_EQ(setting::Get(settings, setting::RapidcastIndex), "1");

  // Reopened minimised: all comes back.
  RapidcastWindow& again = Open();
  // The stored tray setting makes the reopened window start minimised.
  EXPECT_TRUE(again.isMinimized());
  EXPECT_TRUE(again.optXMIT[1]->isChecked());
  EXPECT_TRUE(again.optSummary[1]->isChecked());
  for (auto [box, text] :
       std::initializer_list<std::pair<QLineEdit*, const char*>>{{again.txtLead, "Lead"},
                                                                 {again.txtEnd, "End"},
                                                                 {again.txtNoWarn, "Nothing"},
                                                                 {again.txtLocalDir, "/srv/www/"},
                                                                 {again.txtFTP, "ftp.example.net"},
                                                                 {again.txtFTPPort, "2121"},
                                                                 {again.txtUsername, "weather"},
                                                                 {again.txtPassword, "pw 1"},
                                                                 {again.txtRemoteDir, "/public_html"},
                                                                 {again.txtTimer, "12"}})
    EXPECT_EQ(box->text(), text) << box->objectName().toStdString();
  EXPECT_TRUE(again.chkAuto->isChecked());
  EXPECT_TRUE(again.mnuMin->isChecked());
  EXPECT_FALSE(again.chkPassive->isChecked());
  EXPECT_EQ(-again.VScroll1->value(), 12);
}

// A hidden window still has its typed settings saved when the program closes its windows at exit.
TEST_F(RapidcastWindowTest, TheProgramsEndKeepsTheSettingsOfAWindowInTheTray) {
  RapidcastWindow& w = Open();
  w.txtLead->setText("Typed before the end");
  w.hide();  // as in the tray
  PublishingWindows::CloseAtExit();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(RapidcastWindow::IfLoaded(), nullptr);
  EXPECT_FALSE(gRapidcastLoaded);
  EXPECT_EQ(setting::Get(settings, setting::RapidcastLead), "Typed before the end");
}

// The scroll bar holds minus the minutes, so its minimum, -60, shows 60, and one step add raises
// it to -59, shown as 59.
TEST_F(RapidcastWindowTest, TheSpinnerTheFolderRuleAndASecondOpening) {
  RapidcastWindow& w = Open();
  w.VScroll1->triggerAction(QAbstractSlider::SliderToMinimum);  // the top end
  EXPECT_EQ(w.txtTimer->text(), "60");
  w.VScroll1->triggerAction(QAbstractSlider::SliderSingleStepAdd);  // one down
  EXPECT_EQ(w.txtTimer->text(), "59");
  // Syncing also runs from the box to the bar: "12" moves the bar to -12.
  w.txtTimer->setText("12");
  EXPECT_EQ(-w.VScroll1->value(), 12);
  w.txtTimer->setText("abc");
  EXPECT_EQ(w.txtTimer->text(), "abc") << "the box keeps what is typed";
  EXPECT_EQ(publishing.SummaryIntervalText(), "abc") << "read live";

  // On leaving the box, a missing trailing slash is added and an empty folder becomes "/".
  struct Case {
    const char* typed;
    const char* left;
  } cases[] = {{"/srv/www", "/srv/www/"}, {"/srv/www/", "/srv/www/"}, {"", "/"}};
  for (const Case& c : cases) {
    w.txtLocalDir->setText(c.typed);
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(w.txtLocalDir, &out);
    EXPECT_EQ(w.txtLocalDir->text(), c.left);
  }

  // Opening again reuses and shows the loaded window rather than making a second one.
  publishing.OpenRapidcast();
  EXPECT_EQ(RapidcastWindow::IfLoaded(), &w) << "one window";
  EXPECT_TRUE(w.isVisible());
}

// The window is centred over the widget named frmMain, to within 2 pixels across and 25 down.
TEST_F(RapidcastWindowTest, ItOpensOverTheMainWindow) {
  QWidget main;
  main.setObjectName("frmMain");
  main.setGeometry(450, 150, 800, 500);
  main.show();
  RapidcastWindow& w = Open();
  const QPoint offset = w.frameGeometry().center() - main.frameGeometry().center();
  EXPECT_LE(std::abs(offset.x()), 2) << w.frameGeometry().x();
  EXPECT_LE(std::abs(offset.y()), 25) << w.frameGeometry().y();
}

// The viewers, used by clicks on their buttons: a file that does not exist
// yet is said so (the log by its name), an existing one goes to the
// desktop's viewer, and only a file that no viewer takes is said to lack one.
TEST_F(RapidcastWindowTest, ViewersAndHelp) {
  RapidcastWindow& w = Open();
  EXPECT_EQ(testing_support::ClickOn(w.cmdViewSummary), w.cmdViewSummary);
  EXPECT_EQ(testing_support::ClickOn(w.cmdLog), w.cmdLog);
  EXPECT_TRUE(opened.isEmpty()) << "neither file exists yet";
  // The log's path is given in native separators in its message.
  const QString log = QDir::toNativeSeparators(env.home() + "/rapidcast.log");
  EXPECT_EQ(messages, QStringList({"Galecrest Error: A summary file does not yet exist.",
                                   "Galecrest: The log file " + log +
                                       " does not exist yet. Galecrest writes it when an upload fails."}));
  // This line has the first line's form from a failed upload's log: the local time and a CRLF.
  ASSERT_TRUE(testing_support::writeFile(log, "12/14/2026 12:05 PM\r\n"));
  messages.clear();
  testing_support::ClickOn(w.cmdLog);
  EXPECT_EQ(opened, QList<QUrl>({QUrl::fromLocalFile(log)}));
  EXPECT_TRUE(messages.isEmpty());
  openerAnswers = false;
  testing_support::ClickOn(w.cmdLog);
  EXPECT_EQ(messages, QStringList({"Galecrest: Galecrest could not find a default viewer to load the log file."}))
      << "the file exists: no viewer is the trouble";
  openerAnswers = true;
  opened.clear();
  messages.clear();
  // A run writes summary.txt even though copying it to the program folder fails, which gives the
  // viewer a file to open.
  Generate(w);
  messages.clear();
  w.cmdViewSummary->click();
  ASSERT_EQ(opened.size(), 1);
  EXPECT_EQ(opened[0], QUrl::fromLocalFile(env.home() + "/summary.txt"));
  openerAnswers = false;
  w.cmdViewSummary->click();
  // The summary's path appears here as built, without native separators, unlike the log's.
  EXPECT_EQ(messages, QStringList({"Galecrest: Galecrest could not find a default viewer to load the summary file " +
                                   env.home() + "/summary.txt."}))
      << "the file exists: no viewer is the trouble";
  messages.clear();
  w.mnuHelp->trigger();
  ASSERT_EQ(messages.size(), 1);
  EXPECT_TRUE(
      messages[0].startsWith("Galecrest Help Message: This plug-in allows you to create a summary message of all the "
                             "watches, warnings, and advisories"));
  EXPECT_TRUE(messages[0].endsWith("then /public_html should be entered in the remote directory box."));
}

TEST_F(RapidcastWindowTest, TheMainTimerRunsTheSummaryThroughTheService) {
  // Only the fifth service, publishing, is installed, and the scheduler's check always answers
  // true, so each MainTick reaches the Rapidcast schedule.
  InstallServices({nullptr, nullptr, nullptr, nullptr, &publishing, nullptr});
  PollingScheduler scheduler{{}, [] { return true; }};
  RapidcastWindow& w = Open();
  const QString summary = env.home() + "/summary.txt";
  // Removes the summary, then ticks up to most times, waiting out each run. It returns the tick on
  // which summary.txt appears, -1 if a run fails to finish in the wait, and 0 if none appears.
  auto ticksUntilSummary = [&](int most) {
    QFile::remove(summary);
    for (int tick = 1; tick <= most; ++tick) {
      scheduler.MainTick();
      if (!WaitUntil([] { return !RunningTasks::Instance().Running("Rapidcast"); })) return -1;
      if (QFile::exists(summary)) return tick;
    }
    return 0;
  };
  // The local folder: every time the live box's count is reached.
  w.txtTimer->setText("3");
  // With "3" in the box, the file appears on the third tick, and again three ticks later, so the
  // count starts over after each run.
  EXPECT_EQ(ticksUntilSummary(10), 3);
  EXPECT_EQ(ticksUntilSummary(10), 3);
  // FTP with nothing new: only once past 15 ticks (here without a connection).
  platform::setInternetConnectedOverride(false);
  w.optXMIT[1]->click();
  // With FTP and no new warnings, the 16th tick is the first past 15. The summary is still written
  // locally, though the status reports the missing connection.
  EXPECT_EQ(ticksUntilSummary(20), 16);
  EXPECT_EQ(w.StatusText(1), "No Internet Connection!");
  // A new product: at the count.
  Services().warnings->WarningsChanged = true;
  EXPECT_EQ(ticksUntilSummary(10), 3);
  // Closed, the schedule stops.
  Close(w);
  // With the window closed, 20 ticks give no summary.
  EXPECT_EQ(ticksUntilSummary(20), 0);
}

class RapidcastUploadTest : public RapidcastWindowTest {
 protected:
  // Points the FTP boxes at the local test server and its port, with the server's account; an
  // empty folder leaves the upload in the login folder.
  void Account(RapidcastWindow& w, const FtpTestServer& s, const QString& folder = {}) {
    w.optXMIT[1]->click();
    w.txtFTP->setText("127.0.0.1");
    w.txtFTPPort->setText(QString::number(s.Port()));
    w.txtUsername->setText("uploader");
    w.txtPassword->setText(kPassword);
    w.txtRemoteDir->setText(folder);
  }
};

// The server's user "uploader" logs into "users/uploader". An empty folder lands there,
// "/public_html" is taken from the server root, and "maps" is taken from the login folder.
TEST_F(RapidcastUploadTest, TheSummaryGoesUp) {
  struct Case {
    const char* what;
    bool passive;
    const char* folder;
    const char* lands;
  } cases[] = {
      {"passive, the login folder", true, "", "users/uploader"},
      {"active, an absolute folder", false, "/public_html", "public_html"},
      {"passive, a relative folder", true, "maps", "users/uploader/maps"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FtpTestServer s({"uploader", kPassword, "users/uploader"});
    ASSERT_TRUE(s.Started());
    ASSERT_TRUE(QDir().mkpath(s.Root() + "/public_html"));
    ASSERT_TRUE(QDir().mkpath(s.Root() + "/users/uploader/maps"));
    RapidcastWindow& w = Open();
    Account(w, s, c.folder);
    w.chkPassive->setChecked(c.passive);
    Generate(w);
    EXPECT_EQ(w.StatusText(1), "Done.");
    EXPECT_EQ(readFile(s.Root() + "/" + c.lands + "/summary.txt"), readFile(env.home() + "/summary.txt"));
    // The first data-connection command shows the mode: PASV or EPSV for passive, PORT or EPRT for
    // active.
    const QStringList commands = s.Events().filter(QRegularExpression("^CMD (PASV|EPSV|PORT|EPRT)"));
    ASSERT_FALSE(commands.isEmpty());
    EXPECT_EQ(commands.first().contains("PASV") || commands.first().contains("EPSV"), c.passive);
    // A successful upload leaves the log empty and the button enabled.
    EXPECT_TRUE(Log().isEmpty()) << Log().toStdString();
    EXPECT_TRUE(w.cmdGenSum->isEnabled());
  }
}

// The account has no login folder, and "/nowhere" does not exist, so the server answers 550 and
// the run logs six CRLF-split lines: time, reply, host, two equal space-padded fields, and the
// empty piece after the last CRLF.
TEST_F(RapidcastUploadTest, FailuresAndTheirEntries) {
  FtpTestServer s({"uploader", kPassword, QString()});
  ASSERT_TRUE(s.Started());
  RapidcastWindow& w = Open();
  Account(w, s, "/nowhere");
  Generate(w);
  EXPECT_EQ(w.StatusText(1), "There was an error uploading.");
  const QStringList lines = Log().split("\r\n");
  ASSERT_EQ(lines.size(), 6) << Log().toStdString();
  EXPECT_EQ(lines[0], "12/14/2026 12:05 PM");
  EXPECT_TRUE(lines[1].startsWith("550")) << lines[1].toStdString();
  EXPECT_EQ(lines[2], "127.0.0.1");
  EXPECT_TRUE(QRegularExpression("^ [1-9][0-9]* $").match(lines[4]).hasMatch()) << lines[4].toStdString();
  EXPECT_EQ(lines[3], lines[4]) << "connected";
  EXPECT_TRUE(lines[5].isEmpty());
  EXPECT_FALSE(Log().contains(kPassword));
  EXPECT_TRUE(w.cmdGenSum->isEnabled());
  EXPECT_TRUE(w.StatusText(2).startsWith("Last Updated: "));

  // A port that is not a number: the failure steps.
  QFile::remove(env.home() + "/rapidcast.log");
  // With "abc" as the port, the run fails before any connection and logs "13 : Type mismatch".
  w.txtFTPPort->setText("abc");
  const QString updated = w.StatusText(2);
  // The clock moves on 120 seconds, so a new stamp would differ from the saved one.
  clock.advanceSecs(120);
  Generate(w);
  EXPECT_EQ(w.StatusText(1), "Error: Cannot Upload Summary Message.");
  EXPECT_EQ(Log(), "13 : Type mismatch\r\n");
  EXPECT_EQ(w.StatusText(2), updated) << "the failure steps leave the time alone";
  EXPECT_TRUE(w.cmdGenSum->isEnabled());
  EXPECT_TRUE(w.mnuGen->isEnabled());

  // A port nothing listens on: no connection.
  QFile::remove(env.home() + "/rapidcast.log");
  // Nothing listens on this port, so the fourth log line becomes " 0 " while the fifth does not.
  w.txtFTPPort->setText(QString::number(FtpTestServer::ClosedPort()));
  Generate(w);
  EXPECT_EQ(w.StatusText(1), "There was an error uploading.");
  const QStringList refused = Log().split("\r\n");
  ASSERT_EQ(refused.size(), 6);
  EXPECT_EQ(refused[3], " 0 ") << "no connection";
  EXPECT_NE(refused[4], " 0 ");
}

}  // namespace

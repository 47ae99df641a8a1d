// The real program run as root on an X server of its own (Xvfb), as a
// user meets it there: a click on a radar site of the "Graphical Data" tab
// must not end the program (the browser engine refuses to run as root with
// its sandbox on).  The page goes to the desktop's browser, here a stand-in
// xdg-open that records what it was given; the user gets a message and the
// log says why.  The click is made inside the program by the test's click
// driver (tests/support/click_driver.cpp).
#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <unistd.h>

#include "platform/registry.h"
#include "shell/reg_settings.h"
#include "support/test_env.h"
#include "support/wait.h"
#include "support/x_program.h"

using testing_support::handOverFile;
using testing_support::readFile;
using testing_support::WaitForLine;
using testing_support::writeFile;

namespace {

class RootProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "the program is not run as root here";
    platform::Registry registry(env.registryPath());
    CRegSettings settings("Galecrest", &registry);
    settings.SaveSetting("Settings", "AppInfo", "1");  // past the first-run wizard
    settings.SaveSetting("Settings", "openmessage", "1");
    ASSERT_TRUE(tools.isValid());
  }
  void TearDown() override {
    if (program.state() == QProcess::NotRunning) return;
    program.kill();
    program.waitForFinished(testing_support::kProgramDeadlineMs);
  }

  // The desktop's opener, xdg-open, as a stand-in that records its argument.
  QString FakeOpener() {
    const QString script = tools.path() + "/xdg-open";
    writeFile(script, "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + record().toUtf8() + "'\n");
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return tools.path();
  }
  QString record() const { return tools.path() + "/opened.txt"; }
  QString go() const { return tools.path() + "/go"; }

  testing_support::ScopedProgramEnv env;
  QTemporaryDir tools;
  testing_support::XServer xserver;
  QProcess program;
};

TEST_F(RootProgram, ARadarSiteClickLeavesTheProgramRunningAndHandsThePageToTheDesktop) {
  const QString display = xserver.Start();
  ASSERT_FALSE(display.isEmpty()) << "Xvfb did not start";

  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  // The sandbox as a user has it: on.
  environment.remove("QTWEBENGINE_DISABLE_SANDBOX");
  environment.remove("QTWEBENGINE_CHROMIUM_FLAGS");
  environment.insert("DISPLAY", display);
  environment.insert("QT_QPA_PLATFORM", "xcb");
  environment.insert("PATH", FakeOpener() + ":" + environment.value("PATH"));
  environment.insert("GALECREST_RADAR_SERVER", "http://127.0.0.1:9");
  environment.insert("LD_PRELOAD", testing_support::binDir() + "/libgc_click_driver.so");
  environment.insert("GALECREST_CLICK_DRIVER_GO", go());
  program.setProcessEnvironment(environment);
  program.setProgram(testing_support::binDir() + "/galecrest");
  program.start();
  ASSERT_TRUE(program.waitForStarted(testing_support::kProgramDeadlineMs));
  QByteArray out, err;
  ASSERT_TRUE(WaitForLine(program, QProcess::StandardOutput, "Galecrest is running", out)) << out.toStdString();

  ASSERT_TRUE(handOverFile(go(), "click"));
  const std::optional<QByteArray> clicked = WaitForLine(program, QProcess::StandardError, "click driver: clicked", err);
  ASSERT_TRUE(clicked) << err.toStdString();
  ASSERT_TRUE(WaitForLine(program, QProcess::StandardError, "click driver: the click returned", err))
      << "the program ended in the click: " << err.right(2000).toStdString();

  // The site's page went to the desktop's browser.
  const QString site = QString::fromLatin1(clicked->mid(clicked->indexOf("clicked ") + 8, 4)).toLower().mid(1);
  const QByteArray page = "http://127.0.0.1:9/radar.php?rid=" + site.toLatin1() + "&product=N0R";
  QDeadlineTimer deadline(testing_support::kProgramDeadlineMs);
  while (!readFile(record()).contains(page) && !deadline.hasExpired()) program.waitForReadyRead(100);
  EXPECT_TRUE(readFile(record()).startsWith(page)) << readFile(record()).toStdString();
  // The log says why.
  const QByteArray log = readFile(env.home() + "/galecrest.log");
  EXPECT_TRUE(log.contains("does not show pages while Galecrest runs as root")) << log.toStdString();
  EXPECT_TRUE(log.contains("handed to your web browser: " + page)) << log.toStdString();

  // Still running: it ends by the exit road, as always.
  ASSERT_EQ(program.state(), QProcess::Running);
  program.terminate();
  ASSERT_TRUE(program.waitForFinished(testing_support::kProgramDeadlineMs));
  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program.exitCode(), 0);
}

}  // namespace

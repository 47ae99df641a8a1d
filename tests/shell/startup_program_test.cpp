// The real program's start on an X server of its own (Xvfb), watched from
// inside by the test's click driver (tests/support/click_driver.cpp): the
// main window paints before the stored warnings are reloaded, however many
// there are; the browser engine and the graphics it needs are loaded only
// with the first web page, and without the web window's library the page
// goes to the desktop's browser.  A second start brings the running copy's
// window to the front.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "platform/registry.h"
#include "shell/reg_settings.h"
#include "support/http_test_server.h"
#include "support/product_server.h"
#include "support/test_env.h"
#include "support/wait.h"
#include "support/x_program.h"

using testing_support::handOverFile;
using testing_support::readFile;
using testing_support::WaitForLine;
using testing_support::writeFile;

namespace {

class StartupProgram : public ::testing::Test {
 protected:
  void SetUp() override {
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

  // Starts galecrest on the test's X server with the click driver, and
  // waits until it says it runs.
  void Start(QProcessEnvironment environment = QProcessEnvironment::systemEnvironment(),
             const QString& galecrest = testing_support::binDir() + "/galecrest") {
    const QString display = xserver.Start();
    ASSERT_FALSE(display.isEmpty()) << "Xvfb did not start";
    environment.insert("DISPLAY", display);
    environment.insert("QT_QPA_PLATFORM", "xcb");
    environment.insert("LD_PRELOAD", testing_support::binDir() + "/libgc_click_driver.so");
    environment.insert("GALECREST_CLICK_DRIVER_GO", go());
    program.setProcessEnvironment(environment);
    program.setProgram(galecrest);
    program.start();
    ASSERT_TRUE(program.waitForStarted(testing_support::kProgramDeadlineMs));
    ASSERT_TRUE(WaitForLine(program, QProcess::StandardOutput, "Galecrest is running", out))
        << out.toStdString() << err.toStdString();
  }
  // Has the click driver carry out a command and waits for its answer.
  std::optional<QByteArray> Drive(const QByteArray& command, const QByteArray& answer) {
    err.clear();
    if (!handOverFile(go(), command)) return std::nullopt;
    return WaitForLine(program, QProcess::StandardError, answer, err);
  }
  // The shared libraries the program has loaded.
  QByteArray Mapped() const { return readFile(QStringLiteral("/proc/%1/maps").arg(program.processId())); }
  QString go() const { return tools.path() + "/go"; }
  void End() {
    ASSERT_EQ(program.state(), QProcess::Running);
    program.terminate();
    ASSERT_TRUE(program.waitForFinished(testing_support::kProgramDeadlineMs));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
  }

  testing_support::ScopedProgramEnv env;
  QTemporaryDir tools;
  testing_support::XServer xserver;
  QProcess program;
  QByteArray out, err;
};

// With thousands of stored warnings the reload takes a while: the main
// window has painted before it, with nothing listed yet, and the reload
// lists them all after it.
TEST_F(StartupProgram, TheMainWindowPaintsBeforeTheStoredWarningsAreReloaded) {
  // The user watches Marshall County, Iowa; the store holds parts of
  // tornado warnings for it, valid for the next hour.
  const QByteArray shipped = readFile(QStringLiteral(GALECREST_SOURCE_DATA_DIR "/galecrest.cfg"));
  ASSERT_TRUE(
      writeFile(env.home() + "/galecrest.cfg",
                shipped.left(shipped.indexOf("[Counties Selected]")) +
                    "[Counties Selected]\r\nMarshall,IA\r\n[County/Zone Codes]\r\nIAC127\r\n[Marine Selected]\r\n"
                    "[Marine Zone Codes]\r\n[NWS Office Headers]\r\nKDMX\r\n[NWS Count]\r\n1\r\n[States]\r\nIA\r\n"
                    "[States Count]\r\n1\r\n[Email]\r\n[End]\r\n"));
  const QByteArray part = testing_support::ProductServer::ShiftProduct(
      readFile(QStringLiteral(GALECREST_TEST_FIXTURES "/TORDMX_201807192054.txt")), QDateTime::currentDateTimeUtc());
  ASSERT_FALSE(part.isEmpty());
  const QString warnings = env.home() + "/warnings";
  ASSERT_TRUE(QDir().mkpath(warnings));
  constexpr int kStored = 3000;
  const QString stamp = QDateTime::currentDateTimeUtc().toString("yyyyMMddHHmm");
  for (int i = 1; i <= kStored; ++i)
    ASSERT_TRUE(writeFile(QStringLiteral("%1/%2DMXTOR%3.TXT").arg(warnings, stamp).arg(i), part));
  // The stored version is this one's: nothing is emptied as after an upgrade.
  {
    platform::Registry registry(env.registryPath());
    CRegSettings settings("Galecrest", &registry);
    settings.SaveSetting("Settings", "Version", "4200");
  }

  ASSERT_NO_FATAL_FAILURE(Start());
  const std::optional<QByteArray> painted =
      WaitForLine(program, QProcess::StandardError, "click driver: the main window painted", err);
  ASSERT_TRUE(painted) << err.toStdString();
  EXPECT_TRUE(painted->endsWith("painted with 0 rows listed")) << painted->toStdString();
  const std::optional<QByteArray> rows = Drive("rows", " rows listed");
  ASSERT_TRUE(rows) << err.toStdString();
  EXPECT_TRUE(rows->endsWith(QByteArray::number(kStored) + " rows listed")) << rows->toStdString();
  End();
}

// With the shipped options ("Maximize Window on Startup" chosen) the main
// window stays as it was shown, at its own size: it is not maximised.
TEST_F(StartupProgram, TheMainWindowStaysAsShownWithTheDefaultOptions) {
  ASSERT_NO_FATAL_FAILURE(Start());
  const std::optional<QByteArray> state = Drive("window", "click driver: main window");
  ASSERT_TRUE(state) << err.toStdString();
  EXPECT_TRUE(state->contains("main window normal ")) << state->toStdString();
  EXPECT_FALSE(state->contains(" 1366x")) << "the window fills the screen: " << state->toStdString();
  End();
}

// A second start while the program runs, its window closed to the taskbar
// (the desktop has no tray, so the close box minimises it): the second copy
// ends at once, showing nothing, and the running copy's window comes back
// in front.
TEST_F(StartupProgram, ASecondStartBringsTheRunningCopyToTheFront) {
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_TRUE(Drive("close", "click driver: closed the main window")) << err.toStdString();
  const std::optional<QByteArray> closed = Drive("window", "click driver: main window");
  ASSERT_TRUE(closed) << err.toStdString();
  ASSERT_TRUE(closed->contains("main window minimized ")) << closed->toStdString();

  QProcess second;
  QProcessEnvironment environment = program.processEnvironment();
  environment.remove("LD_PRELOAD");
  second.setProcessEnvironment(environment);
  second.start(testing_support::binDir() + "/galecrest");
  ASSERT_TRUE(second.waitForStarted(testing_support::kProgramDeadlineMs));
  ASSERT_TRUE(second.waitForFinished(testing_support::kProgramDeadlineMs));
  EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(second.exitCode(), 0);
  EXPECT_FALSE(second.readAllStandardOutput().contains("Galecrest is starting")) << "the second copy ends at once";

  std::optional<QByteArray> state;
  ASSERT_TRUE(testing_support::WaitUntil(
      [&] {
        state = Drive("window", "click driver: main window");
        return state && state->contains("main window normal ");
      },
      testing_support::kProgramDeadlineMs))
      << (state ? state->toStdString() : err.toStdString());
  EXPECT_EQ(program.state(), QProcess::Running) << "the running copy goes on";
  End();
}

// The program starts without the browser engine and without a graphics
// context (and the graphics stack it would bring); the first web page
// loads the web window's library and starts the engine, which shows it.
TEST_F(StartupProgram, TheBrowserEngineLoadsWithTheFirstWebPage) {
  testing_support::HttpTestServer server;
  server.Serve("/zipcity.php?inputstring=Norman%2C%20OK",
               {200, "<html><head><title>Norman Forecast</title></head><body>Sunny</body></html>", "text/html"});
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("GALECREST_FORECAST_LOOKUP", server.Url());
  // The engine will not start as root with its sandbox: the test (never
  // the program) runs it without.
  environment.insert("QTWEBENGINE_DISABLE_SANDBOX", "1");
  ASSERT_NO_FATAL_FAILURE(Start(environment));

  const QByteArray before = Mapped();
  ASSERT_FALSE(before.isEmpty());
  for (const char* library : {"libgalecrest_web", "libQt6WebEngine", "libQt6Quick", "libQt6Qml", "libLLVM", "_dri.so",
                              "libgallium", "libGLX_mesa"})
    EXPECT_FALSE(before.contains(library)) << library << " is loaded at start";

  ASSERT_TRUE(Drive("forecast Norman, OK", "click driver: looked up Norman, OK")) << err.toStdString();
  ASSERT_TRUE(
      testing_support::WaitUntil([&] { return !server.Requests().isEmpty(); }, testing_support::kProgramDeadlineMs))
      << "the web window asked for no page\n"
      << err.toStdString();
  EXPECT_EQ(server.Requests().first(), "/zipcity.php?inputstring=Norman%2C%20OK");
  const QByteArray after = Mapped();
  EXPECT_TRUE(after.contains("libgalecrest_web")) << "the page was not shown in the web window";
  EXPECT_TRUE(after.contains("libQt6WebEngineCore"));
  End();
}

// A program whose web window's library is missing beside it: the page goes
// to the desktop's browser (here a stand-in xdg-open that records what it
// was given) with a message and a log line, and the program keeps running.
TEST_F(StartupProgram, WithoutTheWebWindowsLibraryThePageGoesToTheDesktop) {
  const QString alone = tools.path() + "/galecrest";
  ASSERT_TRUE(QFile::copy(testing_support::binDir() + "/galecrest", alone));
  const QString opener = tools.path() + "/xdg-open", record = tools.path() + "/opened.txt";
  ASSERT_TRUE(writeFile(opener, "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + record.toUtf8() + "'\n"));
  QFile::setPermissions(opener, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("PATH", tools.path() + ":" + environment.value("PATH"));
  environment.insert("GALECREST_FORECAST_LOOKUP", "http://127.0.0.1:9");
  environment.insert("QTWEBENGINE_DISABLE_SANDBOX", "1");
  ASSERT_NO_FATAL_FAILURE(Start(environment, alone));

  ASSERT_TRUE(Drive("forecast Norman, OK", "click driver: looked up Norman, OK")) << err.toStdString();
  const QByteArray page = "http://127.0.0.1:9/zipcity.php?inputstring=Norman%2C%20OK";
  ASSERT_TRUE(
      testing_support::WaitUntil([&] { return readFile(record).contains(page); }, testing_support::kProgramDeadlineMs))
      << readFile(record).toStdString();
  const QByteArray log = readFile(env.home() + "/galecrest.log");
  EXPECT_TRUE(log.contains("The web window's library could not be loaded")) << log.toStdString();
  EXPECT_TRUE(
      log.contains("is missing or could not be loaded. The page was handed to your web browser: "
                   "http://127.0.0.1:9/zipcity.php?inputstring="))
      << log.toStdString();
  EXPECT_FALSE(Mapped().contains("libQt6WebEngine"));
  End();
}

}  // namespace

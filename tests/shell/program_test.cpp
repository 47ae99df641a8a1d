// The real program, as processes: one running copy per program folder,
// and the exit road taken on a termination signal.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include "platform/registry.h"
#include "shell/reg_settings.h"
#include "support/test_env.h"

using testing_support::readFile;
using testing_support::writeFile;

namespace {

class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::Registry registry(env.registryPath());
    CRegSettings settings("Galecrest", &registry);
    settings.SaveSetting("Settings", "AppInfo", "1");  // past the first-run wizard
    settings.SaveSetting("Settings", "openmessage", "1");
  }
  void Start(QProcess& program) {
    program.setProgram(testing_support::binDir() + "/galecrest");
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start();
    ASSERT_TRUE(program.waitForStarted());
  }
  // Waits until the ordered start-up has run (three seconds after the splash).
  void WaitUntilRunning() {
    for (int i = 0; i < 100 && !QFile::exists(env.home() + "/galecrest.cfg"); ++i) QThread::msleep(50);
    QThread::msleep(4000);
  }
  QString Setting(const char* name) {
    platform::Registry registry(env.registryPath());
    CRegSettings settings("Galecrest", &registry);
    return settings.GetSetting("Settings", name, "none");
  }
  testing_support::ScopedProgramEnv env;
};

TEST_F(ProgramTest, ATerminationSignalTakesTheExitRoad) {
  QProcess program;
  Start(program);
  WaitUntilRunning();
  const QString cfg = env.home() + "/galecrest.cfg";
  const QByteArray before = readFile(cfg);
  ASSERT_FALSE(before.isEmpty());
  QFile::remove(cfg);
  writeFile(cfg, before);
  program.terminate();
  ASSERT_TRUE(program.waitForFinished(20000));
  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program.exitCode(), 0);
  EXPECT_EQ(Setting("Server"), "0");
  EXPECT_EQ(Setting("SWRState"), "Alabama");
  EXPECT_EQ(Setting("Version"), "4200");
  EXPECT_EQ(readFile(cfg), before);
}

// A second copy on the same program folder ends at once and silently,
// before it touches the first one's files.
TEST_F(ProgramTest, ASecondCopyEndsSilentlyAndTouchesNothing) {
  QProcess first;
  Start(first);
  WaitUntilRunning();
  QDir().mkpath(env.home() + "/national");
  QDir().mkpath(env.home() + "/tropical");
  writeFile(env.home() + "/national/SWODY1.TXT", "outlook");
  writeFile(env.home() + "/tropical/TCPAT1.TXT", "advisory");
  writeFile(env.home() + "/galecrest.log", "the first copy's log");
  QFile::remove(env.home() + "/URLS.ini");

  QProcess second;
  Start(second);
  ASSERT_TRUE(second.waitForFinished(10000)) << "the second copy ends by itself";
  EXPECT_EQ(second.exitCode(), 0);
  EXPECT_EQ(second.readAll().trimmed(), QByteArray()) << "silently";
  EXPECT_EQ(readFile(env.home() + "/national/SWODY1.TXT"), "outlook");
  EXPECT_EQ(readFile(env.home() + "/tropical/TCPAT1.TXT"), "advisory");
  EXPECT_EQ(readFile(env.home() + "/galecrest.log"), "the first copy's log");
  EXPECT_FALSE(QFile::exists(env.home() + "/URLS.ini")) << "no shipped file copied in";
  EXPECT_EQ(first.state(), QProcess::Running);
  first.terminate();
  ASSERT_TRUE(first.waitForFinished(20000));
}

}  // namespace

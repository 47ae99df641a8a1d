// The real program, as processes: one running copy per program folder, and
// the exit road taken on a termination signal, during the splash or with a
// configuration that cannot be rewritten.  The program says on standard
// output when it is starting and when it runs; the tests wait for those
// lines with a deadline.
#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <optional>

#include "platform/program_folder.h"
#include "platform/registry.h"
#include "shell/reg_settings.h"
#include "support/in_place.h"
#include "support/test_env.h"

using testing_support::handOverFile;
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
    program.start();
    ASSERT_TRUE(program.waitForStarted());
  }
  // Waits for a line on the program's standard output.
  static bool WaitForLine(QProcess& program, const QByteArray& line, int deadlineMs = 60000) {
    QDeadlineTimer deadline(deadlineMs);
    QByteArray seen;
    while (!deadline.hasExpired()) {
      seen += program.readAllStandardOutput();
      if (seen.contains(line + "\n")) return true;
      if (program.state() != QProcess::Running) return false;
      program.waitForReadyRead(int(std::min<qint64>(deadline.remainingTime(), 1000)));
    }
    return false;
  }
  QString Setting(const char* name) {
    platform::Registry registry(env.registryPath());
    CRegSettings settings("Galecrest", &registry);
    return settings.GetSetting("Settings", name, "none");
  }
  std::vector<std::pair<QString, QString>> AllSettings() {
    platform::Registry registry(env.registryPath());
    CRegSettings settings("Galecrest", &registry);
    auto all = settings.GetAllSettings("Settings");
    return all.value_or(std::vector<std::pair<QString, QString>>{});
  }
  // Starts the program with the click driver, whose command file is go, as
  // a user who may not read a file of mode 000.
  static void StartDriven(QProcess& program, const QString& go) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("LD_PRELOAD", testing_support::binDir() + "/libgc_click_driver.so");
    environment.insert("GALECREST_CLICK_DRIVER_GO", go);
    program.setProcessEnvironment(environment);
    testing_support::StartWithoutFileRights(program, testing_support::binDir() + "/galecrest");
  }
  // The n-th line of the program's standard error (gathered into err) that
  // holds text; the lines come in whatever pieces the pipe gives them.
  static std::optional<QByteArray> NthErrorLine(QProcess& program, QByteArray& err, const QByteArray& text, int n) {
    QDeadlineTimer deadline(40000);
    for (;;) {
      err += program.readAllStandardError();
      QList<QByteArray> found;
      for (const QByteArray& line : err.split('\n'))
        if (line.contains(text)) found << line;
      if (found.size() >= n) return found[n - 1];
      if (deadline.hasExpired() || program.state() != QProcess::Running) return std::nullopt;
      program.waitForReadyRead(int(std::min<qint64>(deadline.remainingTime(), 200)));
    }
  }
  void SaysForEachPanelThatSWRIniCannotBeRead(const QString& why);
  testing_support::ScopedProgramEnv env;
};

TEST_F(ProgramTest, ATerminationSignalTakesTheExitRoad) {
  QProcess program;
  Start(program);
  ASSERT_TRUE(WaitForLine(program, "Galecrest is running"));
  const QString cfg = env.home() + "/galecrest.cfg";
  const QByteArray before = readFile(cfg);
  ASSERT_FALSE(before.isEmpty());
  QFile::remove(cfg);
  writeFile(cfg, before);
  program.terminate();
  ASSERT_TRUE(program.waitForFinished(30000));
  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program.exitCode(), 0);
  EXPECT_EQ(Setting("Server"), "0");
  EXPECT_EQ(Setting("SWRState"), "Alabama");
  EXPECT_EQ(Setting("Version"), "4200");
  EXPECT_EQ(readFile(cfg), before);
}

// A signal while the splash shows (before the window has loaded anything)
// leaves the links and the settings exactly as they were.
TEST_F(ProgramTest, ASignalDuringTheSplashChangesNothing) {
  platform::installShippedData(QStringLiteral(GALECREST_SOURCE_DATA_DIR), env.home());
  {
    platform::Registry registry(env.registryPath());
    CRegSettings settings("Galecrest", &registry);
    settings.SaveSetting("Settings", "Version", "4200");
    settings.SaveSetting("Settings", "SWRState", "Texas - Central/Southern");
    settings.SaveSetting("Settings", "SWRLoc", "Austin");
    settings.SaveSetting("Settings", "Server", "2");
  }
  QByteArray links = readFile(env.home() + "/URLS.ini");
  links.replace(0, links.indexOf("\r\n"), "My own first link");
  ASSERT_TRUE(writeFile(env.home() + "/URLS.ini", links));
  const auto settingsBefore = AllSettings();

  QProcess program;
  Start(program);
  ASSERT_TRUE(WaitForLine(program, "Galecrest is starting"));
  program.terminate();
  ASSERT_TRUE(program.waitForFinished(30000));
  EXPECT_FALSE(program.readAllStandardOutput().contains("Galecrest is running"))
      << "the signal came after the splash; the test proves nothing";
  EXPECT_EQ(readFile(env.home() + "/URLS.ini"), links);
  EXPECT_EQ(AllSettings(), settingsBefore);
}

// When the session ends, a configuration that cannot be rewritten is
// logged: the program ends without waiting for a click.
TEST_F(ProgramTest, AtTheSessionsEndAFailedRewriteWaitsForNoClick) {
  platform::installShippedData(QStringLiteral(GALECREST_SOURCE_DATA_DIR), env.home());
  ASSERT_TRUE(QDir().mkpath(env.home() + "/temp.cfg"));  // the scratch file cannot be written
  const QByteArray before = readFile(env.home() + "/galecrest.cfg");
  QProcess program;
  Start(program);
  ASSERT_TRUE(WaitForLine(program, "Galecrest is running"));
  program.terminate();
  ASSERT_TRUE(program.waitForFinished(30000)) << "the program waited for a click";
  EXPECT_EQ(readFile(env.home() + "/galecrest.cfg"), before);
  EXPECT_TRUE(readFile(env.home() + "/galecrest.log").contains("WriteSettings"));
}

// A second copy on the same program folder ends at once and silently,
// before it touches the first one's files.
TEST_F(ProgramTest, ASecondCopyEndsSilentlyAndTouchesNothing) {
  QProcess first;
  Start(first);
  ASSERT_TRUE(WaitForLine(first, "Galecrest is running"));
  QDir().mkpath(env.home() + "/national");
  QDir().mkpath(env.home() + "/tropical");
  writeFile(env.home() + "/national/SWODY1.TXT", "outlook");
  writeFile(env.home() + "/tropical/TCPAT1.TXT", "advisory");
  writeFile(env.home() + "/galecrest.log", "the first copy's log");
  QFile::remove(env.home() + "/URLS.ini");

  QProcess second;
  second.setProcessChannelMode(QProcess::MergedChannels);
  Start(second);
  ASSERT_TRUE(second.waitForFinished(30000)) << "the second copy ends by itself";
  EXPECT_EQ(second.exitCode(), 0);
  EXPECT_EQ(second.readAll().trimmed(), QByteArray()) << "silently";
  EXPECT_EQ(readFile(env.home() + "/national/SWODY1.TXT"), "outlook");
  EXPECT_EQ(readFile(env.home() + "/tropical/TCPAT1.TXT"), "advisory");
  EXPECT_EQ(readFile(env.home() + "/galecrest.log"), "the first copy's log");
  EXPECT_FALSE(QFile::exists(env.home() + "/URLS.ini")) << "no shipped file copied in";
  EXPECT_EQ(first.state(), QProcess::Running);
  first.terminate();
  ASSERT_TRUE(first.waitForFinished(30000));
}

// Starts the program with the click driver (as a user who may not read a
// file of mode 000), answers the message about SWR.ini that each panel
// shows at start, and sees the program run; it then ends it with a
// termination signal.  The messages must say that SWR.ini cannot be read
// and why (not that it was deleted).
void ProgramTest::SaysForEachPanelThatSWRIniCannotBeRead(const QString& why) {
  QTemporaryDir tools;
  const QString go = tools.path() + "/go";
  QProcess program;
  StartDriven(program, go);
  ASSERT_TRUE(program.waitForStarted());
  QByteArray err;
  for (int panel = 1; panel <= 2; ++panel) {
    SCOPED_TRACE(panel);
    const auto shown = NthErrorLine(program, err, "click driver: message shown: ", panel);
    ASSERT_TRUE(shown) << err.toStdString() << program.readAllStandardOutput().toStdString();
    EXPECT_TRUE(shown->contains(("message shown: SWR.ini cannot be read (" + why + "). Please email ").toUtf8()))
        << shown->toStdString();
    ASSERT_TRUE(handOverFile(go, "answer"));
    ASSERT_TRUE(NthErrorLine(program, err, "click driver: answered", panel)) << err.toStdString();
  }
  EXPECT_TRUE(WaitForLine(program, "Galecrest is running"));
  program.terminate();
  ASSERT_TRUE(program.waitForFinished(30000)) << "the termination signal is not heard";
  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
}

// SWR.ini, the table of the current-conditions panels, replaced by a named
// pipe, a link to /dev/zero or a file the program may not read: the start
// neither waits on it nor reads without end.  It says, for each panel, that
// SWR.ini cannot be read and why, runs, and ends on a termination signal;
// SWR.ini is left as it is.
class ProgramFiles : public ProgramTest, public ::testing::WithParamInterface<testing_support::InPlaceOfFile::Kind> {};

TEST_P(ProgramFiles, AnSWRIniThatCannotBeReadIsSaidAndTheStartGoesOn) {
  using testing_support::InPlaceOfFile;
  platform::installShippedData(QStringLiteral(GALECREST_SOURCE_DATA_DIR), env.home());
  const QString table = env.home() + "/SWR.ini";
  InPlaceOfFile there(table, GetParam(), readFile(QStringLiteral(GALECREST_SOURCE_DATA_DIR "/SWR.ini")));
  ASSERT_TRUE(there.made());
  SaysForEachPanelThatSWRIniCannotBeRead(GetParam() == InPlaceOfFile::NoRight ? "no right to read it" : "not a file");
  EXPECT_FALSE(there.WaitedOn()) << "the start waited on the pipe";
  EXPECT_TRUE(there.Intact());
}

// An SWR.ini far larger than any table of places (the shipped one is 36 KB)
// is said as too large, without its reading holding the start up; it is
// left as it is.
TEST_F(ProgramTest, AnSWRIniFarLargerThanATableOfPlacesIsSaidAsTooLarge) {
  platform::installShippedData(QStringLiteral(GALECREST_SOURCE_DATA_DIR), env.home());
  const QString table = env.home() + "/SWR.ini";
  const QByteArray large = readFile(table).repeated(2 * 1024 * 1024 / 36000 + 1);  // over 2 MiB of places
  ASSERT_TRUE(writeFile(table, large));
  SaysForEachPanelThatSWRIniCannotBeRead("too large");
  EXPECT_EQ(readFile(table), large);
}

// galecrest.cfg, the user's locations and recipients, replaced by a named
// pipe, a link to /dev/zero, a file the program may not read, or a file far
// larger than the program ever writes: the start neither waits on it nor
// reads without end; it says that galecrest.cfg cannot be read and why (not
// that the file was corrupted), and ends once the message is answered,
// leaving the file as it is.
TEST_F(ProgramTest, AGalecrestCfgThatCannotBeReadIsSaidWithWhy) {
  using testing_support::InPlaceOfFile;
  platform::installShippedData(QStringLiteral(GALECREST_SOURCE_DATA_DIR), env.home());
  const QString cfg = env.home() + "/galecrest.cfg";
  const QByteArray shipped = readFile(QStringLiteral(GALECREST_SOURCE_DATA_DIR "/galecrest.cfg"));
  // The shipped file with 17 MiB of recipients after it.
  QByteArray large = shipped;
  large.replace("[Email]\r\n",
                "[Email]\r\n" + QByteArray("spotter@example.org,0,0,,,\r\n").repeated(17 * 1024 * 1024 / 28));
  const struct {
    std::optional<InPlaceOfFile::Kind> kind;  // none: the large file
    const char* why;
  } cases[] = {
      {InPlaceOfFile::NamedPipe, "not a file"},
      {InPlaceOfFile::LinkToZero, "not a file"},
      {InPlaceOfFile::NoRight, "no right to read it"},
      {std::nullopt, "too large"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    QFile::remove(cfg);
    std::optional<InPlaceOfFile> there;
    if (c.kind)
      there.emplace(cfg, *c.kind, shipped);
    else
      ASSERT_TRUE(writeFile(cfg, large));
    ASSERT_TRUE(!there || there->made());
    QTemporaryDir tools;
    const QString go = tools.path() + "/go";
    QProcess program;
    StartDriven(program, go);
    ASSERT_TRUE(program.waitForStarted());
    QByteArray err;
    const auto shown = NthErrorLine(program, err, "click driver: message shown: ", 1);
    ASSERT_TRUE(shown) << err.toStdString();
    EXPECT_TRUE(
        shown->contains(("message shown: galecrest.cfg cannot be read (" + QByteArray(c.why) + ")").constData()))
        << shown->toStdString();
    EXPECT_FALSE(shown->contains("corrupted")) << shown->toStdString();
    ASSERT_TRUE(handOverFile(go, "answer"));
    ASSERT_TRUE(NthErrorLine(program, err, "click driver: answered", 1)) << err.toStdString();
    ASSERT_TRUE(program.state() == QProcess::NotRunning || program.waitForFinished(30000))
        << "the program did not end after the message";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_FALSE(program.readAllStandardOutput().contains("Galecrest is running"));
    if (there) {
      EXPECT_FALSE(there->WaitedOn()) << "the start waited on the pipe";
      EXPECT_TRUE(there->Intact());
    } else {
      EXPECT_EQ(QFileInfo(cfg).size(), large.size()) << "left as it is";
    }
    EXPECT_FALSE(QFile::exists(cfg + ".damaged"));
  }
}

INSTANTIATE_TEST_SUITE_P(, ProgramFiles, ::testing::ValuesIn(testing_support::InPlaceOfFile::kAll),
                         testing_support::InPlaceOfFile::TestName);

}  // namespace

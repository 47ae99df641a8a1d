// The real program, as processes: one running copy per program folder, and
// the exit road taken on a termination signal, during the splash, with a
// configuration that cannot be rewritten or while a box of the start waits
// for its click (which holds neither the stored warnings nor the check).
// The program says on standard output when it is starting and when it
// runs; the tests wait for those lines with a deadline.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/file_roads.h"
#include "platform/program_folder.h"
#include "platform/registry.h"
#include "shell/reg_settings.h"
#include "shell/unzip_files.h"
#include "support/driven_program.h"
#include "support/in_place.h"
#include "support/product_server.h"
#include "support/test_env.h"
#include "support/wait.h"
#include "support/x_program.h"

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
    ASSERT_TRUE(program.waitForStarted(testing_support::kProgramDeadlineMs));
  }
  // Waits for a line on the program's standard output.
  static bool WaitForLine(QProcess& program, const QByteArray& line,
                          int deadlineMs = testing_support::kProgramDeadlineMs) {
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
    QDeadlineTimer deadline(testing_support::kProgramDeadlineMs);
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
  // Starts the program driven (as StartDriven) and waits for the first
  // message it shows; its line, and the error output gathered into err.
  static std::optional<QByteArray> StartDrivenUntilAMessage(QProcess& program, const QString& go, QByteArray& err) {
    StartDriven(program, go);
    if (!program.waitForStarted(testing_support::kProgramDeadlineMs)) return std::nullopt;
    return NthErrorLine(program, err, "click driver: message shown: ", 1);
  }
  void SaysThatSWRIniCannotBeRead(const QString& why);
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
  ASSERT_TRUE(program.waitForFinished(testing_support::kProgramDeadlineMs));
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
  ASSERT_TRUE(program.waitForFinished(testing_support::kProgramDeadlineMs));
  EXPECT_FALSE(program.readAllStandardOutput().contains("Galecrest is running"))
      << "the signal came after the splash; the test proves nothing";
  EXPECT_EQ(readFile(env.home() + "/URLS.ini"), links);
  EXPECT_EQ(AllSettings(), settingsBefore);
}

// When the session ends, a configuration that cannot be rewritten is
// logged: the program ends without waiting for a click.
TEST_F(ProgramTest, AtTheSessionsEndAFailedRewriteWaitsForNoClick) {
  platform::installShippedData(QStringLiteral(GALECREST_SOURCE_DATA_DIR), env.home());
  // The scratch file cannot be written: its name is held by a folder that
  // cannot be taken away nor moved aside (a disk mounted there).
  testing_support::SmallDisk held(env.home() + "/temp.cfg", 64 * 1024);
  if (!held.mounted()) GTEST_SKIP() << "no right to mount a small disk";
  ASSERT_TRUE(writeFile(env.home() + "/temp.cfg/inner", "x"));
  const QByteArray before = readFile(env.home() + "/galecrest.cfg");
  QProcess program;
  Start(program);
  ASSERT_TRUE(WaitForLine(program, "Galecrest is running"));
  program.terminate();
  ASSERT_TRUE(program.waitForFinished(testing_support::kProgramDeadlineMs)) << "the program waited for a click";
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
  ASSERT_TRUE(second.waitForFinished(testing_support::kProgramDeadlineMs)) << "the second copy ends by itself";
  EXPECT_EQ(second.exitCode(), 0);
  EXPECT_EQ(second.readAll().trimmed(), QByteArray()) << "silently";
  EXPECT_EQ(readFile(env.home() + "/national/SWODY1.TXT"), "outlook");
  EXPECT_EQ(readFile(env.home() + "/tropical/TCPAT1.TXT"), "advisory");
  EXPECT_EQ(readFile(env.home() + "/galecrest.log"), "the first copy's log");
  EXPECT_FALSE(QFile::exists(env.home() + "/URLS.ini")) << "no shipped file copied in";
  EXPECT_EQ(first.state(), QProcess::Running);
  first.terminate();
  ASSERT_TRUE(first.waitForFinished(testing_support::kProgramDeadlineMs));
}

// A copy runs, and its lock file is given a second name (a hard link, as a
// copy of the program folder made with "cp -al" gives it): a second start
// on the folder still ends at once, and the first copy keeps its lock file.
TEST_F(ProgramTest, ASecondCopyEndsAlsoWhenTheLockFileHasASecondName) {
  QProcess first;
  Start(first);
  ASSERT_TRUE(WaitForLine(first, "Galecrest is running"));
  QTemporaryDir outside;
  const QByteArray lock = QFile::encodeName(env.home() + "/galecrest.lock");
  struct stat held {};
  ASSERT_EQ(::stat(lock.constData(), &held), 0);
  ASSERT_EQ(::link(lock.constData(), QFile::encodeName(outside.path() + "/elsewhere").constData()), 0);
  QProcess second;
  second.setProcessChannelMode(QProcess::MergedChannels);
  Start(second);
  ASSERT_TRUE(second.waitForFinished(testing_support::kProgramDeadlineMs)) << "the second copy ran";
  EXPECT_FALSE(second.readAll().contains("Galecrest is running"));
  struct stat now {};
  ASSERT_EQ(::stat(lock.constData(), &now), 0);
  EXPECT_EQ(now.st_ino, held.st_ino) << "the running copy's lock file lost its name";
  EXPECT_EQ(first.state(), QProcess::Running);
  first.terminate();
  ASSERT_TRUE(first.waitForFinished(testing_support::kProgramDeadlineMs));
}

// Starts the program with the click driver (as a user who may not read a
// file of mode 000): the message about SWR.ini (the same for both panels,
// shown once) does not hold the start, which runs while it is open; the
// message is then answered, and the program ended with a termination
// signal.  The message must say that SWR.ini cannot be read and why (not
// that it was deleted).
void ProgramTest::SaysThatSWRIniCannotBeRead(const QString& why) {
  QTemporaryDir tools;
  const QString go = tools.path() + "/go";
  QProcess program;
  QByteArray err;
  const auto shown = StartDrivenUntilAMessage(program, go, err);
  ASSERT_TRUE(shown) << err.toStdString() << program.readAllStandardOutput().toStdString();
  EXPECT_TRUE(shown->contains(("message shown: SWR.ini cannot be read (" + why + "). Please email ").toUtf8()))
      << shown->toStdString();
  ASSERT_TRUE(WaitForLine(program, "Galecrest is running")) << "the start waited for the message's click";
  ASSERT_TRUE(handOverFile(go, "answer"));
  ASSERT_TRUE(NthErrorLine(program, err, "click driver: answered the message", 1)) << err.toStdString();
  EXPECT_EQ(err.count("click driver: message shown: "), 1) << err.toStdString();
  program.terminate();
  ASSERT_TRUE(program.waitForFinished(testing_support::kProgramDeadlineMs)) << "the termination signal is not heard";
  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
}

// A lock file that cannot be taken: the start says so, naming the lock
// file and why, with what to do about what kept it (never that the folder
// cannot be written when it can), and ends after the click.  The folder may
// be read but not written; the lock file is another user's (which the
// program may not open, and leaves as it is); a named pipe is at its name
// while another program holds the folder locked.
TEST_F(ProgramTest, ALockThatCannotBeTakenIsNamed) {
  using testing_support::InPlaceOfFile;
  const QString lock = env.home() + "/galecrest.lock";
  const struct {
    const char* what;
    QString why;
    const char* advice;
  } cases[] = {
      {"a folder that cannot be written", lock + ": Permission denied. ",
       ". Make sure the program folder can be written"},
      {"another user's lock file", lock + ": Permission denied. ", "; the lock file belongs to another user"},
      {"a pipe while the folder is held locked",
       lock + ": a named pipe at its name cannot be set aside while another program holds its folder locked. ",
       "; another program keeps changing what is at its name, or holds the folder locked."},
  };
  const QByteArray home = QFile::encodeName(env.home());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    QFile::remove(lock);
    std::unique_ptr<InPlaceOfFile> othersLock;
    std::unique_ptr<platform::FolderLock> folderHeld;
    const QByteArray w = c.what;
    if (w.startsWith("a folder")) {
      ASSERT_EQ(::chmod(home.constData(), 0555), 0);
    }
    if (w.startsWith("another user's")) {
      othersLock = std::make_unique<InPlaceOfFile>(lock, InPlaceOfFile::NoRight, QByteArray());
      ASSERT_TRUE(othersLock->made());
    }
    if (w.startsWith("a pipe")) {
      ASSERT_EQ(::mkfifo(QFile::encodeName(lock).constData(), 0600), 0);
      folderHeld = std::make_unique<platform::FolderLock>(env.home());
      ASSERT_TRUE(folderHeld->locked());
    }
    QTemporaryDir tools;
    const QString go = tools.path() + "/go";
    QProcess program;
    QByteArray err;
    const auto shown = StartDrivenUntilAMessage(program, go, err);
    ::chmod(home.constData(), 0755);
    ASSERT_TRUE(shown) << err.toStdString();
    EXPECT_TRUE(shown->contains(("message shown: Galecrest cannot take its lock file " + c.why).toUtf8()))
        << shown->toStdString();
    EXPECT_TRUE(shown->contains(c.advice)) << shown->toStdString();
    EXPECT_FALSE(shown->contains("cannot write to its program folder")) << shown->toStdString();
    ASSERT_TRUE(handOverFile(go, "answer"));
    ASSERT_TRUE(program.state() == QProcess::NotRunning || program.waitForFinished(testing_support::kProgramDeadlineMs))
        << "the program did not end after the message";
    EXPECT_FALSE(program.readAllStandardOutput().contains("Galecrest is running"));
    if (othersLock) {
      EXPECT_TRUE(othersLock->Intact()) << "another user's lock file was touched";
    }
  }
}

// SWR.ini, the table of the current-conditions panels, replaced by a named
// pipe, a link to /dev/zero or a file the program may not read: the start
// neither waits on it nor reads without end.  It says that SWR.ini cannot
// be read and why (not that it was deleted): once for both panels, whose
// messages are the same (a message still open is not opened twice beside
// itself); runs, and ends on a termination signal; SWR.ini is left as it
// is.
class ProgramFiles : public ProgramTest, public ::testing::WithParamInterface<testing_support::InPlaceOfFile::Kind> {};

TEST_P(ProgramFiles, AnSWRIniThatCannotBeReadIsSaidAndTheStartGoesOn) {
  using testing_support::InPlaceOfFile;
  platform::installShippedData(QStringLiteral(GALECREST_SOURCE_DATA_DIR), env.home());
  const QString table = env.home() + "/SWR.ini";
  InPlaceOfFile there(table, GetParam(), readFile(QStringLiteral(GALECREST_SOURCE_DATA_DIR "/SWR.ini")));
  ASSERT_TRUE(there.made());
  SaysThatSWRIniCannotBeRead(GetParam() == InPlaceOfFile::NoRight ? "no right to read it" : "not a file");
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
  SaysThatSWRIniCannotBeRead("too large");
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
    QByteArray err;
    const auto shown = StartDrivenUntilAMessage(program, go, err);
    ASSERT_TRUE(shown) << err.toStdString();
    EXPECT_TRUE(
        shown->contains(("message shown: galecrest.cfg cannot be read (" + QByteArray(c.why) + ")").constData()))
        << shown->toStdString();
    EXPECT_FALSE(shown->contains("corrupted")) << shown->toStdString();
    ASSERT_TRUE(handOverFile(go, "answer"));
    ASSERT_TRUE(NthErrorLine(program, err, "click driver: answered", 1)) << err.toStdString();
    ASSERT_TRUE(program.state() == QProcess::NotRunning || program.waitForFinished(testing_support::kProgramDeadlineMs))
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

// A termination signal while a message that ends the start waits for its
// click (a configuration that cannot be read, a program folder that cannot
// be written): the message goes and the program ends as after the click,
// with exit code 0.
TEST_F(ProgramTest, ASignalWhileAMessageEndingTheStartWaitsEndsTheProgram) {
  const struct {
    const char* what;
    const char* message;
  } cases[] = {
      {"damaged configuration", "message shown: You have corrupted your galecrest.cfg file"},
      {"program folder that cannot be written", "message shown: Galecrest cannot write to its program folder"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    QTemporaryDir tools;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("LD_PRELOAD", testing_support::binDir() + "/libgc_click_driver.so");
    environment.insert("GALECREST_CLICK_DRIVER_GO", tools.path() + "/go");
    const bool damaged = QByteArray(c.what).startsWith("damaged");
    if (damaged) {
      platform::installShippedData(QStringLiteral(GALECREST_SOURCE_DATA_DIR), env.home());
      ASSERT_TRUE(writeFile(env.home() + "/galecrest.cfg", "no sections at all\r\n"));
    } else {
      ASSERT_TRUE(writeFile(tools.path() + "/file", "a file, no folder"));
      environment.insert("GALECREST_HOME", tools.path() + "/file/home");
    }
    QProcess program;
    program.setProcessEnvironment(environment);
    Start(program);
    QByteArray err;
    ASSERT_TRUE(testing_support::WaitUntil(
        [&] {
          err += program.readAllStandardError();
          return err.contains(c.message) || program.state() != QProcess::Running;
        },
        testing_support::kProgramDeadlineMs))
        << err.toStdString();
    ASSERT_TRUE(err.contains(c.message)) << err.toStdString();
    program.terminate();
    ASSERT_TRUE(program.waitForFinished(testing_support::kProgramDeadlineMs)) << "the message still waits";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_FALSE(program.readAllStandardOutput().contains("Galecrest is starting"));
    if (damaged) {
      EXPECT_TRUE(QFile::exists(env.home() + "/galecrest.cfg.damaged")) << "set aside as after the click";
    }
  }
}

// A link with a user name and password, clicked where no web browser can
// be found (no program on the program's path): the message names its
// address without them, and so does the warning Qt writes on standard
// error, which a desktop session keeps in its journal; under the offscreen
// platform and on an X server of the test's own.
TEST_F(ProgramTest, ALinksLoginIsNeverWrittenOnStandardError) {
  testing_support::ProductServer server;
  ASSERT_TRUE(testing_support::ServeDesMoinesTornado(server));
  QTemporaryDir noPrograms;
  // The first link with its login (an older file's form: its password on its
  // line), the others without.
  QByteArray links = "Login\r\nhttp://host.example/wx/page?day=1\r\nU:bob\r\nP:p@ss;w:rd\r\n";
  for (int i = 1; i < 20; ++i) links += "Link " + QByteArray::number(i) + "\r\nhttp://host.example/\r\nU:\r\nP:\r\n";
  const struct {
    const char* what;
    bool x;  // on an X server
  } cases[] = {{"offscreen", false}, {"on an X server", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testing_support::XServer xserver;
    testing_support::DrivenProgram galecrest(server.Url(), {});
    ASSERT_TRUE(writeFile(galecrest.Home() + "/URLS.ini", links));
    QProcessEnvironment environment = galecrest.program.processEnvironment();
    environment.insert("PATH", noPrograms.path());
    environment.remove("BROWSER");
    environment.remove("DEFAULT_BROWSER");
    if (c.x) {
      const QString display = xserver.Start();
      ASSERT_FALSE(display.isEmpty()) << "Xvfb did not start";
      environment.insert("DISPLAY", display);
      environment.insert("QT_QPA_PLATFORM", "xcb");
    }
    galecrest.program.setProcessEnvironment(environment);
    galecrest.program.start();
    ASSERT_TRUE(galecrest.WaitToAnnounce("Galecrest is running")) << galecrest.Said().toStdString();

    EXPECT_EQ(galecrest.Drive("link 0"), "click driver: clicking link 0");
    ASSERT_TRUE(
        galecrest.WaitToSay("click driver: message shown: Your desktop has no web browser that answered. "
                            "Please open http://host.example/wx/page?day=1 in your web browser yourself."))
        << galecrest.Said().toStdString();
    EXPECT_EQ(galecrest.Drive("answer"), "click driver: answered the message");
    const QByteArray said = galecrest.Said();
    // Qt's warning is there, naming the address without the login.
    EXPECT_TRUE(said.contains("'http://host.example/wx/page?day=1'")) << said.toStdString();
    for (const char* secret : {"bob", "p@ss", "p%40ss", "w:rd"})
      EXPECT_FALSE(said.contains(secret)) << secret << " in " << said.toStdString();

    galecrest.program.terminate();
    ASSERT_TRUE(galecrest.program.waitForFinished(testing_support::kProgramDeadlineMs));
    EXPECT_EQ(galecrest.program.exitStatus(), QProcess::NormalExit);
    for (const char* secret : {"bob", "p@ss", "p%40ss", "w:rd"})
      EXPECT_FALSE(galecrest.Log().contains(secret)) << secret;
  }
}

// The box that a start shows and nobody answers.
enum class StartBox {
  SWRIniMessage,     // SWR.ini is a named pipe: the start says it cannot be read
  MapQuestion,       // the map opens at start and Maps/ holds no base map: it offers to unpack them
  MapUnpackFailure,  // Maps/ is a file: the unpacking, once the user said Yes, fails and says so
  StateNotFound,     // the map opens on Iowa, which mapborders.ini does not hold
  None,              // no box: the map opens on Iowa, its base maps unpacked, and keeps a local copy of its
                     // image (a refresh that brings new data saves it)
};

// One start of the program in a program folder of its own, for the tests of
// a box that waits for its click: the user watches Marshall County, Iowa,
// the current-conditions panels show Des Moines and Ames, the warnings are
// checked at start-up and the store holds a flash flood warning for the
// county, kept from the last run; the start shows the box asked for.  The
// click driver says what the program shows.
class BoxedStart {
 public:
  explicit BoxedStart(const QString& server, StartBox box = StartBox::SWRIniMessage) {
    const QString home = dir_.path() + "/home";
    platform::installShippedData(QStringLiteral(GALECREST_SOURCE_DATA_DIR), home);
    {
      platform::Registry registry(dir_.path() + "/registry.sqlite");
      CRegSettings settings("Galecrest", &registry);
      for (const auto& [name, value] : {std::pair{"AppInfo", "1"},
                                        {"openmessage", "1"},
                                        {"Version", "4200"},
                                        {"Startup", "1"},
                                        {"Server", "0"},
                                        {"SWRState", "Iowa"},
                                        {"SWRLoc", "Des Moines"},
                                        {"SWRState2", "Iowa"},
                                        {"SWRLoc2", "Ames"}})
        settings.SaveSetting("Settings", name, value);
      if (box != StartBox::SWRIniMessage) {
        settings.SaveSetting("Settings", "MapStartup", "True");
        settings.SaveSetting("Settings", "MapState", "Iowa");
        settings.SaveSetting("Settings", "MapAbbrev", "IA");
      }
      if (box == StartBox::None) settings.SaveSetting("Settings", "WWALocal", "1");
    }
    const QByteArray shipped = readFile(home + "/galecrest.cfg");
    writeFile(home + "/galecrest.cfg",
              shipped.left(shipped.indexOf("[Counties Selected]")) +
                  "[Counties Selected]\r\nMarshall,IA\r\n[County/Zone Codes]\r\nIAC127\r\n[Marine Selected]\r\n"
                  "[Marine Zone Codes]\r\n[NWS Office Headers]\r\nKDMX\r\n[NWS Count]\r\n1\r\n[States]\r\nIA\r\n"
                  "[States Count]\r\n1\r\n[Email]\r\n[End]\r\n");
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QDir().mkpath(home + "/warnings");
    writeFile(home + "/warnings/" + now.toString("yyyyMMddHHmm") + "OKXFFW1.TXT",
              testing_support::ProductServer::ShiftProduct(
                  readFile(QStringLiteral(GALECREST_TEST_FIXTURES "/FFWOKX_202307091611.txt"))
                      .replace("NJC003-031-NYC087-091915-", "IAC127-091915-"),
                  now));
    switch (box) {
      case StartBox::SWRIniMessage:
        table_ = std::make_unique<testing_support::InPlaceOfFile>(home + "/SWR.ini",
                                                                  testing_support::InPlaceOfFile::NamedPipe);
        break;
      case StartBox::MapQuestion:
        break;  // the shipped folder has maps.zip and no Maps/
      case StartBox::MapUnpackFailure:
        made_ = writeFile(home + "/Maps", "a file where the maps' folder goes");
        break;
      case StartBox::None: {
        CGUnzipFiles maps;
        maps.SetHonorDirectories(false);
        maps.Unzip(home + "/maps.zip", home + "/Maps/");
        made_ = QFileInfo::exists(home + "/Maps/IA_background.gif");
        break;
      }
      case StartBox::StateNotFound: {
        QByteArray borders = readFile(home + "/mapborders.ini");
        const qsizetype iowa = borders.indexOf("IA,");
        made_ = iowa >= 0 && QDir().mkpath(home + "/Maps") && writeFile(home + "/Maps/IA_county.gif", "GIF89a") &&
                writeFile(home + "/mapborders.ini", borders.remove(iowa, borders.indexOf("\n", iowa) + 1 - iowa));
        break;
      }
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("GALECREST_HOME", home);
    environment.insert("GALECREST_REGISTRY", dir_.path() + "/registry.sqlite");
    environment.insert("GALECREST_PRIMARY_SERVER", server);
    environment.insert("GALECREST_BACKUP_SERVER", server);
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("LD_PRELOAD", testing_support::binDir() + "/libgc_click_driver.so");
    environment.insert("GALECREST_CLICK_DRIVER_GO", dir_.path() + "/go");
    program.setProcessEnvironment(environment);
    program.setProgram(testing_support::binDir() + "/galecrest");
  }
  ~BoxedStart() {
    if (program.state() == QProcess::NotRunning) return;
    program.kill();
    program.waitForFinished(testing_support::kProgramDeadlineMs);
  }
  bool made() const { return made_ && (!table_ || table_->made()); }
  QString Home() const { return dir_.path() + "/home"; }
  // Whether the driver said a line holding text (the test's event loop runs meanwhile).
  bool Said(const QByteArray& text) {
    Read();
    return err_.contains(text);
  }
  // Whether the program said a line holding text on its standard output.
  bool WaitToAnnounce(const QByteArray& text) {
    return testing_support::WaitUntil(
               [&] {
                 Read();
                 return out_.contains(text) || program.state() == QProcess::NotRunning;
               },
               testing_support::kProgramDeadlineMs) &&
           out_.contains(text);
  }
  bool WaitToSay(const QByteArray& text, int deadlineMs = testing_support::kProgramDeadlineMs) {
    return testing_support::WaitUntil([&] { return Said(text) || program.state() == QProcess::NotRunning; },
                                      deadlineMs) &&
           Said(text);
  }
  // Has the driver carry out a command; the line of its answer.
  std::optional<QByteArray> Drive(const QByteArray& command, const QByteArray& answer) {
    Said("");
    err_.clear();
    if (!writeFile(dir_.path() + "/go", command) || !WaitToSay(answer)) return std::nullopt;
    for (const QByteArray& line : err_.split('\n'))
      if (line.contains(answer)) return line;
    return std::nullopt;
  }
  QByteArray Said() const { return err_; }
  // What the driver said from now on (see SaidSince).
  qsizetype Mark() {
    Said("");
    return err_.size();
  }
  QByteArray SaidSince(qsizetype mark) {
    Said("");
    return err_.mid(mark);
  }
  QProcess program;

 private:
  void Read() {
    err_ += program.readAllStandardError();
    out_ += program.readAllStandardOutput();
  }
  QTemporaryDir dir_;
  std::unique_ptr<testing_support::InPlaceOfFile> table_;
  bool made_ = true;
  QByteArray err_, out_;
};

// The product server of those starts: a tornado warning for Marshall County.
class BoxedStartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.IsListening());
    ASSERT_TRUE(server.LoadCatalogue(QStringLiteral(GALECREST_SOURCE_DATA_DIR "/galecrest.ini")));
    server.SetShiftToNow(true);
    server.AddProduct("TORDMXIA", readFile(QStringLiteral(GALECREST_TEST_FIXTURES "/TORDMX_201807192054.txt")));
  }
  testing_support::ProductServer server;
};

// A box that the start shows is left open: the program runs unattended.
// The stored warnings are listed and the check runs and alerts all the same,
// while the box waits for its click: the message that SWR.ini cannot be
// read, the map's offer to unpack its base maps (opened at start with none
// in Maps/), the message that the unpacking failed (once the user said Yes)
// and the map's "STATE NOT FOUND".
struct LeftOpen {
  StartBox box;
  const char* name;
  QByteArray shown;                // what the driver says when it shows
  QByteArray before, beforeShown;  // an answer given first, and what it shows
  QByteArray answer, answered;     // the click it waits for, at the end
};

void PrintTo(const LeftOpen& c, std::ostream* os) { *os << c.name; }

class ABoxLeftOpen : public BoxedStartTest, public ::testing::WithParamInterface<LeftOpen> {};

TEST_P(ABoxLeftOpen, HoldsNeitherTheStoredWarningsNorTheCheck) {
  const LeftOpen& c = GetParam();
  BoxedStart start(server.Url(), c.box);
  ASSERT_TRUE(start.made());
  start.program.start();
  ASSERT_TRUE(start.program.waitForStarted(testing_support::kProgramDeadlineMs));
  ASSERT_TRUE(start.WaitToSay(c.shown)) << start.Said().toStdString();
  if (!c.before.isEmpty()) {
    ASSERT_TRUE(start.Drive(c.before, "click driver: answered")) << start.Said().toStdString();
    ASSERT_TRUE(start.WaitToSay(c.beforeShown)) << start.Said().toStdString();
  }

  ASSERT_TRUE(start.WaitToSay("crawler shown: ")) << "no alert while the box waits\n" << start.Said().toStdString();
  EXPECT_TRUE(start.Said().contains("DMXTOR")) << start.Said().toStdString();
  const QStringList stored = QDir(start.Home() + "/warnings").entryList(QDir::Files);
  EXPECT_FALSE(stored.filter("DMXTOR").isEmpty()) << stored.join(' ').toStdString();
  // The stored flash flood warning and the new tornado warning (listed
  // once the check has gone through its products).
  std::optional<QByteArray> rows;
  ASSERT_TRUE(testing_support::WaitUntil(
      [&] {
        rows = start.Drive("rows", " rows listed");
        return rows && rows->endsWith("click driver: 2 rows listed");
      },
      testing_support::kProgramDeadlineMs))
      << (rows ? rows->toStdString() : start.Said().toStdString());
  // The box still waits for its click.
  ASSERT_TRUE(start.Drive(c.answer, c.answered)) << start.Said().toStdString();

  start.program.terminate();
  ASSERT_TRUE(start.program.waitForFinished(testing_support::kProgramDeadlineMs));
  EXPECT_EQ(start.program.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(start.program.exitCode(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    , ABoxLeftOpen,
    ::testing::Values(LeftOpen{StartBox::SWRIniMessage, "SWRIniMessage", "message shown: SWR.ini cannot be read", "",
                               "", "answer", "click driver: answered the message"},
                      LeftOpen{StartBox::MapQuestion, "MapQuestion",
                               "message shown: Are you sure you would like to install the basemaps into the ", "", "",
                               "answer No", "click driver: answered No"},
                      LeftOpen{StartBox::MapUnpackFailure, "MapUnpackFailure",
                               "message shown: Are you sure you would like to install the basemaps into the ",
                               "answer Yes", "message shown: Could not install basemap files: ", "answer",
                               "click driver: answered the message"},
                      LeftOpen{StartBox::StateNotFound, "StateNotFound", "message shown: STATE NOT FOUND", "", "",
                               "answer", "click driver: answered the message"}),
    [](const ::testing::TestParamInfo<LeftOpen>& open) { return std::string(open.param.name); });

// A termination signal (the user logging off) while the start's message
// waits for its click: the program ends through its exit road, whatever
// the start-up, the current-conditions refresh and the check were doing;
// so it does while the map's offer to unpack its base maps waits for an
// answer, which the end does not give (nothing is unpacked).  One start
// for each moment the signal lands: the box's line pins the moment, and
// the server's hold keeps the refresh or the check downloading at it.
enum class Landing { AsTheMessageShows, WhileTheRefreshDownloads, WhileTheCheckDownloads, AsTheMapQuestionShows };

class SignalDuringABox : public BoxedStartTest, public ::testing::WithParamInterface<Landing> {};

TEST_P(SignalDuringABox, TheProgramEndsThroughItsExitRoad) {
  // The panel's roundup (SWR.ini unread, its product is not known) and the
  // office's bundle wait for the signal.
  const QString roundup = "/weather/.TXT", bundle = "/weather/KDMX.zip";
  if (GetParam() == Landing::WhileTheRefreshDownloads) server.SetFault(roundup, testing_support::ProductServer::Hold{});
  if (GetParam() == Landing::WhileTheCheckDownloads) server.SetFault(bundle, testing_support::ProductServer::Hold{});
  BoxedStart start(server.Url(),
                   GetParam() == Landing::AsTheMapQuestionShows ? StartBox::MapQuestion : StartBox::SWRIniMessage);
  ASSERT_TRUE(start.made());
  start.program.start();
  ASSERT_TRUE(start.program.waitForStarted(testing_support::kProgramDeadlineMs));
  const QByteArray shown = GetParam() == Landing::AsTheMapQuestionShows
                               ? "message shown: Are you sure you would like to install the basemaps into the "
                               : "message shown: SWR.ini cannot be read";
  ASSERT_TRUE(start.WaitToSay(shown)) << start.Said().toStdString();
  if (GetParam() == Landing::WhileTheRefreshDownloads) {
    ASSERT_TRUE(testing_support::WaitUntil([&] { return server.RequestCount(roundup) >= 1; },
                                           testing_support::kProgramDeadlineMs))
        << "the refresh did not begin while the message waited";
  }
  if (GetParam() == Landing::WhileTheCheckDownloads) {
    ASSERT_TRUE(testing_support::WaitUntil([&] { return server.RequestCount(bundle) >= 1; },
                                           testing_support::kProgramDeadlineMs))
        << "the check did not begin while the message waited";
  }
  const qsizetype mark = start.Mark();
  start.program.terminate();

  ASSERT_TRUE(start.program.waitForFinished(testing_support::kProgramDeadlineMs)) << start.Said().toStdString();
  EXPECT_EQ(start.program.exitStatus(), QProcess::NormalExit) << start.Said().toStdString();
  EXPECT_EQ(start.program.exitCode(), 0);
  // Nothing that the message held up goes on once the end has begun.
  EXPECT_FALSE(start.SaidSince(mark).contains("message shown")) << start.Said().toStdString();
  platform::Registry registry(start.Home() + "/../registry.sqlite");
  EXPECT_EQ(CRegSettings("Galecrest", &registry).GetSetting("Settings", "SWRLoc", ""), "Des Moines")
      << "the exit road saved the panels";
  EXPECT_FALSE(QFileInfo::exists(start.Home() + "/Maps")) << "the end unpacked the base maps";
}

std::string LandingName(const ::testing::TestParamInfo<Landing>& landing) {
  switch (landing.param) {
    case Landing::AsTheMessageShows:
      return "AsTheMessageShows";
    case Landing::WhileTheRefreshDownloads:
      return "WhileTheRefreshDownloads";
    case Landing::WhileTheCheckDownloads:
      return "WhileTheCheckDownloads";
    case Landing::AsTheMapQuestionShows:
      return "AsTheMapQuestionShows";
  }
  return std::string();
}

INSTANTIATE_TEST_SUITE_P(, SignalDuringABox,
                         ::testing::Values(Landing::AsTheMessageShows, Landing::WhileTheRefreshDownloads,
                                           Landing::WhileTheCheckDownloads, Landing::AsTheMapQuestionShows),
                         LandingName);

// A termination signal while a current-conditions panel's roundup
// downloads, the map opening at start on Iowa and making its image: the
// program's own end cancels the download, which is no failure, and the log
// says nothing of it ("35750 : cancelled").  One start for each request the
// signal lands in, which the server's hold keeps downloading: the primary
// server's, and the backup server's after the primary had no roundup.
enum class RoundupHeld { AtThePrimary, AtTheBackup };

class SignalDuringTheRoundup : public BoxedStartTest, public ::testing::WithParamInterface<RoundupHeld> {};

TEST_P(SignalDuringTheRoundup, TheProgramsOwnEndLogsNothingOfTheDownload) {
  // The panels' roundup (Des Moines and Ames, Iowa).
  const QString primary = "/weather/RWRIAIA.TXT", backup = "/ingest_files/RWRIAIA.TXT";
  const QString held = GetParam() == RoundupHeld::AtThePrimary ? primary : backup;
  if (GetParam() == RoundupHeld::AtTheBackup) server.SetFault(primary, testing_support::ProductServer::NotFound{});
  server.SetFault(held, testing_support::ProductServer::Hold{});
  BoxedStart start(server.Url(), StartBox::None);
  ASSERT_TRUE(start.made());
  start.program.start();
  ASSERT_TRUE(start.program.waitForStarted(testing_support::kProgramDeadlineMs));
  ASSERT_TRUE(testing_support::WaitUntil(
      [&] { return server.RequestCount(held) >= 1 || start.program.state() == QProcess::NotRunning; },
      testing_support::kProgramDeadlineMs));
  ASSERT_GE(server.RequestCount(held), 1) << "the refresh did not ask for its roundup\n" << start.Said().toStdString();

  start.program.terminate();
  ASSERT_TRUE(start.program.waitForFinished(testing_support::kProgramDeadlineMs)) << start.Said().toStdString();
  EXPECT_EQ(start.program.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(start.program.exitCode(), 0);
  const QByteArray log = readFile(start.Home() + "/galecrest.log");
  EXPECT_FALSE(log.contains("35750")) << log.toStdString();
  EXPECT_FALSE(log.contains("SWRDL")) << log.toStdString();
}

INSTANTIATE_TEST_SUITE_P(, SignalDuringTheRoundup,
                         ::testing::Values(RoundupHeld::AtThePrimary, RoundupHeld::AtTheBackup),
                         [](const ::testing::TestParamInfo<RoundupHeld>& at) -> std::string {
                           return at.param == RoundupHeld::AtThePrimary ? "AtThePrimary" : "AtTheBackup";
                         });

// What a user's system may hold in place of the pictures the program reads
// by their names (the splash's galecrest.jpg, the radar and satellite maps
// radarmap.png and satmap.png) and of the map's capture wwa.bmp, which
// every save of the map's image writes: named pipes at them all, or a
// symbolic or a hard link at wwa.bmp to a file of the user's outside the
// program folder.
enum class InPlaceOfPictures { NamedPipes, SymbolicLinkAtTheCapture, HardLinkAtTheCapture };

class ProgramPictures : public BoxedStartTest, public ::testing::WithParamInterface<InPlaceOfPictures> {};

// The map opens at start with its local copy on, so that its first refresh
// saves its image, and a check runs at start.  Nothing waits on a pipe: the
// start ends, the check runs and says its end, the map's image is made and
// a termination signal ends the program with exit code 0.  Each name is
// reached: a picture that cannot be read is logged with why (and left as it
// is), and wwa.bmp, written aside and renamed into place, takes the place
// of what held its name: a file of the user's behind a link is unchanged
// byte for byte.
TEST_P(ProgramPictures, NothingWaitsOnThemNorWritesThroughThem) {
  using testing_support::InPlaceOfFile;
  BoxedStart start(server.Url(), StartBox::None);
  ASSERT_TRUE(start.made());
  const QString home = start.Home(), capture = home + "/wwa.bmp", image = home + "/galecrest_wwa.jpg";
  const QString users = home + "/../my-picture.bmp";
  const QByteArray mine = "BM the user's own picture";
  const QStringList pictures = {"galecrest.jpg", "radarmap.png", "satmap.png"};
  std::vector<std::unique_ptr<InPlaceOfFile>> pipes;
  switch (GetParam()) {
    case InPlaceOfPictures::NamedPipes:
      for (const QString& name : pictures + QStringList{"wwa.bmp"}) {
        pipes.push_back(std::make_unique<InPlaceOfFile>(home + "/" + name, InPlaceOfFile::NamedPipe));
        ASSERT_TRUE(pipes.back()->made()) << name.toStdString();
      }
      break;
    case InPlaceOfPictures::SymbolicLinkAtTheCapture:
      ASSERT_TRUE(writeFile(users, mine));
      ASSERT_TRUE(QFile::link(users, capture));
      break;
    case InPlaceOfPictures::HardLinkAtTheCapture:
      ASSERT_TRUE(writeFile(users, mine));
      ASSERT_EQ(::link(QFile::encodeName(users).constData(), QFile::encodeName(capture).constData()), 0);
      break;
  }

  start.program.start();
  ASSERT_TRUE(start.program.waitForStarted(testing_support::kProgramDeadlineMs)) << "the program did not start";
  ASSERT_TRUE(start.WaitToAnnounce("Galecrest is running")) << "the start did not end\n" << start.Said().toStdString();
  // The check at start-up ends well: it sets "Last Updated".
  std::optional<QByteArray> status;
  const bool checked = testing_support::WaitUntil(
      [&] {
        status = start.Drive("status", "click driver: status: ");
        return !status || !status->endsWith("| Last Updated: ");
      },
      testing_support::kProgramDeadlineMs);
  ASSERT_TRUE(status) << "the driver did not answer\n" << start.Said().toStdString();
  EXPECT_TRUE(checked && status->contains("| Last Updated: ")) << "no check ended\n" << status->toStdString();
  // The map's first refresh saved its image.
  EXPECT_TRUE(
      testing_support::WaitUntil([&] { return QFileInfo(image).isFile(); }, testing_support::kProgramDeadlineMs))
      << "no map image was made\n"
      << readFile(home + "/galecrest.log").toStdString();

  const QByteArray log = readFile(home + "/galecrest.log");
  for (const auto& pipe : pipes) EXPECT_FALSE(pipe->WaitedOn()) << "the program waited on a pipe";
  if (!pipes.empty()) {
    for (int i = 0; i < pictures.size(); ++i) {
      SCOPED_TRACE(pictures[i].toStdString());
      EXPECT_TRUE(log.contains((pictures[i] + " cannot be read (not a file)").toUtf8())) << log.toStdString();
      EXPECT_TRUE(pipes[size_t(i)]->Intact()) << "left as it is";
    }
  } else {
    EXPECT_EQ(readFile(users), mine) << "the user's file was written through the link";
  }
  // wwa.bmp is the capture, a file of its own.
  struct stat held {};
  ASSERT_EQ(::lstat(QFile::encodeName(capture).constData(), &held), 0);
  EXPECT_TRUE(S_ISREG(held.st_mode)) << "wwa.bmp is no plain file";
  EXPECT_EQ(held.st_nlink, 1u) << "wwa.bmp shares its file";
  const QImage captured(capture, "BMP");
  EXPECT_FALSE(captured.isNull());
  EXPECT_EQ(captured.size(), QImage(image).size());

  start.program.terminate();
  ASSERT_TRUE(start.program.waitForFinished(testing_support::kProgramDeadlineMs)) << "the signal was not heard";
  EXPECT_EQ(start.program.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(start.program.exitCode(), 0);
}

INSTANTIATE_TEST_SUITE_P(, ProgramPictures,
                         ::testing::Values(InPlaceOfPictures::NamedPipes, InPlaceOfPictures::SymbolicLinkAtTheCapture,
                                           InPlaceOfPictures::HardLinkAtTheCapture),
                         [](const ::testing::TestParamInfo<InPlaceOfPictures>& at) -> std::string {
                           switch (at.param) {
                             case InPlaceOfPictures::NamedPipes:
                               return "NamedPipes";
                             case InPlaceOfPictures::SymbolicLinkAtTheCapture:
                               return "SymbolicLinkAtTheCapture";
                             case InPlaceOfPictures::HardLinkAtTheCapture:
                               return "HardLinkAtTheCapture";
                           }
                           return "";
                         });

}  // namespace

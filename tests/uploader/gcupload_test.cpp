// gcupload run as the program it is, against a real FTP server on
// 127.0.0.1 (pyftpdlib), the account in the test's registry and the
// password in the test keyring; and the FTP layer's TLS.
#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

#include "platform/ftp_client.h"
#include "platform/registry.h"
#include "platform/secret_store.h"
#include "platform/system_info.h"
#include "shell/log.h"
#include "shell/reg_settings.h"
#include "shell/settings_schema.h"
#include "shell/system_routines.h"
#include "support/ftp_test_server.h"
#include "support/in_place.h"
#include "support/store_holder.h"
#include "support/test_env.h"
#include "support/wait.h"
#include "uploader/uploader.h"

using testing_support::FtpTestServer;
using testing_support::readFile;
using testing_support::WaitUntil;
using testing_support::writeFile;

namespace {

const char* kPassword = "s3cret pass";
// The settings store's note, as the program writes it in its log.
const char* kNoSecretService =
    "1 : The desktop's secret service did not answer; passwords are kept in the settings file.";
const char* kProgramsStamp =
    "^Occured in function/sub CRegSettings at \\d\\d:\\d\\d:\\d\\d [AP]M \\d{1,2}/\\d{1,2}/\\d\\d$";

class GcuploadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(QDir().mkpath(env.home()));
    Account(server);
  }
  void Account(const FtpTestServer& s, const QString& folder = QString()) {
    ASSERT_TRUE(s.Started());
    setting::Save(settings, setting::WWAFTPServer, "127.0.0.1");
    setting::Save(settings, setting::WWAFTPPort, QString::number(s.Port()));
    setting::Save(settings, setting::WWAFTPUsername, "uploader");
    ASSERT_TRUE(setting::Save(settings, setting::WWAFTPPassword, kPassword));
    setting::Save(settings, setting::WWAFTPRemoteDir, folder);
  }
  // secretService: false, a session bus that does not answer.
  QProcessEnvironment Environment(bool secretService = true) const {
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert("GALECREST_HOME", env.home());
    e.insert("GALECREST_REGISTRY", env.registryPath());
    if (!secretService) e.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + env.root() + "/no-such-bus");
    return e;
  }
  void Start(QProcess& p, bool secretService = true) const {
    p.setProcessEnvironment(Environment(secretService));
    p.start(testing_support::binDir() + "/gcupload", {});
  }
  // One run to its end.
  void Run() const {
    QProcess p;
    Start(p);
    ASSERT_TRUE(p.waitForFinished(testing_support::kProgramDeadlineMs));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
  }
  QString Log() const { return QString::fromUtf8(readFile(env.home() + "/galecrest.log")); }
  QByteArray Image(const QString& name, int size = 20000) const {
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i) bytes[i] = char((i * 7 + name.size()) % 251);
    EXPECT_TRUE(writeFile(env.home() + "/" + name, bytes));
    return bytes;
  }
  QStringList Events(const QString& prefix) const {
    QStringList found;
    for (const QString& e : server.Events())
      if (e.startsWith(prefix)) found << e;
    return found;
  }

  testing_support::ScopedProgramEnv env;
  platform::Registry registry{env.registryPath()};
  CRegSettings settings{"Galecrest", &registry};
  FtpTestServer server{{}};
};

TEST_F(GcuploadTest, TheImagesArriveInListingOrderAndNothingIsLogged) {
  const QByteArray jpg = Image("galecrest_wwa.jpg"), png = Image("galecrest_wwa.png", 30000);
  Image(".galecrest_wwa.gif");  // hidden: left out
  Run();
  EXPECT_EQ(readFile(server.Root() + "/galecrest_wwa.jpg"), jpg);
  EXPECT_EQ(readFile(server.Root() + "/galecrest_wwa.png"), png);
  EXPECT_FALSE(QFile::exists(server.Root() + "/.galecrest_wwa.gif"));
  const QStringList renamed = Events("RNTO");
  ASSERT_EQ(renamed.size(), 2);
  EXPECT_TRUE(renamed[0].endsWith("galecrest_wwa.jpg"));
  EXPECT_TRUE(renamed[1].endsWith("galecrest_wwa.png"));
  EXPECT_EQ(Events("CONNECT").size(), 1) << "one connection";
  EXPECT_TRUE(Log().isEmpty()) << Log().toStdString();
  EXPECT_TRUE(QFile::exists(env.home() + "/galecrest_wwa.jpg")) << "the local files stay";
  // The password never shows: not in the log, not in what the server recorded beyond its masked line.
  for (const QString& e : server.Events()) EXPECT_FALSE(e.contains(kPassword)) << e.toStdString();
}

TEST_F(GcuploadTest, TheRemoteFolders) {
  struct Case {
    const char* folder;
    const char* home;
    const char* lands;
  };
  const Case cases[] = {
      {"", "users/uploader", "users/uploader"},
      {"/public_html", "users/uploader", "public_html"},
      {"maps", "users/uploader", "users/uploader/maps"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    FtpTestServer s({"uploader", kPassword, c.home});
    ASSERT_TRUE(QDir().mkpath(s.Root() + "/public_html"));
    ASSERT_TRUE(QDir().mkpath(s.Root() + "/users/uploader/maps"));
    Account(s, c.folder);
    const QByteArray jpg = Image("galecrest_wwa.jpg");
    Run();
    EXPECT_EQ(readFile(s.Root() + "/" + c.lands + "/galecrest_wwa.jpg"), jpg);
    EXPECT_TRUE(Log().isEmpty()) << Log().toStdString();
  }
}

TEST_F(GcuploadTest, FailuresGiveOneEntry) {
  Image("galecrest_wwa.jpg");
  Image("galecrest_wwa.png");
  struct Case {
    const char* what;
    std::function<void()> arrange;
    QString secondLine;  // a prefix
    bool stored;
  };
  const QString unknownFolder = "Map UploadError: 550";
  FtpTestServer tls({"uploader", kPassword, QString(), true});  // its certificate is trusted by nobody here
  const Case cases[] = {
      {"a certificate that is not trusted", [&] { Account(tls); },
       "Map UploadError: The server's certificate was not accepted: ", false},
      {"a folder the server does not have", [&] { Account(server, "/nowhere"); }, unknownFolder, false},
      {"a wrong password",
       [&] {
         Account(server);
         setting::Save(settings, setting::WWAFTPPassword, "wrong");
       },
       "Map UploadError: " + InternetErrorText(12014), false},
      {"a port nothing listens on",
       [&] {
         Account(server);
         setting::Save(settings, setting::WWAFTPPort, QString::number(FtpTestServer::ClosedPort()));
       },
       "Map UploadError: " + InternetErrorText(12029), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QFile::remove(env.home() + "/galecrest.log");
    c.arrange();
    Run();
    const QStringList lines = Log().split("\r\n", Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2) << Log().toStdString();
    EXPECT_TRUE(lines[0].startsWith("Date/Time: "));
    EXPECT_TRUE(
        QRegularExpression("^Date/Time: \\d\\d:\\d\\d [AP]M \\d{1,2}/\\d{1,2}/\\d\\d$").match(lines[0]).hasMatch())
        << lines[0].toStdString();
    EXPECT_TRUE(lines[1].startsWith(c.secondLine)) << lines[1].toStdString();
    EXPECT_FALSE(Log().contains(kPassword));
    EXPECT_FALSE(QFile::exists(server.Root() + "/galecrest_wwa.jpg"));
  }
}

// Links at an image's name (to a file of the user's, symbolic or hard, or
// a symbolic link to nothing): nothing of the user's is uploaded, and why
// is logged; the other image is uploaded.
TEST_F(GcuploadTest, ALinkAtAnImagesNameIsNeverUploaded) {
  using testing_support::LinkInPlace;
  for (const LinkInPlace::Kind kind : LinkInPlace::kAll) {
    SCOPED_TRACE(LinkInPlace::Name(kind));
    QFile::remove(env.home() + "/galecrest.log");
    QFile::remove(server.Root() + "/galecrest_wwa.jpg");
    QFile::remove(server.Root() + "/galecrest_wwa.png");
    const QByteArray png = Image("galecrest_wwa.png");
    LinkInPlace there(env.home() + "/galecrest_wwa.jpg", kind);
    ASSERT_TRUE(there.made());
    Run();
    EXPECT_TRUE(there.UsersFileUnchanged());
    EXPECT_FALSE(QFile::exists(server.Root() + "/galecrest_wwa.jpg"));
    EXPECT_EQ(readFile(server.Root() + "/galecrest_wwa.png"), png);
    if (kind != LinkInPlace::DanglingLink) {
      EXPECT_TRUE(
          Log().contains("Map Upload Error: 75 : galecrest_wwa.jpg cannot be read (a link to another file): "
                         "not uploaded"))
          << Log().toStdString();
    }
  }
}

// Links at the log, its lock and gcupload's own lock (to a file of the
// user's, symbolic or hard, or a symbolic link to nothing): the user's file
// stays as it was, and the failed upload is logged in a file of the folder's
// own.
TEST_F(GcuploadTest, LinksAtTheLogAndTheLocksAreNeverWrittenThrough) {
  using testing_support::LinkInPlace;
  Image("galecrest_wwa.jpg");
  setting::Save(settings, setting::WWAFTPPort, QString::number(FtpTestServer::ClosedPort()));
  for (const char* name : {"/galecrest.log", "/galecrest.log.lock", "/gcupload.lock"}) {
    for (const LinkInPlace::Kind kind : LinkInPlace::kAll) {
      SCOPED_TRACE(std::string(name) + ", " + LinkInPlace::Name(kind));
      QFile::remove(env.home() + "/galecrest.log");
      LinkInPlace there(env.home() + name, kind);
      ASSERT_TRUE(there.made());
      Run();
      EXPECT_TRUE(there.UsersFileUnchanged());
      // A lock file with a second name is locked as it is; the rest is
      // replaced by a file of the folder's own, the log's with the history
      // the linked file held.
      const bool isLog = QByteArray(name) == "/galecrest.log";
      EXPECT_EQ(there.ReplacedByOwnFile(), isLog || kind != LinkInPlace::HardLink);
      QString log = Log();
      if (isLog && kind != LinkInPlace::DanglingLink) {
        EXPECT_TRUE(log.startsWith(LinkInPlace::kUsersBytes)) << log.toStdString();
        log.remove(0, qsizetype(qstrlen(LinkInPlace::kUsersBytes)));
      }
      const QStringList lines = log.split("\r\n", Qt::SkipEmptyParts);
      ASSERT_EQ(lines.size(), 2) << Log().toStdString();
      EXPECT_TRUE(lines[1].startsWith("Map UploadError: ")) << lines[1].toStdString();
    }
  }
}

// A copy holds gcupload.lock (its upload held by a server that never
// answers), and the lock file is given a second name: a second copy still
// ends at once, without connecting.
TEST_F(GcuploadTest, AHeldLockGivenASecondNameKeepsASecondCopyOut) {
  QTcpServer silent;
  ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
  setting::Save(settings, setting::WWAFTPPort, QString::number(silent.serverPort()));
  Image("galecrest_wwa.jpg");
  QProcess first;
  Start(first);
  ASSERT_TRUE(silent.waitForNewConnection(testing_support::kProgramDeadlineMs)) << "the first copy never connected";
  QTemporaryDir outside;
  ASSERT_EQ(::link(QFile::encodeName(env.home() + "/gcupload.lock").constData(),
                   QFile::encodeName(outside.path() + "/elsewhere").constData()),
            0);
  QProcess second;
  Start(second);
  ASSERT_TRUE(second.waitForFinished(testing_support::kProgramDeadlineMs)) << "the second copy ran";
  EXPECT_FALSE(silent.waitForNewConnection(0)) << "the second copy connected";
  ASSERT_TRUE(first.waitForStarted(testing_support::kProgramDeadlineMs));
  EXPECT_EQ(first.state(), QProcess::Running);
  first.kill();
  ASSERT_TRUE(first.waitForFinished(testing_support::kProgramDeadlineMs));
}

// Two copies started together, twenty times with each kind of thing at
// gcupload.lock: exactly one runs (it connects, and its upload is held by a
// server that never answers), the other ends at once.
class GcuploadRace : public GcuploadTest, public ::testing::WithParamInterface<testing_support::AtLockName> {};

TEST_P(GcuploadRace, CopiesStartedTogetherLeaveExactlyOneRunning) {
  QTcpServer silent;
  ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
  setting::Save(settings, setting::WWAFTPPort, QString::number(silent.serverPort()));
  const QString lock = env.home() + "/gcupload.lock";
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    QTemporaryDir outside;
    QDir(lock).removeRecursively();
    QFile::remove(lock);
    QDir(lock + ".damaged").removeRecursively();
    Image("galecrest_wwa.jpg");
    ASSERT_TRUE(testing_support::PutAtLockName(GetParam(), lock, outside.path()));
    QProcess copies[2];
    for (QProcess& copy : copies) Start(copy);
    for (QProcess& copy : copies) ASSERT_TRUE(copy.waitForStarted(testing_support::kProgramDeadlineMs));
    // The one that does not run ends by itself; the one that runs waits on
    // the server's greeting.
    QDeadlineTimer deadline(testing_support::kProgramDeadlineMs);
    int ended = -1;
    while (ended < 0 && !deadline.hasExpired()) {
      for (int n = 0; n < 2 && ended < 0; ++n)
        if (copies[n].waitForFinished(20)) ended = n;
    }
    ASSERT_GE(ended, 0) << "neither copy ended: both run";
    QProcess& running = copies[1 - ended];
    EXPECT_EQ(running.state(), QProcess::Running) << "both ended";
    ASSERT_TRUE(silent.waitForNewConnection(testing_support::kProgramDeadlineMs)) << "the running copy never connected";
    // Ended before its connection is closed, which it would log.
    running.kill();
    ASSERT_TRUE(running.waitForFinished(testing_support::kProgramDeadlineMs));
    delete silent.nextPendingConnection();
    EXPECT_FALSE(silent.hasPendingConnections()) << "both copies connected";
    EXPECT_TRUE(Log().isEmpty()) << Log().toStdString();
    if (HasFailure()) return;
  }
}

INSTANTIATE_TEST_SUITE_P(AtTheName, GcuploadRace, ::testing::ValuesIn(testing_support::kAllAtLockName),
                         testing_support::AtLockNameId);

TEST_F(GcuploadTest, AFirstFileThatFailsLeavesTheSecondUntried) {
  Image("galecrest_wwa.jpg");
  Image("galecrest_wwa.png");
  ASSERT_TRUE(QDir().mkpath(server.Root() + "/galecrest_wwa.jpg"));  // a folder of its name
  Run();
  EXPECT_EQ(Events("STOR ").size(), 1) << server.Events().join("\n").toStdString();
  EXPECT_FALSE(QFile::exists(server.Root() + "/galecrest_wwa.png"));
  EXPECT_TRUE(Log().contains("Map UploadError: ")) << Log().toStdString();
}

TEST_F(GcuploadTest, MissingSettingsAndNoImages) {
  // No image: silence, no connection.
  Run();
  EXPECT_TRUE(Log().isEmpty());
  EXPECT_TRUE(Events("CONNECT").isEmpty());
  // An empty password: the settings entry, no connection.
  Image("galecrest_wwa.jpg");
  setting::Save(settings, setting::WWAFTPPassword, "");
  Run();
  const QStringList lines = Log().split("\r\n", Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 2);
  EXPECT_EQ(lines[1],
            "Map Upload Error: 1 : Please run the Galecrest save utility and enter your FTP server, "
            "username and password");
  EXPECT_TRUE(Events("CONNECT").isEmpty());
}

// Another program holds a write lock on the settings store for long (a
// database browser left so): gcupload waits for it once, for the whole
// account, then ends without the upload and says why; it never takes the
// account for missing.
TEST_F(GcuploadTest, UnderAStoreHeldForLongItEndsAfterOneWaitAndSaysWhy) {
  Image("galecrest_wwa.jpg");
  testing_support::StoreHolder other(env.registryPath(), testing_support::StoreHolder::Writing, 200000);
  ASSERT_TRUE(other.holding());
  QElapsedTimer took;
  took.start();
  Run();
  // One wait of 15 s in all, with room for a busy machine; a wait per value read took 15 s each.
  EXPECT_LT(took.elapsed(), 45000);
  EXPECT_FALSE(other.LetGoByDeadline());
  other.LetGo();
  EXPECT_TRUE(Log().contains("Map Upload Error: 1 : The settings store is in use by another program (" +
                             env.registryPath() + "): the map images were not uploaded"))
      << Log().toStdString();
  EXPECT_FALSE(Log().contains("Please run the Galecrest save utility")) << Log().toStdString();
  EXPECT_TRUE(Events("STOR").isEmpty());
}

// The settings store, with the account in it, in a folder of its own that
// gcupload may not read (mode 000), or the store's file itself so: gcupload
// says that the store cannot be read and why, uploads nothing, and neither
// asks for the account (it is stored) nor speaks of writing, which it never
// does.  The same store readable: the images go up.
TEST_F(GcuploadTest, AStoreItMayNotReadIsSaidAsSuchAndTheAccountIsNotAskedFor) {
  const QString folder = env.root() + "/store";
  ASSERT_TRUE(QDir().mkpath(folder));
  const QString store = folder + "/registry.sqlite";
  ASSERT_TRUE(QFile::copy(env.registryPath(), store));
  struct Case {
    const char* what;
    const QString path;  // made unreadable: mode 000
    bool readable;
  };
  const Case cases[] = {
      {"the store readable", QString(), true},
      {"its folder unreadable", folder, false},
      {"the store's file unreadable", store, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QFile::remove(env.home() + "/galecrest.log");
    QFile::remove(server.Root() + "/galecrest_wwa.jpg");
    const QByteArray jpg = Image("galecrest_wwa.jpg");
    struct stat was {};
    if (!c.path.isEmpty()) {
      ASSERT_EQ(::stat(QFile::encodeName(c.path).constData(), &was), 0);
      ASSERT_EQ(::chmod(QFile::encodeName(c.path).constData(), 0), 0);
    }
    QProcess p;
    QProcessEnvironment e = Environment();
    e.insert("GALECREST_REGISTRY", store);
    p.setProcessEnvironment(e);
    testing_support::StartWithoutFileRights(p, testing_support::binDir() + "/gcupload");
    const bool ended = p.waitForFinished(testing_support::kProgramDeadlineMs);
    if (!c.path.isEmpty()) ::chmod(QFile::encodeName(c.path).constData(), was.st_mode & 07777);
    ASSERT_TRUE(ended);
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    const QString log = Log();
    if (c.readable) {
      EXPECT_EQ(readFile(server.Root() + "/galecrest_wwa.jpg"), jpg);
      EXPECT_TRUE(log.isEmpty()) << log.toStdString();
      continue;
    }
    EXPECT_TRUE(
        log.contains("Map Upload Error: 1 : The settings store cannot be read: no right to read it or its "
                     "folder (" +
                     store + "): the map images were not uploaded"))
        << log.toStdString();
    EXPECT_FALSE(log.contains("Please run the Galecrest save utility")) << log.toStdString();
    EXPECT_FALSE(log.contains("written")) << log.toStdString();
    EXPECT_FALSE(QFile::exists(server.Root() + "/galecrest_wwa.jpg"));
  }
}

TEST_F(GcuploadTest, OneCopyAtATimeAndACutUploadLeavesTheLastImage) {
  constexpr int kBytesASecond = 20000;
  FtpTestServer slow({"uploader", kPassword, QString(), false, kBytesASecond});
  Account(slow);
  const QByteArray previous(5000, 'p');
  ASSERT_TRUE(writeFile(slow.Root() + "/galecrest_wwa.jpg", previous));
  // An image whose upload lasts past the wait for the second copy.
  Image("galecrest_wwa.jpg", kBytesASecond * (testing_support::kProgramDeadlineMs / 1000 + 20));
  QProcess first;
  Start(first);
  ASSERT_TRUE(slow.WaitForEvent("STOR"));
  // A second copy ends at once while the first is held by the throttled server.
  QProcess second;
  Start(second);
  ASSERT_TRUE(second.waitForFinished(testing_support::kProgramDeadlineMs));
  EXPECT_EQ(first.state(), QProcess::Running);
  // The first is ended in the middle of its upload: the last complete image stays.
  first.kill();
  ASSERT_TRUE(first.waitForFinished(testing_support::kProgramDeadlineMs));
  EXPECT_EQ(readFile(slow.Root() + "/galecrest_wwa.jpg"), previous);
  EXPECT_TRUE(Log().isEmpty());
}

TEST_F(GcuploadTest, ItsEntriesAndTheProgramsOwnAreAllKept) {
  // gcupload appends while this process writes the log as the main program does
  // (read, trim, rewrite); both hold the log's lock, so no entry is lost.
  Image("galecrest_wwa.jpg");
  setting::Save(settings, setting::WWAFTPPort, QString::number(FtpTestServer::ClosedPort()));
  int logged = 0;
  const int runs = 8;
  for (int run = 0; run < runs; ++run) {
    QProcess p;
    Start(p);
    ASSERT_TRUE(p.waitForStarted(testing_support::kProgramDeadlineMs));
    const QDeadlineTimer deadline(testing_support::kProgramDeadlineMs);
    do LogEvent("Concurrent", 1000 + logged++, "an entry of the main program");
    while (!p.waitForFinished(5) && !deadline.hasExpired());
    ASSERT_EQ(p.state(), QProcess::NotRunning) << "gcupload did not end";
  }
  const QString log = Log();
  EXPECT_EQ(log.count("Map UploadError: "), runs) << log.toStdString();
  for (int i = 0; i < logged; ++i)
    EXPECT_TRUE(log.contains(QString::number(1000 + i) + " : an entry of the main program")) << i;
}

// The log replaced by what is no file to read or write: a named pipe, a
// link to /dev/zero, a file gcupload may not read.  gcupload neither waits
// on the pipe nor reads the device without end, leaves what is there as it
// is, and says on standard error why the log was not written, with each
// entry it could not append: the failed upload, and before it (without a
// secret service) the note that passwords are kept in the settings file.
TEST_F(GcuploadTest, ALogThatIsNoFileIsLeftAsItIsAndSaid) {
  using testing_support::InPlaceOfFile;
  Image("galecrest_wwa.jpg");
  setting::Save(settings, setting::WWAFTPPort, QString::number(FtpTestServer::ClosedPort()));
  const QString log = env.home() + "/galecrest.log";
  for (const bool secretService : {true, false}) {
    for (const InPlaceOfFile::Kind kind : InPlaceOfFile::kAll) {
      SCOPED_TRACE(std::string(secretService ? "its own entry, " : "the program's entry first, ") +
                   InPlaceOfFile::Name(kind));
      InPlaceOfFile there(log, kind);
      ASSERT_TRUE(there.made());
      QProcess p;
      p.setProcessEnvironment(Environment(secretService));
      testing_support::StartWithoutFileRights(p, testing_support::binDir() + "/gcupload");
      ASSERT_TRUE(p.waitForFinished(testing_support::kProgramDeadlineMs)) << "gcupload hangs";
      EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
      EXPECT_FALSE(there.WaitedOn()) << "gcupload waited on the pipe";
      EXPECT_TRUE(there.Intact());
      const QString said = QString::fromLocal8Bit(p.readAllStandardError());
      // Its own entry is appended: what is no file, or may not be written, is
      // said as such.
      const QString why = kind == InPlaceOfFile::NoRight ? "Permission denied" : "not a file";
      EXPECT_TRUE(said.contains("gcupload: the log cannot be written (cannot write " + log + ": " + why +
                                "); entry: Map Upload"))
          << said.toStdString();
      if (!secretService) {
        EXPECT_TRUE(said.contains("gcupload: the log cannot be written (cannot write " + log + ": " + why +
                                  "); entry: CRegSettings: The desktop's secret service did not answer"))
            << said.toStdString();
      }
    }
  }
}

// Without a secret service gcupload notes that passwords are kept in the
// settings file (and then misses the password kept in the service); that
// note, an entry of the program's form, and its own entries are appended: a
// log up to the cap (4 MiB) keeps all it held, in place, and a log past it
// its last entries, as appending always keeps them.
TEST_F(GcuploadTest, WithoutASecretServiceItOnlyAppends) {
  Image("galecrest_wwa.jpg");
  setting::Save(settings, setting::WWAFTPPort, QString::number(FtpTestServer::ClosedPort()));
  const QString log = env.home() + "/galecrest.log";
  const QByteArray last = "\r\n5 : the last entry before\r\nOccured in function/sub Before at 03:07:09 PM 5/7/12\r\n";
  struct Case {
    const char* what;
    qsizetype lines;  // blank lines before the last entry
    bool kept;        // the log is kept whole, in place
  } const cases[] = {
      {"a log under the cap", platform::kLogCap / 2 - 1024, true},
      {"a log past the cap", platform::kLogCap / 2 + 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QByteArray before = "HEAD" + QByteArray(c.lines, '\n').replace("\n", "\r\n") + last;
    ASSERT_TRUE(writeFile(log, before));
    struct stat was {};
    ASSERT_EQ(::stat(QFile::encodeName(log).constData(), &was), 0);
    QProcess p;
    Start(p, false);
    ASSERT_TRUE(p.waitForFinished(testing_support::kProgramDeadlineMs));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.readAllStandardError(), "");
    const QByteArray now = readFile(log);
    const qsizetype end = now.lastIndexOf(last);
    ASSERT_GT(end, 0) << "the last entry before is kept";
    const QStringList added = QString::fromUtf8(now.mid(end + last.size())).split("\r\n");
    const QString stamp = "^Date/Time: \\d\\d:\\d\\d [AP]M \\d{1,2}/\\d{1,2}/\\d\\d$";
    ASSERT_EQ(added.size(), 6) << added.join("|").toStdString();
    EXPECT_EQ(added[0], "");
    EXPECT_EQ(added[1], kNoSecretService);
    EXPECT_TRUE(QRegularExpression(kProgramsStamp).match(added[2]).hasMatch()) << added[2].toStdString();
    EXPECT_TRUE(QRegularExpression(stamp).match(added[3]).hasMatch()) << added[3].toStdString();
    // The password is in the secret service that does not answer.
    EXPECT_TRUE(added[4].startsWith("Map Upload Error: 1 : Please run the Galecrest save utility"))
        << added[4].toStdString();
    EXPECT_EQ(added[5], "");
    struct stat is {};
    ASSERT_EQ(::stat(QFile::encodeName(log).constData(), &is), 0);
    if (c.kept) {
      EXPECT_TRUE(now.startsWith(before)) << "all it held is kept";
      EXPECT_EQ(is.st_ino, was.st_ino) << "appended in place, not rewritten";
    } else {
      EXPECT_FALSE(now.contains("HEAD"));
      EXPECT_GE(end, platform::kLogTail - 2 * last.size()) << "its last MiB is kept";
      EXPECT_LE(now.size(), platform::kLogTail + 1024);
    }
  }
}

// Without a secret service the password is kept in the settings file, and
// an upload works as with one: nothing is logged as a failure.  The note
// that passwords are kept in the settings file is appended as the program
// writes it, an entry of its own.
TEST_F(GcuploadTest, WithoutASecretServiceAnUploadThatWorksLogsNoFailure) {
  {
    // Kept as the settings store keeps a password while no secret service answers.
    struct NoSecretService : platform::SecretStore {
      Result read(const QString&, QString*) override { return Result::Unavailable; }
      Result write(const QString&, const QString&) override { return Result::Unavailable; }
      Result remove(const QString&) override { return Result::Unavailable; }
    } none;
    CRegSettings plain("Galecrest", &registry, &none);
    ASSERT_TRUE(setting::Save(plain, setting::WWAFTPPassword, kPassword));
  }
  QFile::remove(env.home() + "/galecrest.log");
  const QByteArray jpg = Image("galecrest_wwa.jpg");
  QProcess p;
  Start(p, false);
  ASSERT_TRUE(p.waitForFinished(testing_support::kProgramDeadlineMs));
  EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(p.readAllStandardError(), "");
  EXPECT_EQ(readFile(server.Root() + "/galecrest_wwa.jpg"), jpg) << "the upload worked";
  const QString log = Log();
  EXPECT_FALSE(log.contains("Map Upload")) << log.toStdString();
  const QStringList lines = log.split("\r\n");
  ASSERT_EQ(lines.size(), 4) << log.toStdString();
  EXPECT_EQ(lines[0], "");
  EXPECT_EQ(lines[1], kNoSecretService);
  EXPECT_TRUE(QRegularExpression(kProgramsStamp).match(lines[2]).hasMatch()) << lines[2].toStdString();
  EXPECT_EQ(lines[3], "");
}

// The disk fills in the middle of gcupload's entry: the log is cut back to
// what it held, and the next entry follows the last whole one.
TEST_F(GcuploadTest, AnEntryCutShortByAFullDiskIsTakenBack) {
  Image("galecrest_wwa.jpg");
  setting::Save(settings, setting::WWAFTPPort, QString::number(FtpTestServer::ClosedPort()));
  const QString log = env.home() + "/galecrest.log";
  const QByteArray before =
      "\r\n5 : an entry of the program\r\nOccured in function/sub Before at 03:07:09 PM 5/7/12\r\n" +
      QByteArray(40000, 'x') + "\r\n";
  ASSERT_TRUE(writeFile(log, before));
  {
    // No file of gcupload's grows past the log's size and a few bytes of its entry.
    const rlim_t room = rlim_t(before.size() + 20);
    QProcess p;
    p.setProcessEnvironment(Environment());
    p.setChildProcessModifier([room] {
      std::signal(SIGXFSZ, SIG_IGN);
      rlimit limit{};
      ::getrlimit(RLIMIT_FSIZE, &limit);
      limit.rlim_cur = room;
      ::setrlimit(RLIMIT_FSIZE, &limit);
    });
    p.start(testing_support::binDir() + "/gcupload", {});
    ASSERT_TRUE(p.waitForFinished(testing_support::kProgramDeadlineMs));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    const QString said = QString::fromLocal8Bit(p.readAllStandardError());
    EXPECT_TRUE(said.contains("gcupload: the log cannot be written (cannot write " + log + ": ")) << said.toStdString();
    EXPECT_TRUE(said.contains("; entry: Map UploadError: ")) << said.toStdString();
  }
  EXPECT_EQ(readFile(log), before) << "cut back to what it held";
  Run();  // room again
  const QByteArray now = readFile(log);
  ASSERT_TRUE(now.startsWith(before));
  const QStringList added = QString::fromUtf8(now.mid(before.size())).split("\r\n");
  ASSERT_EQ(added.size(), 3) << added.join("|").toStdString();
  EXPECT_TRUE(added[0].startsWith("Date/Time: ")) << added[0].toStdString();
  EXPECT_TRUE(added[1].startsWith("Map UploadError: ")) << added[1].toStdString();
}

TEST(FtpLayer, TlsWhenTheServerOffersItAndOnlyWithTrust) {
  testing_support::ScopedProgramEnv env;
  FtpTestServer tls({"uploader", kPassword, QString(), true});
  ASSERT_TRUE(tls.Started());
  const QString file = env.root() + "/galecrest_wwa.png";
  ASSERT_TRUE(writeFile(file, QByteArray(3000, 'x')));
  platform::FtpAccount account{"127.0.0.1", tls.Port(), "uploader", kPassword, true, FtpTestServer::CertificateFile(),
                               20};
  EXPECT_TRUE(platform::FtpPutFiles(account, QString(), {file}).ok());
  EXPECT_EQ(readFile(tls.Root() + "/galecrest_wwa.png"), QByteArray(3000, 'x'));
  EXPECT_FALSE(tls.Events().filter(QRegularExpression("^CMD AUTH (TLS|SSL)$")).isEmpty())
      << "the session was encrypted";
  EXPECT_TRUE(tls.Events().contains("CMD PROT P")) << "and its data too";
  // Active mode too: the login is protected at least.
  account.passive = false;
  const qsizetype before = tls.Events().size();
  ASSERT_TRUE(writeFile(file, QByteArray(3000, 'z')));
  EXPECT_TRUE(platform::FtpPutFiles(account, QString(), {file}).ok()) << tls.Events().join("\n").toStdString();
  EXPECT_EQ(readFile(tls.Root() + "/galecrest_wwa.png"), QByteArray(3000, 'z'));
  const QStringList active = tls.Events().mid(before);
  const qsizetype auth = active.indexOf(QRegularExpression("^CMD AUTH (TLS|SSL)$"));
  ASSERT_GE(auth, 0);
  EXPECT_LT(auth, active.indexOf("CMD PASS ****"));
  // Without the trust the upload fails, and the failure names the certificate
  // (not the server's last reply, its go-ahead for TLS).
  account.caFile.clear();
  account.passive = true;
  const platform::FtpResult untrusted = platform::FtpPutFiles(account, QString(), {file});
  EXPECT_FALSE(untrusted.ok());
  EXPECT_EQ(untrusted.code, platform::ftp_error::Extended);
  EXPECT_TRUE(untrusted.reply.startsWith("The server's certificate was not accepted: "))
      << untrusted.reply.toStdString();
  EXPECT_TRUE(untrusted.reply.contains("certificate", Qt::CaseInsensitive));
  EXPECT_FALSE(untrusted.reply.startsWith("234")) << untrusted.reply.toStdString();
}

TEST(FtpLayer, PlainFtpInActiveMode) {
  testing_support::ScopedProgramEnv env;
  FtpTestServer plain({});
  const QString file = env.root() + "/galecrest_wwa.jpg";
  ASSERT_TRUE(writeFile(file, QByteArray(3000, 'y')));
  platform::FtpAccount account{"127.0.0.1", plain.Port(), "uploader", kPassword, false, QString(), 20};
  EXPECT_TRUE(platform::FtpPutFiles(account, QString(), {file}).ok());
  EXPECT_EQ(readFile(plain.Root() + "/galecrest_wwa.jpg"), QByteArray(3000, 'y'));
  EXPECT_FALSE(plain.Events().filter(QRegularExpression("^CMD (PORT|EPRT)")).isEmpty());
}

TEST(UploadTexts, TheProgramsOwnVariant) {
  EXPECT_EQ(UploadErrorText(12014), InternetErrorText(12014));
  EXPECT_EQ(UploadErrorText(5), "Error details not available. : 12005");
}

}  // namespace

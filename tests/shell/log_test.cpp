// The log: exact entry bytes, the kept tail, and two processes writing it.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTimeZone>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/clock.h"
#include "platform/file_roads.h"
#include "shell/log.h"
#include "support/in_place.h"
#include "support/test_env.h"
#include "support/wait.h"

using testing_support::readFile;
using testing_support::writeFile;

namespace {

class LogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::setClock(&clock);
    gVerboseLog = false;
  }
  void TearDown() override {
    platform::setClock(nullptr);
    gVerboseLog = false;
  }
  testing_support::ScopedProgramEnv env;
  // 15:07:09 local time on 7 May 2012 in Chicago.
  platform::ManualClock clock{QDateTime(QDate(2012, 5, 7), QTime(20, 7, 9), Qt::UTC), QTimeZone("America/Chicago")};
};

TEST_F(LogTest, EntriesHaveTheirExactLayout) {
  LogEvent("GetWarnings", 53, "File not found");
  EXPECT_EQ(readFile(LogFilePath()),
            "\r\n53 : File not found\r\n"
            "Occured in function/sub GetWarnings at 03:07:09 PM 5/7/12\r\n");

  LogEvent("SPCDL", 0, "not written while verbose logging is off");
  gVerboseLog = true;
  LogEvent("SPCDL", 0, "Downloading KSPC.zip");
  EXPECT_EQ(readFile(LogFilePath()),
            "\r\n53 : File not found\r\n"
            "Occured in function/sub GetWarnings at 03:07:09 PM 5/7/12\r\n"
            "\r\n"  // the quiet call's line break ...
            "\r\n"  // ... and this call's
            "Verbose Logging in Function: SPCDL at 03:07:09 PM 5/7/12\r\n"
            "Downloading KSPC.zip\r\n");
}

TEST_F(LogTest, QuietCallOnAMissingFileLeavesOneEmptyLine) {
  LogEvent("Tick", 0, "trace");
  EXPECT_EQ(readFile(LogFilePath()), "\r\n");
}

TEST_F(LogTest, RunsOfThreeLineBreaksShrinkAndBlanksAreTrimmed) {
  ASSERT_TRUE(writeFile(LogFilePath(), "   \r\nold entry\r\n\r\n\r\n\r\n\r\n\r\nnext   "));
  LogEvent("Tick", 0, "");
  // Two non-overlapping runs become one line break each; spaces at both ends go.
  EXPECT_EQ(readFile(LogFilePath()), "\r\nold entry\r\n\r\nnext\r\n");

  // An entry whose text ends in line breaks leaves a run the next call shrinks.
  ASSERT_TRUE(writeFile(LogFilePath(), ""));
  LogEvent("A", 1, "text\r\n");
  LogEvent("B", 2, "x");
  EXPECT_EQ(readFile(LogFilePath()),
            "\r\n1 : text\r\n\r\nOccured in function/sub A at 03:07:09 PM 5/7/12\r\n"
            "\r\n2 : x\r\nOccured in function/sub B at 03:07:09 PM 5/7/12\r\n");
}

TEST_F(LogTest, KeepsTheLast50000CharactersOfTheOldContent) {
  QByteArray old = "HEAD" + QByteArray(60000, 'a') + "TAIL";
  ASSERT_TRUE(writeFile(LogFilePath(), old));
  LogEvent("X", 7, "new");
  const QByteArray now = readFile(LogFilePath());
  const QByteArray entry = "7 : new\r\nOccured in function/sub X at 03:07:09 PM 5/7/12\r\n";
  EXPECT_EQ(now, old.right(50000) + "\r\n" + entry);
  EXPECT_FALSE(now.contains("HEAD"));
}

// A log past the most that is read whole (gcupload's entries took it
// there): its last 50,000 characters are kept all the same, as of a log
// under it.  Its tail holds accented letters, a letter beyond the basic
// plane and runs of line breaks.
TEST_F(LogTest, ALogPastItsCapKeepsItsLastEntries) {
  QByteArray tail;
  for (int i = 0; tail.size() < 120000; ++i)
    tail +=
        "\r\n" + QByteArray::number(i) + " : Unable to upload r\xc3\xa9sum\xc3\xa9 \xf0\x9f\x8c\xaa\r\n\r\n\r\n\r\n";
  const QByteArray old = "HEAD" + QByteArray(kLogCap, 'a') + tail + "TAIL";
  ASSERT_TRUE(writeFile(LogFilePath(), old));
  LogEvent("X", 7, "new");
  QString kept = QString::fromUtf8(tail + "TAIL").replace("\r\n\r\n\r\n", "\r\n").right(50000);
  if (kept.front().isLowSurrogate()) kept.remove(0, 1);
  const QByteArray now = readFile(LogFilePath());
  const QByteArray expected = kept.toUtf8() + "\r\n7 : new\r\nOccured in function/sub X at 03:07:09 PM 5/7/12\r\n";
  EXPECT_EQ(now.size(), expected.size());
  EXPECT_TRUE(now == expected) << "the log begins: " << now.left(200).toStdString();
}

// Links in place of the log and of its lock (to a file of the user's,
// symbolic or hard, or a symbolic link to nothing): the user's file stays as
// it was.  The log is written into a file of the folder's own, which holds
// the history the linked file held; the lock takes a plain file with a
// second name as it is and replaces a symbolic link.
TEST_F(LogTest, LinksInPlaceOfTheLogAndItsLockAreNeverWrittenThrough) {
  using testing_support::LinkInPlace;
  const QByteArray entry = "\r\n7 : new\r\nOccured in function/sub X at 03:07:09 PM 5/7/12\r\n";
  for (const QString& name : {LogFilePath(), LogLockPath()}) {
    for (const LinkInPlace::Kind kind : LinkInPlace::kAll) {
      SCOPED_TRACE(name.toStdString() + ", " + LinkInPlace::Name(kind));
      QFile::remove(LogFilePath());
      LinkInPlace there(name, kind);
      ASSERT_TRUE(there.made());
      LogEvent("X", 7, "new");
      EXPECT_TRUE(there.UsersFileUnchanged());
      const bool lockedAsItIs = name == LogLockPath() && kind == LinkInPlace::HardLink;
      EXPECT_EQ(there.ReplacedByOwnFile(), !lockedAsItIs);
      const bool history = name == LogFilePath() && kind != LinkInPlace::DanglingLink;
      EXPECT_EQ(readFile(LogFilePath()), (history ? QByteArray(LinkInPlace::kUsersBytes) : QByteArray()) + entry);
    }
  }
}

// A log with a second name (a hard link, or a copy of the folder made with
// "cp -al") keeps its history: the program's next entry and the upload
// program's are added to what it held, in a file of its own, and the other
// name keeps the log as it was.  The upload program's entry is appended to
// the log in place.
TEST_F(LogTest, ALogWithASecondNameKeepsItsHistory) {
  LogEvent("X", 1, "first");
  LogEvent("X", 2, "second");
  LogEvent("X", 3, "third");
  const QByteArray three = readFile(LogFilePath());
  ASSERT_EQ(three.count("Occured in function/sub X"), 3);
  const QString other = env.root() + "/elsewhere.log";
  ASSERT_EQ(::link(QFile::encodeName(LogFilePath()).constData(), QFile::encodeName(other).constData()), 0);
  LogEvent("X", 4, "fourth");
  QByteArray log = readFile(LogFilePath());
  EXPECT_EQ(log.count("Occured in function/sub X"), 4) << log.toStdString();
  EXPECT_TRUE(log.startsWith(three)) << log.toStdString();
  EXPECT_EQ(readFile(other), three);
  AppendLogEntry("gcupload", "Map UploadError: x", "Date/Time: 03:07 PM 5/7/12\r\nMap UploadError: x\r\n");
  ASSERT_EQ(::unlink(QFile::encodeName(other).constData()), 0);
  ASSERT_EQ(::link(QFile::encodeName(LogFilePath()).constData(), QFile::encodeName(other).constData()), 0);
  AppendLogEntry("gcupload", "Map UploadError: y", "Date/Time: 03:07 PM 5/7/12\r\nMap UploadError: y\r\n");
  log = readFile(LogFilePath());
  EXPECT_EQ(log.count("Occured in function/sub X"), 4) << log.toStdString();
  EXPECT_TRUE(log.endsWith("Map UploadError: x\r\nDate/Time: 03:07 PM 5/7/12\r\nMap UploadError: y\r\n"))
      << log.toStdString();
  EXPECT_FALSE(readFile(other).contains("UploadError: y"));
  // A log of its own: the upload program's entry is appended in place, never
  // a rewrite of the whole log.
  ASSERT_EQ(::unlink(QFile::encodeName(other).constData()), 0);
  const QByteArray old = readFile(LogFilePath());
  struct stat was {
  }, now{};
  ASSERT_EQ(::stat(QFile::encodeName(LogFilePath()).constData(), &was), 0);
  AppendLogEntry("gcupload", "Map UploadError: z", "Date/Time: 03:07 PM 5/7/12\r\nMap UploadError: z\r\n");
  ASSERT_EQ(::stat(QFile::encodeName(LogFilePath()).constData(), &now), 0);
  EXPECT_EQ(now.st_ino, was.st_ino) << "rewritten instead of appended to";
  EXPECT_EQ(readFile(LogFilePath()), old + "Date/Time: 03:07 PM 5/7/12\r\nMap UploadError: z\r\n");
}

// A folder in place of the log's lock: taken anew, the entries logged.  A
// lock that cannot be taken even so (here the folder cannot be moved aside)
// holds no entry back: each is logged without it, and that is said once, in
// the log and on stderr, naming the lock file.
TEST_F(LogTest, ALockThatCannotBeTakenDropsNoEntry) {
  ASSERT_TRUE(QDir().mkpath(LogLockPath() + "/inner"));
  LogEvent("X", 7, "first");
  EXPECT_TRUE(readFile(LogFilePath()).contains("7 : first\r\n"));
  EXPECT_TRUE(QFileInfo(LogLockPath()).isFile());
  QFile::remove(LogLockPath());
  ASSERT_TRUE(QDir().mkpath(LogLockPath() + "/inner"));
  for (int n = 1; n <= 20; ++n)
    ASSERT_TRUE(QDir().mkpath(LogLockPath() + (n == 1 ? QString() : "." + QString::number(n)) + ".damaged/inner"));
  testing::internal::CaptureStderr();
  LogEvent("X", 8, "second");
  LogEvent("X", 9, "third");
  const QString said = QString::fromStdString(testing::internal::GetCapturedStderr());
  const QByteArray log = readFile(LogFilePath());
  EXPECT_TRUE(log.contains("8 : second\r\n")) << log.toStdString();
  EXPECT_TRUE(log.contains("9 : third\r\n")) << log.toStdString();
  const QString note = "the log's lock file cannot be taken (" + LogLockPath() + ": ";
  EXPECT_EQ(log.count(note.toUtf8()), 1) << log.toStdString();
  EXPECT_EQ(said.count(note), 1) << said.toStdString();
}

TEST_F(LogTest, TimeStampsUseTheTwelveHourClock) {
  struct Case {
    QDateTime local;
    const char* expected;
  } cases[] = {
      {QDateTime(QDate(2026, 12, 14), QTime(0, 0, 0)), "12:00:00 AM 12/14/26"},
      {QDateTime(QDate(2026, 1, 2), QTime(12, 5, 1)), "12:05:01 PM 1/2/26"},
      {QDateTime(QDate(2005, 10, 30), QTime(23, 59, 59)), "11:59:59 PM 10/30/05"},
      {QDateTime(QDate(2020, 3, 1), QTime(9, 0, 7)), "09:00:07 AM 3/1/20"},
  };
  for (const Case& c : cases) EXPECT_EQ(LogTimeStamp(c.local), c.expected);
}

TEST_F(LogTest, AMissingFolderLosesTheEntryQuietly) {
  qputenv("GALECREST_HOME", QFile::encodeName(env.root() + "/not/there"));
  LogEvent("X", 1, "lost");
  EXPECT_FALSE(QFile::exists(env.root() + "/not/there/galecrest.log"));
}

// The program and the upload program write at once: no entry of either is
// lost, also when the log's lock file cannot be taken (another user's file
// in its place), when both hold the program folder's lock instead.
TEST_F(LogTest, TwoProcessesWritingLoseNoEntry) {
  using testing_support::InPlaceOfFile;
  for (const bool lockUsable : {true, false}) {
    SCOPED_TRACE(lockUsable ? "with the log's lock" : "without the log's lock");
    QFile::remove(LogFilePath());
    std::unique_ptr<InPlaceOfFile> noRight;
    if (!lockUsable) {
      noRight = std::make_unique<InPlaceOfFile>(LogLockPath(), InPlaceOfFile::NoRight);
      ASSERT_TRUE(noRight->made());
    }
    QProcess a, b;
    testing_support::StartWithoutFileRights(a, testing_support::binDir() + "/shell_probe", {"log", "150", "ProcA"});
    testing_support::StartWithoutFileRights(b, testing_support::binDir() + "/shell_probe",
                                            {"append-log", "150", "ProcB"});
    ASSERT_TRUE(a.waitForFinished(testing_support::kProgramDeadlineMs));
    ASSERT_TRUE(b.waitForFinished(testing_support::kProgramDeadlineMs));
    if (!lockUsable) {
      EXPECT_TRUE(noRight->Intact());
      EXPECT_TRUE(a.readAllStandardError().contains("the log's lock file cannot be taken"));
    }
    const QString log = QString::fromUtf8(readFile(LogFilePath()));
    EXPECT_EQ(log.count("Occured in function/sub ProcA"), 150);
    EXPECT_EQ(log.count(QRegularExpression("Map Upload Error: \\d+ : ProcB")), 150);
  }
}

// The log's lock file is another user's, which the program may not open;
// the program folder is free, or held locked by another program past the
// wait.  The entry is written either way, and the log and standard error
// say under which lock: the folder's, or none.
TEST_F(LogTest, AWriterWithoutTheLogsLockSaysUnderWhichItWrites) {
  using testing_support::InPlaceOfFile;
  const struct {
    const char* what;
    bool folderHeld;
    const char* said;
  } cases[] = {
      {"the folder free", false, "); its entries are written under the program folder's lock"},
      {"the folder held", true,
       "), nor the program folder's lock: its entries are written under no lock, and one that another writer "
       "writes at the same moment may be lost"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    QFile::remove(LogFilePath());
    InPlaceOfFile noRight(LogLockPath(), InPlaceOfFile::NoRight);
    ASSERT_TRUE(noRight.made());
    std::unique_ptr<platform::FolderLock> held;
    if (c.folderHeld) {
      held = std::make_unique<platform::FolderLock>(env.home());
      ASSERT_TRUE(held->locked());
    }
    QProcess probe;
    testing_support::StartWithoutFileRights(probe, testing_support::binDir() + "/shell_probe", {"log", "2", "ProcA"});
    ASSERT_TRUE(probe.waitForFinished(testing_support::kProgramDeadlineMs));
    const QString said = "the log's lock file cannot be taken (" + LogLockPath() + ": Permission denied" + c.said;
    EXPECT_EQ(QString::fromLocal8Bit(probe.readAllStandardError()).count(said), 1);
    const QString log = QString::fromUtf8(readFile(LogFilePath()));
    EXPECT_EQ(log.count("Occured in function/sub ProcA"), 2);
    EXPECT_EQ(log.count(said), 1) << log.toStdString();
    EXPECT_TRUE(noRight.Intact());
  }
}

}  // namespace

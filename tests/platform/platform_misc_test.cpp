// Server addresses, the injectable clock and the message hook.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimeZone>

#include <atomic>
#include <cerrno>
#include <functional>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/clock.h"
#include "platform/file_roads.h"
#include "platform/message_box.h"
#include "platform/secret_store.h"
#include "platform/servers.h"
#include "support/folder_opens.h"
#include "support/in_place.h"
#include "support/test_env.h"

namespace {

// How a failed request of the secret service counts; a declined keyring
// ends the requests of the run as a refusal, not as silence.
TEST(SecretStore, AFailureIsSilenceOrADecline) {
  using Why = platform::SecretStore::Why;
  constexpr int kNoBackend = 5, kAccessDeniedByUser = 3, kAccessDenied = 4, kOther = 7;
  const struct {
    bool finished;
    int error;
    bool answeredBefore;
    Why why;
  } cases[] = {
      {false, kOther, true, Why::NoAnswer},     // no answer within the time
      {true, kNoBackend, true, Why::NoAnswer},  // no service
      {true, kOther, false, Why::NoAnswer},     // no bus, or a first request that failed
      {true, kOther, true, Why::Declined},      // the "new keyring" prompt declined
      {true, kAccessDeniedByUser, false, Why::Declined},
      {true, kAccessDenied, false, Why::Declined},
  };
  for (const auto& c : cases)
    EXPECT_EQ(platform::KeychainSecretStore::Classify(c.finished, c.error, c.answeredBefore), c.why)
        << c.finished << " " << c.error << " " << c.answeredBefore;
}

TEST(Servers, EnvironmentOverridesTheBuiltInAddress) {
  qunsetenv("GALECREST_PRIMARY_SERVER");
  EXPECT_EQ(platform::serverAddress(platform::kPrimaryServer), QString(platform::kPrimaryServer.defaultValue));
  qputenv("GALECREST_PRIMARY_SERVER", "http://127.0.0.1:8123/");
  EXPECT_EQ(platform::serverAddress(platform::kPrimaryServer), "http://127.0.0.1:8123");
  EXPECT_EQ(platform::serverAddress(platform::kBackupServer), QString(platform::kBackupServer.defaultValue));
  qunsetenv("GALECREST_PRIMARY_SERVER");
}

// A user can point every address elsewhere only if the README names its variable.
TEST(Servers, TheReadmeNamesEveryVariable) {
  const QByteArray readme = testing_support::readFile(GALECREST_SOURCE_DATA_DIR "/../README.md");
  ASSERT_FALSE(readme.isEmpty());
  for (const platform::ServerAddress* server : platform::kServerAddresses)
    EXPECT_TRUE(readme.contains("`GALECREST_" + QByteArray(server->name) + "`")) << server->name;
}

TEST(Clock, AnInstalledClockGivesTheTimeAndZone) {
  const QDateTime utc(QDate(2026, 1, 1), QTime(5, 30), Qt::UTC);
  platform::ManualClock manual(utc, QTimeZone("America/Chicago"));
  platform::setClock(&manual);
  EXPECT_EQ(platform::clock().nowUtc(), utc);
  EXPECT_EQ(platform::clock().nowLocal().time(), QTime(23, 30));
  EXPECT_EQ(platform::clock().nowLocal().date(), QDate(2025, 12, 31));
  platform::setClock(nullptr);
  EXPECT_LE(qAbs(platform::clock().nowUtc().secsTo(QDateTime::currentDateTimeUtc())), 5);
}

TEST(MessageBox, GoesToTheInstalledHandler) {
  QString seen;
  platform::setMessageHandler([&](const QString& text, const QString& title, platform::MsgIcon icon) {
    seen = title + "|" + text + "|" + QString::number(int(icon));
  });
  platform::showMessage("text", "Galecrest Error", platform::MsgIcon::Critical);
  platform::setMessageHandler({});
  EXPECT_EQ(seen, "Galecrest Error|text|2");
}

TEST(FileLock, SecondHolderWaitsOrGivesUp) {
  testing_support::ScopedProgramEnv env;
  const QString path = env.root() + "/x.lock";
  {
    platform::FileLock first(path);
    ASSERT_TRUE(first.locked());
    platform::FileLock second(path, platform::FileLock::Wait::DontBlock);
    EXPECT_FALSE(second.locked());
    EXPECT_FALSE(second.unavailable()) << "held by another is not unavailable";
  }
  platform::FileLock again(path, platform::FileLock::Wait::DontBlock);
  EXPECT_TRUE(again.locked());
  // A lock file in a folder that cannot exist (below a plain file).
  testing_support::writeFile(env.root() + "/plain", "x");
  platform::FileLock nowhere(env.root() + "/plain/x.lock", platform::FileLock::Wait::DontBlock);
  EXPECT_FALSE(nowhere.locked());
  EXPECT_TRUE(nowhere.unavailable());
}

// The files of a run written through one DeferredSync: each whole in place
// at once (a file that cannot be written whole leaves the old one), the
// queued ones only once the run is flushed, a file taken away before the
// flush is no failure, and the end of the batch flushes what is left.
TEST(DeferredSync, FilesAreWholeAtOnceAndTheQueuedOnesFollowTheFlush) {
  testing_support::ScopedProgramEnv env;
  const QString a = env.root() + "/a.TXT", b = env.root() + "/b.TXT", stamp = env.root() + "/b.time";
  const QByteArray big(100000, 'x');
  ASSERT_TRUE(testing_support::writeFile(b, "old"));
  {
    platform::DeferredSync durable;
    ASSERT_TRUE(durable.replace(a, env.root() + "/.a.TXT.part", big));
    ASSERT_TRUE(durable.replace(b, env.root() + "/.b.TXT.part", "new"));
    EXPECT_EQ(testing_support::readFile(a), big) << "in place before the flush";
    EXPECT_EQ(testing_support::readFile(b), "new");
    durable.replaceAfter(stamp, "stamp\r\n");
    EXPECT_FALSE(QFile::exists(stamp)) << "the record waits for the files it stands for";

    // A full disk (a file size limit): the old file stays, and says why.
    QString why;
    bool written = true;
    {
      const testing_support::FullDisk full(4096);
      written = durable.replace(b, env.root() + "/.b.TXT.part", big, &why);
    }
    EXPECT_FALSE(written);
    EXPECT_FALSE(why.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(env.root() + "/.b.TXT.part")) << "a failed write leaves nothing aside";
    EXPECT_EQ(testing_support::readFile(b), "new");

    ASSERT_TRUE(QFile::remove(a));  // taken away by the run before the flush
    EXPECT_EQ(durable.flush(), QString());
    EXPECT_EQ(testing_support::readFile(stamp), "stamp\r\n");
    EXPECT_EQ(durable.flush(), QString()) << "nothing left";

    durable.replaceAfter(stamp, "later\r\n");
  }
  EXPECT_EQ(testing_support::readFile(stamp), "later\r\n") << "flushed at the end of the batch";
  for (const QString& name : QDir(env.root()).entryList(QDir::Files | QDir::Hidden))
    EXPECT_FALSE(name.endsWith(".part")) << name.toStdString();
}

// A write on a full disk fails saying "disk full", leaves the old file as it
// was and nothing aside, through the one write-aside name and through a
// scratch name of the caller's alike.
TEST(WriteAside, AFullDiskSaysDiskFullAndLeavesTheOldFile) {
  testing_support::ScopedProgramEnv env;
  testing_support::SmallDisk disk(env.root() + "/disk", 64 * 1024);
  if (!disk.mounted()) GTEST_SKIP() << "no right to mount a small disk";
  const QString path = env.root() + "/disk/galecrest.log", scratch = env.root() + "/disk/temp.cfg";
  ASSERT_TRUE(platform::replaceFileAtomically(path, "old\r\n"));
  disk.Fill();
  const QByteArray big(20000, 'x');
  QString why;
  EXPECT_FALSE(platform::replaceFileAtomically(path, big, &why));
  EXPECT_TRUE(why.endsWith(": disk full")) << why.toStdString();
  EXPECT_TRUE(platform::saysDiskFull(why));
  {
    platform::DeferredSync durable;
    why.clear();
    EXPECT_FALSE(durable.replace(path, big, &why));
    EXPECT_TRUE(platform::saysDiskFull(why)) << why.toStdString();
  }
  EXPECT_EQ(testing_support::readFile(path), "old\r\n");
  EXPECT_FALSE(QFile::exists(platform::asidePath(path)));
  EXPECT_FALSE(platform::replaceFileAtomically(path, scratch, big, &why));
  EXPECT_TRUE(platform::saysDiskFull(why)) << why.toStdString();
  EXPECT_FALSE(QFileInfo::exists(scratch));

  // Any other failure keeps the system's words.
  EXPECT_FALSE(platform::replaceFileAtomically(env.root() + "/none/x.txt", "x", &why));
  EXPECT_FALSE(platform::saysDiskFull(why)) << why.toStdString();
  EXPECT_EQ(platform::writeErrorText(EDQUOT), "disk full");

  disk.Free();
  EXPECT_TRUE(platform::replaceFileAtomically(path, big, &why)) << why.toStdString();
  EXPECT_EQ(testing_support::readFile(path), big);
}

// What a user put at a write-aside name: a hard link or a symbolic link to
// a file of theirs, a link to nothing, a folder, a named pipe.  The name is
// the writer's own: what holds it is taken away (a folder with files in it
// is moved aside), never written through, and the file written is one of
// its own, whether the write succeeds or fails for a full disk; nothing
// stays at the name.
TEST(WriteAside, WhatHoldsTheNameIsNeverWrittenThrough) {
  testing_support::ScopedProgramEnv env;
  const QString path = env.root() + "/galecrest.cfg", mine = env.root() + "/mine.txt";
  const QByteArray original = "my own notes\r\n";
  auto encoded = [](const QString& p) { return QFile::encodeName(p); };
  const struct {
    const char* what;
    std::function<bool(const QString&)> make;
  } kinds[] = {
      {"a hard link to a file of the user's",
       [&](const QString& at) { return ::link(encoded(mine).constData(), encoded(at).constData()) == 0; }},
      {"a symbolic link to a file of the user's", [&](const QString& at) { return QFile::link(mine, at); }},
      {"a symbolic link to nothing", [&](const QString& at) { return QFile::link(mine + ".none", at); }},
      {"an empty folder", [](const QString& at) { return QDir().mkpath(at); }},
      {"a folder with a file in it",
       [](const QString& at) { return QDir().mkpath(at) && testing_support::writeFile(at + "/inner", "x"); }},
      {"a named pipe", [&](const QString& at) { return ::mkfifo(encoded(at).constData(), 0600) == 0; }},
  };
  const struct {
    const char* what;
    QString temp;
    std::function<bool(const QByteArray&, QString*)> write;
  } writers[] = {
      {"through its write-aside name", platform::asidePath(path),
       [&](const QByteArray& bytes, QString* why) { return platform::replaceFileAtomically(path, bytes, why); }},
      {"through a scratch name", env.root() + "/temp.cfg",
       [&](const QByteArray& bytes, QString* why) {
         return platform::replaceFileAtomically(path, env.root() + "/temp.cfg", bytes, why);
       }},
      {"in a run, through its write-aside name", platform::asidePath(path),
       [&](const QByteArray& bytes, QString* why) {
         platform::DeferredSync durable;
         return durable.replace(path, bytes, why) && durable.flush().isEmpty();
       }},
      {"in a run, through a scratch name", env.root() + "/temp.cfg",
       [&](const QByteArray& bytes, QString* why) {
         platform::DeferredSync durable;
         return durable.replace(path, env.root() + "/temp.cfg", bytes, why) && durable.flush().isEmpty();
       }},
  };
  for (const auto& writer : writers) {
    for (const auto& kind : kinds) {
      for (const bool fullDisk : {false, true}) {
        SCOPED_TRACE(std::string(writer.what) + ", " + kind.what + (fullDisk ? ", on a full disk" : ""));
        ASSERT_TRUE(testing_support::writeFile(path, "old\r\n"));
        ASSERT_TRUE(testing_support::writeFile(mine, original));
        ASSERT_TRUE(kind.make(writer.temp));
        QString why;
        bool written = false;
        if (fullDisk) {
          const testing_support::FullDisk full;
          written = writer.write("new\r\n", &why);
        } else {
          written = writer.write("new\r\n", &why);
        }
        EXPECT_EQ(written, !fullDisk) << why.toStdString();
        EXPECT_EQ(testing_support::readFile(mine), original);
        EXPECT_EQ(testing_support::readFile(path), fullDisk ? "old\r\n" : "new\r\n");
        struct stat own {
        }, theirs{};
        ASSERT_EQ(::lstat(encoded(path).constData(), &own), 0);
        ASSERT_EQ(::stat(encoded(mine).constData(), &theirs), 0);
        EXPECT_TRUE(S_ISREG(own.st_mode)) << "no link took the file's place";
        EXPECT_NE(own.st_ino, theirs.st_ino);
        EXPECT_EQ(theirs.st_nlink, 1u) << "the user's file is linked nowhere else";
        EXPECT_FALSE(QFileInfo::exists(writer.temp) || QFileInfo(writer.temp).isSymLink())
            << "something stayed at the name";
        EXPECT_EQ(QDir(env.root()).entryList({"*.damaged"}, QDir::AllEntries | QDir::Hidden).isEmpty(),
                  std::string(kind.what) != "a folder with a file in it");
        for (const QString& aside : QDir(env.root()).entryList({"*.damaged"}, QDir::AllEntries | QDir::Hidden))
          QDir(env.root() + "/" + aside).removeRecursively();
      }
    }
  }
}

// Another program keeps putting links to a file of the user's at the
// write-aside names (a symbolic and a hard link by turns) while the
// program writes through them again and again: whatever it puts there
// between the freeing of the name and the file's creation is never written
// through, and the user's file never changes.
TEST(WriteAside, ALinkPutThereMeanwhileIsNeverFollowed) {
  testing_support::ScopedProgramEnv env;
  const QString path = env.root() + "/warnings.matched", mine = env.root() + "/mine.txt";
  const QString scratchPath = env.root() + "/galecrest.cfg", scratch = env.root() + "/temp.cfg";
  const QByteArray original = "my own notes\r\n";
  ASSERT_TRUE(testing_support::writeFile(mine, original));
  const QByteArray theirs = QFile::encodeName(mine);
  const QByteArray names[] = {QFile::encodeName(platform::asidePath(path)), QFile::encodeName(scratch)};
  std::atomic<bool> stop{false};
  std::atomic<int> placed{0};
  std::thread other([&] {
    for (int n = 0; !stop; ++n) {
      const QByteArray& at = names[n % 2];
      if ((n / 2) % 2 == 0 ? ::symlink(theirs.constData(), at.constData()) == 0
                           : ::link(theirs.constData(), at.constData()) == 0)
        ++placed;
    }
  });
  int written = 0;
  for (int i = 0; i < 400; ++i) {
    const QByteArray bytes = "record " + QByteArray::number(i) + "\r\n";
    if (platform::replaceFileAtomically(path, bytes, nullptr, false)) ++written;
    if (platform::replaceFileAtomically(scratchPath, scratch, bytes, nullptr, false)) ++written;
  }
  stop = true;
  other.join();
  EXPECT_EQ(testing_support::readFile(mine), original);
  EXPECT_GT(placed, 100) << "the other program hardly ever got a link in";
  EXPECT_GT(written, 0);
  for (const QString& file : {path, scratchPath}) {
    EXPECT_FALSE(QFileInfo(file).isSymLink()) << file.toStdString();
    EXPECT_TRUE(testing_support::readFile(file).startsWith("record ")) << file.toStdString();
  }
}

// The sweep takes the files written aside, hidden ".<name>.part", and
// nothing else: not a file of another name, not a folder, not a subfolder's.
TEST(WriteAside, TheSweepTakesOnlyWhatWasWrittenAside) {
  testing_support::ScopedProgramEnv env;
  const QString folder = env.home();
  EXPECT_EQ(platform::asidePath(folder + "/KDMX.time"), folder + "/.KDMX.time.part");
  const struct {
    const char* name;
    bool swept;
  } cases[] = {
      {".KDMX.time.part", true},      {".201807192145DMXTOR1.TXT.part", true},
      {".gcunzip-a1b2c3.part", true}, {"KDMX.time.part", false},
      {"notes.part", false},          {".part", false},
      {".KDMX.zip", false},           {".x.part.keep", false},
      {"KDMX.time", false},
  };
  for (const auto& c : cases) ASSERT_TRUE(testing_support::writeFile(folder + "/" + c.name, "x"));
  ASSERT_TRUE(QDir().mkpath(folder + "/.folder.part"));
  ASSERT_TRUE(QDir().mkpath(folder + "/sub"));
  ASSERT_TRUE(testing_support::writeFile(folder + "/sub/.deeper.part", "x"));
  EXPECT_EQ(platform::sweepAside(folder), 3);
  for (const auto& c : cases) EXPECT_EQ(QFile::exists(folder + "/" + c.name), !c.swept) << c.name;
  EXPECT_TRUE(QFileInfo(folder + "/.folder.part").isDir());
  EXPECT_TRUE(QFile::exists(folder + "/sub/.deeper.part"));
  EXPECT_EQ(platform::sweepAside(folder + "/none"), 0);
}

// The roads by which the program writes the fixed names of its folder,
// with a link in place of the file (to a file of the user's, symbolic or
// hard, or a symbolic link to nothing): the user's file stays as it was and
// nothing is created where the link points.  A work file replaces the link
// with a plain file of the folder's own.  A log does too, carrying over the
// history that the file linked to holds.  A lock takes a plain file with a
// second name as it is (nothing is written through it, and a copy may hold
// it), and replaces a symbolic link.
TEST(FileRoads, ALinkInPlaceIsNeverWrittenThrough) {
  using testing_support::LinkInPlace;
  testing_support::ScopedProgramEnv env;
  const QString path = env.home() + "/temp/name.txt";
  const QByteArray users = LinkInPlace::kUsersBytes;
  const struct {
    const char* road;
    std::function<bool(const QString&)> use;
    bool carriesHistory;  // the new file holds what the linked file held
    QByteArray adds;      // what the road adds
  } roads[] = {
      {"work file", [](const QString& p) { return platform::writeWorkFile(p, "work\r\n"); }, false, "work\r\n"},
      {"a run's work file",
       [](const QString& p) {
         platform::WorkFiles work;
         return work.write(p, "work\r\n");
       },
       false, "work\r\n"},
      {"a log", [](const QString& p) { return platform::appendToLog(p, "entry\r\n"); }, true, "entry\r\n"},
      {"a lock", [](const QString& p) { return platform::FileLock(p, platform::FileLock::Wait::DontBlock).locked(); },
       false, ""},
  };
  for (const auto& road : roads) {
    for (const LinkInPlace::Kind kind : LinkInPlace::kAll) {
      SCOPED_TRACE(std::string(road.road) + ", " + LinkInPlace::Name(kind));
      LinkInPlace there(path, kind);
      ASSERT_TRUE(there.made());
      EXPECT_TRUE(road.use(path));
      EXPECT_TRUE(there.UsersFileUnchanged());
      if (QByteArray(road.road) == "a lock" && kind == LinkInPlace::HardLink) {
        EXPECT_FALSE(there.ReplacedByOwnFile()) << "a plain file with a second name is locked as it is";
        continue;
      }
      EXPECT_TRUE(there.ReplacedByOwnFile());
      const bool history = road.carriesHistory && kind != LinkInPlace::DanglingLink;
      EXPECT_EQ(there.Contents(), (history ? users : QByteArray()) + road.adds);
    }
  }
}

// The work files of a run are written through their folder, opened once
// for the run however many writes it makes, and made when it is missing.
// The folder taken away, or another put at its name, meanwhile: the next
// write is made where the path leads now.  A folder at a work file's name:
// not a file, and the next write goes on.
TEST(FileRoads, TheWorkFilesOfARunOpenTheirFolderOnce) {
  testing_support::ScopedProgramEnv env;
  const QString folder = env.root() + "/work", file = folder + "/tempwarn.txt", copy = folder + "/tempwarn.bak";
  using testing_support::readFile;
  platform::WorkFiles work;
  QString why;
  ASSERT_TRUE(work.write(file, "first\r\n", &why)) << why.toStdString();
  EXPECT_EQ(readFile(file), "first\r\n");

  testing_support::FolderOpens opens(folder);
  ASSERT_TRUE(opens.watching());
  for (int i = 0; i < 50; ++i) {
    ASSERT_TRUE(work.write(copy, "product " + QByteArray::number(i) + "\r\n"));
    ASSERT_TRUE(work.write(file, "product " + QByteArray::number(i + 1) + "\r\n"));
  }
  EXPECT_EQ(opens.Count(), 0);
  EXPECT_EQ(readFile(file), "product 50\r\n");
  EXPECT_EQ(readFile(copy), "product 49\r\n");
  EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), 2) << "nothing left aside";

  // Taken away: made anew.
  ASSERT_TRUE(QDir(folder).removeRecursively());
  ASSERT_TRUE(work.write(file, "after the removal\r\n", &why)) << why.toStdString();
  EXPECT_EQ(readFile(file), "after the removal\r\n");
  // Another folder put at its name: written there, the old one left as it was.
  ASSERT_TRUE(QDir().rename(folder, env.root() + "/old"));
  ASSERT_TRUE(QDir().mkpath(folder));
  ASSERT_TRUE(work.write(file, "in the new folder\r\n", &why)) << why.toStdString();
  EXPECT_EQ(readFile(file), "in the new folder\r\n");
  EXPECT_EQ(readFile(env.root() + "/old/tempwarn.txt"), "after the removal\r\n");

  // A folder at the copy's name.
  ASSERT_TRUE(QDir().mkpath(copy + "/inner"));
  EXPECT_FALSE(work.write(copy, "x", &why));
  EXPECT_EQ(why, "cannot write " + copy + ": not a file");
  EXPECT_TRUE(QFileInfo(copy + "/inner").isDir());
  ASSERT_TRUE(work.write(file, "still written\r\n", &why)) << why.toStdString();
  EXPECT_EQ(readFile(file), "still written\r\n");
}

// What is no file in place of a work file, a log or a lock (a named pipe,
// with or without a reader; a link to /dev/zero; a file the program may not
// read nor write): nothing waits on the pipe nor writes the device.  A work
// file takes the name anew and does its work, and so does a lock but for a
// file it may not open (another user's copy may hold it), which it leaves
// as it is and names; a log is not written, what is there is left as it
// is, and the failure says so.
TEST(FileRoads, WhatIsNoFileIsNeverWaitedOn) {
  using testing_support::InPlaceOfFile;
  testing_support::ScopedProgramEnv env;
  const QString path = env.root() + "/temp/tempwarn.txt";
  for (const InPlaceOfFile::Kind kind : InPlaceOfFile::kAll) {
    for (const bool withReader : {false, true}) {
      if (withReader && kind != InPlaceOfFile::NamedPipe) continue;
      SCOPED_TRACE(std::string(InPlaceOfFile::Name(kind)) + (withReader ? " being read" : ""));
      {
        SCOPED_TRACE("a log");
        InPlaceOfFile there(path, kind);
        ASSERT_TRUE(there.made());
        const int reader = withReader ? ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK) : -1;
        QString why;
        EXPECT_FALSE(platform::appendToLog(path, "a\r\n", &why));
        if (reader >= 0) ::close(reader);
        EXPECT_FALSE(there.WaitedOn()) << "the writer waited on the pipe";
        EXPECT_TRUE(there.Intact());
        EXPECT_TRUE(why.contains(path)) << why.toStdString();
        EXPECT_TRUE(why.endsWith(kind == InPlaceOfFile::NoRight ? ": Permission denied" : ": not a file"))
            << why.toStdString();
      }
      for (const char* road : {"work file", "lock"}) {
        SCOPED_TRACE(road);
        InPlaceOfFile there(path, kind);
        ASSERT_TRUE(there.made());
        const int reader = withReader ? ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK) : -1;
        if (QByteArray(road) == "lock" && kind == InPlaceOfFile::NoRight) {
          platform::FileLock lock(path, platform::FileLock::Wait::DontBlock);
          EXPECT_FALSE(lock.locked());
          EXPECT_TRUE(lock.unavailable());
          EXPECT_EQ(lock.failure(), path + ": Permission denied");
          EXPECT_TRUE(there.Intact());
          continue;
        }
        if (QByteArray(road) == "lock") {
          platform::FileLock lock(path, platform::FileLock::Wait::DontBlock);
          EXPECT_TRUE(lock.locked()) << lock.failure().toStdString();
        } else {
          QString why;
          EXPECT_TRUE(platform::writeWorkFile(path, "a\r\n", &why)) << why.toStdString();
          EXPECT_EQ(testing_support::readFile(path), "a\r\n");
        }
        if (reader >= 0) ::close(reader);
        EXPECT_FALSE(there.WaitedOn()) << "waited on the pipe";
        struct stat info {};
        ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &info), 0);
        EXPECT_TRUE(S_ISREG(info.st_mode) && info.st_nlink == 1) << "taken anew";
      }
    }
  }
  // A plain file of its own is appended to; a log past its cap keeps its
  // last entries, from a line's start.
  QFile::remove(path);
  ASSERT_TRUE(platform::appendToLog(path, "a\r\n"));
  ASSERT_TRUE(platform::appendToLog(path, "b\r\n"));
  EXPECT_EQ(testing_support::readFile(path), "a\r\nb\r\n");
  QByteArray log;
  for (int i = 0; log.size() <= platform::kLogCap; ++i) log += "entry " + QByteArray::number(i) + "\r\n";
  ASSERT_TRUE(testing_support::writeFile(path, log));
  ASSERT_TRUE(platform::appendToLog(path, "last\r\n"));
  const QByteArray kept = testing_support::readFile(path);
  EXPECT_LE(kept.size(), platform::kLogTail + 6);
  EXPECT_GT(kept.size(), platform::kLogTail - 100);
  EXPECT_TRUE(kept.startsWith("entry ")) << kept.left(40).toStdString();
  EXPECT_TRUE(log.endsWith(kept.chopped(6)));
  EXPECT_TRUE(kept.endsWith("\r\nlast\r\n"));
}

// A lock that cannot be taken says why, naming its file; one whose name a
// folder holds takes it anew.
TEST(FileRoads, ALockThatCannotBeTakenNamesItsFile) {
  testing_support::ScopedProgramEnv env;
  const QString missing = env.root() + "/no/such/folder/galecrest.lock";
  platform::FileLock none(missing, platform::FileLock::Wait::DontBlock);
  EXPECT_FALSE(none.locked());
  EXPECT_TRUE(none.unavailable());
  EXPECT_EQ(none.failure(), missing + ": No such file or directory");
  const QString folder = env.root() + "/galecrest.log.lock";
  ASSERT_TRUE(QDir().mkpath(folder + "/inner"));
  platform::FileLock taken(folder);
  EXPECT_TRUE(taken.locked()) << taken.failure().toStdString();
  EXPECT_TRUE(QFileInfo(folder + ".damaged/inner").isDir()) << "the folder moved aside";
}

// The files of a run written with DeferredSync, a named pipe put at one of
// their names before the flush: the flush neither waits on it nor takes it
// away, and flushes the others.
TEST(DeferredSync, WhatTookAFilesNameIsNeverOpened) {
  using testing_support::InPlaceOfFile;
  testing_support::ScopedProgramEnv env;
  const QString a = env.root() + "/a.txt", b = env.root() + "/b.txt";
  platform::DeferredSync sync;
  ASSERT_TRUE(sync.replace(a, "a\r\n"));
  ASSERT_TRUE(sync.replace(b, "b\r\n"));
  InPlaceOfFile there(a, InPlaceOfFile::NamedPipe);
  ASSERT_TRUE(there.made());
  const QString flushed = sync.flush();
  EXPECT_TRUE(flushed.isEmpty()) << flushed.toStdString();
  EXPECT_FALSE(there.WaitedOn()) << "the flush waited on the pipe";
  EXPECT_TRUE(there.Intact());
  EXPECT_EQ(testing_support::readFile(b), "b\r\n");
}

// A folder the program may not write, with a write-aside file left there:
// the failure says that the right is missing, not that the file exists.
TEST(WriteAside, ALeftoverInAFolderWithoutTheRightToWriteSaysSo) {
  testing_support::ScopedProgramEnv env;
  const QString folder = env.root() + "/locked";
  ASSERT_TRUE(QDir().mkpath(folder));
  ASSERT_TRUE(testing_support::writeFile(platform::asidePath(folder + "/x.txt"), "left"));
  ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0555), 0);
  QString why;
  {
    testing_support::NoReadOverride rights;
    ASSERT_TRUE(rights.without());
    EXPECT_FALSE(platform::replaceFileAtomically(folder + "/x.txt", "new", &why));
  }
  ::chmod(QFile::encodeName(folder).constData(), 0755);
  EXPECT_TRUE(why.endsWith(": Permission denied")) << why.toStdString();
  EXPECT_TRUE(why.contains(platform::asidePath(folder + "/x.txt"))) << why.toStdString();
}

}  // namespace

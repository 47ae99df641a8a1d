// The locks of the program folder (galecrest.lock: one copy of the program
// per folder; gcupload.lock; galecrest.log.lock): one holder at a time,
// whatever holds the lock's name and however its takers race.
#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <memory>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/file_roads.h"
#include "support/in_place.h"
#include "support/test_env.h"
#include "support/wait.h"

using testing_support::AtLockName;
using testing_support::readFile;
using testing_support::writeFile;

namespace {

// A taker of the lock in a process of its own (shell_probe lock).
struct Taker {
  QProcess process;
  QByteArray said;
  // Waits for a whole line of what it says; empty at the deadline.
  QByteArray Line(QDeadlineTimer deadline) {
    while (!said.contains('\n')) {
      if (deadline.hasExpired() || process.state() == QProcess::NotRunning) return {};
      process.waitForReadyRead(int(std::min<qint64>(deadline.remainingTime(), 500)));
      said += process.readAllStandardOutput();
    }
    const qsizetype end = said.indexOf('\n');
    const QByteArray line = said.left(end);
    said.remove(0, end + 1);
    return line;
  }
};

class LockTest : public ::testing::Test {
 protected:
  testing_support::ScopedProgramEnv env;
  QTemporaryDir outside;
};

// A copy holds the lock, and the lock file is given a second name (a hard
// link, as a copy of the folder made with "cp -al" gives it) or is renamed
// and linked back: a second taker finds it held, and the first copy's file
// keeps the name.
TEST_F(LockTest, AHeldLockGivenASecondNameKeepsOthersOut) {
  const QString path = env.home() + "/galecrest.lock";
  platform::FileLock first(path, platform::FileLock::Wait::DontBlock);
  ASSERT_TRUE(first.locked()) << first.failure().toStdString();
  struct stat held {};
  ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &held), 0);
  ASSERT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(outside.path() + "/elsewhere").constData()),
            0);
  platform::FileLock second(path, platform::FileLock::Wait::DontBlock);
  EXPECT_FALSE(second.locked()) << "two holders of one folder's lock";
  EXPECT_FALSE(second.unavailable()) << second.failure().toStdString();
  struct stat named {};
  ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &named), 0);
  EXPECT_EQ(named.st_ino, held.st_ino) << "the held lock file lost its name";
}

// Two takers started together, twenty times with each kind of thing at the
// lock's name: exactly one holds the lock each time; what was there is set
// aside only when it was no plain file, and the user's file linked to stays
// as it was.
class LockRace : public LockTest, public ::testing::WithParamInterface<AtLockName> {};

TEST_P(LockRace, TakersStartedTogetherLeaveExactlyOneHolder) {
  const AtLockName kind = GetParam();
  const QString path = env.home() + "/galecrest.lock";
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    QDir(env.home()).removeRecursively();
    QDir(outside.path()).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(env.home()) && QDir().mkpath(outside.path()));
    ASSERT_TRUE(testing_support::PutAtLockName(kind, path, outside.path()));
    const QString go = outside.path() + "/go";
    std::vector<std::unique_ptr<Taker>> takers;
    for (int n = 0; n < 2; ++n) {
      takers.push_back(std::make_unique<Taker>());
      takers.back()->process.start(testing_support::binDir() + "/shell_probe", {"lock", path, go});
    }
    QDeadlineTimer deadline(testing_support::kProgramDeadlineMs);
    for (auto& taker : takers) ASSERT_EQ(taker->Line(deadline), "ready");
    ASSERT_TRUE(writeFile(go, ""));
    int held = 0, refused = 0;
    for (auto& taker : takers) {
      const QByteArray said = taker->Line(deadline);
      held += said == "held";
      refused += said == "refused";
      EXPECT_TRUE(said == "held" || said == "refused") << said.toStdString();
    }
    EXPECT_EQ(held, 1) << "holders of one lock";
    EXPECT_EQ(refused, 1);
    for (auto& taker : takers) {
      taker->process.closeWriteChannel();
      ASSERT_TRUE(taker->process.waitForFinished(testing_support::kProgramDeadlineMs));
    }
    if (kind == AtLockName::SymbolicLink) {
      EXPECT_EQ(readFile(outside.path() + "/users"), testing_support::LinkInPlace::kUsersBytes);
    }
    if (kind == AtLockName::SecondName) {
      struct stat a {
      }, b{};
      ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &a), 0);
      ASSERT_EQ(::stat(QFile::encodeName(outside.path() + "/users").constData(), &b), 0);
      EXPECT_EQ(a.st_ino, b.st_ino) << "a lock file with a second name is locked as it is";
    }
    if (kind == AtLockName::Folder) {
      EXPECT_TRUE(QFileInfo(path + ".damaged/inner").isDir());
    }
    if (kind != AtLockName::SecondName && kind != AtLockName::Folder) {
      struct stat a {};
      ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &a), 0);
      EXPECT_TRUE(S_ISREG(a.st_mode) && a.st_nlink == 1) << "a lock file of its own";
    }
    if (HasFailure()) return;
  }
}

INSTANTIATE_TEST_SUITE_P(AtTheName, LockRace, ::testing::ValuesIn(testing_support::kAllAtLockName),
                         testing_support::AtLockNameId);

}  // namespace

// The warning check killed (kill -9) at moments of its writes, in a probe
// process of its own (check_store_probe): every file it leaves in the store
// and in Incoming/ is whole, as an uninterrupted check writes it, every part
// it alerted is in the store, and a bundle's time stands only beside its
// bundle.  A file the kill caught written aside, not yet renamed into
// place, is no file of the store.  The program's next start (the probe
// resumed on the same folder) takes such files away and brings the store to
// what an uninterrupted check leaves: a part the kill kept out of the store
// is written then, and alerted once.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

#include <csignal>
#include <map>
#include <optional>

#include "platform/file_roads.h"
#include "support/test_env.h"
#include "support/wait.h"

using testing_support::readFile;
using testing_support::writeFile;

namespace {

using Files = std::map<QString, QByteArray>;

// The files of the store and of Incoming/ by name (not those still aside),
// and the names of those aside.
Files StoredFiles(const QString& home, QStringList* aside = nullptr) {
  Files files;
  for (const char* folder : {"warnings", "Incoming"}) {
    const QDir dir(home + "/" + folder);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden, QDir::Name)) {
      const QString path = QString::fromLatin1(folder) + "/" + name;
      if (!platform::isAsideName(name))
        files[path] = readFile(dir.filePath(name));
      else if (aside)
        *aside << path;
    }
  }
  return files;
}

QProcessEnvironment ProbeEnvironment(const testing_support::ScopedProgramEnv& env) {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("GALECREST_HOME", env.home());
  environment.insert("GALECREST_REGISTRY", env.registryPath());
  return environment;
}

// One round to its end: what each file holds.
Files ReferenceFiles(int* partsPerRound) {
  testing_support::ScopedProgramEnv whole;
  QProcess reference;
  reference.setProcessEnvironment(ProbeEnvironment(whole));
  reference.start(testing_support::binDir() + "/check_store_probe", {"1"});
  EXPECT_TRUE(reference.waitForFinished(testing_support::kProgramDeadlineMs));
  EXPECT_EQ(reference.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(reference.exitCode(), 0) << reference.readAllStandardError().toStdString();
  *partsPerRound = int(reference.readAllStandardOutput().count("part "));
  QStringList aside;
  Files files = StoredFiles(whole.home(), &aside);
  EXPECT_TRUE(aside.isEmpty()) << aside.join(", ").toStdString();
  return files;
}

// Every file is one the check writes, whole, as an uninterrupted round leaves it.
void ExpectWhole(const Files& files, const Files& expected) {
  for (const auto& [name, bytes] : files) {
    const auto it = expected.find(name);
    ASSERT_NE(it, expected.end()) << name.toStdString() << " is no file of the check";
    if (name.endsWith(".zip")) {
      // The server makes each bundle anew, with the time in its members'
      // headers: whole is as long, and ending in the archive's last record.
      EXPECT_EQ(bytes.size(), it->second.size()) << name.toStdString() << " is not whole";
      EXPECT_EQ(bytes.lastIndexOf("PK\x05\x06"), bytes.size() - 22) << name.toStdString() << " is not whole";
    } else if (name.endsWith(".time")) {
      EXPECT_TRUE(bytes.endsWith(" GMT\r\n")) << name.toStdString() << " is not whole";
      EXPECT_TRUE(files.count(name.left(name.size() - 5) + ".zip")) << name.toStdString() << " without its bundle";
    } else {
      EXPECT_EQ(bytes, it->second) << name.toStdString() << " is not whole";
    }
  }
}

// The parts a probe's output says it alerted, as names of the store.
QStringList AlertedParts(const QByteArray& out) {
  QStringList parts;
  for (const QByteArray& line : out.split('\n'))
    if (line.startsWith("part ")) parts << "warnings/" + QString::fromLatin1(line.mid(5));
  return parts;
}

// The program's next start on what the kill left: the store then holds
// every file an uninterrupted round leaves and nothing aside, and only the
// parts that were missing are alerted, each once.  The parts it alerted;
// nothing when the start did not end.
std::optional<QStringList> ExpectNextStartCompletes(const testing_support::ScopedProgramEnv& env, const Files& left,
                                                    const Files& expected) {
  QProcess next;
  next.setProcessEnvironment(ProbeEnvironment(env));
  next.start(testing_support::binDir() + "/check_store_probe", {"resume"});
  if (!next.waitForFinished(testing_support::kProgramDeadlineMs)) {
    next.kill();
    next.waitForFinished(testing_support::kProgramDeadlineMs);
    return std::nullopt;
  }
  EXPECT_EQ(next.exitCode(), 0) << next.readAllStandardError().toStdString();
  QStringList aside;
  const Files resumed = StoredFiles(env.home(), &aside);
  EXPECT_TRUE(aside.isEmpty()) << aside.join(", ").toStdString() << " left aside";
  for (const auto& [name, bytes] : expected)
    EXPECT_TRUE(resumed.count(name)) << name.toStdString() << " is missing after the next start";
  ExpectWhole(resumed, expected);
  const QStringList alerted = AlertedParts(next.readAllStandardOutput());
  for (const QString& part : alerted) {
    EXPECT_FALSE(left.count(part)) << part.toStdString() << " was in the store and is alerted again";
    EXPECT_EQ(alerted.count(part), 1) << part.toStdString();
  }
  return alerted;
}

TEST(CheckKill, AKillWhileStoringLeavesEveryFileWholeAndEveryAlertedPartStored) {
  int partsPerRound = 0;
  const Files expected = ReferenceFiles(&partsPerRound);
  ASSERT_GE(partsPerRound, 9);

  for (int run = 1; run <= 10; ++run) {
    SCOPED_TRACE(run);
    testing_support::ScopedProgramEnv env;
    QProcess probe;
    probe.setProcessEnvironment(ProbeEnvironment(env));
    probe.start(testing_support::binDir() + "/check_store_probe", {"0"});
    ASSERT_TRUE(probe.waitForStarted(testing_support::kProgramDeadlineMs));
    // Killed after more alerts each run, so at other moments of the rounds.
    const int alerts = 1 + (run - 1) * (partsPerRound * 2 / 3);
    QByteArray out;
    const bool alerted = testing_support::WaitUntil(
        [&] {
          out += probe.readAllStandardOutput();
          return out.count("part ") >= alerts || probe.state() == QProcess::NotRunning;
        },
        testing_support::kProgramDeadlineMs);
    ::kill(pid_t(probe.processId()), SIGKILL);
    probe.waitForFinished(testing_support::kProgramDeadlineMs);
    ASSERT_TRUE(alerted);
    ASSERT_EQ(probe.exitStatus(), QProcess::CrashExit) << "the probe ended before it was killed";
    out += probe.readAllStandardOutput();
    out.truncate(out.lastIndexOf('\n') + 1);

    const Files left = StoredFiles(env.home());
    ExpectWhole(left, expected);
    // The parts alerted in the round the kill came in are in the store.
    const QList<QByteArray> lines = out.split('\n');
    qsizetype round = lines.size() - 1;
    while (round >= 0 && !lines[round].startsWith("round ")) --round;
    for (qsizetype i = round + 1; i < lines.size(); ++i) {
      if (!lines[i].startsWith("part ")) continue;
      EXPECT_TRUE(left.count("warnings/" + QString::fromLatin1(lines[i].mid(5))))
          << lines[i].toStdString() << " was alerted but is not stored";
    }
    // Beside what the kill left aside, one more file in each folder, cut.
    for (const char* cut : {"warnings/.201807192145DMXTOR.TXT.part", "Incoming/.KDMX.zip.part"}) {
      QDir().mkpath(QFileInfo(env.home() + "/" + cut).absolutePath());
      ASSERT_TRUE(writeFile(env.home() + "/" + cut, "PK\x03\x04 cut"));
    }
    ASSERT_TRUE(ExpectNextStartCompletes(env, left, expected)) << "the next start did not end";
  }
}

// Killed between the parts of one product, the statement's first part
// alerted and its second not yet written (the probe waits after each alert
// until it is told to go on): the product is stored without its second
// part.  The next start writes that part, with the same bytes, and alerts
// it.
TEST(CheckKill, APartAKillKeptOutOfTheStoreIsWrittenAtTheNextStart) {
  int partsPerRound = 0;
  const Files expected = ReferenceFiles(&partsPerRound);
  const QString first = "warnings/201807192114DMXSVS1.TXT", second = "warnings/201807192145DMXSVS2.TXT";
  ASSERT_TRUE(expected.count(first) && expected.count(second));

  testing_support::ScopedProgramEnv env;
  QProcess probe;
  probe.setProcessEnvironment(ProbeEnvironment(env));
  probe.start(testing_support::binDir() + "/check_store_probe", {"1", "step"});
  ASSERT_TRUE(probe.waitForStarted(testing_support::kProgramDeadlineMs));
  QByteArray out;
  qsizetype answered = 0;
  const bool reached = testing_support::WaitUntil(
      [&] {
        out += probe.readAllStandardOutput();
        const QStringList alerted = AlertedParts(out.left(out.lastIndexOf('\n') + 1));
        if (alerted.contains(first)) return true;
        for (; answered < alerted.size(); ++answered) probe.write("\n");  // go on
        return probe.state() == QProcess::NotRunning;
      },
      testing_support::kProgramDeadlineMs);
  ::kill(pid_t(probe.processId()), SIGKILL);
  probe.waitForFinished(testing_support::kProgramDeadlineMs);
  ASSERT_TRUE(reached);
  ASSERT_EQ(probe.exitStatus(), QProcess::CrashExit);

  const Files left = StoredFiles(env.home());
  ExpectWhole(left, expected);
  ASSERT_TRUE(left.count("warnings/201807192145DMXSVS.TXT") && left.count(first));
  ASSERT_FALSE(left.count(second));
  const std::optional<QStringList> alerted = ExpectNextStartCompletes(env, left, expected);
  ASSERT_TRUE(alerted) << "the next start did not end";
  EXPECT_TRUE(alerted->contains(second)) << alerted->join(" ").toStdString();
}

}  // namespace

// The warning check killed (kill -9) at moments of its writes, in a probe
// process of its own (check_store_probe): every file it leaves in the store
// and in Incoming/ is whole, as an uninterrupted check writes it, every part
// it alerted is in the store, and a bundle's time stands only beside its
// bundle.  A file the kill caught written aside, not yet renamed into
// place, is no file of the store, and the next check takes it away.
#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>

#include <csignal>
#include <map>

#include "platform/text_file.h"
#include "support/test_env.h"
#include "support/wait.h"

using testing_support::readFile;
using testing_support::writeFile;

namespace {

// The files of the store and of Incoming/ by name, and those still aside.
struct Left {
  std::map<QString, QByteArray> files;
  QStringList aside;
};

Left LeftFiles(const QString& home) {
  Left left;
  for (const char* folder : {"warnings", "Incoming"}) {
    const QDir dir(home + "/" + folder);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden, QDir::Name)) {
      const QString path = QString::fromLatin1(folder) + "/" + name;
      if (platform::isAsideName(name))
        left.aside << path;
      else
        left.files[path] = readFile(dir.filePath(name));
    }
  }
  return left;
}

// Every file left is one of an uninterrupted check, whole.
void ExpectWhole(const std::map<QString, QByteArray>& left, const std::map<QString, QByteArray>& expected) {
  for (const auto& [name, bytes] : left) {
    const auto it = expected.find(name);
    ASSERT_NE(it, expected.end()) << name.toStdString() << " is no file of the check";
    if (name.endsWith(".zip")) {
      // The server makes each bundle anew, with the time in its members'
      // headers: whole is as long, and ending in the archive's last record.
      EXPECT_EQ(bytes.size(), it->second.size()) << name.toStdString() << " is not whole";
      EXPECT_EQ(bytes.lastIndexOf("PK\x05\x06"), bytes.size() - 22) << name.toStdString() << " is not whole";
    } else if (name.endsWith(".time")) {
      EXPECT_TRUE(bytes.endsWith(" GMT\r\n")) << name.toStdString() << " is not whole";
      EXPECT_TRUE(left.count(name.left(name.size() - 5) + ".zip")) << name.toStdString() << " without its bundle";
    } else {
      EXPECT_EQ(bytes, it->second) << name.toStdString() << " is not whole";
    }
  }
}

QProcessEnvironment ProbeEnvironment(const testing_support::ScopedProgramEnv& env) {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("GALECREST_HOME", env.home());
  environment.insert("GALECREST_REGISTRY", env.registryPath());
  return environment;
}

TEST(CheckKill, AKillWhileStoringLeavesEveryFileWholeAndEveryAlertedPartStored) {
  // One round to its end: what each file holds.
  testing_support::ScopedProgramEnv whole;
  QProcess reference;
  reference.setProcessEnvironment(ProbeEnvironment(whole));
  reference.start(testing_support::binDir() + "/check_store_probe", {"1"});
  ASSERT_TRUE(reference.waitForFinished(60000));
  ASSERT_EQ(reference.exitStatus(), QProcess::NormalExit);
  ASSERT_EQ(reference.exitCode(), 0) << reference.readAllStandardError().toStdString();
  const int partsPerRound = int(reference.readAllStandardOutput().count("part "));
  ASSERT_GE(partsPerRound, 9);
  const Left uninterrupted = LeftFiles(whole.home());
  ASSERT_TRUE(uninterrupted.aside.isEmpty()) << uninterrupted.aside.join(", ").toStdString();
  const std::map<QString, QByteArray>& expected = uninterrupted.files;

  for (int run = 1; run <= 10; ++run) {
    SCOPED_TRACE(run);
    testing_support::ScopedProgramEnv env;
    QProcess probe;
    probe.setProcessEnvironment(ProbeEnvironment(env));
    probe.start(testing_support::binDir() + "/check_store_probe", {"0"});
    ASSERT_TRUE(probe.waitForStarted());
    // Killed after more alerts each run, so at other moments of the rounds.
    const int alerts = 1 + (run - 1) * (partsPerRound * 2 / 3);
    QByteArray out;
    const bool alerted = testing_support::WaitUntil([&] {
      out += probe.readAllStandardOutput();
      return out.count("part ") >= alerts || probe.state() == QProcess::NotRunning;
    });
    ::kill(pid_t(probe.processId()), SIGKILL);
    probe.waitForFinished();
    ASSERT_TRUE(alerted);
    ASSERT_EQ(probe.exitStatus(), QProcess::CrashExit) << "the probe ended before it was killed";
    out += probe.readAllStandardOutput();
    out.truncate(out.lastIndexOf('\n') + 1);

    const Left killed = LeftFiles(env.home());
    ExpectWhole(killed.files, expected);
    const std::map<QString, QByteArray>& left = killed.files;
    // The parts alerted in the round the kill came in are in the store.
    const QList<QByteArray> lines = out.split('\n');
    qsizetype round = lines.size() - 1;
    while (round >= 0 && !lines[round].startsWith("round ")) --round;
    for (qsizetype i = round + 1; i < lines.size(); ++i) {
      if (!lines[i].startsWith("part ")) continue;
      EXPECT_TRUE(left.count("warnings/" + QString::fromLatin1(lines[i].mid(5))))
          << lines[i].toStdString() << " was alerted but is not stored";
    }

    // The next check on the store as the kill left it: what was aside (the
    // kill's, and one more in each folder, cut) is gone, the rest is whole.
    for (const char* cut : {"warnings/.201807192145DMXTOR.TXT.part", "Incoming/.KDMX.zip.part"}) {
      QDir().mkpath(QFileInfo(env.home() + "/" + cut).absolutePath());
      ASSERT_TRUE(writeFile(env.home() + "/" + cut, "PK\x03\x04 cut"));
    }
    QProcess next;
    next.setProcessEnvironment(ProbeEnvironment(env));
    next.start(testing_support::binDir() + "/check_store_probe", {"1", "keep"});
    ASSERT_TRUE(next.waitForFinished(60000));
    ASSERT_EQ(next.exitStatus(), QProcess::NormalExit);
    ASSERT_EQ(next.exitCode(), 0) << next.readAllStandardError().toStdString();
    const Left after = LeftFiles(env.home());
    EXPECT_TRUE(after.aside.isEmpty()) << after.aside.join(", ").toStdString() << " left aside";
    ExpectWhole(after.files, expected);
  }
}

}  // namespace

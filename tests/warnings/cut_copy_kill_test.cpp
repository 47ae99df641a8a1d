// The check that takes in a product's whole copy and so puts right its
// copy cut short, killed (kill -9) just before each change it makes to the
// store and to Incoming/ (a file put in place or taken away:
// tests/support/folder_kill.cpp), in a probe process of its own
// (cut_copy_probe): the program's next start on what the kill left ends
// with the stored files and the list of the whole copy alone, and every
// place alerted as often as the whole copy alone alerts it, over the copy's
// start, the killed one and the next.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

#include <map>

#include "support/test_env.h"
#include "support/wait.h"

using testing_support::readFile;
using testing_support::writeFile;

namespace {

using Files = std::map<QString, QByteArray>;

QByteArray Fixture(const QString& name) { return readFile(QStringLiteral(GALECREST_TEST_FIXTURES "/") + name); }
QByteArray Public(const QString& path) {
  return readFile(QStringLiteral(GALECREST_PUBLIC_PRODUCTS "/warnings/") + path);
}

// A tornado warning of two segments, both of one expiry: Marshall, then Story.
QByteArray TornadoTwice() {
  QByteArray warning = Fixture("TORDMX_201807192054.txt");
  warning.replace("IAC127-169-192145-", "IAC127-192145-");
  const qsizetype ugc = warning.indexOf("IAC127-192145-"), end = warning.indexOf("$$", ugc) + 2;
  return warning.left(end) + "\n\n" + QByteArray(warning.mid(ugc, end - ugc)).replace("IAC127-", "IAC169-") +
         warning.mid(end);
}

struct Scenario {
  const char* name;
  QByteArray (*text)();
  const char* office;
  const char* id;
  const char* utc;        // the clock of the check of the whole copy
  const char* cutAfter;   // the copy is cut short after the first of these bytes
  int cutInside;          // ... and this many more
};

const Scenario kScenarios[] = {
    // Inside the second segment: Ringgold's warning goes on.
    {"InsideTheSecondSegment", [] { return Public("SVS/SVSDMX_201406040331.txt"); }, "KDMX", "SVSDMXIA",
     "201406040333", "...A SEVERE THUNDERSTORM WARNING REMAINS", 10},
    // Inside the first segment's text: its part kept, under its own stamp, and the second new.
    {"InsideTheFirstSegment", TornadoTwice, "KDMX", "TORDMXIA", "201807192056", "National Weather Service Des", 0},
    // In the first UGC line: a part of one county.
    {"InsideTheUgcLine", TornadoTwice, "KDMX", "TORDMXIA", "201807192056", "IAC127-", 0},
    // In the header: an "Unknown" product for every place, listed whole.
    {"InsideTheHeader", [] { return Public("CFW/CFWLWX_201508110719.txt"); }, "KLWX", "CFWLWXDC", "201508110721",
     "COASTAL HAZARD", 0},
};

void PrintTo(const Scenario& scenario, std::ostream* out) { *out << scenario.name; }

// The files of warnings/ by name.
Files StoredFiles(const QString& home) {
  Files files;
  const QDir dir(home + "/warnings");
  for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden, QDir::Name))
    files[name] = readFile(dir.filePath(name));
  return files;
}

// The files of warnings/ and Incoming/ as a start leaves them, to be put
// back into another program folder.
Files FolderFiles(const QString& home) {
  Files files;
  for (const char* folder : {"warnings", "Incoming"}) {
    const QDir dir(home + "/" + folder);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden, QDir::Name))
      files[QString::fromLatin1(folder) + "/" + name] = readFile(dir.filePath(name));
  }
  return files;
}

void PutBack(const Files& files, const QString& home) {
  for (const auto& [path, bytes] : files) {
    ASSERT_TRUE(QDir().mkpath(QFileInfo(home + "/" + path).absolutePath()));
    ASSERT_TRUE(writeFile(home + "/" + path, bytes));
  }
}

// What one start of the probe said and how it ended.
struct Start {
  bool killed = false;
  int exitCode = -1;
  std::map<QString, int> alerted;  // code -> alerts that named it
  QStringList rows;
  QString errors;
};

class CutCopyKill : public ::testing::TestWithParam<Scenario> {
 protected:
  void SetUp() override {
    whole = GetParam().text();
    ASSERT_FALSE(whole.isEmpty());
    const qsizetype at = whole.indexOf(GetParam().cutAfter);
    ASSERT_GT(at, 0);
    cut = at + qsizetype(qstrlen(GetParam().cutAfter)) + GetParam().cutInside;
  }

  // The probe started on env's folder, serving bytes of the product (-1:
  // all); killAt: the change it is killed before (0: none); calls: where it
  // counts them.
  Start Run(const testing_support::ScopedProgramEnv& env, qsizetype bytes, long killAt = 0,
            const QString& calls = {}) {
    const QString product = env.root() + "/product.txt";
    if (!QFileInfo::exists(product)) {
      EXPECT_TRUE(writeFile(product, whole));
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("GALECREST_HOME", env.home());
    environment.insert("GALECREST_REGISTRY", env.registryPath());
    environment.insert("LD_PRELOAD", testing_support::binDir() + "/libgc_folder_kill.so");
    if (killAt > 0) environment.insert("GALECREST_TEST_FOLDER_KILL_AT", QString::number(killAt));
    if (!calls.isEmpty()) environment.insert("GALECREST_TEST_FOLDER_CALLS", calls);
    // The copy is taken in a minute before the whole.
    const QDateTime utc = QDateTime::fromString(GetParam().utc, "yyyyMMddhhmm").addSecs(bytes < 0 ? 0 : -60);
    QProcess probe;
    probe.setProcessEnvironment(environment);
    probe.start(testing_support::binDir() + "/cut_copy_probe",
                {product, GetParam().office, GetParam().id, utc.toString("yyyyMMddhhmm"), QString::number(bytes)});
    Start start;
    if (!probe.waitForFinished(testing_support::kProgramDeadlineMs)) {
      probe.kill();
      probe.waitForFinished(testing_support::kProgramDeadlineMs);
      start.errors = "the start did not end";
      return start;
    }
    start.killed = probe.exitStatus() == QProcess::CrashExit;
    start.exitCode = probe.exitCode();
    start.errors = QString::fromLocal8Bit(probe.readAllStandardError());
    QByteArray out = probe.readAllStandardOutput();
    out.truncate(out.lastIndexOf('\n') + 1);  // (a line the kill cut)
    for (const QByteArray& line : out.split('\n')) {
      if (line.startsWith("part ")) {
        const QList<QByteArray> words = line.split(' ');
        if (words.size() < 3 || words[2].isEmpty()) continue;  // (a product for every place names none)
        for (const QByteArray& code : words[2].split(',')) start.alerted[QString::fromLatin1(code).toUpper()] += 1;
      } else if (line.startsWith("row ")) {
        start.rows << QString::fromLatin1(line.mid(4));
      }
    }
    start.rows.sort();
    return start;
  }

  QByteArray whole;
  qsizetype cut = 0;
};

std::map<QString, int> operator+(std::map<QString, int> a, const std::map<QString, int>& b) {
  for (const auto& [code, n] : b) a[code] += n;
  return a;
}

TEST_P(CutCopyKill, TheNextStartPutsItRightWhereverTheKillLands) {
  // The whole copy alone.
  testing_support::ScopedProgramEnv alone;
  const Start reference = Run(alone, -1);
  ASSERT_EQ(reference.exitCode, 0) << reference.errors.toStdString();
  ASSERT_FALSE(reference.rows.isEmpty());
  const Files expected = StoredFiles(alone.home());

  // The copy cut short, taken in by a start whose folders every case begins from.
  Files cutShort;
  std::map<QString, int> alertedShort;
  {
    testing_support::ScopedProgramEnv first;
    const Start start = Run(first, cut);
    ASSERT_EQ(start.exitCode, 0) << start.errors.toStdString();
    cutShort = FolderFiles(first.home());
    alertedShort = start.alerted;
  }
  // How many changes the whole copy's start makes.
  long changes = 0;
  {
    testing_support::ScopedProgramEnv counted;
    PutBack(cutShort, counted.home());
    const QString calls = counted.root() + "/calls";
    const Start start = Run(counted, -1, 0, calls);
    ASSERT_EQ(start.exitCode, 0) << start.errors.toStdString();
    EXPECT_EQ(StoredFiles(counted.home()), expected);
    EXPECT_EQ(start.rows, reference.rows);
    EXPECT_EQ(alertedShort + start.alerted, reference.alerted);
    changes = readFile(calls).trimmed().toLong();
    ASSERT_GT(changes, 0);
  }

  for (long killAt = 1; killAt <= changes; ++killAt) {
    SCOPED_TRACE(QStringLiteral("killed before change %1 of %2").arg(killAt).arg(changes).toStdString());
    testing_support::ScopedProgramEnv env;
    PutBack(cutShort, env.home());
    const Start killed = Run(env, -1, killAt);
    ASSERT_TRUE(killed.killed) << killed.errors.toStdString();
    const Start next = Run(env, -1);
    ASSERT_EQ(next.exitCode, 0) << next.errors.toStdString();
    EXPECT_EQ(StoredFiles(env.home()), expected);
    EXPECT_EQ(next.rows, reference.rows);
    EXPECT_EQ(alertedShort + killed.alerted + next.alerted, reference.alerted);
  }
}

INSTANTIATE_TEST_SUITE_P(CopiesCutShort, CutCopyKill, ::testing::ValuesIn(kScenarios),
                         [](const ::testing::TestParamInfo<Scenario>& param) { return param.param.name; });

}  // namespace

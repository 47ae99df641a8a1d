// A writer of the settings store killed at each call it makes to change the
// store's files on disk (tests/support/store_kill.cpp): the program
// settings window's "Save and Exit" (nine values changed), the try again of
// that save kept while another program held a write lock on the store, and
// the first start of a new version, which takes a store left in write-ahead
// logging out of it.  Whatever the kill left behind (a journal still "hot"
// beside the store, a log half copied back), the store as left holds the old
// or the new value of every value of that write, never a mix, and is whole;
// the next start of the real program runs, and its check raises the alert of
// the tornado warning in force for the user's county.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <sqlite3.h>

#include <cstdio>
#include <tuple>

#include "platform/registry.h"
#include "shell/reg_settings.h"
#include "support/driven_program.h"
#include "support/product_server.h"
#include "support/test_env.h"
#include "support/wait.h"

using testing_support::binDir;
using testing_support::DrivenProgram;
using testing_support::kProgramDeadlineMs;

namespace {

enum class Writer {
  Save,        // the settings window's save (shell_probe save-window)
  KeptSave,    // its try again once another program let go (shell_probe save-window-kept)
  NewVersion,  // the real program's first start of this version, the store in write-ahead logging
};

// The calls the test kills each writer at: 1 to the most.  The last lies
// beyond the writer's own calls, which the test asserts, so that every call
// of the writer is a kill point.  The window's save makes 19 calls, the
// first start of a new version 69 (four writes), each write ending with its
// journal's deletion and the sync of the folder after it.
constexpr int MostCalls(Writer writer) { return writer == Writer::NewVersion ? 70 : 21; }

// The values the write changes: name, old, new.
struct Changed {
  const char* name;
  const char* before;
  const char* after;
};
const std::vector<Changed> kWindowSave = {
    {"Time", "1", "5"},          {"SPCTIME", "15", "20"},  {"TPCTIME", "30", "45"},
    {"CrawlSpeed", "50", "40"},  {"CrawlTime", "5", "10"}, {"SPCLocal", "0", "1"},
    {"CurrCondInet", "0", "1"},  {"ProxyServer", "", "proxy.example.org"}, {"ProxyPort", "", "8080"}};
const std::vector<Changed> kNewVersion = {{"Version", "4100", "4200"}};

// Copies of the store's files, as the kill left them, in the folder to:
// the copy of the store, read by a program that may write it, is what the
// next start finds there.
QString Snapshot(const QString& store, const QString& to) {
  QDir().mkpath(to);
  const QString copy = to + QStringLiteral("/registry.sqlite");
  for (const char* suffix : {"", "-journal", "-wal"})
    if (QFileInfo::exists(store + QLatin1String(suffix))) QFile::copy(store + QLatin1String(suffix), copy + QLatin1String(suffix));
  return copy;
}

// What PRAGMA integrity_check says of a store, through another program.
QByteArray Integrity(const QString& store) {
  QProcess visitor;
  visitor.start(binDir() + QStringLiteral("/store_visitor"), {store, QStringLiteral("PRAGMA integrity_check")});
  if (!visitor.waitForFinished(kProgramDeadlineMs)) return "no answer";
  return visitor.readAllStandardOutput().trimmed() + visitor.readAllStandardError().trimmed();
}

// The store left in write-ahead logging by an older release that ended
// without taking it out of it: its last write (the older version) still in
// the log beside it.
bool LeaveInWriteAheadLogging(const QString& store) {
  sqlite3* db = nullptr;
  bool ok = sqlite3_open_v2(QFile::encodeName(store).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
            sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr) == SQLITE_OK &&
            sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr) == SQLITE_OK &&
            sqlite3_exec(db,
                         "UPDATE reg_values SET data = CAST('4100' || char(0) AS BLOB) "
                         "WHERE name = 'Version' COLLATE NOCASE",
                         nullptr, nullptr, nullptr) == SQLITE_OK &&
            sqlite3_changes(db) == 1;
  sqlite3_close(db);
  return ok && QFileInfo(store + QStringLiteral("-wal")).size() > 0;
}

std::string Name(const ::testing::TestParamInfo<std::tuple<Writer, int>>& info) {
  static const char* const names[] = {"Save", "KeptSave", "NewVersion"};
  return std::string(names[int(std::get<0>(info.param))]) + "_call" + std::to_string(std::get<1>(info.param));
}

class KillPoint : public ::testing::TestWithParam<std::tuple<Writer, int>> {};

TEST_P(KillPoint, TheNextStartRunsAndAlertsOnAStoreWithTheOldOrTheNewValues) {
  const auto [writer, call] = GetParam();
  testing_support::ProductServer server;
  ASSERT_TRUE(testing_support::ServeDesMoinesTornado(server));
  const std::vector<Changed>& changed = writer == Writer::NewVersion ? kNewVersion : kWindowSave;
  std::vector<std::pair<QString, QString>> settings = {{"Startup", "1"}};  // a check right after the start
  if (writer != Writer::NewVersion)
    for (const Changed& c : changed) settings.emplace_back(c.name, c.before);
  DrivenProgram galecrest(server.Url(), settings);
  ASSERT_TRUE(testing_support::WatchMarshallCounty(galecrest.Home()));
  const QString store = galecrest.RegistryPath();
  QProcessEnvironment environment = galecrest.program.processEnvironment();
  const QString calls = QFileInfo(store).absolutePath() + QStringLiteral("/calls");

  // The writer, killed at its call-th call (or not, past its last).
  QProcess killed;
  QProcessEnvironment killedEnvironment = environment;
  killedEnvironment.insert("GALECREST_TEST_STORE_KILL_AT", QString::number(call));
  killedEnvironment.insert("GALECREST_TEST_STORE_CALLS", calls);
  QByteArray said;
  if (writer == Writer::NewVersion) {
    ASSERT_TRUE(LeaveInWriteAheadLogging(store));
    killedEnvironment.insert("LD_PRELOAD",
                             binDir() + "/libgc_store_kill.so:" + binDir() + "/libgc_click_driver.so");
    killed.setProcessEnvironment(killedEnvironment);
    killed.start(binDir() + "/galecrest", {});
    // Killed in its start or later; else it ends once it runs, as a user ends it.
    ASSERT_TRUE(testing_support::WaitUntil(
        [&] {
          said += killed.readAllStandardOutput();
          return said.contains("Galecrest is running") || killed.state() == QProcess::NotRunning;
        },
        kProgramDeadlineMs));
    if (killed.state() != QProcess::NotRunning) killed.terminate();
  } else {
    killedEnvironment.insert("LD_PRELOAD", binDir() + "/libgc_store_kill.so");
    killed.setProcessEnvironment(killedEnvironment);
    killed.start(binDir() + "/shell_probe",
                 {writer == Writer::Save ? QStringLiteral("save-window") : QStringLiteral("save-window-kept")});
  }
  if (killed.state() != QProcess::NotRunning) {
    ASSERT_TRUE(killed.waitForFinished(kProgramDeadlineMs));
  }
  said += killed.readAllStandardOutput() + killed.readAllStandardError();
  const bool wasKilled = killed.exitStatus() == QProcess::CrashExit;
  const int made = testing_support::readFile(calls).trimmed().toInt();
  if (wasKilled) {
    EXPECT_EQ(made, call - 1) << "killed elsewhere than at its call";
  } else {
    EXPECT_LT(made, call) << said.toStdString();
    std::fprintf(stderr, "the writer made %d calls\n", made);
    if (writer != Writer::NewVersion) {
      EXPECT_TRUE(said.contains("saved\n")) << said.toStdString();
    }
  }
  if (call == MostCalls(writer)) {
    EXPECT_FALSE(wasKilled) << "the writer makes more calls than the test kills it at: " << made << " and more";
  }
  const bool alertedBefore = said.contains("crawler shown: ");

  // The store as the kill left it, read by another program that may write it.
  {
    const QString copy = Snapshot(store, QFileInfo(store).absolutePath() + QStringLiteral("/snapshot"));
    platform::Registry registry(copy);
    CRegSettings read(QStringLiteral("Galecrest"), &registry);
    int before = 0, after = 0;
    QStringList found;
    for (const Changed& c : changed) {
      const QString value = read.GetSetting("Settings", c.name, "(none)");
      found << QStringLiteral("%1=%2").arg(c.name, value);
      if (value == c.before) ++before;
      if (value == c.after) ++after;
    }
    EXPECT_TRUE(before == int(changed.size()) || after == int(changed.size())) << found.join(", ").toStdString();
    if (!wasKilled) {
      EXPECT_EQ(after, int(changed.size())) << found.join(", ").toStdString();
    }
    EXPECT_EQ(Integrity(copy), "ok");
  }

  // The next start.
  galecrest.program.start();
  ASSERT_TRUE(galecrest.WaitToAnnounce("Galecrest is running")) << galecrest.Said().toStdString();
  if (!alertedBefore) {
    EXPECT_TRUE(galecrest.WaitToSay("crawler shown: "))
        << "the warning in force was not alerted\n"
        << galecrest.Said().toStdString() << "\nthe log:\n"
        << galecrest.Log().toStdString();
  }
  const QByteArray next = galecrest.Said();
  EXPECT_FALSE(next.contains("message shown: ")) << next.toStdString();
  galecrest.program.terminate();
  ASSERT_TRUE(galecrest.program.waitForFinished(kProgramDeadlineMs));
  EXPECT_EQ(galecrest.program.exitStatus(), QProcess::NormalExit);
  EXPECT_FALSE(QFileInfo::exists(store + "-journal"));
  EXPECT_EQ(Integrity(store), "ok");
}

std::vector<std::tuple<Writer, int>> KillPoints() {
  std::vector<std::tuple<Writer, int>> points;
  for (Writer writer : {Writer::Save, Writer::KeptSave, Writer::NewVersion})
    for (int call = 1; call <= MostCalls(writer); ++call) points.emplace_back(writer, call);
  return points;
}

INSTANTIATE_TEST_SUITE_P(EveryCall, KillPoint, ::testing::ValuesIn(KillPoints()), Name);

}  // namespace

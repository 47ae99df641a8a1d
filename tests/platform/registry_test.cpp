// The machine store: key and value semantics, persistence, file mode,
// read-only access and two processes on one file.
#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/stat.h>
#include <QFileInfo>
#include <QProcess>
#include <functional>

#include "platform/registry.h"
#include "support/test_env.h"
#include "support/wait.h"

using platform::Registry;
using platform::RegType;
using platform::RegValue;

namespace {

QByteArray sz(const char* s) { return QByteArray(s) + '\0'; }

class RegistryTest : public ::testing::Test {
 protected:
  // Another program on the store (store_visitor): the first column of each
  // row of one query, on lines of their own.
  QByteArray Visit(const char* query) {
    QProcess visitor;
    visitor.start(testing_support::binDir() + "/store_visitor", {env.registryPath(), query});
    if (!visitor.waitForFinished(testing_support::kProgramDeadlineMs) || visitor.exitStatus() != QProcess::NormalExit ||
        visitor.exitCode() != 0)
      return "failed: " + visitor.readAllStandardError();
    return visitor.readAllStandardOutput().trimmed();
  }
  testing_support::ScopedProgramEnv env;
};

// A user of the store as an older release was, or another tool: the store
// kept in write-ahead logging, written once (so that its companion files
// are there) and open until it goes.
class WriteAheadUser {
 public:
  explicit WriteAheadUser(const QString& path) {
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) return;
    sqlite3_busy_timeout(db_, 15000);
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_, "PRAGMA journal_mode=WAL", -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
      ok_ = qstrcmp(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "wal") == 0;
    sqlite3_finalize(st);
    ok_ = ok_ && sqlite3_exec(db_, "PRAGMA user_version = 7", nullptr, nullptr, nullptr) == SQLITE_OK;
  }
  ~WriteAheadUser() { sqlite3_close(db_); }
  WriteAheadUser(const WriteAheadUser&) = delete;
  WriteAheadUser& operator=(const WriteAheadUser&) = delete;
  bool ok() const { return ok_; }

 private:
  sqlite3* db_ = nullptr;
  bool ok_ = false;
};

TEST_F(RegistryTest, KeysAndValuesIgnoreCaseAndKeepTheirFirstSpelling) {
  Registry reg(env.registryPath());
  ASSERT_TRUE(reg.createKey("Software\\Kestrelon Inc\\Galecrest\\Settings"));
  EXPECT_TRUE(reg.keyExists("SOFTWARE\\kestrelon inc\\GALECREST\\settings"));
  ASSERT_TRUE(reg.setValue("Software\\Kestrelon Inc\\Galecrest\\Settings", "EMWINMessage", RegType::Sz, sz("1")));
  ASSERT_TRUE(reg.setValue("software\\kestrelon inc\\galecrest\\settings", "EMWINmessage", RegType::Sz, sz("2")));

  auto values = reg.enumValues("Software\\Kestrelon Inc\\Galecrest\\Settings");
  ASSERT_TRUE(values);
  ASSERT_EQ(values->size(), 1u);
  EXPECT_EQ((*values)[0].name, "EMWINMessage");
  EXPECT_EQ((*values)[0].data, sz("2"));
}

TEST_F(RegistryTest, EnumerationKeepsFirstWriteOrderAndTypes) {
  Registry reg(env.registryPath());
  ASSERT_TRUE(reg.createKey("A\\B"));
  reg.setValue("A\\B", "zeta", RegType::Sz, sz("z"));
  reg.setValue("A\\B", "alpha", RegType::Dword, QByteArray("\x01\0\0\0", 4));
  reg.setValue("A\\B", "", RegType::Sz, sz("default"));
  reg.setValue("A\\B", "ZETA", RegType::Sz, sz("z2"));  // rewrite keeps the place

  auto values = reg.enumValues("A\\B");
  ASSERT_TRUE(values);
  ASSERT_EQ(values->size(), 3u);
  EXPECT_EQ((*values)[0].name, "zeta");
  EXPECT_EQ((*values)[0].data, sz("z2"));
  EXPECT_EQ((*values)[1].type, RegType::Dword);
  EXPECT_EQ((*values)[2].name, "");

  auto info = reg.queryInfo("A\\B");
  ASSERT_TRUE(info);
  EXPECT_EQ(info->valueCount, 3);
  EXPECT_EQ(info->maxValueNameLength, 5);
  EXPECT_EQ(info->maxValueDataLength, 8);
}

TEST_F(RegistryTest, MissingKeysAndMalformedPathsFail) {
  Registry reg(env.registryPath());
  // Nothing stored yet: reads miss without creating the file.
  EXPECT_FALSE(reg.queryValue("A", "x"));
  EXPECT_FALSE(QFileInfo::exists(env.registryPath()));

  EXPECT_FALSE(reg.setValue("A", "x", RegType::Sz, sz("1")));  // key must exist
  EXPECT_FALSE(reg.createKey("Software\\\\Galecrest"));
  EXPECT_FALSE(reg.createKey("Software\\"));
  EXPECT_FALSE(reg.deleteValue("A", "x"));
  EXPECT_FALSE(reg.enumValues("A"));
  ASSERT_TRUE(reg.createKey("A"));
  EXPECT_FALSE(reg.deleteValue("A", "x"));
}

TEST_F(RegistryTest, DeleteKeyRefusesAKeyWithSubkeys) {
  Registry reg(env.registryPath());
  ASSERT_TRUE(reg.createKey("App\\Settings\\Child"));
  reg.setValue("App\\Settings", "v", RegType::Sz, sz("1"));
  EXPECT_FALSE(reg.deleteKey("App", "Settings"));
  EXPECT_TRUE(reg.deleteKey("App\\Settings", "child"));
  EXPECT_TRUE(reg.deleteKey("App", "SETTINGS"));
  EXPECT_FALSE(reg.keyExists("App\\Settings"));
  EXPECT_FALSE(reg.deleteKey("App", "Settings"));
  // Recreating the key starts it empty.
  ASSERT_TRUE(reg.createKey("App\\Settings"));
  EXPECT_FALSE(reg.queryValue("App\\Settings", "v"));
}

TEST_F(RegistryTest, FileIsPrivateAndSurvivesReopening) {
  {
    Registry reg(env.registryPath());
    ASSERT_TRUE(reg.createKey("K"));
    ASSERT_TRUE(reg.setValue("K", "v", RegType::Binary, QByteArray("\0\1\2", 3)));
  }
  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(env.registryPath()).constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  Registry again(env.registryPath());
  auto v = again.queryValue("k", "V");
  ASSERT_TRUE(v);
  EXPECT_EQ(v->type, RegType::Binary);
  EXPECT_EQ(v->data, QByteArray("\0\1\2", 3));
}

// A store made before (by hand, by another tool, by an older release) that
// others may read, with its companion files: opening it, to write or only
// to read, leaves all of them private to the user.
TEST_F(RegistryTest, AnExistingFileAndItsCompanionsBecomePrivate) {
  const QStringList files = {env.registryPath(), env.registryPath() + "-wal", env.registryPath() + "-shm"};
  auto mode = [](const QString& file) {
    struct stat st {};
    return ::stat(QFile::encodeName(file).constData(), &st) == 0 ? st.st_mode & 0777 : 0u;
  };
  struct Case {
    const char* name;
    std::function<bool(Registry&)> open;
  } const cases[] = {
      {"a write", [](Registry& r) { return r.setValue("K", "Password", RegType::Sz, sz("s3cret")); }},
      {"a read", [](Registry& r) { return r.queryValue("K", "v").has_value(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    {
      Registry first(env.registryPath());
      ASSERT_TRUE(first.createKey("K"));
      ASSERT_TRUE(first.setValue("K", "v", RegType::Sz, sz("1")));
    }
    // An older user keeps the store open, so that its companions are there.
    WriteAheadUser older(env.registryPath());
    ASSERT_TRUE(older.ok());
    for (const QString& file : files) {
      ASSERT_TRUE(QFileInfo::exists(file)) << file.toStdString();
      ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0644), 0);
    }
    Registry second(env.registryPath());
    EXPECT_TRUE(c.open(second));
    for (const QString& file : files) EXPECT_EQ(mode(file), 0600u) << file.toStdString();
  }
}

// A store that an older release (or another tool) left in write-ahead
// logging is taken out of it at the first write once no one else has it
// open, the values kept; while another still has it open, writing goes on
// as it is.
TEST_F(RegistryTest, AStoreLeftInWriteAheadLoggingIsTakenOutOfIt) {
  {
    Registry earlier(env.registryPath());
    ASSERT_TRUE(earlier.createKey("K"));
    ASSERT_TRUE(earlier.setValue("K", "v", RegType::Sz, sz("1")));
  }
  auto older = std::make_unique<WriteAheadUser>(env.registryPath());
  ASSERT_TRUE(older->ok());
  Registry running(env.registryPath());
  EXPECT_EQ(running.queryValue("K", "v").value_or(RegValue{}).data, sz("1"));
  ASSERT_TRUE(running.setValue("K", "v", RegType::Sz, sz("2")));
  EXPECT_EQ(Visit("PRAGMA journal_mode"), "wal") << "the older user still has it open";
  older.reset();
  ASSERT_TRUE(running.setValue("K", "w", RegType::Sz, sz("3")));
  EXPECT_EQ(Visit("PRAGMA journal_mode"), "delete");
  EXPECT_FALSE(QFileInfo::exists(env.registryPath() + "-wal"));
  EXPECT_EQ(Visit("SELECT CAST(data AS TEXT) FROM reg_values ORDER BY name"), "2\n3");
  EXPECT_EQ(Visit("PRAGMA user_version"), "7");
}

// Another tool puts the store back into write-ahead logging after the
// program's first write, and closes it: the program's next write takes it
// out of it again, every time.
TEST_F(RegistryTest, AStorePutBackIntoWriteAheadLoggingIsTakenOutOfItAgain) {
  Registry running(env.registryPath());
  ASSERT_TRUE(running.createKey("K"));
  for (const char* value : {"1", "2", "3"}) {
    SCOPED_TRACE(value);
    ASSERT_TRUE(running.setValue("K", "v", RegType::Sz, sz(value)));
    EXPECT_EQ(Visit("PRAGMA journal_mode"), "delete");
    EXPECT_FALSE(QFileInfo::exists(env.registryPath() + "-wal"));
    ASSERT_EQ(Visit("PRAGMA journal_mode=WAL"), "wal");
  }
  ASSERT_TRUE(running.setValue("K", "v", RegType::Sz, sz("4")));
  EXPECT_EQ(Visit("PRAGMA journal_mode"), "delete");
  EXPECT_EQ(Visit("SELECT CAST(data AS TEXT) FROM reg_values"), "4");
}

TEST_F(RegistryTest, ReadOnlyAccessReadsButNeverWrites) {
  {
    Registry reg(env.registryPath());
    ASSERT_TRUE(reg.createKey("K"));
    ASSERT_TRUE(reg.setValue("K", "v", RegType::Sz, sz("1")));
  }
  Registry ro(env.registryPath(), Registry::Mode::ReadOnly);
  auto v = ro.queryValue("K", "v");
  ASSERT_TRUE(v);
  EXPECT_EQ(v->data, sz("1"));
  EXPECT_FALSE(ro.createKey("K2"));
  EXPECT_FALSE(ro.setValue("K", "v", RegType::Sz, sz("2")));
  EXPECT_FALSE(ro.deleteValue("K", "v"));
  EXPECT_EQ(ro.queryValue("K", "v")->data, sz("1"));
}

// Another program opens the store read-write and closes it again (the
// sqlite3 shell, a backup tool) while the running program has it open, after
// the program's start has read its settings and then written one: what the
// program saves from then on is all there once it has closed the store.
// Also when the program itself opens and closes the store's files meanwhile
// other than through SQLite, as a folder listing that looks into the files
// it lists does: a close drops every lock the process holds on the file.
TEST_F(RegistryTest, AnotherProcessOpeningAndClosingTheStoreLosesNothing) {
  const QString key = "Software\\Kestrelon Inc\\Galecrest\\Settings";
  // The other program counts the values it finds, and closes the store.
  auto visit = [&] { return Visit("SELECT count(*) FROM reg_values"); };
  // Each of the store's files that is there opened, read and closed.
  auto lookInto = [&] {
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
      QFile file(env.registryPath() + suffix);
      if (file.open(QIODevice::ReadOnly)) file.read(512);
    }
  };
  const char* const saved[][2] = {
      {"SWRLoc", "Oklahoma City"}, {"SWRLoc2", "Tulsa"}, {"SWRState", "OK"}, {"SWRState2", "OK"}};
  for (const bool looked : {false, true}) {
    SCOPED_TRACE(looked ? "the program looks into the store's files" : "only the other program");
    QFile::remove(env.registryPath());
    {  // an earlier run
      Registry earlier(env.registryPath());
      ASSERT_TRUE(earlier.createKey(key));
      ASSERT_TRUE(earlier.setValue(key, "Version", RegType::Sz, sz("4100")));
    }
    {
      Registry running(env.registryPath());
      // The start: the settings read first, then the version written.
      ASSERT_TRUE(running.queryValue(key, "Version"));
      ASSERT_TRUE(running.createKey(key));
      ASSERT_TRUE(running.setValue(key, "Version", RegType::Sz, sz("4200")));
      if (looked) lookInto();
      EXPECT_EQ(visit(), "1");
      // The settings saved while the program runs, the other program coming between them.
      int count = 1;
      for (const auto& [name, value] : saved) {
        ASSERT_TRUE(running.createKey(key));
        ASSERT_TRUE(running.setValue(key, name, RegType::Sz, sz(value)));
        if (looked) lookInto();
        EXPECT_EQ(visit(), QByteArray::number(++count)) << name;
      }
    }  // the clean exit

    Registry next(env.registryPath());
    EXPECT_EQ(next.queryValue(key, "Version").value_or(RegValue{}).data, sz("4200"));
    for (const auto& [name, value] : saved) {
      auto v = next.queryValue(key, name);
      ASSERT_TRUE(v) << name << " was lost";
      EXPECT_EQ(v->data, sz(value)) << name;
    }
    EXPECT_EQ(visit(), "5") << "read by another process";
  }
}

TEST_F(RegistryTest, MachineStoreFollowsTheEnvironment) {
  EXPECT_EQ(Registry::defaultPath(), env.registryPath());
  ASSERT_TRUE(Registry::machine().createKey("X"));
  EXPECT_TRUE(QFileInfo::exists(env.registryPath()));
}

}  // namespace

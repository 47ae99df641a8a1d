// The machine store: key and value semantics, persistence, file mode,
// read-only access and two processes on one file.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <functional>
#include <mutex>
#include <vector>

#include "platform/registry.h"
#include "support/registry_values.h"
#include "support/test_env.h"
#include "support/wait.h"

namespace {

// The syncs this process makes while a recording is on, on their way to the
// C library (SQLite's among them): whether each was a folder's, and whether
// the store's journal was there when it was made.
struct Sync {
  bool folder;
  bool journalThere;
};
std::mutex gSyncsMutex;
std::vector<Sync>* gSyncs = nullptr;
QByteArray gJournal;

void NoteSync(int fd) {
  const std::lock_guard<std::mutex> lock(gSyncsMutex);
  if (!gSyncs) return;
  struct stat st {};
  const bool folder = ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
  gSyncs->push_back({folder, ::access(gJournal.constData(), F_OK) == 0});
}

class SyncRecording {
 public:
  explicit SyncRecording(const QString& journal) {
    const std::lock_guard<std::mutex> lock(gSyncsMutex);
    gJournal = QFile::encodeName(journal);
    gSyncs = &syncs_;
  }
  ~SyncRecording() { Stop(); }
  std::vector<Sync> Stop() {
    const std::lock_guard<std::mutex> lock(gSyncsMutex);
    gSyncs = nullptr;
    return syncs_;
  }

 private:
  std::vector<Sync> syncs_;
};

}  // namespace

// SQLite's syncs reach the C library through here.
extern "C" int fdatasync(int fd) {
  using Fn = int (*)(int);
  static const auto real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "fdatasync"));
  NoteSync(fd);
  return real(fd);
}
extern "C" int fsync(int fd) {
  using Fn = int (*)(int);
  static const auto real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "fsync"));
  NoteSync(fd);
  return real(fd);
}

using platform::Registry;
using platform::RegType;
using platform::RegValue;
using testing_support::PutValue;
using testing_support::RemoveValue;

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
  ASSERT_TRUE(PutValue(reg, "Software\\Kestrelon Inc\\Galecrest\\Settings", "EMWINMessage", RegType::Sz, sz("1")));
  EXPECT_TRUE(reg.enumValues("SOFTWARE\\kestrelon inc\\GALECREST\\settings"));
  ASSERT_TRUE(PutValue(reg, "software\\kestrelon inc\\galecrest\\settings", "EMWINmessage", RegType::Sz, sz("2")));

  auto values = reg.enumValues("Software\\Kestrelon Inc\\Galecrest\\Settings");
  ASSERT_TRUE(values);
  ASSERT_EQ(values->size(), 1u);
  EXPECT_EQ((*values)[0].name, "EMWINMessage");
  EXPECT_EQ((*values)[0].data, sz("2"));
}

TEST_F(RegistryTest, EnumerationKeepsFirstWriteOrderAndTypes) {
  Registry reg(env.registryPath());
  PutValue(reg, "A\\B", "zeta", RegType::Sz, sz("z"));
  PutValue(reg, "A\\B", "alpha", RegType::Dword, QByteArray("\x01\0\0\0", 4));
  PutValue(reg, "A\\B", "", RegType::Sz, sz("default"));
  PutValue(reg, "A\\B", "ZETA", RegType::Sz, sz("z2"));  // rewrite keeps the place

  auto values = reg.enumValues("A\\B");
  ASSERT_TRUE(values);
  ASSERT_EQ(values->size(), 3u);
  EXPECT_EQ((*values)[0].name, "zeta");
  EXPECT_EQ((*values)[0].data, sz("z2"));
  EXPECT_EQ((*values)[1].type, RegType::Dword);
  EXPECT_EQ((*values)[2].name, "");
}

// A writer killed (or the power cut) inside its transaction, once its
// journal is complete and some of its pages are in the file, leaves the
// journal "hot" beside the store.  Copies of the store and its journal
// taken while such a transaction is open are that store; false when the
// transaction did not spill into the file.
bool CutOffWrite(const QString& from, const QString& to) {
  sqlite3* db = nullptr;
  bool ok = sqlite3_open_v2(QFile::encodeName(from).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
            sqlite3_exec(db,
                         "PRAGMA cache_size = 2; BEGIN; "
                         "UPDATE reg_values SET data = CAST('new' || char(0) AS BLOB); "
                         "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200) "
                         "INSERT INTO reg_values SELECT 1000 + i, 'filler', 1, randomblob(3000) FROM n",
                         nullptr, nullptr, nullptr) == SQLITE_OK;
  ok = ok && QFileInfo(from + "-journal").size() > 0;
  QFile::remove(to);
  QFile::remove(to + "-journal");
  ok = ok && QFile::copy(from, to) && QFile::copy(from + "-journal", to + "-journal");
  sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(db);
  return ok;
}

// The next program on such a store, even one that only reads it (the start
// reads its settings first), rolls the journal back: it reads the values
// as they were before the cut-off write, never half of it, and can write.
// Only a program that may not write the store is refused it, and says why.
TEST_F(RegistryTest, AWriteCutOffInsideItsTransactionIsRolledBackByTheNextReader) {
  const QString key = "Software\\Kestrelon Inc\\Galecrest\\Settings";
  {
    Registry earlier(env.registryPath());
    ASSERT_TRUE(PutValue(earlier, key, "Time", RegType::Sz, sz("7")));
    ASSERT_TRUE(PutValue(earlier, key, "SPCTIME", RegType::Sz, sz("15")));
  }
  const QString cut = env.root() + "/cut.sqlite";
  ASSERT_TRUE(CutOffWrite(env.registryPath(), cut));
  {
    Registry reader(cut, Registry::Mode::ReadOnly);
    EXPECT_FALSE(reader.queryValue(key, "Time"));
    EXPECT_EQ(reader.trouble(), platform::StoreTrouble::ReadOnly);
    EXPECT_TRUE(reader.troubleDetail().contains("journal")) << reader.troubleDetail().toStdString();
    EXPECT_TRUE(QFileInfo::exists(cut + "-journal"));
  }
  Registry next(cut);
  const std::optional<std::vector<RegValue>> values = next.enumValues(key);
  EXPECT_EQ(next.trouble(), platform::StoreTrouble::None) << next.troubleDetail().toStdString();
  ASSERT_TRUE(values);
  ASSERT_EQ(values->size(), 2u);
  EXPECT_EQ((*values)[0].data, sz("7"));
  EXPECT_EQ((*values)[1].data, sz("15"));
  EXPECT_FALSE(QFileInfo::exists(cut + "-journal"));
  EXPECT_TRUE(PutValue(next, key, "Time", RegType::Sz, sz("8")));
  QProcess visitor;
  visitor.start(testing_support::binDir() + "/store_visitor", {cut, "PRAGMA integrity_check"});
  ASSERT_TRUE(visitor.waitForFinished(testing_support::kProgramDeadlineMs));
  EXPECT_EQ(visitor.readAllStandardOutput().trimmed(), "ok");
}

// A write that is done survives a power cut right after it: it ends by
// deleting its journal, and the folder that held the journal is synced
// after that, so that the journal cannot come back and undo the write.  A
// write of nine values makes five syncs at most.
TEST_F(RegistryTest, AWriteDoneIsOnTheDiskWithItsJournalGone) {
  const QString key = "Software\\Kestrelon Inc\\Galecrest\\Settings";
  Registry registry(env.registryPath());
  ASSERT_TRUE(PutValue(registry, key, "Time", RegType::Sz, sz("1")));
  std::vector<platform::RegChange> changes;
  for (const char* name : {"Time", "SPCTIME", "TPCTIME", "CrawlSpeed", "CrawlTime", "SPCLocal", "CurrCondInet",
                           "ProxyServer", "ProxyPort"})
    changes.push_back({key, name, RegValue{name, RegType::Sz, sz("5")}});
  SyncRecording recording(env.registryPath() + "-journal");
  ASSERT_TRUE(registry.apply(changes));
  const std::vector<Sync> syncs = recording.Stop();
  EXPECT_FALSE(QFileInfo::exists(env.registryPath() + "-journal"));
  EXPECT_LE(syncs.size(), 5u);
  ASSERT_FALSE(syncs.empty());
  EXPECT_TRUE(syncs.back().folder && !syncs.back().journalThere)
      << "the last of " << syncs.size() << " syncs: " << (syncs.back().folder ? "a folder's" : "a file's")
      << (syncs.back().journalThere ? ", the journal still there" : "");
}

TEST_F(RegistryTest, MissingKeysAndMalformedPathsFail) {
  Registry reg(env.registryPath());
  // Nothing stored yet: reads miss without creating the file.
  EXPECT_FALSE(reg.queryValue("A", "x"));
  EXPECT_FALSE(QFileInfo::exists(env.registryPath()));

  EXPECT_FALSE(PutValue(reg, "Software\\\\Galecrest", "x", RegType::Sz, sz("1")));
  EXPECT_FALSE(PutValue(reg, "Software\\", "x", RegType::Sz, sz("1")));
  EXPECT_FALSE(RemoveValue(reg, "A", "x"));
  EXPECT_FALSE(reg.enumValues("A"));
  ASSERT_TRUE(PutValue(reg, "A", "y", RegType::Sz, sz("1")));
  EXPECT_FALSE(RemoveValue(reg, "A", "x"));
  EXPECT_TRUE(RemoveValue(reg, "A", "Y"));
  EXPECT_FALSE(reg.queryValue("A", "y"));
}

TEST_F(RegistryTest, DeleteKeyRefusesAKeyWithSubkeys) {
  Registry reg(env.registryPath());
  ASSERT_TRUE(PutValue(reg, "App\\Settings\\Child", "c", RegType::Sz, sz("1")));
  PutValue(reg, "App\\Settings", "v", RegType::Sz, sz("1"));
  EXPECT_FALSE(reg.deleteKey("App", "Settings"));
  EXPECT_TRUE(reg.deleteKey("App\\Settings", "child"));
  EXPECT_TRUE(reg.deleteKey("App", "SETTINGS"));
  EXPECT_FALSE(reg.enumValues("App\\Settings"));
  EXPECT_FALSE(reg.deleteKey("App", "Settings"));
  // Recreating the key starts it empty.
  ASSERT_TRUE(PutValue(reg, "App\\Settings", "w", RegType::Sz, sz("1")));
  EXPECT_FALSE(reg.queryValue("App\\Settings", "v"));
}

TEST_F(RegistryTest, FileIsPrivateAndSurvivesReopening) {
  {
    Registry reg(env.registryPath());
    ASSERT_TRUE(PutValue(reg, "K", "v", RegType::Binary, QByteArray("\0\1\2", 3)));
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
      {"a write", [](Registry& r) { return PutValue(r, "K", "Password", RegType::Sz, sz("s3cret")); }},
      {"a read", [](Registry& r) { return r.queryValue("K", "v").has_value(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    {
      Registry first(env.registryPath());
      ASSERT_TRUE(PutValue(first, "K", "v", RegType::Sz, sz("1")));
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
    ASSERT_TRUE(PutValue(earlier, "K", "v", RegType::Sz, sz("1")));
  }
  auto older = std::make_unique<WriteAheadUser>(env.registryPath());
  ASSERT_TRUE(older->ok());
  Registry running(env.registryPath());
  EXPECT_EQ(running.queryValue("K", "v").value_or(RegValue{}).data, sz("1"));
  ASSERT_TRUE(PutValue(running, "K", "v", RegType::Sz, sz("2")));
  EXPECT_EQ(Visit("PRAGMA journal_mode"), "wal") << "the older user still has it open";
  older.reset();
  ASSERT_TRUE(PutValue(running, "K", "w", RegType::Sz, sz("3")));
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
  for (const char* value : {"1", "2", "3"}) {
    SCOPED_TRACE(value);
    ASSERT_TRUE(PutValue(running, "K", "v", RegType::Sz, sz(value)));
    EXPECT_EQ(Visit("PRAGMA journal_mode"), "delete");
    EXPECT_FALSE(QFileInfo::exists(env.registryPath() + "-wal"));
    ASSERT_EQ(Visit("PRAGMA journal_mode=WAL"), "wal");
  }
  ASSERT_TRUE(PutValue(running, "K", "v", RegType::Sz, sz("4")));
  EXPECT_EQ(Visit("PRAGMA journal_mode"), "delete");
  EXPECT_EQ(Visit("SELECT CAST(data AS TEXT) FROM reg_values"), "4");
}

TEST_F(RegistryTest, ReadOnlyAccessReadsButNeverWrites) {
  {
    Registry reg(env.registryPath());
    ASSERT_TRUE(PutValue(reg, "K", "v", RegType::Sz, sz("1")));
  }
  Registry ro(env.registryPath(), Registry::Mode::ReadOnly);
  auto v = ro.queryValue("K", "v");
  ASSERT_TRUE(v);
  EXPECT_EQ(v->data, sz("1"));
  EXPECT_FALSE(PutValue(ro, "K2", "v", RegType::Sz, sz("2")));
  EXPECT_FALSE(PutValue(ro, "K", "v", RegType::Sz, sz("2")));
  EXPECT_FALSE(RemoveValue(ro, "K", "v"));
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
      ASSERT_TRUE(PutValue(earlier, key, "Version", RegType::Sz, sz("4100")));
    }
    {
      Registry running(env.registryPath());
      // The start: the settings read first, then the version written.
      ASSERT_TRUE(running.queryValue(key, "Version"));
      ASSERT_TRUE(PutValue(running, key, "Version", RegType::Sz, sz("4200")));
      if (looked) lookInto();
      EXPECT_EQ(visit(), "1");
      // The settings saved while the program runs, the other program coming between them.
      int count = 1;
      for (const auto& [name, value] : saved) {
        ASSERT_TRUE(PutValue(running, key, name, RegType::Sz, sz(value)));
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
  ASSERT_TRUE(PutValue(Registry::machine(), "X", "v", RegType::Sz, sz("1")));
  EXPECT_TRUE(QFileInfo::exists(env.registryPath()));
}

}  // namespace

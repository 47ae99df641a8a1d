#include "registry.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <errno.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <mutex>

namespace platform {

namespace {

constexpr int kBusyTimeoutMs = 15000;

const char* const kSchema =
    "CREATE TABLE IF NOT EXISTS reg_keys("
    "  id INTEGER PRIMARY KEY,"
    "  parent INTEGER NOT NULL,"
    "  name TEXT NOT NULL COLLATE NOCASE,"
    "  UNIQUE(parent, name));"
    "CREATE TABLE IF NOT EXISTS reg_values("
    "  key INTEGER NOT NULL,"
    "  name TEXT NOT NULL COLLATE NOCASE,"
    "  type INTEGER NOT NULL,"
    "  data BLOB NOT NULL,"
    "  PRIMARY KEY(key, name));";

// Splits a key path into its components; nullopt for a malformed path
// (an empty component, as in "Software\\\\Galecrest").  The empty path is
// the hive itself.
std::optional<QStringList> splitPath(const QString& keyPath) {
  if (keyPath.isEmpty()) return QStringList{};
  QStringList parts = keyPath.split(QLatin1Char('\\'));
  for (const QString& p : parts)
    if (p.isEmpty()) return std::nullopt;
  return parts;
}

class Stmt {
 public:
  Stmt(sqlite3* db, const char* sql) { ok_ = sqlite3_prepare_v2(db, sql, -1, &st_, nullptr) == SQLITE_OK; }
  ~Stmt() { sqlite3_finalize(st_); }
  Stmt(const Stmt&) = delete;
  Stmt& operator=(const Stmt&) = delete;
  bool ok() const { return ok_; }
  void bind(int i, sqlite3_int64 v) { sqlite3_bind_int64(st_, i, v); }
  void bind(int i, const QString& s) {
    QByteArray u = s.toUtf8();
    sqlite3_bind_text(st_, i, u.constData(), int(u.size()), SQLITE_TRANSIENT);
  }
  void bindBlob(int i, const QByteArray& b) {
    // A zero-length blob must still be a blob, not NULL.
    sqlite3_bind_blob(st_, i, b.isEmpty() ? "" : b.constData(), int(b.size()), SQLITE_TRANSIENT);
  }
  int step() { return sqlite3_step(st_); }
  sqlite3_int64 colInt(int i) { return sqlite3_column_int64(st_, i); }
  QString colText(int i) {
    auto p = reinterpret_cast<const char*>(sqlite3_column_text(st_, i));
    return QString::fromUtf8(p, sqlite3_column_bytes(st_, i));
  }
  QByteArray colBlob(int i) {
    auto p = static_cast<const char*>(sqlite3_column_blob(st_, i));
    return QByteArray(p, sqlite3_column_bytes(st_, i));
  }

 private:
  sqlite3_stmt* st_ = nullptr;
  bool ok_ = false;
};

// Takes every right of group and others off the store's file and the
// companions SQLite keeps beside it, so that a file made earlier by hand,
// by another tool or by an older release is private too: passwords may be
// kept in it.  Files that are missing, or not the user's, are left alone.
void MakePrivate(const QString& path) {
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
    const QByteArray native = QFile::encodeName(path + QLatin1String(suffix));
    struct stat st {};
    if (::stat(native.constData(), &st) != 0 || (st.st_mode & 077) == 0) continue;
    ::chmod(native.constData(), st.st_mode & 0700);
  }
}

}  // namespace

struct Registry::Db {
  sqlite3* db = nullptr;
  bool rollbackJournal = false;  // out of write-ahead logging
  ~Db() { sqlite3_close_v2(db); }

  bool exec(const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

  // Keeps the store in SQLite's rollback-journal mode, in which a
  // connection holds its locks on the file only within a transaction.  A
  // store left in write-ahead logging (by an older release, by another
  // tool) is taken out of it; while another connection still has it open
  // that way, the change fails at once and is tried again before the next
  // write.  Write-ahead logging needs a connection's shared lock on the file
  // for as long as it is open, and the process loses every lock it holds on
  // a file whenever anything in it (a folder listing that looks into files,
  // a file dialog) closes a descriptor of that file: another program
  // closing the store then takes itself for its last user and deletes the
  // log that this process's later saves go to.
  bool leaveWriteAheadLog() {
    if (rollbackJournal) return true;
    Stmt s(db, "PRAGMA journal_mode=DELETE");
    if (s.ok() && s.step() == SQLITE_ROW)
      rollbackJournal = s.colText(0).compare(QLatin1String("delete"), Qt::CaseInsensitive) == 0;
    return rollbackJournal;
  }

  // Runs fn inside one transaction; commits when fn returns true.
  template <typename Fn>
  bool transaction(bool write, Fn&& fn) {
    if (!exec(write ? "BEGIN IMMEDIATE" : "BEGIN")) return false;
    bool ok = fn();
    if (ok && exec("COMMIT")) return true;
    exec("ROLLBACK");
    return false;
  }

  std::optional<sqlite3_int64> child(sqlite3_int64 parent, const QString& name) {
    Stmt s(db, "SELECT id FROM reg_keys WHERE parent = ?1 AND name = ?2");
    if (!s.ok()) return std::nullopt;
    s.bind(1, parent);
    s.bind(2, name);
    if (s.step() != SQLITE_ROW) return std::nullopt;
    return s.colInt(0);
  }

  std::optional<sqlite3_int64> resolve(const QString& keyPath, bool create) {
    auto parts = splitPath(keyPath);
    if (!parts) return std::nullopt;
    sqlite3_int64 id = 0;
    for (const QString& part : *parts) {
      auto next = child(id, part);
      if (!next) {
        if (!create) return std::nullopt;
        Stmt ins(db, "INSERT INTO reg_keys(parent, name) VALUES(?1, ?2)");
        if (!ins.ok()) return std::nullopt;
        ins.bind(1, id);
        ins.bind(2, part);
        if (ins.step() != SQLITE_DONE) return std::nullopt;
        next = sqlite3_last_insert_rowid(db);
      }
      id = *next;
    }
    return id;
  }
};

Registry::Registry(QString databasePath, Mode mode) : path_(std::move(databasePath)), mode_(mode) {}
Registry::~Registry() = default;

QString Registry::defaultPath() {
  const QByteArray env = qgetenv("GALECREST_REGISTRY");
  if (!env.isEmpty()) return QString::fromLocal8Bit(env);
  QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
  if (config.isEmpty()) config = QDir::homePath() + QStringLiteral("/.config");
  return config + QStringLiteral("/galecrest/registry.sqlite");
}

namespace {
std::mutex gMachineMutex;
std::unique_ptr<Registry> gMachine;
}  // namespace

Registry& Registry::machine() {
  std::lock_guard<std::mutex> lock(gMachineMutex);
  if (!gMachine) gMachine = std::make_unique<Registry>(defaultPath());
  return *gMachine;
}

void Registry::resetMachine() {
  std::lock_guard<std::mutex> lock(gMachineMutex);
  gMachine.reset();
}

Registry::Db* Registry::connection(bool forWrite) {
  // Once the store is open for writing, reading goes through the same connection.
  if (writeDb_) {
    if (forWrite) writeDb_->leaveWriteAheadLog();
    return writeDb_.get();
  }
  if (forWrite) {
    if (mode_ == Mode::ReadOnly) return nullptr;
    // A missing file is created here, so that it is private to the user
    // from its first byte (SQLite gives its side files the same
    // permissions).  Only a new file is ever opened and closed by us beside
    // SQLite: a descriptor of an existing one, closed, takes with it every
    // lock this process holds on the file, those of its open transactions
    // included.
    QFileInfo fi(path_);
    QDir().mkpath(fi.absolutePath());
    QByteArray native = QFile::encodeName(path_);
    int fd = ::open(native.constData(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0)
      ::close(fd);
    else if (errno != EEXIST)
      return nullptr;
    MakePrivate(path_);
    auto db = std::make_unique<Db>();
    if (sqlite3_open_v2(native.constData(), &db->db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK)
      return nullptr;
    // SQLite falls back to reading a file it may not write.
    if (sqlite3_db_readonly(db->db, "main") != 0) return nullptr;
    sqlite3_busy_timeout(db->db, kBusyTimeoutMs);
    // The reading connection goes first, so that it does not keep the store
    // in write-ahead logging.
    readDb_.reset();
    db->leaveWriteAheadLog();
    if (!db->transaction(true, [&] { return db->exec(kSchema); })) return nullptr;
    writeDb_ = std::move(db);
    return writeDb_.get();
  }
  if (readDb_) return readDb_.get();
  QByteArray native = QFile::encodeName(path_);
  if (!QFileInfo::exists(path_)) return nullptr;  // nothing stored yet: every read misses
  MakePrivate(path_);
  auto db = std::make_unique<Db>();
  if (sqlite3_open_v2(native.constData(), &db->db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK)
    return nullptr;
  sqlite3_busy_timeout(db->db, kBusyTimeoutMs);
  readDb_ = std::move(db);
  return readDb_.get();
}

bool Registry::createKey(const QString& keyPath) {
  Db* db = connection(true);
  if (!db) return false;
  return db->transaction(true, [&] { return db->resolve(keyPath, true).has_value(); });
}

bool Registry::keyExists(const QString& keyPath) {
  Db* db = connection(false);
  if (!db) return false;
  return db->transaction(false, [&] { return db->resolve(keyPath, false).has_value(); });
}

std::optional<RegValue> Registry::queryValue(const QString& keyPath, const QString& name) {
  Db* db = connection(false);
  if (!db) return std::nullopt;
  std::optional<RegValue> result;
  db->transaction(false, [&] {
    auto id = db->resolve(keyPath, false);
    if (!id) return false;
    Stmt s(db->db, "SELECT name, type, data FROM reg_values WHERE key = ?1 AND name = ?2");
    if (!s.ok()) return false;
    s.bind(1, *id);
    s.bind(2, name);
    if (s.step() == SQLITE_ROW) result = RegValue{s.colText(0), RegType(s.colInt(1)), s.colBlob(2)};
    return true;
  });
  return result;
}

bool Registry::setValue(const QString& keyPath, const QString& name, RegType type, const QByteArray& data) {
  Db* db = connection(true);
  if (!db) return false;
  return db->transaction(true, [&] {
    auto id = db->resolve(keyPath, false);
    if (!id) return false;
    // The upsert keeps the row, so a rewritten value keeps its place in the enumeration.
    Stmt s(db->db,
           "INSERT INTO reg_values(key, name, type, data) VALUES(?1, ?2, ?3, ?4) "
           "ON CONFLICT(key, name) DO UPDATE SET type = excluded.type, data = excluded.data");
    if (!s.ok()) return false;
    s.bind(1, *id);
    s.bind(2, name);
    s.bind(3, sqlite3_int64(type));
    s.bindBlob(4, data);
    return s.step() == SQLITE_DONE;
  });
}

bool Registry::deleteValue(const QString& keyPath, const QString& name) {
  Db* db = connection(true);
  if (!db) return false;
  return db->transaction(true, [&] {
    auto id = db->resolve(keyPath, false);
    if (!id) return false;
    Stmt s(db->db, "DELETE FROM reg_values WHERE key = ?1 AND name = ?2");
    if (!s.ok()) return false;
    s.bind(1, *id);
    s.bind(2, name);
    return s.step() == SQLITE_DONE && sqlite3_changes(db->db) == 1;
  });
}

bool Registry::deleteKey(const QString& parentPath, const QString& subkey) {
  Db* db = connection(true);
  if (!db) return false;
  return db->transaction(true, [&] {
    auto parent = db->resolve(parentPath, false);
    if (!parent) return false;
    auto parts = splitPath(subkey);
    if (!parts || parts->isEmpty()) return false;
    sqlite3_int64 id = *parent;
    for (const QString& part : *parts) {
      auto next = db->child(id, part);
      if (!next) return false;
      id = *next;
    }
    Stmt kids(db->db, "SELECT 1 FROM reg_keys WHERE parent = ?1 LIMIT 1");
    if (!kids.ok()) return false;
    kids.bind(1, id);
    if (kids.step() == SQLITE_ROW) return false;  // a key with subkeys stays
    Stmt delValues(db->db, "DELETE FROM reg_values WHERE key = ?1");
    Stmt delKey(db->db, "DELETE FROM reg_keys WHERE id = ?1");
    if (!delValues.ok() || !delKey.ok()) return false;
    delValues.bind(1, id);
    delKey.bind(1, id);
    return delValues.step() == SQLITE_DONE && delKey.step() == SQLITE_DONE;
  });
}

std::optional<std::vector<RegValue>> Registry::enumValues(const QString& keyPath) {
  Db* db = connection(false);
  if (!db) return std::nullopt;
  std::optional<std::vector<RegValue>> result;
  db->transaction(false, [&] {
    auto id = db->resolve(keyPath, false);
    if (!id) return false;
    Stmt s(db->db, "SELECT name, type, data FROM reg_values WHERE key = ?1 ORDER BY rowid");
    if (!s.ok()) return false;
    s.bind(1, *id);
    std::vector<RegValue> values;
    while (s.step() == SQLITE_ROW) values.push_back({s.colText(0), RegType(s.colInt(1)), s.colBlob(2)});
    result = std::move(values);
    return true;
  });
  return result;
}

std::optional<QStringList> Registry::enumSubkeys(const QString& keyPath) {
  Db* db = connection(false);
  if (!db) return std::nullopt;
  std::optional<QStringList> result;
  db->transaction(false, [&] {
    auto id = db->resolve(keyPath, false);
    if (!id) return false;
    Stmt s(db->db, "SELECT name FROM reg_keys WHERE parent = ?1 ORDER BY name");
    if (!s.ok()) return false;
    s.bind(1, *id);
    QStringList names;
    while (s.step() == SQLITE_ROW) names << s.colText(0);
    result = names;
    return true;
  });
  return result;
}

std::optional<RegKeyInfo> Registry::queryInfo(const QString& keyPath) {
  auto values = enumValues(keyPath);
  if (!values) return std::nullopt;
  RegKeyInfo info;
  info.valueCount = int(values->size());
  for (const RegValue& v : *values) {
    info.maxValueNameLength = std::max(info.maxValueNameLength, int(v.name.size()));
    info.maxValueDataLength = std::max(info.maxValueDataLength, int(v.data.size()));
  }
  return info;
}

}  // namespace platform

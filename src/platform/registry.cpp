#include "registry.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <errno.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <mutex>

namespace platform {

namespace {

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

// The first failure of a transaction: SQLite's extended result code, the
// system's error number behind it and SQLite's words.
struct Failure {
  int code = SQLITE_OK;
  int systemError = 0;
  QString text;
  void note(sqlite3* db) {
    const int now = sqlite3_extended_errcode(db);
    if (code != SQLITE_OK || now == SQLITE_OK || now == SQLITE_ROW || now == SQLITE_DONE) return;
    code = now;
    systemError = sqlite3_system_errno(db);
    text = QString::fromUtf8(sqlite3_errmsg(db));
  }
};

// A statement; its failures (to prepare, or a step that neither gives a
// row nor ends) go to failure.
class Stmt {
 public:
  Stmt(sqlite3* db, Failure* failure, const char* sql) : db_(db), failure_(failure) {
    // Once a statement of the transaction failed (another program's lock),
    // none waits on it again.
    if (failure_->code != SQLITE_OK) return;
    ok_ = sqlite3_prepare_v2(db, sql, -1, &st_, nullptr) == SQLITE_OK;
    if (!ok_) failure_->note(db_);
  }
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
  int step() {
    if (!ok_) return failure_->code;
    const int rc = sqlite3_step(st_);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) failure_->note(db_);
    return rc;
  }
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
  sqlite3* db_;
  Failure* failure_;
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

// Why a call of SQLite failed, from its extended result code and the
// system's error number behind it.
StoreTrouble Classify(int code, int systemError) {
  switch (code & 0xff) {
    case SQLITE_OK:
    case SQLITE_ROW:
    case SQLITE_DONE:
      return StoreTrouble::None;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return StoreTrouble::Busy;
    case SQLITE_FULL:
      return StoreTrouble::Full;
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH:
      return StoreTrouble::ReadOnly;
    case SQLITE_CANTOPEN:
      // The journal beside the file cannot be made: its folder may not be written.
      return systemError == EACCES || systemError == EPERM || systemError == EROFS ? StoreTrouble::ReadOnly
                                                                                   : StoreTrouble::CannotOpen;
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
      return StoreTrouble::CannotOpen;
    case SQLITE_IOERR:
      if (systemError == ENOSPC || systemError == EDQUOT || systemError == EFBIG) return StoreTrouble::Full;
      if (systemError == EACCES || systemError == EPERM || systemError == EROFS) return StoreTrouble::ReadOnly;
      return StoreTrouble::Failed;
    default:
      return StoreTrouble::Failed;
  }
}

// Whether the process may make files in the store's folder (the journal).
bool FolderWritable(const QString& path) {
  const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
  return ::faccessat(AT_FDCWD, folder.constData(), W_OK, AT_EACCESS) == 0;
}

}  // namespace

struct Registry::Db {
  sqlite3* db = nullptr;
  bool schemaReady = false;   // the store's tables are there
  bool folderSynced = false;  // its writes sync the folder once their journal is deleted
  Failure failure;            // of the transaction under way
  ~Db() { sqlite3_close_v2(db); }

  bool exec(const char* sql) {
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK) return true;
    failure.note(db);
    return false;
  }

  // Whether the store's tables are there (a file just made has none);
  // false when the store could not be read.
  bool readSchema() {
    if (schemaReady) return true;
    Stmt s(db, &failure,
           "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name IN ('reg_keys', 'reg_values')");
    if (!s.ok() || s.step() != SQLITE_ROW) return false;
    schemaReady = s.colInt(0) == 2;
    return true;
  }

  // The journal mode the connection found the file in (lower case).
  QString journalMode() {
    Stmt s(db, &failure, "PRAGMA journal_mode");
    if (!s.ok() || s.step() != SQLITE_ROW) return QString();
    return s.colText(0).toLower();
  }

  // Keeps the store in SQLite's rollback-journal mode, in which a
  // connection holds its locks on the file only within a transaction.  A
  // store in write-ahead logging (left so by an older release, or put back
  // by another tool at any time) is taken out of it; while another
  // connection still has it open that way, the change fails at once and is
  // tried again before the next write.  Write-ahead logging needs a
  // connection's shared lock on the file for as long as it is open, and the
  // process loses every lock it holds on a file whenever anything in it (a
  // folder listing that looks into files, a file dialog) closes a
  // descriptor of that file: another program closing the store then takes
  // itself for its last user and deletes the log that this process's later
  // saves go to.  True when the store is out of it.
  bool leaveWriteAheadLog() {
    failure = Failure();
    // A read lets the connection see the mode the file is in now.
    if (!exec("SELECT 1 FROM sqlite_master LIMIT 1")) return true;
    if (journalMode() != QLatin1String("wal")) return true;
    Stmt s(db, &failure, "PRAGMA journal_mode=DELETE");
    return s.ok() && s.step() == SQLITE_ROW && s.colText(0).compare(QLatin1String("delete"), Qt::CaseInsensitive) == 0;
  }

  // Runs fn inside one transaction; commits when fn returns true.  A write
  // takes the write lock at once (BEGIN EXCLUSIVE): while another connection
  // reads, it fails without having written anything, and holds nothing.
  template <typename Fn>
  bool transaction(bool write, Fn&& fn) {
    failure = Failure();
    if (!exec(write ? "BEGIN EXCLUSIVE" : "BEGIN")) return false;
    // A statement that failed fails the transaction, whatever fn made of it.
    const bool ok = fn() && failure.code == SQLITE_OK;
    if (ok && exec("COMMIT")) return true;
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    return false;
  }

  std::optional<sqlite3_int64> child(sqlite3_int64 parent, const QString& name) {
    Stmt s(db, &failure, "SELECT id FROM reg_keys WHERE parent = ?1 AND name = ?2");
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
        Stmt ins(db, &failure, "INSERT INTO reg_keys(parent, name) VALUES(?1, ?2)");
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

  // The stored value, when there is one.
  std::optional<RegValue> value(sqlite3_int64 key, const QString& name) {
    Stmt s(db, &failure, "SELECT name, type, data FROM reg_values WHERE key = ?1 AND name = ?2");
    if (!s.ok()) return std::nullopt;
    s.bind(1, key);
    s.bind(2, name);
    if (s.step() != SQLITE_ROW) return std::nullopt;
    return RegValue{s.colText(0), RegType(s.colInt(1)), s.colBlob(2)};
  }

  // What the store holds of the change's value.
  std::optional<RegValue> current(const RegChange& change) {
    const std::optional<sqlite3_int64> key = resolve(change.keyPath, false);
    if (!key) return std::nullopt;
    return value(*key, change.name);
  }

  // Whether the change is to be written: it would leave the store otherwise
  // than it is, and the store still holds what the change was made over.
  // Sets the change's superseded and found when it does not.
  bool toWrite(RegChange& change) {
    change.superseded = false;
    change.found.reset();
    const std::optional<RegValue> stored = current(change);
    if (Same(stored, change.value)) return false;
    if (change.onlyOver && !Same(stored, *change.onlyOver)) {
      change.superseded = true;
      change.found = stored;
      return false;
    }
    return true;
  }

  static bool Same(const std::optional<RegValue>& a, const std::optional<RegValue>& b) {
    if (!a || !b) return !a && !b;
    return a->type == b->type && a->data == b->data;
  }

  bool upsert(sqlite3_int64 key, const QString& name, RegType type, const QByteArray& data) {
    // The upsert keeps the row, so a rewritten value keeps its place in the enumeration.
    Stmt s(db, &failure,
           "INSERT INTO reg_values(key, name, type, data) VALUES(?1, ?2, ?3, ?4) "
           "ON CONFLICT(key, name) DO UPDATE SET type = excluded.type, data = excluded.data");
    if (!s.ok()) return false;
    s.bind(1, key);
    s.bind(2, name);
    s.bind(3, sqlite3_int64(type));
    s.bindBlob(4, data);
    return s.step() == SQLITE_DONE;
  }

  bool remove(sqlite3_int64 key, const QString& name) {
    Stmt s(db, &failure, "DELETE FROM reg_values WHERE key = ?1 AND name = ?2");
    if (!s.ok()) return false;
    s.bind(1, key);
    s.bind(2, name);
    return s.step() == SQLITE_DONE && sqlite3_changes(db) == 1;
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

void Registry::setLockWait(int ms) {
  lockWaitMs_ = std::max(0, ms);
  for (Db* db : {readDb_.get(), writeDb_.get()})
    if (db) sqlite3_busy_timeout(db->db, lockWaitMs_);
}

void Registry::noteTrouble(StoreTrouble trouble, const QString& detail) {
  trouble_ = trouble;
  troubleDetail_ = detail;
}

void Registry::note(Db* db, bool ok) {
  if (ok || !db) {
    noteTrouble(StoreTrouble::None);
    return;
  }
  noteTrouble(Classify(db->failure.code, db->failure.systemError), db->failure.text);
}

std::unique_ptr<Registry::Db> Registry::open(int flags) {
  MakePrivate(path_);
  auto db = std::make_unique<Db>();
  const int opened = sqlite3_open_v2(QFile::encodeName(path_).constData(), &db->db, flags | SQLITE_OPEN_NOMUTEX, nullptr);
  if (opened != SQLITE_OK) {
    const int error = db->db ? sqlite3_system_errno(db->db) : 0;
    // A file opened only to be read that the process may not read.
    const bool noRight = (flags & SQLITE_OPEN_READONLY) != 0 && (error == EACCES || error == EPERM);
    noteTrouble(noRight ? StoreTrouble::Unreadable : Classify(opened, error),
                QString::fromUtf8(sqlite3_errstr(opened)));
    return nullptr;
  }
  sqlite3_busy_timeout(db->db, lockWaitMs_);
  return db;
}

bool Registry::openWriter() {
  if (writeDb_) return true;
  if (mode_ == Mode::ReadOnly) {
    noteTrouble(StoreTrouble::ReadOnly, QStringLiteral("opened for reading only"));
    return false;
  }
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
  if (fd >= 0) {
    ::close(fd);
  } else if (errno != EEXIST) {
    const int error = errno;
    noteTrouble(Classify(SQLITE_IOERR, error), QString::fromLocal8Bit(strerror(error)));
    if (trouble_ == StoreTrouble::Failed) trouble_ = StoreTrouble::CannotOpen;
    return false;
  }
  std::unique_ptr<Db> db = open(SQLITE_OPEN_READWRITE);
  if (!db) return false;
  // SQLite falls back to reading a file it may not write.
  if (sqlite3_db_readonly(db->db, "main") != 0) {
    noteTrouble(StoreTrouble::ReadOnly, QStringLiteral("the file may not be written"));
    return false;
  }
  // Once the store is open for writing, reading goes through the same
  // connection; the reading one goes, so that it does not keep the store
  // in write-ahead logging.
  readDb_.reset();
  writeDb_ = std::move(db);
  return true;
}

Registry::Db* Registry::connection(bool forWrite) {
  noteTrouble(StoreTrouble::None);
  if (forWrite && !openWriter()) return nullptr;
  if (writeDb_) {
    Db* db = writeDb_.get();
    if (!forWrite) return db;
    // The tables are made with the first write to a store that lacks them.
    if (!db->schemaReady) {
      if (!db->transaction(false, [&] { return db->readSchema(); })) {
        note(db, false);
        return nullptr;
      }
      if (!db->schemaReady && !db->transaction(true, [&] { return db->exec(kSchema); })) {
        note(db, false);
        return nullptr;
      }
      db->schemaReady = true;
    }
    // A write is done once its journal is deleted; the folder is synced
    // after that too (SQLite's EXTRA level), so that a power cut right
    // after a write said done cannot bring its journal back and undo it.
    // The level is set outside a transaction, once the connection has read
    // the store's tables (just above, or at an earlier write), so that it
    // waits on no lock; and before the store is taken out of write-ahead
    // logging, which rewrites the file's header in a write of its own.
    if (!db->folderSynced)
      db->folderSynced = sqlite3_exec(db->db, "PRAGMA synchronous=EXTRA", nullptr, nullptr, nullptr) == SQLITE_OK;
    leaveWriteAheadLog(db);
    return db;
  }
  if (!readDb_) {
    struct stat st {};
    if (::stat(QFile::encodeName(path_).constData(), &st) != 0) {
      // A file that the process may not even look for (a folder on its way
      // may not be read) is no missing one.
      const int error = errno;
      if (error == EACCES || error == EPERM)
        noteTrouble(StoreTrouble::Unreadable, QString::fromLocal8Bit(strerror(error)));
      return nullptr;  // else nothing stored yet: every read misses
    }
    readDb_ = open(SQLITE_OPEN_READONLY);
  }
  return readDb_.get();
}

void Registry::leaveWriteAheadLog(Db* db) {
  // The folder is asked only when the store stays in it: another program
  // that still has it open that way is no reason to say anything.
  keptInWal_ = !db->leaveWriteAheadLog() && !FolderWritable(path_);
}

template <typename Fn>
bool Registry::read(Fn&& fn) {
  Db* db = connection(false);
  if (!db) return false;
  auto readIn = [&fn](Db* in) {
    return in->transaction(false, [&] {
      if (!in->readSchema()) return false;
      return !in->schemaReady || fn(in);
    });
  };
  bool ok = readIn(db);
  // A connection that only reads cannot put right what a writer left
  // behind when it was killed inside a write (its journal, still "hot"
  // beside the file; a write-ahead log that wants recovery): SQLite
  // refuses it the read as read-only.  A connection that may write rolls
  // it back (recovers it) with its first read, so the store is read again
  // through one; the store is read-only only when none can be opened.
  if (!ok && db == readDb_.get() && (db->failure.code & 0xff) == SQLITE_READONLY) {
    const QString left = db->failure.text;
    if (!openWriter()) {
      troubleDetail_ = troubleDetail_ + QStringLiteral("; a write that was cut off left its journal (") + left +
                       QStringLiteral(") that only a program that may write the store can roll back");
      return false;
    }
    db = writeDb_.get();
    ok = readIn(db);
  }
  note(db, ok);
  return ok;
}

template <typename Fn>
bool Registry::write(Fn&& fn) {
  Db* db = connection(true);
  if (!db) return false;
  const bool ok = db->transaction(true, [&] { return fn(db); });
  note(db, ok);
  return ok;
}

std::optional<RegValue> Registry::queryValue(const QString& keyPath, const QString& name) {
  std::optional<RegValue> result;
  read([&](Db* db) {
    if (auto id = db->resolve(keyPath, false)) result = db->value(*id, name);
    return true;
  });
  return result;
}

bool Registry::apply(std::vector<RegChange>& changes) {
  for (RegChange& change : changes) {
    change.changed = false;
    change.superseded = false;
    change.found.reset();
  }
  // First, without a write lock: whether anything is to be written at all.
  bool any = true;
  if (!read([&](Db* db) {
        any = false;
        for (RegChange& change : changes)
          if (db->toWrite(change)) any = true;
        return true;
      }) &&
      trouble_ != StoreTrouble::None)
    return false;
  if (!any) return true;
  return write([&](Db* db) {
    for (RegChange& change : changes) {
      change.changed = false;
      if (!db->toWrite(change)) continue;
      if (change.value) {
        auto id = db->resolve(change.keyPath, true);
        if (!id || !db->upsert(*id, change.name, change.value->type, change.value->data)) return false;
      } else {
        auto id = db->resolve(change.keyPath, false);
        if (!id || !db->remove(*id, change.name)) return false;
      }
      change.changed = true;
    }
    return true;
  });
}

StoreTrouble Registry::writable() {
  if (!connection(true) && trouble_ != StoreTrouble::Busy) return trouble_;
  // Kept in write-ahead logging by another program, it is written through
  // the log beside it, which is there.
  if (!FolderWritable(path_) && !keptInWal_) {
    noteTrouble(StoreTrouble::ReadOnly, QStringLiteral("its folder may not be written"));
    return trouble_;
  }
  noteTrouble(StoreTrouble::None);
  return StoreTrouble::None;
}

bool Registry::deleteKey(const QString& parentPath, const QString& subkey) {
  return write([&](Db* db) {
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
    Stmt kids(db->db, &db->failure, "SELECT 1 FROM reg_keys WHERE parent = ?1 LIMIT 1");
    if (!kids.ok()) return false;
    kids.bind(1, id);
    if (kids.step() == SQLITE_ROW) return false;  // a key with subkeys stays
    Stmt delValues(db->db, &db->failure, "DELETE FROM reg_values WHERE key = ?1");
    Stmt delKey(db->db, &db->failure, "DELETE FROM reg_keys WHERE id = ?1");
    if (!delValues.ok() || !delKey.ok()) return false;
    delValues.bind(1, id);
    delKey.bind(1, id);
    return delValues.step() == SQLITE_DONE && delKey.step() == SQLITE_DONE;
  });
}

std::optional<std::vector<RegValue>> Registry::enumValues(const QString& keyPath) {
  std::optional<std::vector<RegValue>> result;
  read([&](Db* db) {
    auto id = db->resolve(keyPath, false);
    if (!id) return true;
    Stmt s(db->db, &db->failure, "SELECT name, type, data FROM reg_values WHERE key = ?1 ORDER BY rowid");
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
  std::optional<QStringList> result;
  read([&](Db* db) {
    auto id = db->resolve(keyPath, false);
    if (!id) return true;
    Stmt s(db->db, &db->failure, "SELECT name FROM reg_keys WHERE parent = ?1 ORDER BY name");
    if (!s.ok()) return false;
    s.bind(1, *id);
    QStringList names;
    while (s.step() == SQLITE_ROW) names << s.colText(0);
    result = names;
    return true;
  });
  return result;
}

}  // namespace platform

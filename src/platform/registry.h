#pragma once
// A small hierarchical key/value store with the semantics of the Windows
// registry that the settings code relies on: keys are backslash-separated
// paths (all below the one machine hive), key and value names are matched
// without regard to case, the empty value name is the key's default value,
// and values carry a type next to their bytes.  It lives in one SQLite file
// that several processes may use at once; every operation is a transaction,
// in SQLite's rollback-journal mode, so that between operations the process
// holds no lock on the file that anything else in it could drop.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace platform {

enum class RegType : uint32_t {
  None = 0,
  Sz = 1,
  ExpandSz = 2,
  Binary = 3,
  Dword = 4,
  MultiSz = 7,
  Qword = 11,
};

struct RegValue {
  QString name;  // empty: the key's default value
  RegType type = RegType::None;
  QByteArray data;
};

// Why the last operation of a Registry did not do what it was asked.
enum class StoreTrouble {
  None,        // it did (or only found nothing to read)
  Busy,        // another connection holds a lock on the store past the wait
  Full,        // the disk (or the file's size limit) takes no more
  ReadOnly,    // the file or its folder may not be written
  Unreadable,  // the file, or a folder on its way, may not be read
  CannotOpen,  // the file cannot be opened (made, read) as a store
  Failed,      // anything else SQLite reports
};

// One change of a write: a value set (its key made as needed), or, without
// a value, deleted.
struct RegChange {
  QString keyPath;
  QString name;
  std::optional<RegValue> value;  // its type and data; nullopt deletes
  // When set, the change is made only while the store holds this (nullopt
  // inside: no value): a value another program changed since is kept.
  std::optional<std::optional<RegValue>> onlyOver{};
  bool changed = false;     // set by apply: the store holds something else now
  bool superseded = false;  // set by apply: the store held another value than onlyOver, and keeps it
  std::optional<RegValue> found{};  // set by apply with superseded: what the store holds
};

class Registry {
 public:
  enum class Mode { ReadWrite, ReadOnly };

  explicit Registry(QString databasePath, Mode mode = Mode::ReadWrite);
  ~Registry();
  Registry(const Registry&) = delete;
  Registry& operator=(const Registry&) = delete;

  // The machine store at $GALECREST_REGISTRY, else ~/.config/galecrest/registry.sqlite.
  static QString defaultPath();
  static Registry& machine();
  // Points machine() at another file (tests; a fresh process picks up the variable).
  static void resetMachine();

  QString path() const { return path_; }
  Mode mode() const { return mode_; }

  // How long an operation waits for a lock another connection holds before
  // it fails as Busy (default kLockWaitMs).
  static constexpr int kLockWaitMs = 100;
  void setLockWait(int ms);
  // Why the last operation failed (None when it did not); SQLite's own words for it.
  StoreTrouble trouble() const { return trouble_; }
  QString troubleDetail() const { return troubleDetail_; }

  // Every change in one transaction.  A value that already holds the data
  // is not written again, so that a write changing nothing takes no write
  // lock and costs the disk nothing; nor is one that no longer holds what
  // its change was made over (onlyOver).  True when all the others are in
  // the store.
  bool apply(std::vector<RegChange>& changes);
  // The store can be opened for writing and its folder takes the journal
  // SQLite writes beside it: None, ReadOnly or CannotOpen (or Failed);
  // another program's lock does not matter here.
  StoreTrouble writable();
  // The store was found in write-ahead logging before a write and could not
  // be taken out of it, because its folder may not be written.
  bool keptInWriteAheadLog() const { return keptInWal_; }

  std::optional<RegValue> queryValue(const QString& keyPath, const QString& name);
  // Deletes one subkey of parentPath; fails when it is missing or still has subkeys.
  bool deleteKey(const QString& parentPath, const QString& subkey);
  // The key's values in the order they were first written; nullopt when the key is missing.
  std::optional<std::vector<RegValue>> enumValues(const QString& keyPath);
  std::optional<QStringList> enumSubkeys(const QString& keyPath);

 private:
  struct Db;
  Db* connection(bool forWrite);
  // A connection to the store's file (made private first); nullptr when it
  // cannot be opened (trouble says why).
  std::unique_ptr<Db> open(int flags);
  // The connection that may write, opened (the file made) when it is not
  // yet; false when it cannot be (trouble says why).
  bool openWriter();
  // A read or a write transaction on the store; false when it failed (trouble says why).
  template <typename Fn>
  bool read(Fn&& fn);
  template <typename Fn>
  bool write(Fn&& fn);
  // Records why a transaction of db failed (or that none did).
  void note(Db* db, bool ok);
  void noteTrouble(StoreTrouble trouble, const QString& detail = QString());
  // Before a write: a store found in write-ahead logging is taken out of it when it can be.
  void leaveWriteAheadLog(Db* db);

  QString path_;
  Mode mode_;
  int lockWaitMs_ = kLockWaitMs;
  StoreTrouble trouble_ = StoreTrouble::None;
  QString troubleDetail_;
  bool keptInWal_ = false;
  std::unique_ptr<Db> readDb_;
  std::unique_ptr<Db> writeDb_;
};

}  // namespace platform

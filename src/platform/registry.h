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

struct RegKeyInfo {
  int valueCount = 0;
  int maxValueNameLength = 0;  // in characters
  int maxValueDataLength = 0;  // in bytes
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

  // Creates every missing key on the path; true when the key exists afterwards.
  bool createKey(const QString& keyPath);
  bool keyExists(const QString& keyPath);
  std::optional<RegValue> queryValue(const QString& keyPath, const QString& name);
  // Writes a value into an existing key.
  bool setValue(const QString& keyPath, const QString& name, RegType type, const QByteArray& data);
  bool deleteValue(const QString& keyPath, const QString& name);
  // Deletes one subkey of parentPath; fails when it is missing or still has subkeys.
  bool deleteKey(const QString& parentPath, const QString& subkey);
  // The key's values in the order they were first written; nullopt when the key is missing.
  std::optional<std::vector<RegValue>> enumValues(const QString& keyPath);
  std::optional<QStringList> enumSubkeys(const QString& keyPath);
  std::optional<RegKeyInfo> queryInfo(const QString& keyPath);

 private:
  struct Db;
  Db* connection(bool forWrite);

  QString path_;
  Mode mode_;
  std::unique_ptr<Db> readDb_;
  std::unique_ptr<Db> writeDb_;
};

}  // namespace platform

#pragma once
// What a user's system may hold in place of one of the program's files: a
// named pipe, a link to /dev/zero, or a file the program may not read (nor
// write) or one far too large for it.  The tests put each in a file's place
// and run the program's real road over it: it must neither wait on the pipe
// nor read the device without end, it must say that the file cannot be
// read, and it must not write over a user's file it could not read.
//
// A road that waits on the pipe is let through at a deadline (the waiting
// shows as WaitedOn(), and the test goes on instead of hanging); a road that
// reads the device finds the memory and the file sizes of the test process
// capped meanwhile (it fails instead of eating the machine's memory or
// filling its disk), and one that reads on slowly ends the test process
// after four minutes.  A file of mode 000
// stops no reader running as root: as root the thread that holds it runs
// without the rights that override file modes, and programs are started
// without them (StartWithoutFileRights).

#include <gtest/gtest.h>

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace testing_support {

// While it lives, the calling thread does without the rights that override
// file modes (root's), so that a file without read permission is
// unreadable to it as to any user; they come back when it ends.
class NoReadOverride {
 public:
  NoReadOverride();
  ~NoReadOverride();
  NoReadOverride(const NoReadOverride&) = delete;
  NoReadOverride& operator=(const NoReadOverride&) = delete;
  // Whether the thread is without them now.
  bool without() const { return without_; }

 private:
  bool without_ = false;
  bool dropped_ = false;
  quint32 savedEffective_[2] = {0, 0};
};

class InPlaceOfFile {
 public:
  enum Kind { NamedPipe, LinkToZero, NoRight };
  static constexpr Kind kAll[] = {NamedPipe, LinkToZero, NoRight};
  static const char* Name(Kind kind);
  // The same as a word, for the names of parameterised tests.
  static const char* Id(Kind kind);
  static std::string TestName(const ::testing::TestParamInfo<Kind>& info) { return Id(info.param); }

  // Puts kind in place of path (whatever is there is taken away first); a
  // NoRight file holds contents.  The pipe is let through at the deadline.
  InPlaceOfFile(const QString& path, Kind kind, const QByteArray& contents = "data\r\n", int deadlineMs = 10000);
  ~InPlaceOfFile();
  InPlaceOfFile(const InPlaceOfFile&) = delete;
  InPlaceOfFile& operator=(const InPlaceOfFile&) = delete;

  bool made() const { return made_; }
  Kind kind() const { return kind_; }
  // Whether a reader or writer waited on the pipe until the deadline.
  bool WaitedOn() const { return waited_; }
  // Whether the path still holds what was put there (the same pipe, the
  // link, the file of mode 000 with its contents' size).
  bool Intact() const;

 private:
  void Watch(int deadlineMs);
  void WatchReading();

  QString path_;
  Kind kind_;
  qint64 size_ = 0;
  bool made_ = false;
  int pipePath_ = -1;  // O_PATH descriptor of the pipe, wherever it is moved
  std::atomic<bool> waited_{false};
  std::mutex mutex_;
  std::condition_variable ended_;
  bool done_ = false;
  std::thread watcher_;
  // NoRight as root: the thread's rights given back at the end.
  std::unique_ptr<NoReadOverride> rights_;
  // LinkToZero: the memory and file size caps given back at the end.
  bool memoryCapped_ = false, sizeCapped_ = false;
  quint64 savedDataLimit_ = 0, savedSizeLimit_ = 0;
  void (*savedSizeSignal_)(int) = nullptr;
};

// A file of the user's that is there but that the program cannot read, in
// a file's place while it lives: one the program may not read (as
// InPlaceOfFile::NoRight, holding contents) or one past the readers' cap
// (contents, then blanks up to one byte past it).
class UnreadableFile {
 public:
  enum Kind { NoRight, TooLarge };
  static constexpr Kind kAll[] = {NoRight, TooLarge};
  UnreadableFile(const QString& path, Kind kind, const QByteArray& contents);
  bool made() const { return made_; }
  // Why the program cannot read it, as it says it: "no right to read it",
  // "too large".
  const char* Why() const;
  // Whether the path holds what was put there, byte for byte; a file the
  // program may not read is given back its rights for the look.
  bool Unchanged();

 private:
  QString path_;
  Kind kind_;
  QByteArray bytes_;
  std::unique_ptr<InPlaceOfFile> noRight_;
  bool made_ = false;
};

// A link in place of one of the program's files, to a file of the user's
// outside the program folder (its own temporary folder): symbolic, hard,
// or a symbolic link to a name there where nothing is.  The program must
// never write, create nor read what it points to: it replaces the link
// with a file of its own, or leaves it as it is.
class LinkInPlace {
 public:
  enum Kind { SymbolicLink, HardLink, DanglingLink };
  static constexpr Kind kAll[] = {SymbolicLink, HardLink, DanglingLink};
  static const char* Name(Kind kind);

  // Puts kind at path (whatever is there is taken away first).
  LinkInPlace(const QString& path, Kind kind);
  LinkInPlace(const LinkInPlace&) = delete;
  LinkInPlace& operator=(const LinkInPlace&) = delete;

  bool made() const { return made_; }
  // The user's file as it was, byte for byte, and nothing created where
  // the dangling link points.
  bool UsersFileUnchanged() const;
  // Whether path holds a plain file of the folder's own now (the link
  // replaced).
  bool ReplacedByOwnFile() const;
  // What path holds (as read through it when it is a link).
  QByteArray Contents() const;

  static constexpr const char* kUsersBytes = "the user's own file\n";

 private:
  QTemporaryDir outside_;
  QString path_, users_, nowhere_;
  bool made_ = false;
};

// What a user's system may hold at a lock file's name when copies start:
// nothing, the lock file (with or without a second name), a symbolic link
// (to a file, or to nothing), a named pipe, a folder (empty or not).
enum class AtLockName { Nothing, PlainFile, SecondName, SymbolicLink, DanglingLink, NamedPipe, EmptyFolder, Folder };
inline constexpr AtLockName kAllAtLockName[] = {
    AtLockName::Nothing,      AtLockName::PlainFile, AtLockName::SecondName,  AtLockName::SymbolicLink,
    AtLockName::DanglingLink, AtLockName::NamedPipe, AtLockName::EmptyFolder, AtLockName::Folder};
const char* Describe(AtLockName kind);
// The same as a word, for the names of parameterised tests.
std::string AtLockNameId(const ::testing::TestParamInfo<AtLockName>& info);
// Puts kind at path (where nothing is); outside is a folder outside the
// program folder, which gets "users" (the file linked to, holding
// LinkInPlace::kUsersBytes) and nothing at "nowhere".
bool PutAtLockName(AtLockName kind, const QString& path, const QString& outside);

// Starts program with arguments as a user who may not read a NoRight file:
// as it is, or, when the tests run as root, as root without the rights that
// override file modes.  Its memory and file sizes are capped too (a read
// of /dev/zero fails instead of eating the machine's memory or disk).
void StartWithoutFileRights(QProcess& process, const QString& program, const QStringList& arguments = {});

}  // namespace testing_support

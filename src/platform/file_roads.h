#pragma once
// The roads by which the program reads and writes the files of its folders,
// one for each purpose.  Each says what the file it serves is there to keep,
// and keeps it whatever a user's system holds at the file's name (a link,
// symbolic or hard, to a file of the user's; a symbolic link to nothing; a
// named pipe; a device; a folder):
//
//   read     readWholeFile, readOwnFile   a reading never waits, never reads
//                                         without end, never writes
//   replace  replaceFileAtomically,       the file holds its old or its new
//            DeferredSync, writeWorkFile  contents whole; nothing is written
//                                         through what held its name
//   append   appendToLog, readLog         a log keeps its history (its last
//                                         entries past its cap) and gains
//                                         each entry once
//   lock     FileLock                     one holder at a time for a name,
//                                         also between copies that race
//
// The roads that replace, append and lock work from their folder's
// descriptor (openat, fstatat, renameat, unlinkat), so that what they
// looked at is what they act on, and none writes through a link.  The
// readers readWholeFile and readListedFile follow a link by design (a link
// to a file of the user's is read as that file); readOwnFile does not.  A
// lock holds one holder at a time while its file stays at its name: a lock
// file taken away while it is held lets the next taker hold a new one.

#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace platform {

// ---------------------------------------------------------------------------
// Reading.

// Why a reading read nothing.
enum class ReadFailure {
  None,
  Missing,     // no such file
  NotAFile,    // a folder, a named pipe, a device (a link to one included)
  TooLarge,    // more than the cap
  NoRight,     // no right to read it (or to reach its folder)
  Unreadable,  // the reading failed
  Linked,      // a link to another file (symbolic, or a second name of it)
};
// Why in words, for what the user or the log is told: "not found", "not a
// file", "too large", "no right to read it", "read error", "a link to
// another file".
QString readFailureText(ReadFailure failure);
// "<what> cannot be read (<why>)", what is said of a file that is there
// but cannot be read.
QString cannotReadText(const QString& what, ReadFailure failure);
// What the program reads whole of its own files is never larger than this.
inline constexpr qint64 kReadCap = 64 * 1024 * 1024;

// The whole file, when it is a plain file (or a link to one) of at most
// maxBytes; nullopt otherwise, with why in failure.  Nothing else is opened
// (a named pipe would hold the reading up, a device would never end) and
// never more than maxBytes + 1 bytes are read, whatever size it tells.
std::optional<QByteArray> readWholeFile(const QString& path, qint64 maxBytes = kReadCap,
                                        ReadFailure* failure = nullptr);
// The same for a file that a listing of its folder (open as folder, or
// AT_FDCWD for a name that is a path) has just found a plain file, with
// fewer calls to the system: it is opened without a stat first (still
// without waiting, and it is read only when it shows to be a plain file).
std::optional<QByteArray> readListedFile(int folder, const QString& name, qint64 maxBytes = kReadCap,
                                         ReadFailure* failure = nullptr);
// The same for a file of the program's own folders that only the program
// writes: read only when it is a plain file of its own (no link, symbolic
// or hard: Linked otherwise, and a dangling link is Missing).
std::optional<QByteArray> readOwnFile(const QString& path, qint64 maxBytes = kReadCap, ReadFailure* failure = nullptr);

// The plain files of a folder (not its subfolders, not hidden files) whose
// names end in suffix (case-sensitive), with their sizes, in name order;
// what the folder lists at once, without a stat of each file by its path.
std::vector<std::pair<QString, qint64>> listFileSizes(const QString& folder, const QString& suffix);

// ---------------------------------------------------------------------------
// Replacing a file whole.

// Where the program writes a file of its own folders aside before it renames
// it into place: the hidden ".<name>.part" beside it.  A kill between the
// write and the rename leaves it behind; nothing reads it as data, and
// sweepAside() takes it away where no writer of the folder runs.
QString asidePath(const QString& path);
// Whether a file name is such a write-aside name (a writer's own one of
// writerAsidePath included).
bool isAsideName(const QString& fileName);
// The write-aside name of a file that more than one process writes (the
// program's log): ".<name>.<this process>.part", so that no two writers
// ever write through one name.
QString writerAsidePath(const QString& path);
// Takes away the write-aside files in folder (not in its subfolders); how
// many it took.
int sweepAside(const QString& folder);

// Writes all of bytes to fd, again after an interruption; errno tells what failed.
bool writeAll(int fd, const QByteArray& bytes);

// Whether a write failed for want of space (a full disk or a used-up quota),
// and the words for why a write failed: "disk full" then, else the
// system's text.
bool isDiskFull(int error);
QString writeErrorText(int error);
// Whether why, as the writers below give it, says that the disk was full.
bool saysDiskFull(const QString& why);

// Creates path anew, a plain file of the program's own, open for writing
// (close-on-exec): whatever holds the name is taken away first as
// freeName() does, and the creation follows nothing and opens nothing that
// is there.  For names that are the program's alone (a write-aside name, a
// staging folder's).  -1 with errno set on failure.
int createFileAnew(const QString& path, int mode = 0644);

// Frees one of the program's names of whatever holds it, never opening it:
// a file, a link (hard or symbolic), a named pipe or a device is removed; a
// folder removed when empty and else moved aside to the first free
// "<name>.damaged", "<name>.2.damaged" ... (its path then in setAside,
// which is empty otherwise).  0, or the error of the failed freeing.  Only
// for names that hold no data of the user's.
int freeName(const QString& path, QString* setAside = nullptr);

// Replaces path's contents with bytes through tempPath: the temporary file
// is created anew, written, flushed to disk, checked and renamed over path,
// so that path holds either its old or its new contents whole, whatever
// happens (a full disk included).  tempPath is the writer's own name:
// whatever holds it is freed as freeName() frees it, never opened nor
// written through; the file is then created where nothing is, the name
// freed again, a few times at most, should something take it in between.
// What held path (a link, a named pipe) is replaced by the rename, never
// written through.  On failure path is untouched, nothing stays at
// tempPath, and why (when given) says what failed ("disk full" when there
// was no room).  With syncFolder false the rename is made durable later, by
// one syncFolder() call for many files written into the same folder.
bool replaceFileAtomically(const QString& path, const QString& tempPath, const QByteArray& bytes,
                           QString* why = nullptr, bool syncFolder = true);
// The same through asidePath(path).
bool replaceFileAtomically(const QString& path, const QByteArray& bytes, QString* why = nullptr,
                           bool syncFolder = true);

// Makes the renames into a folder durable.
void syncFolder(const QString& folder);

// Writes a work file: bytes written aside and renamed over path, without
// waiting for the disk, so that whatever held the name (a leftover, a link
// to a file of the user's, a named pipe) is replaced, never written
// through.  Its folder is made when it is missing.  On failure nothing of
// the work file stays (an old one is taken away: it no longer holds the
// work) and why says what failed, naming path ("cannot write <path>:
// disk full" when there was no room, "...: not a file" for a folder there).
bool writeWorkFile(const QString& path, const QByteArray& bytes, QString* why = nullptr);

// The work files of one run of work (a warning check writes two for every
// product it takes in), each written as writeWorkFile writes it, their
// folder opened once for the run: again only when the folder at its name
// is no longer the one open (taken away, made anew, another path).
class WorkFiles {
 public:
  WorkFiles() = default;
  WorkFiles(const WorkFiles&) = delete;
  WorkFiles& operator=(const WorkFiles&) = delete;
  ~WorkFiles();

  bool write(const QString& path, const QByteArray& bytes, QString* why = nullptr);

 private:
  void close();
  QString folder_;  // the folder open, as its files' paths name it
  int dir_ = -1;
  quint64 device_ = 0, inode_ = 0;
};

// The files of one run of work (a warning check), each written whole into
// place as replaceFileAtomically writes it but without waiting for the disk
// file by file: the program's own end (a crash, a kill) never leaves one
// empty or cut, and flush() makes them all durable on the disk together,
// their data first and then each folder once.  Writes queued with
// replaceAfter() are made only once everything before them is on the disk
// (a record that says the files it stands for are there).  The destructor
// flushes what is left.
class DeferredSync {
 public:
  DeferredSync();
  DeferredSync(const DeferredSync&) = delete;
  DeferredSync& operator=(const DeferredSync&) = delete;
  ~DeferredSync();

  // Writes path through tempPath as replaceFileAtomically does (tempPath
  // created anew, a failure leaves path as it was and nothing at tempPath),
  // its flush to the disk started but not waited for.
  bool replace(const QString& path, const QString& tempPath, const QByteArray& bytes, QString* why = nullptr);
  // The same through asidePath(path).
  bool replace(const QString& path, const QByteArray& bytes, QString* why = nullptr);
  // Writes path (through asidePath(path)) at the next flush, once the files
  // written before are on the disk.
  void replaceAfter(const QString& path, const QByteArray& bytes);

  // Makes the files written so far durable, then writes the queued ones and
  // makes them durable too.  A file that cannot be flushed is taken away
  // (it may not be whole after a power loss) and the queued writes are
  // dropped.  The empty text when all went well, else what failed first.
  QString flush();

 private:
  struct Written {
    QString path;
    quint64 device = 0, inode = 0;  // the file written, while the name holds it
  };
  QString flushWritten();
  struct Folders;
  std::unique_ptr<Folders> folders_;  // the folders written into, each open once for the run
  std::vector<Written> written_;
  std::vector<std::pair<QString, QByteArray>> after_;
};

// ---------------------------------------------------------------------------
// Appending to a log.

// The size at which a log of the program is cut, and how much of its end it
// keeps then: its last entries.
inline constexpr qint64 kLogCap = 4 * 1024 * 1024;
inline constexpr qint64 kLogTail = 1024 * 1024;

// A log's history as it is kept: the whole file when it is at most kLogCap
// bytes, else its last kLogTail bytes from the start of a line.  The log is
// read where it is a plain file, also one with a second name or behind a
// symbolic link (what it holds is the log's history); a link to nothing is
// Missing, and what is no file (a named pipe, a device, a folder) is never
// opened: NotAFile.
std::optional<QByteArray> readLog(const QString& path, ReadFailure* failure = nullptr);

// Appends bytes to the log at path, so that it keeps its history and gains
// the entry once.  A plain file of the folder's own is appended to (opened
// without following a link nor waiting); not there, it is created.  A log
// that would pass kLogCap is replaced by its last kLogTail bytes from the
// start of a line, and bytes.  A log that must not be written through (a
// second name of a file, a symbolic link to one) has its history carried
// over: it is replaced, as replaceFileAtomically replaces a file through
// writerAsidePath(), by a plain file of its own holding what it held and
// bytes, and the other name keeps its file as it was; a symbolic link to
// nothing is replaced by a new log.  An entry that cannot be written whole
// (a full disk) is taken back, the log cut to the size it had, so that the
// next entry never follows half of one (the log's writers take turns: one
// writer, or its lock).  What is no file (a named pipe, a device, a
// folder, a link to one) is left as it is: false, why ending in "not a
// file"; another failure says the system's words ("disk full" when there
// was no room), why naming path.
bool appendToLog(const QString& path, const QByteArray& bytes, QString* why = nullptr);

// ---------------------------------------------------------------------------
// Locking.

// An advisory lock on a lock file, held from construction to destruction,
// shared by every process that locks the same name.  The kernel drops it
// when the process ends, so a crash never leaves it behind.  What it keeps
// is that one holder at a time holds the name; the lock file holds no data.
//
// - A plain file at the name is locked as it is, whatever other names it
//   has: nothing is ever written through it, and it is never taken away (a
//   copy may hold it).
// - Nothing there: the lock file is created.
// - What is no plain file (a symbolic link, to a file or to nothing, a named
//   pipe, a device, a folder) cannot be locked without opening through it:
//   it is set aside (a folder with contents moved to "<name>.damaged") and
//   the lock file created anew, but only while the lock's folder itself is
//   locked, which every taker of a lock of that folder does before it sets
//   anything aside; so no two takers that race can each end up holding a
//   file of the name.
// - A lock file the program may not open (a copy run as another user may
//   hold it) is left as it is, and the lock is not taken.
class FileLock {
 public:
  enum class Wait { Block, DontBlock };
  // Why a lock could not be taken, when it is not held by another.
  enum class Trouble {
    None,
    Folder,     // its folder cannot be opened or written
    NoRight,    // a lock file there that the program may not open
    NameTaken,  // something keeps taking the name (or the folder's lock) as it is taken
  };
  explicit FileLock(const QString& path, Wait wait = Wait::Block);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  bool locked() const { return fd_ >= 0; }
  // The lock file could not be opened or created (as opposed to being held by another).
  bool unavailable() const { return trouble_ != Trouble::None; }
  Trouble trouble() const { return trouble_; }
  // Why then, naming the lock file: "<path>: <why>".
  const QString& failure() const { return failure_; }

 private:
  int fd_ = -1;
  Trouble trouble_ = Trouble::None;
  QString failure_;
};

// An exclusive lock on a folder itself, held from construction to
// destruction: what the lock road takes while it sets aside what is no
// plain file at a lock's name, and what a log's writers hold instead of the
// log's lock when that lock file cannot be taken.  It waits at most
// waitMs for another holder.
class FolderLock {
 public:
  explicit FolderLock(const QString& folder, int waitMs = 5000);
  ~FolderLock();
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;
  bool locked() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

}  // namespace platform

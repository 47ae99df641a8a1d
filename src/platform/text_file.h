#pragma once
// Line-oriented text files as the program keeps them: lines ended by
// CR LF when written; CR LF or LF accepted when read.  Text is UTF-8; a
// line that is not valid UTF-8 (a file of an older release, a hand-edited
// accent) is read as Latin-1 and, while it stays unchanged, written back
// with its own bytes.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>
#include <vector>

namespace platform {

// Why readWholeFile read nothing.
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

// The last maxBytes of a file (the whole file when it is shorter), when it
// is a plain file (or a link to one); nullopt otherwise, with why in
// failure.  What is not a plain file is never opened, as above.
std::optional<QByteArray> readFileTail(const QString& path, qint64 maxBytes, ReadFailure* failure = nullptr);

// The same two for a file of the program's own folders that only the
// program writes: read only when it is a plain file of its own (no link,
// symbolic or hard: Linked otherwise, and a dangling link is Missing).
std::optional<QByteArray> readOwnFile(const QString& path, qint64 maxBytes = kReadCap, ReadFailure* failure = nullptr);
std::optional<QByteArray> readOwnFileTail(const QString& path, qint64 maxBytes, ReadFailure* failure = nullptr);

// The plain files of a folder (not its subfolders, not hidden files) whose
// names end in suffix (case-sensitive), with their sizes, in name order;
// what the folder lists at once, without a stat of each file by its path.
std::vector<std::pair<QString, qint64>> listFileSizes(const QString& folder, const QString& suffix);

// The file's lines without their line ends; nullopt when it cannot be read.
// A final line without a line end is a line; a final line end starts none.
std::optional<QStringList> readLines(const QString& path);
// The same for bytes already read.
QStringList splitLines(const QByteArray& bytes);

// Every line followed by CR LF.
QByteArray joinLines(const QStringList& lines);

// One line's text, and its bytes as joinLines writes them.
QString decodeLine(const QByteArray& bytes);
QByteArray encodeLine(const QString& line);

// Where the program writes a file of its own folders aside before it renames
// it into place: the hidden ".<name>.part" beside it.  A kill between the
// write and the rename leaves it behind; nothing reads it as data, and
// sweepAside() takes it away where no writer of the folder runs.
QString asidePath(const QString& path);
// Whether a file name is such a write-aside name.
bool isAsideName(const QString& fileName);
// Takes away the write-aside files in folder (not in its subfolders); how
// many it took.
int sweepAside(const QString& folder);

// Whether a write failed for want of space (a full disk or a used-up quota),
// and the words for why a write failed: "disk full" then, else the
// system's text.
bool isDiskFull(int error);
QString writeErrorText(int error);
// Whether why, as the writers below give it, says that the disk was full.
bool saysDiskFull(const QString& why);

// The roads by which the program writes the files of its own folders.
// Each writes only a plain file of the folder's own: what holds the name
// otherwise (a link, symbolic or hard, to a file of the user's; a named
// pipe; a device) is never opened for writing, written through nor waited
// on.  To read: readWholeFile, and readOwnFile for a file only the program
// writes.  To replace a file whole: replaceFileAtomically and DeferredSync.
// A work file: writeWorkFile.  A log: appendToFile and appendToLog (and
// galecrest.log's own road, WriteLogEntry in shell/log.h).  A lock:
// FileLock (file_lock.h).

// Creates path anew, a plain file of the program's own, open for writing
// (close-on-exec): whatever holds the name is taken away first as
// replaceFileAtomically does with its temporary name, and the creation
// follows nothing and opens nothing that is there.  For names that are the
// program's alone (a write-aside name, a staging folder's).  -1 with errno
// set on failure.
int createFileAnew(const QString& path, int mode = 0644);

// Frees one of the program's names of whatever holds it, never opening it:
// a file, a link (hard or symbolic), a named pipe or a device is removed; a
// folder removed when empty and else moved aside to the first free
// "<name>.damaged", "<name>.2.damaged" ...  0, or the error of the failed
// freeing.
int freeName(const QString& path);

// What openOwnFile takes away when it holds the name: a link to a file (or
// to nothing) only, or anything that is not a plain file of the folder's
// own (for a name that holds no data, a lock's).  A plain file of its own
// that the program may not open is never taken away (it may be the lock of
// a copy run as another user): the opening fails with the system's words.
enum class FreeWhat { LinksToFiles, Anything };
// Opens a plain file of the folder's own at path as open(2) does with flags
// (O_WRONLY or O_RDWR, O_APPEND as wanted), without following a link nor
// waiting; created (O_CREAT | O_EXCL | O_NOFOLLOW) when nothing is there.
// What freeWhat says is taken away and the file created anew; what else is
// no plain file of its own (with LinksToFiles: a named pipe, a device, a
// folder, a link to one) is left as it is, and notAFile says so.  The
// descriptor (close-on-exec), or -1 with errno set.
int openOwnFile(const QString& path, int flags, FreeWhat freeWhat, bool* notAFile = nullptr, int mode = 0644);

// Writes a work file: bytes written aside and renamed over path, without
// waiting for the disk, so that whatever held the name (a leftover, a link
// to a file of the user's, a named pipe) is replaced, never written
// through.  Its folder is made when it is missing.  On failure nothing of
// the work file stays (an old one is taken away: it no longer holds the
// work) and why says what failed, naming path ("cannot write <path>:
// disk full" when there was no room, "...: not a file" for a folder there).
bool writeWorkFile(const QString& path, const QByteArray& bytes, QString* why = nullptr);

// Appends bytes to path, as a log is written: only to a plain file of the
// folder's own (opened without following a link, nor waiting).  Not there,
// it is created.  A link to a file (symbolic, hard, or a symbolic one to
// nothing) is taken away and the file created anew in its place: the
// user's file is left as it is.  What is no file (a named pipe, a device, a
// folder, a link to one) is left as it is: false, why ending in "not a
// file"; another failure says the system's words ("disk full" when there
// was no room).
bool appendToFile(const QString& path, const QByteArray& bytes, QString* why = nullptr);

// The size at which a log of the program is cut, and how much of its end it
// keeps then: its last entries.
inline constexpr qint64 kLogCap = 4 * 1024 * 1024;
inline constexpr qint64 kLogTail = 1024 * 1024;
// A log as it is kept: read whole as readOwnFile reads it when it is at
// most kLogCap bytes, else its last kLogTail bytes.
std::optional<QByteArray> readLog(const QString& path, ReadFailure* failure = nullptr);
// appendToFile for a log with a cap: a log that would pass kLogCap is
// replaced (as replaceFileAtomically does) by its last kLogTail bytes from
// the start of a line, and bytes.
bool appendToLog(const QString& path, const QByteArray& bytes, QString* why = nullptr);

// Replaces path's contents with bytes through tempPath: the temporary file
// is created anew, written, flushed to disk, checked and renamed over path,
// so that path holds either its old or its new contents whole, whatever
// happens (a full disk included).  tempPath is the writer's own name:
// whatever holds it (a leftover, a link to another file, hard or symbolic,
// a named pipe, a device) is removed, never opened nor written through, and
// a folder there is removed when empty or else moved aside to
// "<tempPath>.damaged"; the file is then created where nothing is
// (O_CREAT | O_EXCL | O_NOFOLLOW), the name freed again, a few times at
// most, should something take it in between.  On failure path is
// untouched, nothing stays at tempPath, and why (when given) says what
// failed ("disk full" when there was no room).
// With syncFolder false the rename is made durable later, by one
// syncFolder() call for many files written into the same folder.
bool replaceFileAtomically(const QString& path, const QString& tempPath, const QByteArray& bytes,
                           QString* why = nullptr, bool syncFolder = true);
// The same through asidePath(path).
bool replaceFileAtomically(const QString& path, const QByteArray& bytes, QString* why = nullptr,
                           bool syncFolder = true);

// Makes the renames into a folder durable.
void syncFolder(const QString& folder);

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
  DeferredSync() = default;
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
  std::vector<Written> written_;
  std::vector<std::pair<QString, QByteArray>> after_;
};

}  // namespace platform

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
};
// Why in words, for what the user or the log is told: "not found", "not a
// file", "too large", "no right to read it", "read error".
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

// Opens path for writing as open(2) does with flags (O_WRONLY or O_RDWR,
// with O_CREAT, O_TRUNC and O_APPEND as wanted), but only a plain file (or
// a link to one) or one not there yet: what is not a plain file (a named
// pipe, a device, a folder, a link to one) is never opened for writing nor
// waited on, and notAFile says so.  The descriptor (close-on-exec), or -1
// with errno set.
int openPlainFileForWriting(const QString& path, int flags, bool* notAFile = nullptr, int mode = 0644);

// Writes bytes into path in place (created, or emptied first), without
// waiting for the disk: for work files, which a failure may leave empty or
// cut.  False on failure, with why ("disk full" when there was no room,
// "not a file" for what is no plain file).
bool writeFileInPlace(const QString& path, const QByteArray& bytes, QString* why = nullptr);

// Appends bytes to path (created when it is not there), as a log is
// written; false on failure, with why as writeFileInPlace gives it.
bool appendToFile(const QString& path, const QByteArray& bytes, QString* why = nullptr);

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
  QString flushWritten();
  std::vector<QString> written_;
  std::vector<std::pair<QString, QByteArray>> after_;
};

}  // namespace platform

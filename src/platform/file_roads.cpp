#include "file_roads.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// ---------------------------------------------------------------------------
// A name in its folder: the folder open as a descriptor, and the name in it.
// Every look at the name and every act on it goes through the descriptor.

class AtName {
 public:
  explicit AtName(const QString& path) {
    const QFileInfo info(path);
    name_ = QFile::encodeName(info.fileName());
    // The folder itself may well be a link the user made (the program
    // folder elsewhere): it is followed; the name in it never is.
    dir_ = ::open(QFile::encodeName(info.path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir_ < 0) error_ = errno;
  }
  // A name in the folder open as dir (which the caller keeps open).
  AtName(int dir, const QString& path)
      : dir_(dir), error_(dir >= 0 ? 0 : EBADF), name_(QFile::encodeName(QFileInfo(path).fileName())), owns_(false) {}
  // Another name in the same folder as sibling, through its descriptor.
  AtName(const AtName& sibling, const QString& path)
      : dir_(sibling.dir_),
        error_(sibling.error_),
        name_(QFile::encodeName(QFileInfo(path).fileName())),
        owns_(false) {}
  ~AtName() {
    if (owns_ && dir_ >= 0) ::close(dir_);
  }
  AtName(const AtName&) = delete;
  AtName& operator=(const AtName&) = delete;

  bool open() const { return dir_ >= 0; }
  // Why the folder could not be opened.
  int error() const { return error_; }
  int dir() const { return dir_; }
  const char* name() const { return name_.constData(); }

  // What holds the name, not following a link; false (errno set) when nothing
  // or it cannot be looked at.
  bool Look(struct stat& info) const { return ::fstatat(dir_, name(), &info, AT_SYMLINK_NOFOLLOW) == 0; }
  // What a link at the name leads to.
  bool LookThrough(struct stat& info) const { return ::fstatat(dir_, name(), &info, 0) == 0; }
  int Open(int flags, int mode = 0) const { return ::openat(dir_, name(), flags | O_CLOEXEC, mode); }

 private:
  int dir_ = -1;
  int error_ = 0;
  QByteArray name_;
  bool owns_ = true;
};

bool SameFolder(const QString& a, const QString& b) { return QFileInfo(a).path() == QFileInfo(b).path(); }

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Frees the name of whatever holds it, never opening it (see freeName).
int FreeAt(const AtName& at, QByteArray* setAside = nullptr) {
  struct stat info {};
  if (!at.Look(info)) return errno == ENOENT ? 0 : errno;
  if (!S_ISDIR(info.st_mode)) return ::unlinkat(at.dir(), at.name(), 0) == 0 || errno == ENOENT ? 0 : errno;
  if (::unlinkat(at.dir(), at.name(), AT_REMOVEDIR) == 0) return 0;
  int error = errno;
  for (int n = 1; n <= 20; ++n) {
    const QByteArray aside = QByteArray(at.name()) + (n == 1 ? QByteArray() : "." + QByteArray::number(n)) + ".damaged";
    struct stat there {};
    if (::fstatat(at.dir(), aside.constData(), &there, AT_SYMLINK_NOFOLLOW) == 0) continue;
    if (::renameat(at.dir(), at.name(), at.dir(), aside.constData()) == 0) {
      if (setAside) *setAside = aside;
      return 0;
    }
    error = errno;
  }
  return error;
}

// How often a name is freed again when something took it between its
// freeing and its creation, or a file is looked at again when something
// took its name between the look and the opening.
constexpr int kTries = 8;

// Creates the name anew (see createFileAnew).
int CreateAnewAt(const AtName& at, int mode) {
  for (int attempt = 0; attempt < kTries; ++attempt) {
    const int freeing = FreeAt(at);
    const int fd = at.Open(O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, mode);
    if (fd >= 0 || errno != EEXIST) return fd;
    // Still there, for the freeing failed: why it failed.
    if (freeing != 0) {
      errno = freeing;
      return -1;
    }
  }
  errno = EEXIST;
  return -1;
}

// ---------------------------------------------------------------------------
// Reading.

ReadFailure OpenFailure(int error) {
  return error == ENOENT || error == ENOTDIR ? ReadFailure::Missing
         : error == EACCES || error == EPERM ? ReadFailure::NoRight
                                             : ReadFailure::Unreadable;
}

// The whole of an open file (which it closes) when it is a plain file of
// at most maxBytes.
std::optional<QByteArray> ReadOpened(int fd, qint64 maxBytes, ReadFailure& why) {
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    why = ReadFailure::NotAFile;
    return std::nullopt;
  }
  // The size the file has now, and more if it grows (or tells none, as
  // the system's own files do), up to one byte past the cap.
  const qint64 limit = maxBytes + 1;
  QByteArray bytes(qsizetype(std::min<qint64>(qint64(info.st_size) + 1, limit)), Qt::Uninitialized);
  qsizetype have = 0;
  for (;;) {
    if (have == bytes.size()) {
      if (have >= limit) break;
      bytes.resize(qsizetype(std::min<qint64>(qint64(bytes.size()) * 2 + 4096, limit)));
    }
    const ssize_t got = ::read(fd, bytes.data() + have, size_t(bytes.size() - have));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      ::close(fd);
      why = ReadFailure::Unreadable;
      return std::nullopt;
    }
    if (got == 0) break;
    have += got;
    // The size it told, and room left: its end (no read more to learn it).
    if (have < bytes.size() && info.st_size > 0 && have == qint64(info.st_size)) break;
  }
  ::close(fd);
  if (have > maxBytes) {
    why = ReadFailure::TooLarge;
    return std::nullopt;
  }
  bytes.truncate(have);
  return bytes;
}

// The last maxBytes of an open plain file (which it closes).
std::optional<QByteArray> ReadTail(int fd, qint64 maxBytes, ReadFailure& why) {
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    why = ReadFailure::NotAFile;
    return std::nullopt;
  }
  const qint64 from = std::max<qint64>(0, qint64(info.st_size) - maxBytes);
  QByteArray bytes(qsizetype(qint64(info.st_size) - from), Qt::Uninitialized);
  qsizetype have = 0;
  while (have < bytes.size()) {
    const ssize_t got = ::pread(fd, bytes.data() + have, size_t(bytes.size() - have), off_t(from + have));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      ::close(fd);
      why = ReadFailure::Unreadable;
      return std::nullopt;
    }
    if (got == 0) break;  // cut meanwhile
    have += got;
  }
  ::close(fd);
  bytes.truncate(have);
  return bytes;
}

// Opens path for reading when it is a plain file (or a link to one), with
// its size; what is not a plain file is not opened at all.  -1, with why,
// otherwise.
int OpenPlainForReading(const QString& path, qint64* size, ReadFailure& why) {
  // Read with the system's calls: a stat, an open, the reads and a close
  // (the program reads thousands of small files in a check).
  const QByteArray native = QFile::encodeName(path);
  struct stat info {};
  if (::stat(native.constData(), &info) != 0) {
    why = OpenFailure(errno);
    return -1;
  }
  if (!S_ISREG(info.st_mode)) {
    why = ReadFailure::NotAFile;
    return -1;
  }
  if (size) *size = qint64(info.st_size);
  // (Without waiting, should a pipe have taken the file's place meanwhile.)
  const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) why = OpenFailure(errno);
  return fd;
}

// What a link at the name leads to, for a reader that does not follow it:
// Linked to a plain file, NotAFile to anything else, Missing to nothing.
ReadFailure LinkFailure(const AtName& at) {
  struct stat target {};
  if (!at.LookThrough(target)) return OpenFailure(errno);
  return S_ISREG(target.st_mode) ? ReadFailure::Linked : ReadFailure::NotAFile;
}

// Opens the name for reading when it is a plain file of its own (no link,
// symbolic or hard), with its size; nothing else is opened.  -1, with why,
// otherwise.
int OpenOwnForReading(const QString& path, qint64* size, ReadFailure& why) {
  const AtName at(path);
  if (!at.open()) {
    why = OpenFailure(at.error());
    return -1;
  }
  struct stat info {};
  if (!at.Look(info)) {
    why = OpenFailure(errno);
    return -1;
  }
  if (S_ISLNK(info.st_mode)) {
    why = LinkFailure(at);
    return -1;
  }
  if (!S_ISREG(info.st_mode)) {
    why = ReadFailure::NotAFile;
    return -1;
  }
  if (info.st_nlink != 1) {
    why = ReadFailure::Linked;
    return -1;
  }
  const int fd = at.Open(O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY);
  if (fd < 0) {
    why = errno == ELOOP ? ReadFailure::Linked : OpenFailure(errno);
    return -1;
  }
  // What took the name meanwhile is not read.
  struct stat opened {};
  if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode) || opened.st_nlink != 1 || !SameFile(opened, info)) {
    ::close(fd);
    why = ReadFailure::NotAFile;
    return -1;
  }
  if (size) *size = qint64(opened.st_size);
  return fd;
}

// How a reader opens its file: OpenPlainForReading or OpenOwnForReading.
using Opener = int (*)(const QString& path, qint64* size, ReadFailure& why);

// The whole file as opener opens it, when it is at most maxBytes.
std::optional<QByteArray> ReadWholeBy(Opener opener, const QString& path, qint64 maxBytes, ReadFailure* failure) {
  ReadFailure ignored;
  ReadFailure& why = failure ? *failure : ignored;
  why = ReadFailure::None;
  qint64 size = 0;
  const int fd = opener(path, &size, why);
  if (fd < 0) return std::nullopt;
  if (size > maxBytes) {
    ::close(fd);
    why = ReadFailure::TooLarge;
    return std::nullopt;
  }
  return ReadOpened(fd, maxBytes, why);
}

// Drops what precedes the first whole line of a log's tail.
void FromALinesStart(QByteArray& tail) {
  const qsizetype start = tail.indexOf('\n');
  if (start >= 0) tail.remove(0, start + 1);
}

// The kept part of a log read from an open plain file (which it closes):
// all of it up to kLogCap, else its last kLogTail bytes from a line's start
// (as large as it is when the reading begins).
std::optional<QByteArray> ReadKeptLog(int fd, ReadFailure& why) {
  struct stat info {};
  const bool whole = ::fstat(fd, &info) == 0 && qint64(info.st_size) <= kLogCap;
  std::optional<QByteArray> kept = ReadTail(fd, whole ? kLogCap : kLogTail, why);
  if (kept && !whole) FromALinesStart(*kept);
  return kept;
}

}  // namespace

std::optional<QByteArray> readWholeFile(const QString& path, qint64 maxBytes, ReadFailure* failure) {
  return ReadWholeBy(OpenPlainForReading, path, maxBytes, failure);
}

std::optional<QByteArray> readOwnFile(const QString& path, qint64 maxBytes, ReadFailure* failure) {
  return ReadWholeBy(OpenOwnForReading, path, maxBytes, failure);
}

std::optional<QByteArray> readListedFile(int folder, const QString& name, qint64 maxBytes, ReadFailure* failure) {
  ReadFailure ignored;
  ReadFailure& why = failure ? *failure : ignored;
  why = ReadFailure::None;
  const int fd = ::openat(folder, QFile::encodeName(name).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    why = OpenFailure(errno);
    return std::nullopt;
  }
  return ReadOpened(fd, maxBytes, why);
}

QString readFailureText(ReadFailure failure) {
  switch (failure) {
    case ReadFailure::None:
      break;
    case ReadFailure::Missing:
      return QStringLiteral("not found");
    case ReadFailure::NotAFile:
      return QStringLiteral("not a file");
    case ReadFailure::TooLarge:
      return QStringLiteral("too large");
    case ReadFailure::NoRight:
      return QStringLiteral("no right to read it");
    case ReadFailure::Unreadable:
      return QStringLiteral("read error");
    case ReadFailure::Linked:
      return QStringLiteral("a link to another file");
  }
  return QString();
}

QString cannotReadText(const QString& what, ReadFailure failure) {
  return what + QStringLiteral(" cannot be read (") + readFailureText(failure) + QLatin1Char(')');
}

std::vector<std::pair<QString, qint64>> listFileSizes(const QString& folder, const QString& suffix) {
  std::vector<std::pair<QString, qint64>> files;
  DIR* dir = ::opendir(QFile::encodeName(folder).constData());
  if (!dir) return files;
  const QByteArray end = QFile::encodeName(suffix);
  const int fd = ::dirfd(dir);
  while (const dirent* entry = ::readdir(dir)) {
    const QByteArray name(entry->d_name);
    if (name.startsWith('.') || !name.endsWith(end)) continue;
    if (entry->d_type != DT_REG && entry->d_type != DT_UNKNOWN) continue;
    struct stat info {};
    if (::fstatat(fd, entry->d_name, &info, 0) != 0 || !S_ISREG(info.st_mode)) continue;
    files.emplace_back(QFile::decodeName(name), qint64(info.st_size));
  }
  ::closedir(dir);
  std::sort(files.begin(), files.end());
  return files;
}

// ---------------------------------------------------------------------------
// Replacing.

bool writeAll(int fd, const QByteArray& bytes) {
  qsizetype done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += n;
  }
  return true;
}

namespace {

// How far a write goes towards the disk before it returns: waited for,
// started (flushed later), or left to the system (work files).
enum class Flush { Wait, Start, None };

// Writes everything, flushes it to the disk as asked and checks the size
// that arrived; errno tells what failed.
bool WriteAllAndSync(int fd, const QByteArray& bytes, Flush flush) {
  if (!writeAll(fd, bytes)) return false;
  if (flush == Flush::Wait) {
    if (::fdatasync(fd) != 0) return false;
  } else if (flush == Flush::Start) {
#ifdef __linux__
    ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);  // only a start: flush() waits
#endif
  }
  struct stat written {};
  if (::fstat(fd, &written) != 0) return false;
  if (written.st_size != bytes.size()) {
    errno = EIO;
    return false;
  }
  return true;
}

bool Failed(QString* why, const QString& what) {
  if (why) *why = what + QStringLiteral(": ") + writeErrorText(errno);
  return false;
}

bool NotAFileFailure(QString* why, const QString& path) {
  if (why) *why = QStringLiteral("cannot write ") + path + QStringLiteral(": not a file");
  return false;
}

// Writes path through tempPath, created anew, and renames it over path
// (keeping the mode of the plain file it replaces, but for a work file);
// what the file became is in written.  False, with why and the error, on a
// failure, which leaves path as it was and nothing at tempPath.
bool WriteAndRename(const QString& path, const QString& tempPath, const QByteArray& bytes, QString* why, Flush flush,
                    struct stat* written = nullptr, int* failure = nullptr, int folder = -1) {
  auto fail = [&](const QString& what, int error) {
    if (failure) *failure = error;
    errno = error;
    return Failed(why, what);
  };
  // (folder: the one both names are in, open already.)
  const AtName temp = folder >= 0 ? AtName(folder, tempPath) : AtName(tempPath);
  if (!temp.open()) return fail(QStringLiteral("cannot create ") + tempPath, temp.error());
  const AtName target = SameFolder(tempPath, path) ? AtName(temp, path) : AtName(path);
  if (!target.open()) return fail(QStringLiteral("cannot replace ") + path, target.error());
  const int fd = CreateAnewAt(temp, 0644);
  if (fd < 0) return fail(QStringLiteral("cannot create ") + tempPath, errno);
  // From here on a failure takes the write-aside file away.
  auto undo = [&](const QString& what, int error) {
    ::unlinkat(temp.dir(), temp.name(), 0);
    return fail(what, error);
  };
  // A work file (written without a flush) is the program's alone: it takes
  // the program's mode, never one that what held its name had.
  struct stat old {};
  if (flush != Flush::None && target.Look(old) && S_ISREG(old.st_mode))
    ::fchmod(fd, old.st_mode & 07777);  // keep the file's mode
  bool done = WriteAllAndSync(fd, bytes, flush);
  int error = errno;
  if (done && written && ::fstat(fd, written) != 0) {
    done = false;
    error = errno;
  }
  if (::close(fd) != 0 && done) return undo(QStringLiteral("cannot write ") + tempPath, errno);
  if (!done) return undo(QStringLiteral("cannot write ") + tempPath, error);
  if (::renameat(temp.dir(), temp.name(), target.dir(), target.name()) != 0)
    return undo(QStringLiteral("cannot replace ") + path, errno);
  return true;
}

}  // namespace

QString asidePath(const QString& path) {
  const QFileInfo info(path);
  return info.path() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".part");
}

QString writerAsidePath(const QString& path) {
  const QFileInfo info(path);
  return info.path() + QStringLiteral("/.") + info.fileName() + QLatin1Char('.') + QString::number(::getpid()) +
         QStringLiteral(".part");
}

bool isAsideName(const QString& fileName) {
  return fileName.size() > 6 && fileName.startsWith(QLatin1Char('.')) && fileName.endsWith(QLatin1String(".part"));
}

int sweepAside(const QString& folder) {
  const QDir dir(folder);
  int swept = 0;
  for (const QFileInfo& entry :
       dir.entryInfoList({QStringLiteral(".*.part")}, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
    if (isAsideName(entry.fileName()) && (entry.isFile() || entry.isSymLink()) && QFile::remove(entry.filePath()))
      ++swept;
  return swept;
}

bool isDiskFull(int error) { return error == ENOSPC || error == EDQUOT; }

QString writeErrorText(int error) {
  if (isDiskFull(error)) return QStringLiteral("disk full");
  return QString::fromLocal8Bit(::strerror(error));
}

bool saysDiskFull(const QString& why) { return why.endsWith(QLatin1String(": disk full")); }

void syncFolder(const QString& folder) {
  int dir = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
}

int freeName(const QString& path, QString* setAside) {
  const AtName at(path);
  if (!at.open()) return at.error() == ENOENT ? 0 : at.error();
  QByteArray aside;
  const int error = FreeAt(at, &aside);
  if (setAside)
    *setAside = aside.isEmpty() ? QString() : QFileInfo(path).path() + QLatin1Char('/') + QFile::decodeName(aside);
  return error;
}

int createFileAnew(const QString& path, int mode) {
  const AtName at(path);
  if (!at.open()) {
    errno = at.error();
    return -1;
  }
  return CreateAnewAt(at, mode);
}

namespace {

// writeWorkFile through its folder open as folder (-1: opened here, and
// made when it is missing).
bool WriteWorkFileIn(int folder, const QString& path, const QByteArray& bytes, QString* why) {
  int error = 0;
  bool written = WriteAndRename(path, asidePath(path), bytes, nullptr, Flush::None, nullptr, &error, folder);
  if (!written && folder < 0 && error == ENOENT && QDir().mkpath(QFileInfo(path).absolutePath()))
    written = WriteAndRename(path, asidePath(path), bytes, nullptr, Flush::None, nullptr, &error);
  if (written) return true;
  // What no longer holds the work is taken away (and the room it took).
  const AtName at = folder >= 0 ? AtName(folder, path) : AtName(path);
  struct stat info {};
  if (at.open() && at.Look(info) && S_ISDIR(info.st_mode)) return NotAFileFailure(why, path);
  if (at.open()) ::unlinkat(at.dir(), at.name(), 0);
  errno = error;
  return Failed(why, QStringLiteral("cannot write ") + path);
}

}  // namespace

bool writeWorkFile(const QString& path, const QByteArray& bytes, QString* why) {
  return WriteWorkFileIn(-1, path, bytes, why);
}

WorkFiles::~WorkFiles() { close(); }

void WorkFiles::close() {
  if (dir_ >= 0) ::close(dir_);
  dir_ = -1;
}

bool WorkFiles::write(const QString& path, const QByteArray& bytes, QString* why) {
  const QString folder = QFileInfo(path).path();
  const QByteArray name = QFile::encodeName(folder);
  // The folder open while its name still leads to it (a look, no opening).
  struct stat there {};
  if (dir_ >= 0 && (folder != folder_ || ::stat(name.constData(), &there) != 0 || quint64(there.st_dev) != device_ ||
                    quint64(there.st_ino) != inode_))
    close();
  if (dir_ < 0) {
    int fd = ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT && QDir().mkpath(QFileInfo(path).absolutePath()))
      fd = ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct stat opened {};
    if (fd >= 0 && ::fstat(fd, &opened) != 0) {
      ::close(fd);
      fd = -1;
    }
    // Not to be opened: the work file's own road says why.
    if (fd < 0) return WriteWorkFileIn(-1, path, bytes, why);
    dir_ = fd;
    folder_ = folder;
    device_ = quint64(opened.st_dev);
    inode_ = quint64(opened.st_ino);
  }
  return WriteWorkFileIn(dir_, path, bytes, why);
}

bool replaceFileAtomically(const QString& path, const QString& tempPath, const QByteArray& bytes, QString* why,
                           bool syncFolderNow) {
  if (!WriteAndRename(path, tempPath, bytes, why, Flush::Wait)) return false;
  // Make the rename itself durable.
  if (syncFolderNow) syncFolder(QFileInfo(path).absolutePath());
  return true;
}

bool replaceFileAtomically(const QString& path, const QByteArray& bytes, QString* why, bool syncFolderNow) {
  return replaceFileAtomically(path, asidePath(path), bytes, why, syncFolderNow);
}

// The folders a run writes into, each open once for the run.
struct DeferredSync::Folders {
  QHash<QString, int> open;
  ~Folders() {
    for (const int fd : std::as_const(open))
      if (fd >= 0) ::close(fd);
  }
  // The folder open (-1 when it cannot be: the name's own road then says why).
  int Of(const QString& folder) {
    auto it = open.constFind(folder);
    if (it != open.constEnd()) return *it;
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) open.insert(folder, fd);
    return fd;
  }
};

DeferredSync::DeferredSync() : folders_(std::make_unique<Folders>()) {}

DeferredSync::~DeferredSync() { flush(); }

bool DeferredSync::replace(const QString& path, const QString& tempPath, const QByteArray& bytes, QString* why) {
  struct stat written {};
  const QString folder = QFileInfo(path).path();
  const int dir = SameFolder(tempPath, path) ? folders_->Of(folder) : -1;
  if (!WriteAndRename(path, tempPath, bytes, why, Flush::Start, &written, nullptr, dir)) return false;
  written_.push_back({path, quint64(written.st_dev), quint64(written.st_ino)});
  return true;
}

bool DeferredSync::replace(const QString& path, const QByteArray& bytes, QString* why) {
  return replace(path, asidePath(path), bytes, why);
}

void DeferredSync::replaceAfter(const QString& path, const QByteArray& bytes) { after_.emplace_back(path, bytes); }

QString DeferredSync::flushWritten() {
  std::vector<Written> files;
  files.swap(written_);
  QString failure;
  QStringList folders;
  for (const Written& file : files) {
    const QString folder = QFileInfo(file.path).absolutePath();
    if (!folders.contains(folder)) folders << folder;
    // The file written, while its name still holds it: what was put there
    // since (a link, a named pipe) is neither opened nor waited on.
    const int dir = folders_->Of(QFileInfo(file.path).path());
    const AtName at = dir >= 0 ? AtName(dir, file.path) : AtName(file.path);
    if (!at.open()) continue;
    const int fd = at.Open(O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) continue;  // taken away since: nothing to keep
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || quint64(info.st_dev) != file.device ||
        quint64(info.st_ino) != file.inode) {
      ::close(fd);
      continue;  // another file holds the name now
    }
    const bool flushed = ::fdatasync(fd) == 0;
    const int error = errno;
    ::close(fd);
    if (flushed) continue;
    if (failure.isEmpty()) {
      errno = error;
      Failed(&failure, QStringLiteral("cannot write ") + file.path);
    }
    // Taken away only while it is still the file written.
    struct stat named {};
    if (at.Look(named) && SameFile(named, info)) ::unlinkat(at.dir(), at.name(), 0);
  }
  for (const QString& folder : folders) {
    if (const int dir = folders_->Of(folder); dir >= 0)
      ::fsync(dir);
    else
      syncFolder(folder);
  }
  return failure;
}

QString DeferredSync::flush() {
  QString failure = flushWritten();
  std::vector<std::pair<QString, QByteArray>> queued;
  queued.swap(after_);
  if (!failure.isEmpty()) return failure;
  for (const auto& [path, bytes] : queued) {
    QString why;
    if (replace(path, bytes, &why)) continue;
    if (failure.isEmpty()) failure = why;
  }
  const QString late = flushWritten();
  return failure.isEmpty() ? late : failure;
}

// ---------------------------------------------------------------------------
// Appending.

std::optional<QByteArray> readLog(const QString& path, ReadFailure* failure) {
  ReadFailure ignored;
  ReadFailure& why = failure ? *failure : ignored;
  why = ReadFailure::None;
  const AtName at(path);
  if (!at.open()) {
    why = OpenFailure(at.error());
    return std::nullopt;
  }
  struct stat info {};
  if (!at.Look(info)) {
    why = OpenFailure(errno);
    return std::nullopt;
  }
  int fd = -1;
  if (S_ISREG(info.st_mode)) {
    fd = at.Open(O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY);
  } else if (S_ISLNK(info.st_mode)) {
    // What the link leads to holds the log's history, when it is a file.
    struct stat target {};
    if (!at.LookThrough(target)) {
      why = OpenFailure(errno);
      return std::nullopt;
    }
    if (!S_ISREG(target.st_mode)) {
      why = ReadFailure::NotAFile;
      return std::nullopt;
    }
    fd = at.Open(O_RDONLY | O_NONBLOCK | O_NOCTTY);
  } else {
    why = ReadFailure::NotAFile;
    return std::nullopt;
  }
  if (fd < 0) {
    why = errno == ELOOP ? ReadFailure::NotAFile : OpenFailure(errno);
    return std::nullopt;
  }
  return ReadKeptLog(fd, why);
}

bool appendToLog(const QString& path, const QByteArray& bytes, QString* why) {
  const QString cannot = QStringLiteral("cannot write ") + path;
  const AtName at(path);
  if (!at.open()) {
    errno = at.error();
    return Failed(why, cannot);
  }
  // Appends bytes to the open log, which held `before` bytes, and closes
  // it.  A write that fails part-way (a full disk) is taken back: the log
  // keeps no half entry for the next one to follow.
  auto writeAndClose = [&](int fd, off_t before) {
    const bool written = writeAll(fd, bytes);
    const int error = errno;
    if (!written) {
      [[maybe_unused]] const int cut = ::ftruncate(fd, before);
    }
    if (::close(fd) != 0 || !written) {
      if (!written) errno = error;
      return Failed(why, cannot);
    }
    return true;
  };
  // Replaces the log with history and bytes, written aside under this
  // writer's own name.
  auto replaceWith = [&](const QByteArray& history) {
    return replaceFileAtomically(path, writerAsidePath(path), history + bytes, why);
  };
  for (int attempt = 0; attempt < kTries; ++attempt) {
    struct stat seen {};
    if (!at.Look(seen)) {
      if (errno != ENOENT) return Failed(why, cannot);
      // Nothing there: a new log.
      const int fd = at.Open(O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_NOFOLLOW, 0644);
      if (fd < 0 && errno == EEXIST) continue;  // taken meanwhile
      if (fd < 0) return Failed(why, cannot);
      return writeAndClose(fd, 0);
    }
    if (S_ISLNK(seen.st_mode) || (S_ISREG(seen.st_mode) && seen.st_nlink != 1)) {
      // A log that must not be written through: its history carried over
      // into a file of its own (a link to nothing has none).
      ReadFailure failure = ReadFailure::None;
      const std::optional<QByteArray> history = readLog(path, &failure);
      if (history) return replaceWith(*history);
      if (failure == ReadFailure::Missing) return replaceWith(QByteArray());
      if (failure == ReadFailure::NotAFile) return NotAFileFailure(why, path);
      errno = failure == ReadFailure::NoRight ? EACCES : EIO;
      return Failed(why, cannot);
    }
    if (!S_ISREG(seen.st_mode)) return NotAFileFailure(why, path);
    // A plain file of its own: appended to, without following a link nor
    // waiting, while it is the file seen.
    const int fd = at.Open(O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
      if (errno == ELOOP || errno == ENOENT || errno == ENXIO) continue;
      return Failed(why, cannot);
    }
    struct stat opened {};
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode) || opened.st_nlink != 1 || !SameFile(opened, seen)) {
      ::close(fd);
      continue;
    }
    if (qint64(opened.st_size) + bytes.size() > kLogCap) {
      // Past the cap: its last entries kept.
      ::close(fd);
      ReadFailure failure = ReadFailure::None;
      const std::optional<QByteArray> kept = readLog(path, &failure);
      if (!kept) {
        errno = failure == ReadFailure::NoRight ? EACCES : EIO;
        return Failed(why, cannot);
      }
      QByteArray history = *kept;
      if (qint64(history.size()) + bytes.size() > kLogCap) {
        history = history.right(qsizetype(kLogTail));
        FromALinesStart(history);
      }
      return replaceWith(history);
    }
    return writeAndClose(fd, opened.st_size);
  }
  errno = EAGAIN;
  return Failed(why, cannot);
}

// ---------------------------------------------------------------------------
// Locking.

namespace {

// What is at a lock's name when it is no plain file, in words.
QString WhatIsThere(const struct stat& info) {
  if (S_ISLNK(info.st_mode)) return QStringLiteral("a symbolic link");
  if (S_ISFIFO(info.st_mode)) return QStringLiteral("a named pipe");
  if (S_ISDIR(info.st_mode)) return QStringLiteral("a folder");
  if (S_ISSOCK(info.st_mode)) return QStringLiteral("a socket");
  return QStringLiteral("a device");
}

// Takes flock op on fd, again after an interruption; errno on failure.
bool Flock(int fd, int op) {
  int rc;
  do {
    rc = ::flock(fd, op);
  } while (rc != 0 && errno == EINTR);
  return rc == 0;
}

// Locks the folder open as fd, waiting at most waitMs for another holder;
// errno says why not (EWOULDBLOCK: held all that time).
bool LockFolder(int fd, int waitMs) {
  const timespec step{0, 2 * 1000 * 1000};
  for (int waited = 0;; waited += 2) {
    if (Flock(fd, LOCK_EX | LOCK_NB)) return true;
    if (errno != EWOULDBLOCK || waited >= waitMs) return false;
    ::nanosleep(&step, nullptr);
  }
}

// How long a lock's taker waits for the folder's lock: its holders hold it
// for a few calls to the system, or for one entry of the log.
constexpr int kFolderWaitMs = 5000;

}  // namespace

FileLock::FileLock(const QString& path, Wait wait) {
  auto fail = [&](Trouble trouble, const QString& why) {
    trouble_ = trouble;
    failure_ = path + QStringLiteral(": ") + why;
  };
  const AtName at(path);
  if (!at.open()) {
    fail(Trouble::Folder, writeErrorText(at.error()));
    return;
  }
  const int op = LOCK_EX | (wait == Wait::DontBlock ? LOCK_NB : 0);
  QString lastSeen;  // what was last found at the name that is no plain file
  // Holds fd as the lock when the name still has its file; else closes it.
  auto keep = [&](int fd) {
    struct stat held {};
    struct stat named {};
    if (::fstat(fd, &held) == 0 && at.Look(named) && SameFile(held, named)) {
      fd_ = fd;
      return true;
    }
    ::close(fd);
    return false;
  };
  for (int attempt = 0; attempt < kTries; ++attempt) {
    struct stat seen {};
    const bool there = at.Look(seen);
    if (!there && errno != ENOENT) {
      fail(Trouble::Folder, writeErrorText(errno));
      return;
    }
    if (!there || S_ISREG(seen.st_mode)) {
      // A plain file, whatever other names it has, is locked as it is;
      // nothing there, it is created.  Neither is ever taken away.
      const int fd = at.Open(O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0600);
      if (fd < 0) {
        const int error = errno;
        if (error == ELOOP || error == EISDIR || error == ENXIO || error == ENOENT || error == EOPNOTSUPP)
          continue;  // something else took the name meanwhile: looked at again
        // A lock file it may not open stays as it is: another user's copy may hold it.
        const bool fileThere = (error == EACCES || error == EPERM) && at.Look(seen);
        {
          fail(fileThere ? Trouble::NoRight : Trouble::Folder, writeErrorText(error));
          return;
        }
      }
      struct stat opened {};
      if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
        ::close(fd);
        continue;
      }
      if (!Flock(fd, op)) {
        const int error = errno;
        ::close(fd);
        if (error != EWOULDBLOCK) fail(Trouble::Folder, writeErrorText(error));
        return;  // held by another
      }
      if (keep(fd)) return;
      continue;  // its file lost the name meanwhile: a lock on it locks out nobody
    }
    // What is no plain file is set aside only under the folder's lock, which
    // every taker holds before it sets anything aside: a taker that finds a
    // plain file there (its own or another's) never loses it to another.
    lastSeen = WhatIsThere(seen);
    if (!LockFolder(at.dir(), kFolderWaitMs)) {
      // Held by another program all that time, or a folder that cannot be
      // locked (then nothing is set aside: no racing taker could be kept out).
      if (errno == EWOULDBLOCK)
        fail(Trouble::NameTaken, QStringLiteral("%1 at its name cannot be set aside while another program holds "
                                                "its folder locked")
                                     .arg(lastSeen));
      else
        fail(Trouble::Folder, QStringLiteral("%1 at its name cannot be set aside: its folder cannot be locked (%2)")
                                  .arg(lastSeen, writeErrorText(errno)));
      return;
    }
    struct stat again {};
    const bool stillThere = at.Look(again);
    if (!stillThere || S_ISREG(again.st_mode)) {
      // Set aside or made a plain file by another taker meanwhile.
      Flock(at.dir(), LOCK_UN);
      continue;
    }
    if (const int error = FreeAt(at); error != 0) {
      Flock(at.dir(), LOCK_UN);
      {
        fail(Trouble::Folder, writeErrorText(error));
        return;
      }
    }
    const int fd = at.Open(O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
    if (fd < 0) {
      const int error = errno;
      Flock(at.dir(), LOCK_UN);
      if (error == EEXIST) continue;  // a racing taker created it: looked at again
      {
        fail(Trouble::Folder, writeErrorText(error));
        return;
      }
    }
    // Not waited for here, while the folder is locked: a holder found now
    // is waited for as any other, at the next look.
    const bool held = Flock(fd, LOCK_EX | LOCK_NB);
    const int error = errno;
    const bool kept = held && keep(fd);
    Flock(at.dir(), LOCK_UN);
    if (kept) return;
    if (held) continue;
    ::close(fd);
    if (error != EWOULDBLOCK) {
      fail(Trouble::Folder, writeErrorText(error));
      return;
    }
    if (wait == Wait::DontBlock) return;  // held by another
  }
  fail(Trouble::NameTaken, lastSeen.isEmpty() ? QStringLiteral("something keeps taking its name")
                                              : QStringLiteral("something keeps putting %1 at its name").arg(lastSeen));
}

FileLock::~FileLock() {
  if (fd_ >= 0) {
    ::flock(fd_, LOCK_UN);
    ::close(fd_);
  }
}

FolderLock::FolderLock(const QString& folder, int waitMs) {
  const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  if (LockFolder(fd, waitMs))
    fd_ = fd;
  else
    ::close(fd);
}

FolderLock::~FolderLock() {
  if (fd_ >= 0) {
    ::flock(fd_, LOCK_UN);
    ::close(fd_);
  }
}

}  // namespace platform

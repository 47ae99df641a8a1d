#include "text_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QStringDecoder>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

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

// Opens path for reading when it is a plain file (or a link to one), with
// its size (when asked); what is not a plain file is not opened at all.  -1, with why,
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
  const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) why = OpenFailure(errno);
  return fd;
}

// Opens path for reading when it is a plain file of its own (no link,
// symbolic or hard), with its size; nothing else is opened.  -1, with why,
// otherwise.
int OpenOwnForReading(const QString& path, qint64* size, ReadFailure& why) {
  const QByteArray native = QFile::encodeName(path);
  struct stat info {};
  if (::lstat(native.constData(), &info) != 0) {
    why = OpenFailure(errno);
    return -1;
  }
  if (S_ISLNK(info.st_mode)) {
    struct stat target {};
    why = ::stat(native.constData(), &target) != 0 ? OpenFailure(errno)
          : S_ISREG(target.st_mode)                ? ReadFailure::Linked
                                                   : ReadFailure::NotAFile;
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
  const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY);
  if (fd < 0) {
    why = errno == ELOOP ? ReadFailure::Linked : OpenFailure(errno);
    return -1;
  }
  // What took the name meanwhile is not read.
  struct stat opened {};
  if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode) || opened.st_nlink != 1) {
    ::close(fd);
    why = ReadFailure::NotAFile;
    return -1;
  }
  if (size) *size = qint64(opened.st_size);
  return fd;
}

// The last maxBytes of an open file (which it closes).
std::optional<QByteArray> ReadTail(int fd, qint64 maxBytes, ReadFailure& why) {
  // Its size as opened (what took its place meanwhile is no plain file).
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

// The last maxBytes of the file as opener opens it.
std::optional<QByteArray> ReadTailBy(Opener opener, const QString& path, qint64 maxBytes, ReadFailure* failure) {
  ReadFailure ignored;
  ReadFailure& why = failure ? *failure : ignored;
  why = ReadFailure::None;
  const int fd = opener(path, nullptr, why);
  if (fd < 0) return std::nullopt;
  return ReadTail(fd, maxBytes, why);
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

std::optional<QByteArray> readFileTail(const QString& path, qint64 maxBytes, ReadFailure* failure) {
  return ReadTailBy(OpenPlainForReading, path, maxBytes, failure);
}

std::optional<QByteArray> readOwnFileTail(const QString& path, qint64 maxBytes, ReadFailure* failure) {
  return ReadTailBy(OpenOwnForReading, path, maxBytes, failure);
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

std::optional<QStringList> readLines(const QString& path) {
  const auto read = readWholeFile(path);
  if (!read) return std::nullopt;
  return splitLines(*read);
}

QStringList splitLines(const QByteArray& bytes) {
  QStringList lines;
  qsizetype start = 0;
  while (start < bytes.size()) {
    qsizetype nl = bytes.indexOf('\n', start);
    qsizetype end = nl < 0 ? bytes.size() : nl;
    qsizetype stop = end;
    if (stop > start && bytes[stop - 1] == '\r') --stop;
    lines << decodeLine(QByteArray::fromRawData(bytes.constData() + start, stop - start));
    if (nl < 0) break;
    start = nl + 1;
  }
  return lines;
}

namespace {

// The bytes of the lines read as Latin-1, by their text.
QHash<QString, QByteArray>& foreignLines() {
  static QHash<QString, QByteArray> lines;
  return lines;
}
QMutex gForeignMutex;

}  // namespace

QString decodeLine(const QByteArray& bytes) {
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = utf8(bytes);
  if (!utf8.hasError()) return text;
  text = QString::fromLatin1(bytes);
  QMutexLocker lock(&gForeignMutex);
  foreignLines().insert(text, QByteArray(bytes.constData(), bytes.size()));
  return text;
}

QByteArray encodeLine(const QString& line) {
  {
    QMutexLocker lock(&gForeignMutex);
    auto it = foreignLines().constFind(line);
    if (it != foreignLines().constEnd()) return *it;
  }
  return line.toUtf8();
}

QByteArray joinLines(const QStringList& lines) {
  QByteArray out;
  for (const QString& l : lines) {
    out += encodeLine(l);
    out += "\r\n";
  }
  return out;
}

namespace {

// How far a write goes towards the disk before it returns: waited for,
// started (flushed later), or left to the system (work files).
enum class Flush { Wait, Start, None };

// Writes everything; errno tells what failed.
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

// Writes everything, flushes it to the disk as asked and checks the size
// that arrived; errno tells what failed.
bool writeAllAndSync(int fd, const QByteArray& bytes, Flush flush) {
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

bool failed(QString* why, const QString& what) {
  if (why) *why = what + QStringLiteral(": ") + writeErrorText(errno);
  return false;
}

bool notAFileFailure(QString* why, const QString& path) {
  if (why) *why = QStringLiteral("cannot write ") + path + QStringLiteral(": not a file");
  return false;
}

}  // namespace

QString asidePath(const QString& path) {
  const QFileInfo info(path);
  return info.path() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".part");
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

int freeName(const QString& path) {
  const QByteArray name = QFile::encodeName(path);
  struct stat info {};
  if (::lstat(name.constData(), &info) != 0) return errno == ENOENT ? 0 : errno;
  if (!S_ISDIR(info.st_mode)) return ::unlink(name.constData()) == 0 || errno == ENOENT ? 0 : errno;
  if (::rmdir(name.constData()) == 0) return 0;
  int error = errno;
  for (int n = 1; n <= 20; ++n) {
    const QByteArray aside = name + (n == 1 ? QByteArray() : "." + QByteArray::number(n)) + ".damaged";
    if (::lstat(aside.constData(), &info) == 0) continue;
    if (::rename(name.constData(), aside.constData()) == 0) return 0;
    error = errno;
  }
  return error;
}

namespace {

// How often a name is freed again when something took it between its
// freeing and its creation.
constexpr int kCreateTries = 8;

// What holds one of the program's names: nothing, a plain file of the
// folder's own, a file that is not its own (a link, symbolic or hard, to a
// file; a symbolic link to nothing), or what is no file at all (a named
// pipe, a device, a folder, a link to one).
enum class Holder { Nothing, OwnFile, OtherFile, NotAFile };

Holder HolderOf(const QByteArray& name, struct stat& info) {
  if (::lstat(name.constData(), &info) != 0) return Holder::Nothing;
  if (S_ISLNK(info.st_mode)) {
    struct stat target {};
    return ::stat(name.constData(), &target) != 0 || S_ISREG(target.st_mode) ? Holder::OtherFile : Holder::NotAFile;
  }
  if (!S_ISREG(info.st_mode)) return Holder::NotAFile;
  return info.st_nlink == 1 ? Holder::OwnFile : Holder::OtherFile;
}

// Writes path through tempPath, created anew, and renames it over path
// (keeping the mode of the plain file it replaces, but for a work file);
// what the file became is in written.  False, with why and the error, on a
// failure, which leaves path as it was and nothing at tempPath.
bool writeAndRename(const QString& path, const QString& tempPath, const QByteArray& bytes, QString* why, Flush flush,
                    struct stat* written = nullptr, int* failure = nullptr) {
  // A work file (written without a flush) is the program's alone: it takes
  // the program's mode, never one that what held its name had.
  const bool keepMode = flush != Flush::None;
  const QByteArray temp = QFile::encodeName(tempPath);
  auto fail = [&](const QString& what, int error) {
    if (failure) *failure = error;
    errno = error;
    return failed(why, what);
  };
  const int fd = createFileAnew(tempPath);
  if (fd < 0) return fail(QStringLiteral("cannot create ") + tempPath, errno);
  // From here on a failure takes the write-aside file away.
  auto undo = [&](const QString& what, int error) {
    ::unlink(temp.constData());
    return fail(what, error);
  };
  struct stat old {};
  if (keepMode && ::lstat(QFile::encodeName(path).constData(), &old) == 0 && S_ISREG(old.st_mode))
    ::fchmod(fd, old.st_mode & 07777);  // keep the file's mode
  bool done = writeAllAndSync(fd, bytes, flush);
  int error = errno;
  if (done && written && ::fstat(fd, written) != 0) {
    done = false;
    error = errno;
  }
  if (::close(fd) != 0 && done) return undo(QStringLiteral("cannot write ") + tempPath, errno);
  if (!done) return undo(QStringLiteral("cannot write ") + tempPath, error);
  if (::rename(temp.constData(), QFile::encodeName(path).constData()) != 0)
    return undo(QStringLiteral("cannot replace ") + path, errno);
  return true;
}

}  // namespace

int createFileAnew(const QString& path, int mode) {
  const QByteArray name = QFile::encodeName(path);
  for (int attempt = 0; attempt < kCreateTries; ++attempt) {
    const int freeing = freeName(path);
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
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

int openOwnFile(const QString& path, int flags, FreeWhat freeWhat, bool* notAFile, int mode) {
  bool ignored = false;
  bool& other = notAFile ? *notAFile : ignored;
  other = false;
  const QByteArray name = QFile::encodeName(path);
  for (int attempt = 0; attempt < kCreateTries; ++attempt) {
    struct stat seen {};
    switch (HolderOf(name, seen)) {
      case Holder::NotAFile:
        if (freeWhat == FreeWhat::LinksToFiles) {
          other = true;
          errno = EINVAL;
          return -1;
        }
        [[fallthrough]];
      case Holder::OtherFile:
        if (const int error = freeName(path); error != 0) {
          errno = error;
          return -1;
        }
        continue;
      case Holder::Nothing: {
        const int fd = ::open(name.constData(), flags | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST) return fd;
        continue;  // taken meanwhile
      }
      case Holder::OwnFile:
        break;
    }
    // Without following a link nor waiting, should something have taken
    // the file's place meanwhile; kept only while it is the file seen.
    const int fd = ::open(name.constData(), flags | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
      // (A plain file of its own that it may not open is left as it is: it
      // may be the lock of a copy run as another user.)
      if (errno == ELOOP || errno == ENOENT || errno == ENXIO) continue;
      return -1;
    }
    struct stat opened {};
    if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && opened.st_nlink == 1 && opened.st_dev == seen.st_dev &&
        opened.st_ino == seen.st_ino && ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) == 0)
      return fd;
    ::close(fd);
  }
  errno = EAGAIN;
  return -1;
}

bool writeWorkFile(const QString& path, const QByteArray& bytes, QString* why) {
  int error = 0;
  bool written = writeAndRename(path, asidePath(path), bytes, nullptr, Flush::None, nullptr, &error);
  if (!written && error == ENOENT && QDir().mkpath(QFileInfo(path).absolutePath()))
    written = writeAndRename(path, asidePath(path), bytes, nullptr, Flush::None, nullptr, &error);
  if (written) return true;
  // What no longer holds the work is taken away (and the room it took).
  const QByteArray name = QFile::encodeName(path);
  struct stat info {};
  if (::lstat(name.constData(), &info) == 0 && S_ISDIR(info.st_mode)) return notAFileFailure(why, path);
  ::unlink(name.constData());
  errno = error;
  return failed(why, QStringLiteral("cannot write ") + path);
}

bool appendToFile(const QString& path, const QByteArray& bytes, QString* why) {
  bool notAFile = false;
  const int fd = openOwnFile(path, O_WRONLY | O_APPEND, FreeWhat::LinksToFiles, &notAFile);
  if (fd < 0 && notAFile) return notAFileFailure(why, path);
  if (fd < 0) return failed(why, QStringLiteral("cannot write ") + path);
  if (!writeAll(fd, bytes)) {
    const int error = errno;
    ::close(fd);
    errno = error;
    return failed(why, QStringLiteral("cannot write ") + path);
  }
  if (::close(fd) != 0) return failed(why, QStringLiteral("cannot write ") + path);
  return true;
}

std::optional<QByteArray> readLog(const QString& path, ReadFailure* failure) {
  ReadFailure ignored;
  ReadFailure& why = failure ? *failure : ignored;
  std::optional<QByteArray> whole = readOwnFile(path, kLogCap, &why);
  if (whole || why != ReadFailure::TooLarge) return whole;
  return readOwnFileTail(path, kLogTail, &why);
}

bool appendToLog(const QString& path, const QByteArray& bytes, QString* why) {
  struct stat info {};
  if (HolderOf(QFile::encodeName(path), info) == Holder::OwnFile && qint64(info.st_size) + bytes.size() > kLogCap) {
    if (std::optional<QByteArray> kept = readOwnFileTail(path, kLogTail)) {
      // From the first whole line on.
      const qsizetype start = kept->indexOf('\n');
      if (start >= 0) kept->remove(0, start + 1);
      return replaceFileAtomically(path, *kept + bytes, why);
    }
  }
  return appendToFile(path, bytes, why);
}

bool replaceFileAtomically(const QString& path, const QString& tempPath, const QByteArray& bytes, QString* why,
                           bool syncFolderNow) {
  if (!writeAndRename(path, tempPath, bytes, why, Flush::Wait)) return false;
  // Make the rename itself durable.
  if (syncFolderNow) syncFolder(QFileInfo(path).absolutePath());
  return true;
}

bool replaceFileAtomically(const QString& path, const QByteArray& bytes, QString* why, bool syncFolderNow) {
  return replaceFileAtomically(path, asidePath(path), bytes, why, syncFolderNow);
}

DeferredSync::~DeferredSync() { flush(); }

bool DeferredSync::replace(const QString& path, const QString& tempPath, const QByteArray& bytes, QString* why) {
  struct stat written {};
  if (!writeAndRename(path, tempPath, bytes, why, Flush::Start, &written)) return false;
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
    const QByteArray name = QFile::encodeName(file.path);
    const int fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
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
      failed(&failure, QStringLiteral("cannot write ") + file.path);
    }
    ::unlink(name.constData());
  }
  for (const QString& folder : folders) syncFolder(folder);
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

}  // namespace platform

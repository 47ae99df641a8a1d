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

}  // namespace

std::optional<QByteArray> readWholeFile(const QString& path, qint64 maxBytes, ReadFailure* failure) {
  ReadFailure ignored;
  ReadFailure& why = failure ? *failure : ignored;
  why = ReadFailure::None;
  qint64 size = 0;
  const int fd = OpenPlainForReading(path, &size, why);
  if (fd < 0) return std::nullopt;
  if (size > maxBytes) {
    ::close(fd);
    why = ReadFailure::TooLarge;
    return std::nullopt;
  }
  return ReadOpened(fd, maxBytes, why);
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
  ReadFailure ignored;
  ReadFailure& why = failure ? *failure : ignored;
  why = ReadFailure::None;
  const int fd = OpenPlainForReading(path, nullptr, why);
  if (fd < 0) return std::nullopt;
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

// Writes everything, flushes it to the disk (or, without wait, starts the
// flush) and checks the size that arrived; errno tells what failed.
bool writeAllAndSync(int fd, const QByteArray& bytes, bool wait = true) {
  qsizetype done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += n;
  }
  if (wait) {
    if (::fdatasync(fd) != 0) return false;
  } else {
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

namespace {

// Frees a write-aside name of whatever holds it.  The name is the
// program's own: what is there is a leftover or was put there by another,
// and is never opened, written through nor waited on.  A file, a link (hard
// or symbolic), a named pipe or a device is removed; a folder removed when
// empty and else moved aside to the first free "<name>.damaged",
// "<name>.2.damaged" ...
void freeAsideName(const QByteArray& temp) {
  struct stat info {};
  if (::lstat(temp.constData(), &info) != 0) return;
  if (!S_ISDIR(info.st_mode)) {
    ::unlink(temp.constData());
    return;
  }
  if (::rmdir(temp.constData()) == 0) return;
  for (int n = 1; n <= 20; ++n) {
    const QByteArray aside = temp + (n == 1 ? QByteArray() : "." + QByteArray::number(n)) + ".damaged";
    if (::lstat(aside.constData(), &info) == 0) continue;
    if (::rename(temp.constData(), aside.constData()) == 0) return;
  }
}

// How often a write-aside name is freed again when something took it
// between its freeing and its creation.
constexpr int kCreateTries = 8;

// Creates the write-aside file anew, a plain file of the program's own:
// whatever holds the name is freed first, and the creation follows nothing
// and opens nothing that is there (O_EXCL | O_NOFOLLOW).  Something put at
// the name in between is freed again, a few times at most.  The descriptor
// (close-on-exec), or -1 with errno set.
int createAside(const QByteArray& temp) {
  for (int attempt = 0; attempt < kCreateTries; ++attempt) {
    freeAsideName(temp);
    const int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

bool writeAndRename(const QString& path, const QString& tempPath, const QByteArray& bytes, QString* why, bool wait) {
  const QByteArray temp = QFile::encodeName(tempPath);
  const int fd = createAside(temp);
  if (fd < 0) return failed(why, QStringLiteral("cannot create ") + tempPath);
  // From here on a failure takes the write-aside file away.
  auto fail = [&](const QString& what, int error) {
    ::unlink(temp.constData());
    errno = error;
    return failed(why, what);
  };
  struct stat old {};
  if (::stat(QFile::encodeName(path).constData(), &old) == 0)
    ::fchmod(fd, old.st_mode & 07777);  // keep the file's mode
  const bool written = writeAllAndSync(fd, bytes, wait);
  const int writeErrno = errno;
  if (::close(fd) != 0 && written) return fail(QStringLiteral("cannot write ") + tempPath, errno);
  if (!written) return fail(QStringLiteral("cannot write ") + tempPath, writeErrno);
  if (::rename(temp.constData(), QFile::encodeName(path).constData()) != 0)
    return fail(QStringLiteral("cannot replace ") + path, errno);
  return true;
}

}  // namespace

int openPlainFileForWriting(const QString& path, int flags, bool* notAFile, int mode) {
  bool ignored = false;
  bool& other = notAFile ? *notAFile : ignored;
  other = false;
  const QByteArray native = QFile::encodeName(path);
  // What is there and no plain file is not opened at all (a device may act
  // on its opening).
  struct stat info {};
  if (::stat(native.constData(), &info) == 0 && !S_ISREG(info.st_mode)) {
    other = true;
    errno = EINVAL;
    return -1;
  }
  // Without waiting, should a pipe have taken the file's place meanwhile;
  // emptied only once it shows to be a plain file.
  const int fd = ::open(native.constData(), (flags & ~O_TRUNC) | O_NONBLOCK | O_CLOEXEC, mode);
  if (fd < 0) {
    if (errno == ENXIO || errno == EISDIR) other = true;  // a pipe without a reader, a folder
    return -1;
  }
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    other = true;
    errno = EINVAL;
    return -1;
  }
  if (((flags & O_TRUNC) && ::ftruncate(fd, 0) != 0) || ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
    const int error = errno;
    ::close(fd);
    errno = error;
    return -1;
  }
  return fd;
}

namespace {

bool writeThrough(const QString& path, int flags, const QByteArray& bytes, QString* why) {
  bool notAFile = false;
  const int fd = openPlainFileForWriting(path, flags, &notAFile);
  if (fd < 0 && notAFile) return notAFileFailure(why, path);
  if (fd < 0) return failed(why, QStringLiteral("cannot create ") + path);
  qsizetype done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int error = errno;
      ::close(fd);
      errno = error;
      return failed(why, QStringLiteral("cannot write ") + path);
    }
    done += n;
  }
  if (::close(fd) != 0) return failed(why, QStringLiteral("cannot write ") + path);
  return true;
}

}  // namespace

bool writeFileInPlace(const QString& path, const QByteArray& bytes, QString* why) {
  return writeThrough(path, O_WRONLY | O_CREAT | O_TRUNC, bytes, why);
}

bool appendToFile(const QString& path, const QByteArray& bytes, QString* why) {
  return writeThrough(path, O_WRONLY | O_CREAT | O_APPEND, bytes, why);
}

bool replaceFileAtomically(const QString& path, const QString& tempPath, const QByteArray& bytes, QString* why,
                           bool syncFolderNow) {
  if (!writeAndRename(path, tempPath, bytes, why, true)) return false;
  // Make the rename itself durable.
  if (syncFolderNow) syncFolder(QFileInfo(path).absolutePath());
  return true;
}

bool replaceFileAtomically(const QString& path, const QByteArray& bytes, QString* why, bool syncFolderNow) {
  return replaceFileAtomically(path, asidePath(path), bytes, why, syncFolderNow);
}

DeferredSync::~DeferredSync() { flush(); }

bool DeferredSync::replace(const QString& path, const QString& tempPath, const QByteArray& bytes, QString* why) {
  if (!writeAndRename(path, tempPath, bytes, why, false)) return false;
  written_.push_back(path);
  return true;
}

bool DeferredSync::replace(const QString& path, const QByteArray& bytes, QString* why) {
  return replace(path, asidePath(path), bytes, why);
}

void DeferredSync::replaceAfter(const QString& path, const QByteArray& bytes) { after_.emplace_back(path, bytes); }

QString DeferredSync::flushWritten() {
  std::vector<QString> files;
  files.swap(written_);
  QString failure;
  QStringList folders;
  for (const QString& path : files) {
    const QString folder = QFileInfo(path).absolutePath();
    if (!folders.contains(folder)) folders << folder;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;  // taken away since: nothing to keep
    const bool flushed = ::fdatasync(fd) == 0;
    const int error = errno;
    ::close(fd);
    if (flushed) continue;
    if (failure.isEmpty()) {
      errno = error;
      failed(&failure, QStringLiteral("cannot write ") + path);
    }
    QFile::remove(path);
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

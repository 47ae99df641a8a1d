#include "text_file.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QStringDecoder>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

std::optional<QByteArray> readWholeFile(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
  QByteArray bytes = f.readAll();
  if (f.error() != QFile::NoError) return std::nullopt;
  return bytes;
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

// Writes everything, flushes it to the disk and checks the size that
// arrived; errno tells what failed.
bool writeAllAndSync(int fd, const QByteArray& bytes) {
  qsizetype done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += n;
  }
  if (::fdatasync(fd) != 0) return false;
  struct stat written {};
  if (::fstat(fd, &written) != 0) return false;
  if (written.st_size != bytes.size()) {
    errno = EIO;
    return false;
  }
  return true;
}

bool failed(QString* why, const QString& what) {
  if (why) *why = what + QStringLiteral(": ") + QString::fromLocal8Bit(::strerror(errno));
  return false;
}

}  // namespace

void syncFolder(const QString& folder) {
  int dir = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
}

bool replaceFileAtomically(const QString& path, const QString& tempPath, const QByteArray& bytes, QString* why,
                           bool syncFolderNow) {
  const QByteArray temp = QFile::encodeName(tempPath);
  int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return failed(why, QStringLiteral("cannot create ") + tempPath);
  struct stat old {};
  if (::stat(QFile::encodeName(path).constData(), &old) == 0)
    ::fchmod(fd, old.st_mode & 07777);  // keep the file's mode
  const bool written = writeAllAndSync(fd, bytes);
  const int writeErrno = errno;
  if (::close(fd) != 0 && written) return failed(why, QStringLiteral("cannot write ") + tempPath);
  if (!written) {
    errno = writeErrno;
    return failed(why, QStringLiteral("cannot write ") + tempPath);
  }
  if (::rename(temp.constData(), QFile::encodeName(path).constData()) != 0)
    return failed(why, QStringLiteral("cannot replace ") + path);
  // Make the rename itself durable.
  if (syncFolderNow) syncFolder(QFileInfo(path).absolutePath());
  return true;
}

}  // namespace platform

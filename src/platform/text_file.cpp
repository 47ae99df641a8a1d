#include "text_file.h"

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <stdio.h>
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
  const QByteArray& bytes = *read;
  QStringList lines;
  qsizetype start = 0;
  while (start < bytes.size()) {
    qsizetype nl = bytes.indexOf('\n', start);
    qsizetype end = nl < 0 ? bytes.size() : nl;
    qsizetype stop = end;
    if (stop > start && bytes[stop - 1] == '\r') --stop;
    lines << QString::fromUtf8(bytes.constData() + start, stop - start);
    if (nl < 0) break;
    start = nl + 1;
  }
  return lines;
}

QByteArray joinLines(const QStringList& lines) {
  QByteArray out;
  for (const QString& l : lines) {
    out += l.toUtf8();
    out += "\r\n";
  }
  return out;
}

namespace {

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
  return ::fsync(fd) == 0;
}

}  // namespace

bool replaceFileAtomically(const QString& path, const QString& tempPath, const QByteArray& bytes) {
  const QByteArray temp = QFile::encodeName(tempPath);
  int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  struct stat old {};
  if (::stat(QFile::encodeName(path).constData(), &old) == 0) ::fchmod(fd, old.st_mode & 07777);  // keep the file's mode
  const bool written = writeAllAndSync(fd, bytes);
  if (::close(fd) != 0 || !written) return false;
  if (::rename(temp.constData(), QFile::encodeName(path).constData()) != 0) return false;
  // Make the rename itself durable.
  int dir = ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}

}  // namespace platform

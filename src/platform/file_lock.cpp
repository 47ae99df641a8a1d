#include "file_lock.h"

#include <QFile>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <cerrno>

namespace platform {

FileLock::FileLock(const QString& path, Wait wait) {
  const QByteArray native = QFile::encodeName(path);
  int fd = ::open(native.constData(), O_CREAT | O_RDWR | O_CLOEXEC, 0600);
  if (fd < 0) {
    unavailable_ = true;
    return;
  }
  int op = LOCK_EX | (wait == Wait::DontBlock ? LOCK_NB : 0);
  int rc;
  do {
    rc = ::flock(fd, op);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    unavailable_ = errno != EWOULDBLOCK;
    ::close(fd);
    return;
  }
  fd_ = fd;
}

FileLock::~FileLock() {
  if (fd_ >= 0) {
    ::flock(fd_, LOCK_UN);
    ::close(fd_);
  }
}

}  // namespace platform

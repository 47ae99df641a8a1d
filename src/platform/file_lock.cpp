#include "file_lock.h"

#include <QFile>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

#include "platform/text_file.h"

namespace platform {

namespace {

// How often the lock is taken again when its file lost its name meanwhile.
constexpr int kLockTries = 8;

}  // namespace

FileLock::FileLock(const QString& path, Wait wait) {
  const QByteArray native = QFile::encodeName(path);
  auto fail = [&](int error) {
    unavailable_ = true;
    failure_ = path + QStringLiteral(": ") + writeErrorText(error);
  };
  for (int attempt = 0; attempt < kLockTries; ++attempt) {
    const int fd = openOwnFile(path, O_RDWR, FreeWhat::Anything, nullptr, 0600);
    if (fd < 0) {
      fail(errno);
      return;
    }
    const int op = LOCK_EX | (wait == Wait::DontBlock ? LOCK_NB : 0);
    int rc;
    do {
      rc = ::flock(fd, op);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
      const int error = errno;
      ::close(fd);
      if (error != EWOULDBLOCK) fail(error);
      return;
    }
    // Held on the file that has the name: another writer may have taken
    // the name anew meanwhile, and a lock on a file without it locks out
    // nobody.
    struct stat held {};
    struct stat named {};
    if (::fstat(fd, &held) == 0 && ::lstat(native.constData(), &named) == 0 && held.st_dev == named.st_dev &&
        held.st_ino == named.st_ino) {
      fd_ = fd;
      return;
    }
    ::close(fd);
  }
  fail(EAGAIN);
}

FileLock::~FileLock() {
  if (fd_ >= 0) {
    ::flock(fd_, LOCK_UN);
    ::close(fd_);
  }
}

}  // namespace platform

#pragma once
// An advisory lock on a file, held from construction to destruction, shared
// by every process that locks the same path.  The kernel drops it when the
// process ends, so a crash never leaves it behind.
//
// The lock file is a plain file of the program folder's own, opened without
// following a link nor waiting (a named pipe there never holds the program
// up).  What else holds its name (a link, symbolic or hard, a named pipe, a
// folder) is taken away and the lock file created anew: it holds no data,
// and nothing outside the folder is created or opened through it.  A lock
// file the program may not open (left by a copy run as another user, which
// may still hold it) is left as it is, and the lock is not taken.

#include <QString>

namespace platform {

class FileLock {
 public:
  enum class Wait { Block, DontBlock };
  explicit FileLock(const QString& path, Wait wait = Wait::Block);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  bool locked() const { return fd_ >= 0; }
  // The lock file could not be opened or created (as opposed to being held by another).
  bool unavailable() const { return unavailable_; }
  // Why then, naming the lock file: "<path>: <the system's words>".
  const QString& failure() const { return failure_; }

 private:
  int fd_ = -1;
  bool unavailable_ = false;
  QString failure_;
};

}  // namespace platform

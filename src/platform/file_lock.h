#pragma once
// An advisory lock on a file, held from construction to destruction, shared
// by every process that locks the same path.  The kernel drops it when the
// process ends, so a crash never leaves it behind.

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

 private:
  int fd_ = -1;
  bool unavailable_ = false;
};

}  // namespace platform

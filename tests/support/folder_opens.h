#pragma once
// How often a folder itself is opened, as the system tells it (inotify's
// open of the watched folder): what a road's use of the folder costs.

#include <QFile>
#include <QString>

#include <sys/inotify.h>
#include <unistd.h>

namespace testing_support {

class FolderOpens {
 public:
  explicit FolderOpens(const QString& folder) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    if (fd_ >= 0) watch_ = ::inotify_add_watch(fd_, QFile::encodeName(folder).constData(), IN_OPEN | IN_ONLYDIR);
  }
  ~FolderOpens() {
    if (fd_ >= 0) ::close(fd_);
  }
  FolderOpens(const FolderOpens&) = delete;
  FolderOpens& operator=(const FolderOpens&) = delete;

  bool watching() const { return watch_ >= 0; }
  // The folder's opens since the watch began or the last count.
  int Count() {
    int opens = 0;
    alignas(inotify_event) char buffer[64 * 1024];
    for (;;) {
      const ssize_t got = ::read(fd_, buffer, sizeof buffer);
      if (got <= 0) return opens;
      for (ssize_t at = 0; at + ssize_t(sizeof(inotify_event)) <= got;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        if ((event->mask & IN_OPEN) && (event->mask & IN_ISDIR) && event->len == 0) ++opens;
        at += ssize_t(sizeof(inotify_event) + event->len);
      }
    }
  }

 private:
  int fd_;
  int watch_ = -1;
};

}  // namespace testing_support

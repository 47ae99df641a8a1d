#include "in_place.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include <fcntl.h>
#include <linux/capability.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "platform/file_roads.h"
#include "support/test_env.h"

namespace testing_support {

namespace {

constexpr quint32 kOverrideRights = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);

bool Capabilities(__user_cap_data_struct (&data)[2]) {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  return ::syscall(SYS_capget, &header, data) == 0;
}

bool SetCapabilities(__user_cap_data_struct (&data)[2]) {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};  // this thread only
  return ::syscall(SYS_capset, &header, data) == 0;
}

// The process's data size now, in bytes (VmData of /proc/self/status).
quint64 DataSize() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith("VmData:")) return line.mid(7).trimmed().split(' ').value(0).toULongLong() * 1024;
  return 0;
}

constexpr quint64 kMemoryRoom = quint64(1) << 30;
constexpr quint64 kFileRoom = quint64(256) << 20;
// Past the runs of the programs that a process test starts while the link
// is in place (they take minutes on a busy machine), and below ctest's
// 300 s.
constexpr int kReadingDeadlineMs = 240000;

}  // namespace

NoReadOverride::NoReadOverride() {
  __user_cap_data_struct data[2] = {};
  if (!Capabilities(data)) return;
  if ((data[0].effective & kOverrideRights) == 0) {
    without_ = true;
    return;
  }
  savedEffective_[0] = data[0].effective;
  savedEffective_[1] = data[1].effective;
  data[0].effective &= ~kOverrideRights;
  dropped_ = without_ = SetCapabilities(data);
}

NoReadOverride::~NoReadOverride() {
  if (!dropped_) return;
  __user_cap_data_struct data[2] = {};
  if (!Capabilities(data)) return;
  data[0].effective = savedEffective_[0];
  data[1].effective = savedEffective_[1];
  SetCapabilities(data);
}

const char* InPlaceOfFile::Name(Kind kind) {
  switch (kind) {
    case NamedPipe:
      return "a named pipe";
    case LinkToZero:
      return "a link to /dev/zero";
    case NoRight:
      return "a file the program may not read";
  }
  return "";
}

const char* InPlaceOfFile::Id(Kind kind) {
  switch (kind) {
    case NamedPipe:
      return "NamedPipe";
    case LinkToZero:
      return "LinkToZero";
    case NoRight:
      return "NoRight";
  }
  return "";
}

InPlaceOfFile::InPlaceOfFile(const QString& path, Kind kind, const QByteArray& contents, int deadlineMs)
    : path_(path), kind_(kind), size_(contents.size()) {
  const QByteArray native = QFile::encodeName(path);
  if (QFileInfo(path).isDir() && !QFileInfo(path).isSymLink())
    QDir(path).removeRecursively();
  else
    ::unlink(native.constData());
  QDir().mkpath(QFileInfo(path).absolutePath());
  switch (kind) {
    case NamedPipe:
      made_ = ::mkfifo(native.constData(), 0644) == 0;
      pipePath_ = made_ ? ::open(native.constData(), O_PATH | O_CLOEXEC) : -1;
      made_ = pipePath_ >= 0;
      if (made_) watcher_ = std::thread([this, deadlineMs] { Watch(deadlineMs); });
      break;
    case LinkToZero: {
      made_ = QFile::link(QStringLiteral("/dev/zero"), path);
      rlimit limit{};
      if (made_ && ::getrlimit(RLIMIT_DATA, &limit) == 0) {
        savedDataLimit_ = limit.rlim_cur;
        const quint64 cap = DataSize() + kMemoryRoom;
        if (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur > cap) {
          limit.rlim_cur = cap;
          memoryCapped_ = ::setrlimit(RLIMIT_DATA, &limit) == 0;
        }
      }
      if (made_) watcher_ = std::thread([this] { WatchReading(); });
      if (made_ && ::getrlimit(RLIMIT_FSIZE, &limit) == 0) {
        savedSizeLimit_ = limit.rlim_cur;
        if (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur > kFileRoom) {
          savedSizeSignal_ = std::signal(SIGXFSZ, SIG_IGN);  // a write past the cap fails instead
          limit.rlim_cur = kFileRoom;
          sizeCapped_ = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
        }
      }
      break;
    }
    case NoRight: {
      QFile file(path);
      made_ = file.open(QIODevice::WriteOnly) && file.write(contents) == contents.size();
      file.close();
      made_ = made_ && ::chmod(native.constData(), 0) == 0;
      if (made_ && ::geteuid() == 0) {
        rights_ = std::make_unique<NoReadOverride>();
        made_ = rights_->without();
      }
      break;
    }
  }
}

InPlaceOfFile::~InPlaceOfFile() {
  if (watcher_.joinable()) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      done_ = true;
    }
    ended_.notify_all();
    watcher_.join();
  }
  if (pipePath_ >= 0) ::close(pipePath_);
  rights_.reset();
  if (memoryCapped_) {
    rlimit limit{};
    if (::getrlimit(RLIMIT_DATA, &limit) == 0) {
      limit.rlim_cur = savedDataLimit_;
      ::setrlimit(RLIMIT_DATA, &limit);
    }
  }
  if (sizeCapped_) {
    rlimit limit{};
    if (::getrlimit(RLIMIT_FSIZE, &limit) == 0) {
      limit.rlim_cur = savedSizeLimit_;
      ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    std::signal(SIGXFSZ, savedSizeSignal_);
  }
  if (kind_ == NoRight) ::chmod(QFile::encodeName(path_).constData(), 0600);
}

void InPlaceOfFile::Watch(int deadlineMs) {
  {
    std::unique_lock<std::mutex> lock(mutex_);
    if (ended_.wait_for(lock, std::chrono::milliseconds(deadlineMs), [this] { return done_; })) return;
  }
  // The deadline passed: whoever waits on the pipe is let through.  A
  // reader waiting in its open shows by the writer's end opening at once;
  // it reads an end of file.  A writer is let in by a reader's end, which
  // takes whatever it writes.
  const QByteArray again = "/proc/self/fd/" + QByteArray::number(pipePath_);
  const int writeEnd = ::open(again.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (writeEnd >= 0) {
    waited_ = true;
    ::close(writeEnd);
  }
  const int readEnd = ::open(again.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (readEnd < 0) return;
  char buffer[65536];
  for (;;) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (done_) break;
    }
    pollfd wait{readEnd, POLLIN, 0};
    if (::poll(&wait, 1, 100) > 0 && (wait.revents & POLLIN)) {
      if (::read(readEnd, buffer, sizeof buffer) > 0) waited_ = true;
    }
    // A reader that came since is let through as well.
    const int late = ::open(again.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (late >= 0) ::close(late);
  }
  ::close(readEnd);
}

void InPlaceOfFile::WatchReading() {
  // A reading of the device that the memory cap does not end (one that
  // grows slowly) ends the test process at a deadline past any test's.
  std::unique_lock<std::mutex> lock(mutex_);
  if (ended_.wait_for(lock, std::chrono::milliseconds(kReadingDeadlineMs), [this] { return done_; })) return;
  std::fprintf(stderr, "%s is still in place of %s after %d s: a reading of it that never ends?\n", Name(kind_),
               qPrintable(path_), kReadingDeadlineMs / 1000);
  std::abort();
}

bool InPlaceOfFile::Intact() const {
  const QByteArray native = QFile::encodeName(path_);
  struct stat info {};
  if (::lstat(native.constData(), &info) != 0) return false;
  switch (kind_) {
    case NamedPipe: {
      struct stat pipe {};
      return S_ISFIFO(info.st_mode) && ::fstat(pipePath_, &pipe) == 0 && pipe.st_ino == info.st_ino &&
             pipe.st_dev == info.st_dev;
    }
    case LinkToZero:
      return S_ISLNK(info.st_mode) && QFile::symLinkTarget(path_) == QLatin1String("/dev/zero");
    case NoRight:
      return S_ISREG(info.st_mode) && (info.st_mode & 07777) == 0 && info.st_size == size_;
  }
  return false;
}

UnreadableFile::UnreadableFile(const QString& path, Kind kind, const QByteArray& contents)
    : path_(path), kind_(kind), bytes_(contents) {
  if (kind == NoRight) {
    noRight_ = std::make_unique<InPlaceOfFile>(path, InPlaceOfFile::NoRight, contents);
    made_ = noRight_->made();
    return;
  }
  bytes_.append(QByteArray(platform::kReadCap + 1 - contents.size(), ' '));
  QFile::remove(path);
  QFile file(path);
  made_ = file.open(QIODevice::WriteOnly) && file.write(bytes_) == bytes_.size();
}

const char* UnreadableFile::Why() const { return kind_ == NoRight ? "no right to read it" : "too large"; }

bool UnreadableFile::Unchanged() {
  if (noRight_) {
    const bool intact = noRight_->Intact();
    noRight_.reset();
    if (!intact) return false;
  }
  QFile file(path_);
  return file.open(QIODevice::ReadOnly) && file.readAll() == bytes_;
}

void StartWithoutFileRights(QProcess& process, const QString& program, const QStringList& arguments) {
  process.setChildProcessModifier([] {
    rlimit limit{};
    if (::getrlimit(RLIMIT_DATA, &limit) == 0) {
      const rlim_t cap = rlim_t(4) << 30;
      if (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur > cap) {
        limit.rlim_cur = cap;
        ::setrlimit(RLIMIT_DATA, &limit);
      }
    }
    if (::getrlimit(RLIMIT_FSIZE, &limit) == 0) {
      const rlim_t cap = rlim_t(1) << 30;
      if (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur > cap) {
        limit.rlim_cur = cap;
        ::setrlimit(RLIMIT_FSIZE, &limit);
      }
    }
  });
  if (::geteuid() != 0) {
    process.start(program, arguments);
    return;
  }
  process.start(QStringLiteral("setpriv"),
                QStringList{QStringLiteral("--bounding-set=-dac_override,-dac_read_search"),
                            QStringLiteral("--inh-caps=-dac_override,-dac_read_search"), program} +
                    arguments);
}

const char* LinkInPlace::Name(Kind kind) {
  switch (kind) {
    case SymbolicLink:
      return "a symbolic link to a file of the user's";
    case HardLink:
      return "a hard link to a file of the user's";
    case DanglingLink:
      return "a symbolic link to nothing";
  }
  return "";
}

LinkInPlace::LinkInPlace(const QString& path, Kind kind) : path_(path) {
  users_ = outside_.path() + QStringLiteral("/mine.txt");
  nowhere_ = outside_.path() + QStringLiteral("/nothing-here");
  QFile file(users_);
  if (!file.open(QIODevice::WriteOnly) || file.write(kUsersBytes) < 0) return;
  file.close();
  QDir().mkpath(QFileInfo(path).absolutePath());
  const QByteArray name = QFile::encodeName(path);
  if (QFileInfo(path).isDir() && !QFileInfo(path).isSymLink())
    QDir(path).removeRecursively();
  else
    ::unlink(name.constData());
  switch (kind) {
    case SymbolicLink:
      made_ = ::symlink(QFile::encodeName(users_).constData(), name.constData()) == 0;
      break;
    case HardLink:
      made_ = ::link(QFile::encodeName(users_).constData(), name.constData()) == 0;
      break;
    case DanglingLink:
      made_ = ::symlink(QFile::encodeName(nowhere_).constData(), name.constData()) == 0;
      break;
  }
}

bool LinkInPlace::UsersFileUnchanged() const {
  QFile file(users_);
  if (!file.open(QIODevice::ReadOnly) || file.readAll() != kUsersBytes) return false;
  struct stat info {};
  return ::lstat(QFile::encodeName(nowhere_).constData(), &info) != 0 &&
         QDir(outside_.path())
                 .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)
                 .size() == 1;
}

bool LinkInPlace::ReplacedByOwnFile() const {
  struct stat info {};
  return ::lstat(QFile::encodeName(path_).constData(), &info) == 0 && S_ISREG(info.st_mode) && info.st_nlink == 1;
}

QByteArray LinkInPlace::Contents() const {
  QFile file(path_);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

const char* Describe(AtLockName kind) {
  switch (kind) {
    case AtLockName::Nothing:
      return "nothing";
    case AtLockName::PlainFile:
      return "the lock file";
    case AtLockName::SecondName:
      return "the lock file with a second name";
    case AtLockName::SymbolicLink:
      return "a symbolic link to a file";
    case AtLockName::DanglingLink:
      return "a symbolic link to nothing";
    case AtLockName::NamedPipe:
      return "a named pipe";
    case AtLockName::EmptyFolder:
      return "an empty folder";
    case AtLockName::Folder:
      return "a folder with contents";
  }
  return "";
}

std::string AtLockNameId(const ::testing::TestParamInfo<AtLockName>& info) {
  switch (info.param) {
    case AtLockName::Nothing:
      return "Nothing";
    case AtLockName::PlainFile:
      return "PlainFile";
    case AtLockName::SecondName:
      return "SecondName";
    case AtLockName::SymbolicLink:
      return "SymbolicLink";
    case AtLockName::DanglingLink:
      return "DanglingLink";
    case AtLockName::NamedPipe:
      return "NamedPipe";
    case AtLockName::EmptyFolder:
      return "EmptyFolder";
    case AtLockName::Folder:
      return "Folder";
  }
  return "";
}

bool PutAtLockName(AtLockName kind, const QString& path, const QString& outside) {
  const QByteArray name = QFile::encodeName(path);
  const QByteArray users = QFile::encodeName(outside + QStringLiteral("/users"));
  switch (kind) {
    case AtLockName::Nothing:
      return true;
    case AtLockName::PlainFile:
      return writeFile(path, "");
    case AtLockName::SecondName:
      return writeFile(path, "") && ::link(name.constData(), users.constData()) == 0;
    case AtLockName::SymbolicLink:
      return writeFile(outside + QStringLiteral("/users"), LinkInPlace::kUsersBytes) &&
             ::symlink(users.constData(), name.constData()) == 0;
    case AtLockName::DanglingLink:
      return ::symlink(QFile::encodeName(outside + QStringLiteral("/nowhere")).constData(), name.constData()) == 0;
    case AtLockName::NamedPipe:
      return ::mkfifo(name.constData(), 0600) == 0;
    case AtLockName::EmptyFolder:
      return QDir().mkpath(path);
    case AtLockName::Folder:
      return QDir().mkpath(path + QStringLiteral("/inner"));
  }
  return false;
}

}  // namespace testing_support

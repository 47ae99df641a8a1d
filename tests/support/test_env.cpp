/*
 * Sets up the test environment and file helpers. ScopedProgramEnv points the program's variables
 * at a temporary folder and puts them back afterwards, resetting platform::Registry after each
 * change. FullDisk lowers the soft file-size limit. SmallDisk mounts a sized tmpfs and can fill
 * it. The free functions read whole files, write them, or swap them in by renaming.
 */
#include "test_env.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <csignal>

#include <fcntl.h>
#include <stdio.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

#include "platform/registry.h"

namespace testing_support {

// The old values are read before the body overwrites them. The had* flags tell an unset variable
// apart from one set empty, since qgetenv gives an empty array for both.
ScopedProgramEnv::ScopedProgramEnv()
    : oldHome_(qgetenv("GALECREST_HOME")),
      oldRegistry_(qgetenv("GALECREST_REGISTRY")),
      hadHome_(qEnvironmentVariableIsSet("GALECREST_HOME")),
      hadRegistry_(qEnvironmentVariableIsSet("GALECREST_REGISTRY")) {
  QDir().mkpath(home());
  qputenv("GALECREST_HOME", QFile::encodeName(home()));
  qputenv("GALECREST_REGISTRY", QFile::encodeName(registryPath()));
  platform::Registry::resetMachine();
}

ScopedProgramEnv::~ScopedProgramEnv() {
  if (hadHome_)
    qputenv("GALECREST_HOME", oldHome_);
  else
    qunsetenv("GALECREST_HOME");
  if (hadRegistry_)
    qputenv("GALECREST_REGISTRY", oldRegistry_);
  else
    qunsetenv("GALECREST_REGISTRY");
  platform::Registry::resetMachine();
}

FullDisk::FullDisk(qint64 room) {
  rlimit limit{};
  ::getrlimit(RLIMIT_FSIZE, &limit);
  oldCur_ = limit.rlim_cur;
  // With SIGXFSZ ignored, a write past the limit fails with EFBIG and does not kill the process.
  oldSignal_ = std::signal(SIGXFSZ, SIG_IGN);
  // Only the soft limit changes, so the destructor can raise it back up under the unchanged hard
  // limit. With room 0, any write that grows a file fails.
  limit.rlim_cur = rlim_t(room);
  ::setrlimit(RLIMIT_FSIZE, &limit);
}

FullDisk::~FullDisk() {
  rlimit limit{};
  ::getrlimit(RLIMIT_FSIZE, &limit);
  limit.rlim_cur = rlim_t(oldCur_);
  ::setrlimit(RLIMIT_FSIZE, &limit);
  std::signal(SIGXFSZ, oldSignal_);
}

SmallDisk::SmallDisk(const QString& folder, qint64 bytes) : folder_(folder) {
  QDir().mkpath(folder);
  const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0755";
  mounted_ =
      ::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", MS_NOSUID | MS_NODEV, options.constData()) == 0;
}

SmallDisk::~SmallDisk() {
  // MNT_DETACH detaches even while files on it are still open.
  if (mounted_) ::umount2(QFile::encodeName(folder_).constData(), MNT_DETACH);
}

void SmallDisk::Fill(qint64 bytesLeft) {
  // The room to leave kept aside meanwhile.
  const QString reserve = folder_ + QStringLiteral("/.reserve");
  // The reserve holds bytesLeft bytes while the filler takes everything else, and is removed at
  // the end to leave exactly that room. If it cannot be written, nothing is filled.
  if (bytesLeft > 0 && !writeFile(reserve, QByteArray(qsizetype(bytesLeft), 'x'))) return;
  const int fd = ::open(QFile::encodeName(folder_ + QStringLiteral("/.filler")).constData(),
                        O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return;
  static const char block[4096] = {};
  while (::write(fd, block, sizeof block) > 0) {
  }
  // After whole 4 KiB blocks fail, single bytes take up any room smaller than a block.
  while (::write(fd, block, 1) > 0) {
  }
  ::close(fd);
  QFile::remove(reserve);
}

void SmallDisk::Free() { QFile::remove(folder_ + QStringLiteral("/.filler")); }

QByteArray readFile(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll();
}

bool writeFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  return f.write(bytes) == bytes.size();
}

bool handOverFile(const QString& path, const QByteArray& bytes) {
  const QString beside = path + QStringLiteral(".new");
  // The rename within one folder replaces path in one step, so a watcher sees either the old file
  // or the whole new one.
  return writeFile(beside, bytes) &&
         ::rename(QFile::encodeName(beside).constData(), QFile::encodeName(path).constData()) == 0;
}

QString binDir() { return QCoreApplication::applicationDirPath(); }

QString testSecretService() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  // e.g. "Galecrest test 4242 Suite.Case"; outside a running test both names are empty.
  return QStringLiteral("Galecrest test %1 %2.%3")
      .arg(QCoreApplication::applicationPid())
      .arg(QString::fromUtf8(info ? info->test_suite_name() : ""), QString::fromUtf8(info ? info->name() : ""));
}

}  // namespace testing_support

#pragma once
// Helpers shared by the test binaries.

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <memory>

namespace testing_support {

// A private program folder and registry for one test: sets GALECREST_HOME
// and GALECREST_REGISTRY to paths in a fresh temporary folder and restores
// the previous values afterwards.
class ScopedProgramEnv {
 public:
  ScopedProgramEnv();
  ~ScopedProgramEnv();
  QString root() const { return dir_.path(); }
  QString home() const { return dir_.path() + QStringLiteral("/home"); }
  QString registryPath() const { return dir_.path() + QStringLiteral("/registry.sqlite"); }

 private:
  QTemporaryDir dir_;
  QByteArray oldHome_, oldRegistry_;
  bool hadHome_, hadRegistry_;
};

// While it lives no file of the process grows past `room` bytes (by a
// single byte with none), as on a full disk: every such write fails (the
// signal it raises is ignored); creating, renaming and removing files
// still work.
class FullDisk {
 public:
  explicit FullDisk(qint64 room = 0);
  ~FullDisk();
  FullDisk(const FullDisk&) = delete;
  FullDisk& operator=(const FullDisk&) = delete;

 private:
  unsigned long long oldCur_ = 0;  // the size limit it replaced
  void (*oldSignal_)(int) = nullptr;
};

// A folder on a small disk of its own (a memory file system of `bytes`,
// mounted over the folder, which is made): writes past its room fail for
// want of space, as on a full disk.  Mounting takes the right to mount (the
// test machines run the tests as root); where it is refused mounted() is
// false and the test skips.  Unmounted when it goes.
class SmallDisk {
 public:
  SmallDisk(const QString& folder, qint64 bytes);
  ~SmallDisk();
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;
  bool mounted() const { return mounted_; }
  // Takes up all the room that is left but bytesLeft (in a hidden file of
  // the folder), and gives it back.
  void Fill(qint64 bytesLeft = 0);
  void Free();

 private:
  QString folder_;
  bool mounted_ = false;
};

QByteArray readFile(const QString& path);
bool writeFile(const QString& path, const QByteArray& bytes);
// Writes a file that another process watches for: whole beside it first,
// then renamed into place, so that it is never seen empty or in part.
bool handOverFile(const QString& path, const QByteArray& bytes);

// The folder holding the test binaries and their helper programs.
QString binDir();

// A secret-service name of the running test's own, so that tests running at
// the same time never see each other's entries.
QString testSecretService();

}  // namespace testing_support

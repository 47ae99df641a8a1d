#include "product_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <algorithm>
#include <cerrno>
#include <utility>

#include "platform/file_roads.h"
#include "platform/program_folder.h"
#include "platform/text_file.h"
#include "shell/log.h"
#include "shell/program_settings.h"
#include "shell/program_state.h"
#include "shell/unzip_files.h"

namespace {

// Files staged at most before they are put in place (each holds a descriptor).
constexpr size_t kMaxStaged = 64;

// Where the files of a store folder are written before they are renamed in
// place: hidden, in the same file system.  Staged files are named as the
// files they become, which are upper-cased; the store's other working names
// there have lower-case letters, so none can take another's place.
QString StagingFolder(const QString& folder) { return folder + QStringLiteral(".new/"); }

bool IsText(const QString& name) {
  return name.contains(QLatin1String(".TXT")) || name.contains(QLatin1String(".HTM"));
}

bool IsArchive(const QString& name) {
  for (const char* kind : {".ZIP", ".ZIS", ".ZZZ", ".ZAP"})
    if (name.contains(QLatin1String(kind))) return true;
  return false;
}

// A zip archive starts with a local file header.
bool IsZip(const QByteArray& data) { return data.startsWith(QByteArrayView("PK\x03\x04", 4)); }

// A member that holds a product's own text: named as the product, or as
// the product followed by a point and a number (a sender's numbered copy).
bool IsProductMember(const QString& member, const QString& name) {
  if (member == name) return true;
  if (!member.startsWith(name + QLatin1Char('.')) || member.size() == name.size() + 1) return false;
  const QString number = member.mid(name.size() + 1);
  return std::all_of(number.cbegin(), number.cend(), [](QChar c) { return c.isDigit(); });
}

// The part map is a working file: created anew whenever it changes.
bool WriteMap(const QString& path, const QString& line) {
  return platform::writeWorkFile(path, line.toLatin1() + "\r\n");
}

// to replaced in one step by a file with from's contents: a second name
// for from's file, or where the file system has none, a copy flushed to the
// disk first.
bool CopyInPlace(const QString& from, const QString& to, const QString& folder) {
  const QString tempPath = StagingFolder(folder) + QStringLiteral("version");
  const QByteArray temp = QFile::encodeName(tempPath);
  platform::freeName(tempPath);
  if (::link(QFile::encodeName(from).constData(), temp.constData()) != 0) {
    const auto bytes = platform::readWholeFile(from);
    if (!bytes) return false;
    const int fd = platform::createFileAnew(tempPath, 0666);
    if (fd < 0) return false;
    const bool written = platform::writeAll(fd, *bytes) && ::fdatasync(fd) == 0;
    if (::close(fd) != 0 || !written) {
      ::unlink(temp.constData());
      return false;
    }
  }
  const bool renamed = ::rename(temp.constData(), QFile::encodeName(to).constData()) == 0;
  ::unlink(temp.constData());  // left when both names were one file already
  return renamed;
}

// Everything in folder removed, the folder kept.
void Empty(const QString& folder) {
  QDir dir(folder);
  for (const QFileInfo& entry : dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
    if (entry.isDir() && !entry.isSymLink())
      QDir(entry.filePath()).removeRecursively();
    else
      dir.remove(entry.fileName());
  }
}

}  // namespace

ProductStore::~ProductStore() {
  // The view may be gone: what is staged goes in place unreported.
  view_ = nullptr;
  Commit();
}

QString ProductStore::TrackFolder() { return platform::programPath(QStringLiteral("EMWINIngest/track/")); }

void ProductStore::Status(const QString& text) {
  if (view_) view_->Status(text);
}

void ProductStore::Failed(const QString& what, const QString& name) {
  LogEvent(QStringLiteral("EMWIN Store"), 75, what + QStringLiteral("\r\nFilename: ") + name);
}

void ProductStore::NotStoredFor(const QString& name, const QString& date, int error) {
  Failed(platform::isDiskFull(error) ? QStringLiteral("The product cannot be stored: disk full")
                                     : QStringLiteral("The product cannot be stored"),
         name);
  NotStored(name, date);
}

void ProductStore::Sweep(const QString& staging) {
  if (swept_.contains(staging)) return;
  swept_.insert(staging);
  // Files of this store are staged only within a batch, and none is yet:
  // what the folder holds was left by a kill or a crash.
  Empty(staging);
}

void ProductStore::EndBatch() {
  if (batchDepth_ > 0 && --batchDepth_ > 0) return;
  Commit();
}

void ProductStore::FileStore(const QByteArray& block, const QString& name, const QString& date, int part, int total,
                             const QString& folder) {
  BeginBatch();
  Take(block, name, date, part, total, folder);
  EndBatch();
}

ProductStore::Assembly& ProductStore::AssemblyOf(const QString& name) {
  auto it = assemblies_.find(name);
  if (it != assemblies_.end()) return *it;
  Assembly assembly;
  // Only a completed transmission outlives the program; the parts of one
  // being received were in memory.
  if (const auto lines = platform::readLines(TrackFolder() + name);
      lines && !lines->isEmpty() && lines->first().startsWith(QLatin1Char('Y'))) {
    assembly.complete = true;
    assembly.date = lines->first().mid(1);
  }
  return *assemblies_.insert(name, assembly);
}

void ProductStore::Take(const QByteArray& block, const QString& name, const QString& date, int part, int total,
                        const QString& folder) {
  const QString partText = QStringLiteral("  Part %1 of %2").arg(part).arg(total);
  Assembly& a = AssemblyOf(name);
  // The same transmission: the date itself, compared whole.
  if (a.complete && a.date == date) {
    Status(QStringLiteral("Ignoring Duplicate ") + name + partText);
    return;
  }
  // The first part starts the assembly anew, of a new transmission or of a repeat
  // of one whose last parts were lost: the file is built from the parts
  // that follow it.  Another date (or part count) is a new transmission,
  // its first part lost.
  if (part == 1 || a.complete || a.date != date || a.flags.size() != total) {
    a.complete = false;
    a.date = date;
    a.flags = QString(total, QLatin1Char('-'));
    a.data.clear();
  }
  Status(QStringLiteral("Receiving ") + name + partText);
  const bool earlierComplete = !a.flags.left(part - 1).contains(QLatin1Char('-'));
  // Parts are kept in order and once: a part is appended only after all the
  // parts before it; a repeated part changes nothing.
  if (a.flags.at(part - 1) == QLatin1Char('*')) return;
  a.flags = a.flags.left(part - 1) + QLatin1Char('*') + QString(total - part, QLatin1Char('-'));
  // Parts 1 .. part - 1 are in the data once each, so it never passes total x 1024 bytes.
  if (earlierComplete) a.data += block.left(1024);
  MarkMap(name, QLatin1Char('N') + date + a.flags);
  if (part != total) return;
  if (a.flags.contains(QLatin1Char('-')) || !earlierComplete) {
    Status(QStringLiteral("Deleting Incomplete File: ") + name);
    MarkMap(name, QString());
    a.flags.clear();
    a.data = QByteArray();
    return;
  }
  // Complete for the packets that follow; its map says so once it is stored.
  a.complete = true;
  Complete(name, date, std::exchange(a.data, QByteArray()), folder);
}

void ProductStore::NotStored(const QString& name, const QString& date) {
  auto it = assemblies_.find(name);
  if (it != assemblies_.end() && it->complete && it->date == date) it->complete = false;
}

void ProductStore::Complete(const QString& name, const QString& date, QByteArray data, const QString& folder) {
  const bool text = IsText(name);
  if (text && IsZip(data)) {
    CompleteZippedText(name, date, data, folder);
    return;
  }
  // Text is kept without NUL bytes.
  if (text) data.replace('\0', QByteArray());
  int error = 0;
  const QString staged = Stage(folder, name, data, true, date, QString(), &error);
  if (staged.isEmpty()) {
    NotStoredFor(name, date, error);
    return;
  }
  if (!IsArchive(name)) return;
  for (const auto& [member, bytes] : Unpack(staged, folder, name)) StageMember(folder, member, bytes, name);
}

// The broadcast sometimes sends a text product as a zip of its text under
// the text's name: the text is unpacked, never the zip stored as text.
void ProductStore::CompleteZippedText(const QString& name, const QString& date, const QByteArray& data,
                                      const QString& folder) {
  Sweep(StagingFolder(folder));
  const QString archive = StagingFolder(folder) + name + QStringLiteral(".zip");
  int fd = platform::createFileAnew(archive, 0666);
  if (fd < 0) {
    QDir().mkpath(StagingFolder(folder));
    fd = platform::createFileAnew(archive, 0666);
  }
  bool written = fd >= 0 && platform::writeAll(fd, data);
  int error = errno;
  if (fd >= 0 && ::close(fd) != 0 && written) {
    written = false;
    error = errno;
  }
  bool diskFull = false;
  const auto members = written ? Unpack(archive, folder, name, &diskFull) : QList<std::pair<QString, QByteArray>>();
  QFile::remove(archive);
  // A zip that could not be written or unpacked for want of space says so:
  // it is no zip without its text.
  if (!written || diskFull) {
    NotStoredFor(name, date, diskFull ? ENOSPC : error);
    return;
  }
  QByteArray own;
  bool found = false;
  for (const auto& [member, bytes] : members) {
    if (!found && IsProductMember(member, name) && !IsZip(bytes)) {
      own = bytes;
      found = true;
    } else {
      StageMember(folder, member, bytes, name);
    }
  }
  if (!found) {
    // Refused: the stored copy stays as it is.
    Failed(QStringLiteral("The product is a zip without its text"), name);
    NotStored(name, date);
    return;
  }
  own.replace('\0', QByteArray());
  if (Stage(folder, name, own, true, date, QString(), &error).isEmpty()) NotStoredFor(name, date, error);
}

QString ProductStore::Stage(const QString& folder, const QString& name, const QByteArray& bytes, bool versioned,
                            const QString& date, const QString& archive, int* error) {
  if (staged_.size() >= kMaxStaged) Commit();
  const QString path = folder + name;
  const QString staging = StagingFolder(folder);
  Sweep(staging);
  // A place staged again in the same batch (a product sent twice): each
  // file of its own, put in place in turn.
  const int again = stagedPaths_.value(path);
  const QString temp = staging + name + (again ? QStringLiteral(".n%1").arg(again) : QString());
  const QByteArray tempName = QFile::encodeName(temp);
  int fd = platform::createFileAnew(temp, 0666);
  if (fd < 0) {
    QDir().mkpath(staging);
    fd = platform::createFileAnew(temp, 0666);
    if (fd < 0) {
      if (error) *error = errno;
      return QString();
    }
  }
  struct stat old {};
  if (::stat(QFile::encodeName(path).constData(), &old) == 0) ::fchmod(fd, old.st_mode & 07777);  // keep its mode
  if (!platform::writeAll(fd, bytes)) {
    if (error) *error = errno;
    ::close(fd);
    ::unlink(tempName.constData());
    return QString();
  }
  staged_.push_back({folder, name, temp, fd, versioned, date, archive});
  stagedPaths_.insert(path, again + 1);
  return temp;
}

QList<std::pair<QString, QByteArray>> ProductStore::Unpack(const QString& path, const QString& folder,
                                                           const QString& name, bool* diskFull) {
  // The working folder is emptied before and after, and kept.
  const QString work = folder + QStringLiteral("compress/");
  Empty(work);
  QDir().mkpath(work);
  CGUnzipFiles unzip;
  unzip.SetOverWriteFiles(true);
  unzip.SetHonorDirectories(false);
  unzip.SetMaxTotalBytes(64 * 1024 * 1024);
  unzip.SetZipFileName(path);
  unzip.SetExtractDir(work);
  const int32_t result = unzip.Unzip(QString(), QString());
  if (diskFull) *diskFull = result == unzip_result::DiskFull;
  if (result != 0)
    LogEvent(QStringLiteral("EMWIN Unzip"), result,
             CGUnzipFiles::GetLastMessage() + QStringLiteral("\r\nCould not unzip: ") + name);
  QList<std::pair<QString, QByteArray>> members;
  QDirIterator it(work, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString member = it.next();
    const auto bytes = platform::readWholeFile(member);
    if (bytes)
      members.append({QFileInfo(member).fileName().toUpper(), *bytes});
    else
      LogEvent(QStringLiteral("EMWIN Unzip"), 75, QStringLiteral("Could not unzip: ") + name);
  }
  Empty(work);
  std::sort(members.begin(), members.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  return members;
}

void ProductStore::StageMember(const QString& folder, const QString& member, const QByteArray& bytes,
                               const QString& archive) {
  // Compressed text belongs with the text products, where its readers look.
  const bool text = member.endsWith(QLatin1String(".TXT")) || member.endsWith(QLatin1String(".HTM"));
  QString target = (text ? Options().emwinTextDir : folder);
  if (!target.endsWith(QLatin1Char('/')) && !target.endsWith(QLatin1Char('\\'))) target += QLatin1Char('/');
  int error = 0;
  if (Stage(target, member, bytes, false, QString(), archive, &error).isEmpty())
    LogEvent(QStringLiteral("EMWIN Unzip"), 75,
             QStringLiteral("Could not unzip: ") + archive +
                 (platform::isDiskFull(error) ? QStringLiteral(": disk full") : QString()));
}

void ProductStore::Commit() {
  if (staged_.empty() && maps_.isEmpty()) return;
  // The data of every staged file to the disk: its writing started for
  // all of them, then waited for, so that the disk takes them together.
  for (const Staged& s : staged_) ::sync_file_range(s.fd, 0, 0, SYNC_FILE_RANGE_WRITE);
  std::vector<int> errors;  // 0: on the disk
  errors.reserve(staged_.size());
  for (const Staged& s : staged_) {
    const bool flushed = ::fdatasync(s.fd) == 0;
    int error = flushed ? 0 : errno;
    if (::close(s.fd) != 0 && error == 0) error = errno;
    errors.push_back(error);
  }
  // Into place, in the order completed: a file replaced by a rename holds
  // its old contents or its new ones, whole.
  QSet<QString> folders;
  QStringList stored;
  for (size_t i = 0; i < staged_.size(); ++i) {
    const Staged& s = staged_[i];
    const QByteArray temp = QFile::encodeName(s.temp);
    const bool placed = errors[i] == 0 && (!s.versioned || Version(s.folder, s.name)) &&
                        ::rename(temp.constData(), QFile::encodeName(s.folder + s.name).constData()) == 0;
    if (!placed) {
      ::unlink(temp.constData());
      if (s.versioned) {
        NotStoredFor(s.name, s.date, errors[i]);
      } else {
        LogEvent(QStringLiteral("EMWIN Unzip"), 75,
                 QStringLiteral("Could not unzip: ") + s.archive +
                     (platform::isDiskFull(errors[i]) ? QStringLiteral(": disk full") : QString()));
      }
      continue;
    }
    folders.insert(s.folder);
    if (!s.versioned) continue;
    stored << s.name;
    // Marked complete once stored, unless a new transmission began meanwhile.
    const auto a = assemblies_.constFind(s.name);
    if (a != assemblies_.cend() && a->complete && a->date == s.date) MarkMap(s.name, QLatin1Char('Y') + s.date);
  }
  staged_.clear();
  stagedPaths_.clear();
  // The renames made durable: one sync of each folder.
  for (const QString& folder : folders) platform::syncFolder(folder);
  // The part maps are working files and are not synced: a map lost in a
  // crash lets a repeat of its product be stored again, nothing more.
  for (auto it = maps_.cbegin(); it != maps_.cend(); ++it) {
    const QString path = TrackFolder() + it.key();
    if (it.value().isNull())
      QFile::remove(path);
    else if (!WriteMap(path, it.value()))
      Failed(QStringLiteral("The part map cannot be written"), it.key());
  }
  maps_.clear();
  // Reported only now that they are on the disk.
  for (const QString& name : stored) {
    if (view_) view_->ProductStored(name);
    Status(QStringLiteral("Successfully Stored: ") + name);
  }
}

bool ProductStore::Version(const QString& folder, const QString& name) {
  const int versions = Options().emwinVersions;
  const auto older = [&](int i) { return folder + QString::number(i) + QLatin1Char('_') + name; };
  for (int i = versions - 1; i >= 0; --i) {
    if (i > 0) {
      if (!QFile::exists(older(i))) continue;
      if (i == versions - 1) {
        QFile::remove(older(i));
      } else if (!CopyInPlace(older(i), older(i + 1), folder)) {
        return false;
      }
    } else if (versions >= 2 && QFile::exists(folder + name)) {
      if (!CopyInPlace(folder + name, older(1), folder)) return false;
    }
  }
  return true;
}

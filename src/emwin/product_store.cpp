#include "product_store.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>

#include "platform/program_folder.h"
#include "platform/text_file.h"
#include "shell/log.h"
#include "shell/program_settings.h"
#include "shell/program_state.h"
#include "shell/unzip_files.h"

namespace {

// The part map: "N" + date + one flag per part, or "Y" + date.
struct PartMap {
  bool exists = false;
  bool complete = false;
  QString date;
  QString flags;
};

// The part maps as last written, so that a part does not read its map back.
QHash<QString, QString>& MapCache() {
  static QHash<QString, QString> cache;
  return cache;
}

PartMap ReadMap(const QString& path, const QString& date, int total) {
  PartMap map;
  QString line;
  if (auto cached = MapCache().constFind(path); cached != MapCache().cend()) {
    line = *cached;
  } else {
    const auto lines = platform::readLines(path);
    if (!lines || lines->isEmpty()) return map;
    line = lines->first();
  }
  map.exists = true;
  // The same transmission: the date itself, compared whole.
  if (line.startsWith(QLatin1Char('Y')) && line.mid(1) == date) {
    map.complete = true;
    map.date = date;
  } else if (line.startsWith(QLatin1Char('N')) && line.mid(1, date.size()) == date &&
             line.size() == 1 + date.size() + total) {
    const QString flags = line.mid(1 + date.size());
    if (flags.count(QLatin1Char('*')) + flags.count(QLatin1Char('-')) == flags.size()) {
      map.date = date;
      map.flags = flags;
    }
  }
  return map;
}

// The part map is a working file: rewritten in place (its length changes
// only with a new transmission or its completion).
bool WriteMap(const QString& path, const QString& line) {
  QFile file(path);
  if (!file.open(QIODevice::ReadWrite)) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (!file.open(QIODevice::ReadWrite)) return false;
  }
  const QByteArray bytes = line.toLatin1() + "\r\n";
  if (file.size() != bytes.size() && !file.resize(bytes.size())) return false;
  const bool written = file.seek(0) && file.write(bytes) == bytes.size();
  if (written)
    MapCache().insert(path, line);
  else
    MapCache().remove(path);
  return written;
}

}  // namespace

bool ReplaceFile(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return false;
  if (file.write(bytes) != bytes.size()) {
    file.cancelWriting();
    return false;
  }
  return file.commit();
}

QString ProductStore::TrackFolder() { return platform::programPath(QStringLiteral("EMWINIngest/track/")); }
QString ProductStore::TempFolder() { return platform::programPath(QStringLiteral("EMWINIngest/track/temp/")); }

void ProductStore::Status(const QString& text) {
  if (view_) view_->Status(text);
}

void ProductStore::FileStore(const QByteArray& block, const QString& name, const QString& date, int part, int total,
                             const QString& folder) {
  const QString temp = TempFolder() + name;
  const QString mapPath = TrackFolder() + name;
  const QString partText = QStringLiteral("  Part %1 of %2").arg(part).arg(total);
  auto fail = [&](const QString& what) {
    LogEvent(QStringLiteral("EMWIN Store"), 75, what + QStringLiteral("\r\nFilename: ") + name);
  };
  // A transmission that cannot be assembled whole is dropped: neither its
  // map nor its file may claim a part the other lacks.
  auto drop = [&](const QString& what) {
    fail(what);
    QFile::remove(temp);
    QFile::remove(mapPath);
    MapCache().remove(mapPath);
  };

  PartMap map = ReadMap(mapPath, date, total);
  if (map.complete) {
    Status(QStringLiteral("Ignoring Duplicate ") + name + partText);
    return;
  }
  // Part 1 starts the assembly anew, of a new transmission or of a repeat
  // of one whose last parts were lost: the file is built from the parts
  // that follow it.
  if (part == 1) {
    QFile::remove(temp);
    map.flags = QString(total, QLatin1Char('-'));
  } else if (map.date.isEmpty()) {
    map.flags = QString(total, QLatin1Char('-'));  // a new transmission, its first part lost
  }
  Status(QStringLiteral("Receiving ") + name + partText);
  const bool earlierComplete = !map.flags.left(part - 1).contains(QLatin1Char('-'));
  // Parts are kept in order and once: a part is appended only after all the
  // parts before it; a repeated part changes nothing.
  if (map.flags.at(part - 1) == QLatin1Char('*')) return;
  const QString flags = map.flags.left(part - 1) + QLatin1Char('*') + QString(total - part, QLatin1Char('-'));
  if (earlierComplete) {
    // Parts 1 .. part - 1 are in the file once each, so it never passes total x 1024 bytes.
    QFile out(temp);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Append)) {
      QDir().mkpath(TempFolder());
      if (!out.open(QIODevice::WriteOnly | QIODevice::Append)) {
        drop(QStringLiteral("The product cannot be assembled"));
        return;
      }
    }
    if (out.write(block.left(1024)) != qMin<qsizetype>(block.size(), 1024)) {
      drop(QStringLiteral("The product cannot be assembled"));
      return;
    }
  }
  if (!WriteMap(mapPath, QLatin1Char('N') + date + flags)) {
    drop(QStringLiteral("The part map cannot be written"));
    return;
  }
  if (part != total) return;
  if (flags.contains(QLatin1Char('-')) || !earlierComplete) {
    Status(QStringLiteral("Deleting Incomplete File: ") + name);
    QFile::remove(mapPath);
    MapCache().remove(mapPath);
    return;
  }
  // Marked complete only once stored, so that a repeat can still store it.
  if (!Version(folder, name, temp)) {
    fail(QStringLiteral("The product cannot be stored"));
    return;
  }
  WriteMap(mapPath, QLatin1Char('Y') + date);
  QFile::remove(temp);
  if (view_) view_->ProductStored(name);
  Status(QStringLiteral("Successfully Stored: ") + name);
  for (const char* kind : {".ZIP", ".ZIS", ".ZZZ", ".ZAP"})
    if (name.contains(QLatin1String(kind))) {
      Unzip(folder, name);
      break;
    }
}

bool ProductStore::Version(const QString& folder, const QString& name, const QString& assembled) {
  const int versions = Options().emwinVersions;
  for (int i = versions - 1; i >= 0; --i) {
    if (i > 0) {
      const QString older = folder + QString::number(i) + QLatin1Char('_') + name;
      if (!QFile::exists(older)) continue;
      if (i == versions - 1) {
        QFile::remove(older);
      } else {
        const auto bytes = platform::readWholeFile(older);
        if (!bytes || !ReplaceFile(folder + QString::number(i + 1) + QLatin1Char('_') + name, *bytes)) return false;
      }
    } else if (versions >= 2 && QFile::exists(folder + name)) {
      const auto bytes = platform::readWholeFile(folder + name);
      if (!bytes || !ReplaceFile(folder + QStringLiteral("1_") + name, *bytes)) return false;
    }
  }
  const auto bytes = platform::readWholeFile(assembled);
  return bytes && ReplaceFile(folder + name, *bytes);
}

void ProductStore::Unzip(const QString& folder, const QString& name) {
  const QString work = folder + QStringLiteral("compress/");
  QDir(work).removeRecursively();
  QDir().mkpath(work);
  CGUnzipFiles unzip;
  unzip.SetOverWriteFiles(true);
  unzip.SetHonorDirectories(false);
  unzip.SetMaxTotalBytes(64 * 1024 * 1024);
  unzip.SetZipFileName(folder + name);
  unzip.SetExtractDir(work);
  const int32_t result = unzip.Unzip(QString(), QString());
  if (result != 0)
    LogEvent(QStringLiteral("EMWIN Unzip"), result,
             CGUnzipFiles::GetLastMessage() + QStringLiteral("\r\nCould not unzip: ") + name);
  QDirIterator it(work, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    const QString member = QFileInfo(path).fileName().toUpper();
    // Compressed text belongs with the text products, where its readers look.
    const bool text = member.endsWith(QLatin1String(".TXT")) || member.endsWith(QLatin1String(".HTM"));
    QString target = (text ? Options().emwinTextDir : folder);
    if (!target.endsWith(QLatin1Char('/')) && !target.endsWith(QLatin1Char('\\'))) target += QLatin1Char('/');
    const auto bytes = platform::readWholeFile(path);
    if (!bytes || !ReplaceFile(target + member, *bytes))
      LogEvent(QStringLiteral("EMWIN Unzip"), 75, QStringLiteral("Could not unzip: ") + name);
  }
  QDir(work).removeRecursively();
}

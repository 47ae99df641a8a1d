/*
 * Finds the program's writable folder and its shipped data, copies missing shipped files into the
 * folder, and looks up paths while ignoring case. programFolder reads the environment on each
 * call, so every programPath follows GALECREST_HOME as it is then. installShippedData copies from
 * shippedDataFolder into programFolder by default.
 */
#include "program_folder.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include "platform/file_roads.h"

namespace platform {

QString programFolder() {
  const QByteArray env = qgetenv("GALECREST_HOME");
  // Extra and trailing slashes go, so /tmp//g/ becomes /tmp/g.
  if (!env.isEmpty()) return QDir::cleanPath(QString::fromLocal8Bit(env));
  return QDir::homePath() + QStringLiteral("/.local/share/galecrest");
}

QString programPath(const QString& relative) { return programFolder() + QLatin1Char('/') + relative; }

QString shippedDataFolder() {
  // Without an application object, the source tree's folder is used.
  if (QCoreApplication::instance()) {
    const QString installed = QCoreApplication::applicationDirPath() + QStringLiteral("/../share/galecrest/data");
    if (QFileInfo(installed).isDir()) return QDir::cleanPath(installed);
  }
  return QStringLiteral(GALECREST_SOURCE_DATA_DIR);
}

bool installShippedData(const QString& from, const QString& to) {
  QDir target(to);
  if (!target.mkpath(QStringLiteral("."))) return false;
  QDir source(from);
  if (!source.exists()) return true;  // nothing shipped
  bool ok = true;
  QDirIterator it(from, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString file = it.next();
    const QString rel = source.relativeFilePath(file);
    if (QFileInfo(file).fileName().startsWith(QLatin1Char('.'))) continue;
    const QString dest = target.filePath(rel);
    // A file already there is never overwritten, so edits to a copied file survive later installs.
    if (QFileInfo::exists(dest)) continue;
    QDir().mkpath(QFileInfo(dest).absolutePath());
    // Created anew as a work file is (a link to nothing in its place is
    // replaced, never followed), with the owner's right to write: the
    // program rewrites some of them.
    const std::optional<QByteArray> bytes = readWholeFile(file);
    // A failure does not stop the loop: the remaining files are still copied, and only the result
    // reports it.
    if (!bytes || !writeWorkFile(dest, *bytes)) ok = false;
  }
  return ok;
}

QString findFileNoCase(const QString& dir, const QString& relative) {
  QString current = dir;
  const QStringList parts =
      QString(relative).replace(QLatin1Char('\\'), QLatin1Char('/')).split(QLatin1Char('/'), Qt::SkipEmptyParts);
  for (const QString& part : parts) {
    const QString exact = current + QLatin1Char('/') + part;
    if (QFileInfo::exists(exact)) {
      current = exact;
      continue;
    }
    QString found;
    // Hidden entries are listed too, so .Maps still finds .maps; among names that differ only in
    // case, the first one listed wins.
    const QStringList entries = QDir(current).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QString& e : entries) {
      if (e.compare(part, Qt::CaseInsensitive) == 0) {
        found = e;
        break;
      }
    }
    if (found.isEmpty()) return QString();
    current = current + QLatin1Char('/') + found;
  }
  // An empty relative leaves dir itself, which is returned only when it exists.
  return QFileInfo::exists(current) ? current : QString();
}

}  // namespace platform

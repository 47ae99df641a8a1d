#include "county_zone.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <map>

#include <sys/stat.h>

#include "shell/log.h"
#include "warnings/product_lines.h"

namespace {

// Code -> name of the first line that holds it, for one file.
struct NameTable {
  qint64 modified = 0;  // nanoseconds
  qint64 size = -1;
  QHash<QString, QString> names;
};

std::map<QString, NameTable>& Tables() {
  static std::map<QString, NameTable> tables;
  return tables;
}

// The holds (NameTablesHeld) and the tables looked at during them.
int gHolds = 0;
QSet<QString>& LookedAtWhileHeld() {
  static QSet<QString> paths;
  return paths;
}

// The table of a file, read once and again only when the file changes;
// nullptr when it cannot be read.
const NameTable* TableOf(const QString& path) {
  auto& tables = Tables();
  if (gHolds > 0) {
    const auto held = tables.find(path);
    if (held != tables.end() && LookedAtWhileHeld().contains(path)) return &held->second;
    LookedAtWhileHeld().insert(path);
  }
  struct stat info {};
  if (::stat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISREG(info.st_mode)) return nullptr;
  const qint64 modified = qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
  auto it = tables.find(path);
  if (it != tables.end() && it->second.modified == modified && it->second.size == qint64(info.st_size))
    return &it->second;
  auto lines = ReadProductLines(path);
  if (!lines) return nullptr;
  NameTable table;
  table.modified = modified;
  table.size = qint64(info.st_size);
  auto upper = [](QChar c) { return c >= QLatin1Char('A') && c <= QLatin1Char('Z'); };
  auto digit = [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); };
  for (const QString& line : *lines) {
    const QString name = line.left(line.indexOf(QLatin1Char(',')) < 0 ? line.size() : line.indexOf(QLatin1Char(',')));
    // Every code in the line, left to right: two capitals, "C" or "Z",
    // then three digits or "ALL".
    const qsizetype n = line.size();
    for (qsizetype i = 0; i + 6 <= n;) {
      const QChar* c = line.constData() + i;
      const bool prefix = upper(c[0]) && upper(c[1]) && (c[2] == QLatin1Char('C') || c[2] == QLatin1Char('Z'));
      const bool number =
          prefix && ((digit(c[3]) && digit(c[4]) && digit(c[5])) ||
                     (c[3] == QLatin1Char('A') && c[4] == QLatin1Char('L') && c[5] == QLatin1Char('L')));
      if (!number) {
        ++i;
        continue;
      }
      const QString code = line.mid(i, 6);
      if (!table.names.contains(code)) table.names.insert(code, name);
      i += 6;
    }
  }
  return &(tables[path] = std::move(table));
}

QString Sibling(const QString& path, const QString& name) {
  return QFileInfo(path).absolutePath() + QLatin1Char('/') + name;
}

}  // namespace

NameTablesHeld::NameTablesHeld() { ++gHolds; }
NameTablesHeld::~NameTablesHeld() {
  if (--gHolds == 0) LookedAtWhileHeld().clear();
}

QString GetCountyZone(const QStringList& codes, QString& fileName, QStringList* names) {
  QStringList found;
  // The names found so far go to the caller however the search ends.
  auto done = [&](QString text) {
    if (names) *names = found;
    return text;
  };
  // The tables are looked at once for the call: the one of the file in use,
  // and the one it changes to.
  std::map<QString, const NameTable*> looked;
  auto tableOf = [&looked](const QString& path) {
    const auto seen = looked.find(path);
    return seen != looked.end() ? seen->second : (looked[path] = TableOf(path));
  };
  for (const QString& code : codes) {
    if (code.endsWith(QLatin1String("ALL"))) {
      found << QStringLiteral("Entire State");
      continue;
    }
    const NameTable* table = tableOf(fileName);
    if (!table) return done(QString());
    auto name = table->names.constFind(code);
    if (name == table->names.constEnd()) {
      // Not in this table: a county code is looked for in counties.ini, a
      // zone code in zones.ini, and the search goes on from there.
      const QString base = QFileInfo(fileName).fileName();
      const QChar kind = code.size() >= 3 ? code[2] : QChar();
      QString other;
      if (kind == QLatin1Char('C') && base.compare(QLatin1String("zones.ini"), Qt::CaseInsensitive) == 0)
        other = Sibling(fileName, QStringLiteral("counties.ini"));
      else if (kind == QLatin1Char('Z') && base.compare(QLatin1String("counties.ini"), Qt::CaseInsensitive) == 0)
        other = Sibling(fileName, QStringLiteral("zones.ini"));
      const NameTable* otherTable = other.isEmpty() ? nullptr : tableOf(other);
      if (otherTable) name = otherTable->names.constFind(code);
      if (!otherTable || name == otherTable->names.constEnd()) {
        LogVerbose(QStringLiteral("GetCZ"), QStringLiteral("Could not access zone/county ") + code +
                                                QStringLiteral(" in filename: ") +
                                                (other.isEmpty() ? fileName : other));
        return done(QString());
      }
      fileName = other;
    }
    found << *name;
  }
  if (found.isEmpty()) return done(QString());
  return done(found.join(QStringLiteral(", ")) + QLatin1Char('.'));
}

#include "bookmark_menu.h"

#include <QDir>
#include <QFile>

#include "platform/text_file.h"
#include "warnings/product_expiry.h"
#include "warnings/time_stamps.h"

QStringList BookmarkMenuCaptions(const QString& programFolder) {
  QStringList captions;
  auto lines = platform::readLines(programFolder + QStringLiteral("/bookmarks.ini"));
  if (!lines) return captions;
  const QString work = programFolder + QStringLiteral("/temp/tempEMWIN.txt");
  const QDir stored(programFolder + QStringLiteral("/bookmarks"));
  for (const QString& line : *lines) {
    QString time = QStringLiteral("--.----");
    const QString header = line.left(9).trimmed();
    const QStringList copies =
        stored.entryList({QStringLiteral("*") + header.left(6) + QStringLiteral(".txt")}, QDir::Files, QDir::Name);
    if (!copies.isEmpty()) {
      QFile::remove(work);
      QFile::copy(stored.filePath(copies.first()), work);
      GetProductExpiry(work);
      if (gProductIssueStamp == 0) gProductIssueStamp = LocalStampToUtc(LocalClockStampText());
      time = UtcStampToLocalDayTime(QStringLiteral("%1").arg(gProductIssueStamp, 6, 10, QLatin1Char('0')));
    }
    const qsizetype semicolon = line.indexOf(QLatin1Char(';'));
    captions << time + QStringLiteral("  ") + (semicolon < 0 ? line : line.left(semicolon));
  }
  return captions;
}

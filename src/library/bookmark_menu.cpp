/*
 * Builds the Bookmarks menu's captions straight from bookmarks.ini, one for each line read, blank
 * lines included. Each caption begins with the issue time of a matching stored copy, or with
 * "--.----" when no copy matches.
 */
#include "bookmark_menu.h"

#include <QDir>
#include <QFile>

#include "platform/text_file.h"
#include "platform/clock.h"
#include "warnings/product_decoder.h"
#include "warnings/time_stamps.h"

QStringList BookmarkMenuCaptions(const QString& programFolder) {
  QStringList captions;
  auto lines = platform::readLines(programFolder + QStringLiteral("/bookmarks.ini"));
  if (!lines) return captions;
  const QDir stored(programFolder + QStringLiteral("/bookmarks"));
  for (const QString& line : *lines) {
    QString time = QStringLiteral("--.----");
    // The pattern matches any name ending in the header's first six characters and ".txt"; when
    // several match, the first by name is used.
    const QString header = line.left(9).trimmed();
    const QStringList copies =
        stored.entryList({QStringLiteral("*") + header.left(6) + QStringLiteral(".txt")}, QDir::Files, QDir::Name);
    if (!copies.isEmpty()) {
      // The stored copy is decoded in memory; the library's work file and the
      // decoders' program-wide values stay as they are.
      Stamp issue = 0;
      if (const auto copy = platform::readWholeFile(stored.filePath(copies.first()))) {
        const auto text = decoder::SplitLines(std::string_view(copy->constData(), size_t(copy->size())));
        issue = decoder::DecodeExpiry(text, decoder::DecodeUgc(text), platform::clock()).issue;
      }
      // A copy that cannot be read, or that names no issue, shows the current time instead.
      if (issue == 0) issue = LocalStampToUtc(LocalClockStampText());
      time = UtcStampToLocalDayTime(QStringLiteral("%1").arg(issue, 6, 10, QLatin1Char('0')));
    }
    // The caption holds the line only up to its first ";", so the flag letters are dropped.
    const qsizetype semicolon = line.indexOf(QLatin1Char(';'));
    captions << time + QStringLiteral("  ") + (semicolon < 0 ? line : line.left(semicolon));
  }
  return captions;
}

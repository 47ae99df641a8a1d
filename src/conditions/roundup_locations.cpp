/*
 * Reads the SWR.ini location table and looks things up in its lines. ReadRoundupTable splits the
 * file into lines. Each finder first locates the first header that starts with "[" and contains
 * the region, takes the product id from the header's tail, then walks the lines after it.
 * FindRoundupSection collects each line's first comma field up to the next "[" line;
 * FindRoundupLocation stops at the matching location or at the first line with no comma.
 */
#include "roundup_locations.h"

#include <QRegularExpression>

#include "platform/program_folder.h"

namespace {

// The region is searched from index 1, so the "[" never takes part; the match is case-sensitive
// and may fall anywhere in the header.
bool IsHeader(const QString& line, const QString& region) {
  return line.startsWith(QLatin1Char('[')) && line.indexOf(region, 1) >= 0;
}

// The id: the first 8 of the header's last 21 characters, trimmed (a
// 7-character id is padded).
QString HeaderProductId(const QString& header) { return header.right(21).left(8).trimmed(); }

// A field shorter than two characters reads as absent without setting *failed; a longer field that
// does not parse sets it.
std::optional<double> Coordinate(const QString& field, bool* failed) {
  if (field.size() < 2) return std::nullopt;
  bool ok = false;
  const double value = field.trimmed().toDouble(&ok);
  if (!ok) *failed = true;
  return ok ? std::optional<double>(value) : std::nullopt;
}

}  // namespace

std::optional<RoundupSection> FindRoundupSection(const QStringList& lines, const QString& region) {
  qsizetype i = 0;
  while (i < lines.size() && !IsHeader(lines[i], region)) ++i;
  if (i == lines.size()) return std::nullopt;
  RoundupSection section{HeaderProductId(lines[i]), {}};
  for (++i; i < lines.size() && !lines[i].startsWith(QLatin1Char('[')); ++i)
    if (lines[i].size() >= 2) section.locations << lines[i].section(QLatin1Char(','), 0, 0);
  return section;
}

LocationSearch FindRoundupLocation(const QStringList& lines, const QString& region, const QString& location) {
  LocationSearch search;
  qsizetype i = 0;
  while (i < lines.size() && !IsHeader(lines[i], region)) ++i;
  if (i == lines.size()) return search;
  search.productId = HeaderProductId(lines[i]);
  for (++i; i < lines.size(); ++i) {
    const QString& line = lines[i];
    const qsizetype comma = line.indexOf(QLatin1Char(','));
    if (comma < 0) return search;
    if (line.left(comma).compare(location, Qt::CaseInsensitive) != 0) continue;
    const QStringList fields = line.split(QLatin1Char(','));
    RoundupLocation found;
    found.roundupName = fields.value(1);
    found.metarStation = fields.value(2);
    found.latitude = Coordinate(fields.value(3), &search.failed);
    // The longitude is everything from the fifth field on, so text after a further comma stays in
    // it; it is not read once the latitude has failed.
    if (!search.failed) found.longitude = Coordinate(line.section(QLatin1Char(','), 4), &search.failed);
    search.location = found;
    return search;
  }
  return search;
}

std::optional<QStringList> ReadRoundupTable(const QString& path, platform::ReadFailure* failure) {
  const std::optional<QByteArray> bytes = platform::readWholeFile(path, kRoundupTableCap, failure);
  if (!bytes) return std::nullopt;
  static const QRegularExpression lineEnd(QStringLiteral("\r\n|\r|\n"));
  QStringList lines = QString::fromLatin1(*bytes).split(lineEnd);
  // Drops the one empty line that a final line ending leaves behind.
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  return lines;
}

QString RoundupTablePath() { return platform::programPath(QStringLiteral("SWR.ini")); }

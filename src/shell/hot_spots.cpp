/*
 * Reads the comma-separated hot-spot files into rows of strings: a fixed table of 26 satellite
 * rows of four fields, and a list of radar rows of three fields that grows with the file. Both
 * skip blank lines.
 */
#include "hot_spots.h"

#include "platform/text_file.h"

namespace {

// The first fields up to their commas, the last one with the rest of the line.
QStringList Fields(const QString& line, int count) {
  QStringList fields;
  QString rest = line;
  // A line with fewer commas than fields gives empty fields at the end. For example, "10,20" cut
  // into 3 gives "10", "20", "".
  for (int i = 0; i < count - 1; ++i) {
    const qsizetype comma = rest.indexOf(QLatin1Char(','));
    fields << (comma < 0 ? rest : rest.left(comma));
    rest = comma < 0 ? QString() : rest.mid(comma + 1);
  }
  fields << rest;
  return fields;
}

}  // namespace

std::optional<std::vector<QStringList>> ReadSatelliteRegions(const QString& path) {
  auto lines = platform::readLines(path);
  if (!lines) return std::nullopt;
  std::vector<QStringList> rows(26, QStringList{QString(), QString(), QString(), QString()});
  size_t row = 0;
  for (const QString& line : *lines) {
    if (line.trimmed().isEmpty()) continue;
    // A 27th non-blank line makes the whole read fail rather than being dropped.
    if (row >= rows.size()) return std::nullopt;
    rows[row++] = Fields(line, 4);
  }
  return rows;
}

std::optional<std::vector<QStringList>> ReadRadarSites(const QString& path) {
  auto lines = platform::readLines(path);
  if (!lines) return std::nullopt;
  std::vector<QStringList> rows;
  for (const QString& line : *lines)
    if (!line.trimmed().isEmpty()) rows.push_back(Fields(line, 3));
  return rows;
}

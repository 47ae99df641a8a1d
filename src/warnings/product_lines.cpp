#include "product_lines.h"

#include "platform/file_roads.h"

std::optional<QStringList> ReadProductLines(const QString& path) {
  const auto read = platform::readWholeFile(path);
  if (!read) return std::nullopt;
  const QByteArray& bytes = *read;
  QStringList lines;
  qsizetype start = 0;
  const qsizetype n = bytes.size();
  for (qsizetype i = 0; i < n; ++i) {
    const char c = bytes[i];
    if (c != '\r' && c != '\n') continue;
    // Product bytes are taken one for one (Latin-1), so any byte survives a round trip.
    lines << QString::fromLatin1(bytes.constData() + start, i - start);
    if (c == '\r' && i + 1 < n && bytes[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < n) lines << QString::fromLatin1(bytes.constData() + start, n - start);
  return lines;
}

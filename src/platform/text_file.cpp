/*
 * Splits file bytes into lines, decoding each as UTF-8 or, failing that, as Latin-1, and joins
 * lines back with CR LF. Lines decoded as Latin-1 are kept with their bytes in one mutex-guarded
 * table shared by all threads, so encodeLine writes such a line back byte for byte while its text
 * is unchanged.
 */
#include "text_file.h"

#include <QHash>
#include <QMutex>
#include <QStringDecoder>

#include "platform/file_roads.h"

namespace platform {

std::optional<QStringList> readLines(const QString& path) {
  const auto read = readWholeFile(path);
  if (!read) return std::nullopt;
  return splitLines(*read);
}

QStringList splitLines(const QByteArray& bytes) {
  QStringList lines;
  qsizetype start = 0;
  // Example: "a\r\nb\n" gives "a" and "b"; the final LF leaves start at the end, so no empty line
  // follows, and empty bytes give no lines.
  while (start < bytes.size()) {
    qsizetype nl = bytes.indexOf('\n', start);
    qsizetype end = nl < 0 ? bytes.size() : nl;
    qsizetype stop = end;
    if (stop > start && bytes[stop - 1] == '\r') --stop;
    lines << decodeLine(QByteArray::fromRawData(bytes.constData() + start, stop - start));
    if (nl < 0) break;
    start = nl + 1;
  }
  return lines;
}

namespace {

// The bytes of the lines read as Latin-1, by their text.
QHash<QString, QByteArray>& foreignLines() {
  static QHash<QString, QByteArray> lines;
  return lines;
}
QMutex gForeignMutex;

}  // namespace

QString decodeLine(const QByteArray& bytes) {
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = utf8(bytes);
  if (!utf8.hasError()) return text;
  text = QString::fromLatin1(bytes);
  QMutexLocker lock(&gForeignMutex);
  // A deep copy, because the bytes from splitLines are raw data over the caller's buffer and would
  // not outlive it.
  foreignLines().insert(text, QByteArray(bytes.constData(), bytes.size()));
  return text;
}

QByteArray encodeLine(const QString& line) {
  {
    QMutexLocker lock(&gForeignMutex);
    auto it = foreignLines().constFind(line);
    if (it != foreignLines().constEnd()) return *it;
  }
  return line.toUtf8();
}

QByteArray joinLines(const QStringList& lines) {
  QByteArray out;
  for (const QString& l : lines) {
    out += encodeLine(l);
    out += "\r\n";
  }
  return out;
}

}  // namespace platform

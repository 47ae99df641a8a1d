#include "product_text.h"

#include <QFile>

#include "platform/text_file.h"
#include "warnings/product_expiry.h"

namespace {

// A file of no bytes counts as unreadable.
bool ReadAll(const QString& path, QByteArray* out) {
  auto read = platform::readWholeFile(path);
  if (read) *out = std::move(*read);
  return read && !out->isEmpty();
}

// Replaces the file with the text and one more line break.
bool WriteWithBreak(const QString& path, const QByteArray& text) {
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  return f.write(text + "\r\n") == text.size() + 2 && f.flush();
}

}  // namespace

QString NormaliseProductFile(const QString& path) {
  gProductBad = false;
  QByteArray text;
  if (!ReadAll(path, &text)) {
    gProductBad = true;
    return QString();
  }
  text.replace("\r", "");
  text.replace("\n", "\r\n");
  while (text.contains("\r\n\r\n\r\n")) text.replace("\r\n\r\n\r\n", "\r\n\r\n");
  if (!text.contains("$$")) text += "\r\n\r\n$$\r\n";
  if (!WriteWithBreak(path, text)) {
    gProductBad = true;
    return QString();
  }

  if (text.contains('\x03')) {
    // Each end-of-text line loses its separator, and of the four lines
    // after it the first three go and the fourth joins it.
    QByteArray written;
    if (!ReadAll(path, &written)) {
      gProductBad = true;
      return QString();
    }
    QList<QByteArray> lines = written.split('\n');
    for (QByteArray& l : lines)
      if (l.endsWith('\r')) l.chop(1);
    if (written.endsWith('\n')) lines.removeLast();  // the break after the last line starts no line
    QByteArray rebuilt;
    for (qsizetype i = 0; i < lines.size(); ++i) {
      rebuilt += lines[i];
      if (lines[i].contains('\x03')) {
        rebuilt.replace("\x03", "");
        QByteArray lastRead;
        bool readAny = false;
        for (int k = 0; k < 4 && i + 1 < lines.size(); ++k) {
          lastRead = lines[++i];
          readAny = true;
        }
        if (readAny) rebuilt += lastRead;
      }
      rebuilt += "\r\n";
    }
    if (!WriteWithBreak(path, rebuilt)) {
      gProductBad = true;
      return QString();
    }
    text = rebuilt;
  }
  return QString::fromLatin1(text);
}

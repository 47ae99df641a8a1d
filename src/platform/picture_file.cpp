/*
 * Reads a picture file whole into memory through readWholeFile, under a byte cap, then decodes it
 * from a buffer, the format chosen by content rather than by name.
 */
#include "picture_file.h"

#include <QBuffer>
#include <QImageReader>

namespace platform {

QImage decodePicture(const QByteArray& bytes) {
  QBuffer buffer;
  buffer.setData(bytes);
  if (!buffer.open(QIODevice::ReadOnly)) return QImage();
  QImageReader reader(&buffer);
  reader.setDecideFormatFromContent(true);
  return reader.read();
}

QImage readPicture(const QString& path, ReadFailure* failure, qint64 maxBytes) {
  ReadFailure why = ReadFailure::None;
  const std::optional<QByteArray> bytes = readWholeFile(path, maxBytes, &why);
  // Set before decoding, so bytes that were read but hold no picture still report None.
  if (failure) *failure = why;
  return bytes ? decodePicture(*bytes) : QImage();
}

}  // namespace platform

#include "product_text.h"

#include "platform/file_roads.h"
#include "warnings/product_decoder.h"

NormalisedFile NormaliseProduct(const QString& path) {
  const auto raw = platform::readWholeFile(path);
  // A file of no bytes counts as unreadable.
  if (!raw || raw->isEmpty()) return {QString(), true};
  const QByteArray bytes = NormalisedProductBytes(*raw);
  // The work file written anew.
  if (!platform::writeWorkFile(path, bytes)) return {QString(), true};
  return {QString::fromLatin1(bytes.chopped(2)), false};
}

QByteArray NormalisedProductBytes(const QByteArray& raw) {
  // With one more line break at its end.
  return decoder::NormaliseText(std::string_view(raw.constData(), size_t(raw.size()))) + "\r\n";
}

QString NormaliseProductFile(const QString& path) { return NormaliseProduct(path).text; }

#include "product_text.h"

#include "platform/text_file.h"
#include "warnings/product_decoder.h"

NormalisedFile NormaliseProduct(const QString& path) {
  const auto raw = platform::readWholeFile(path);
  // A file of no bytes counts as unreadable.
  if (!raw || raw->isEmpty()) return {QString(), true};
  const QByteArray text = decoder::NormaliseText(std::string_view(raw->constData(), size_t(raw->size())));
  // Rewritten in place, with one more line break at its end.
  if (!platform::writeFileInPlace(path, text + "\r\n")) return {QString(), true};
  return {QString::fromLatin1(text), false};
}

QString NormaliseProductFile(const QString& path) { return NormaliseProduct(path).text; }

/*
 * Adapts the decoder's UGC functions to QString and file input by turning texts into Latin-1 bytes
 * viewed as std::string_view. The file reader splits the whole file into lines before decoding.
 */
#include "ugc_codes.h"

#include "platform/file_roads.h"

bool HasUgcExpiry(const QString& text) {
  const QByteArray bytes = text.toLatin1();
  return decoder::HasUgcExpiry(std::string_view(bytes.constData(), size_t(bytes.size())));
}

decoder::UgcCodes ReadUgcFile(const QString& path) {
  const auto bytes = platform::readWholeFile(path);
  // A file that cannot be read gives default UgcCodes, not an error.
  if (!bytes) return decoder::UgcCodes();
  return decoder::DecodeUgc(decoder::SplitLines(std::string_view(bytes->constData(), size_t(bytes->size()))));
}

QString DecodeUgcFile(const QString& path) { return QString::fromLatin1(ReadUgcFile(path).expiry); }

decoder::UgcCodes ExpandUgcCodes(const QStringList& codes, const QString& ugcText) {
  decoder::UgcCodes ugc;
  // The given codes go in first, and the codes expanded from the text are added to that same set.
  for (const QString& code : codes) ugc.Add(code);
  const QByteArray text = ugcText.toLatin1();
  decoder::ExpandUgc(std::string_view(text.constData(), size_t(text.size())), ugc);
  return ugc;
}

#include "ugc_codes.h"

#include "platform/text_file.h"
#include "warnings/product_decoder.h"

QStringList ProductUgcCodes;
QString gUgcStates;
bool gUgcIsZone = false;

void PublishUgcCodes(const decoder::UgcCodes& ugc) {
  const bool anyPrefix = !ugc.states.isEmpty();
  ProductUgcCodes = ugc.codes;
  for (const QString& state : ugc.states.split(QStringLiteral(", "), Qt::SkipEmptyParts)) {
    if (gUgcStates.isEmpty())
      gUgcStates = state;
    else if (!gUgcStates.contains(state))
      gUgcStates += QStringLiteral(", ") + state;
  }
  if (anyPrefix) gUgcIsZone = ugc.isZone;
}

bool HasUgcExpiry(const QString& text) {
  const QByteArray bytes = text.toLatin1();
  return decoder::HasUgcExpiry(std::string_view(bytes.constData(), size_t(bytes.size())));
}

QString DecodeUgcFile(const QString& path) {
  const auto bytes = platform::readWholeFile(path);
  if (!bytes) {
    ProductUgcCodes.clear();
    return QStringLiteral("0");
  }
  const decoder::UgcCodes ugc =
      decoder::DecodeUgc(decoder::SplitLines(std::string_view(bytes->constData(), size_t(bytes->size()))));
  PublishUgcCodes(ugc);
  return QString::fromLatin1(ugc.expiry);
}

void ExpandUgcCodes(const QString& ugcText) {
  decoder::UgcCodes ugc;
  for (const QString& code : ProductUgcCodes) ugc.Add(code);
  const QByteArray text = ugcText.toLatin1();
  decoder::ExpandUgc(std::string_view(text.constData(), size_t(text.size())), ugc);
  PublishUgcCodes(ugc);
}

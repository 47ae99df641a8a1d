/*
 * Classifies a product by passing its text, with a category cut from its identifier, to
 * decoder::Classify, and turns a classification's new-product kind bits into the status line's
 * flags.
 */
#include "warn_type.h"

void NoteNewProductKinds(NewProductFlags& flags, uint8_t kinds) {
  const struct {
    uint8_t bit;
    NewProductFlag flag;
  } map[] = {{decoder::kNewWatch, kFlagWatches},
             {decoder::kNewAdvisory, kFlagAdvisories},
             {decoder::kNewWarning, kFlagWarnings},
             {decoder::kNewStatement, kFlagStatements},
             {decoder::kNewStormReport, kFlagStormReports}};
  // Flags are only set, never cleared, so the kinds of several products add up in one array.
  for (const auto& m : map)
    if (kinds & m.bit) flags[m.flag] = true;
}

decoder::Kind ClassifyProduct(const QString& productText, const QString& productId) {
  const QByteArray text = productText.toLatin1();
  // The category is the first three characters after trimming, upper-cased: " toroun" gives "TOR".
  const QByteArray category = productId.trimmed().left(3).toUpper().toLatin1();
  return decoder::Classify(std::string_view(text.constData(), size_t(text.size())),
                           std::string_view(category.constData(), size_t(category.size())));
}

QString NewWarnType(const QString& productText, const QString& productId, QString& displayName) {
  displayName = ClassifyProduct(productText, productId).displayName;
  return displayName;
}

#include "warn_type.h"

#include "warnings/product_decoder.h"

std::array<bool, 5> gNewProductFlags{};
int gWarnBackColor = kUnknownBackColor;
int gWarnForeColor = kUnknownForeColor;
QString gPILHeader;

void NoteNewProductKinds(uint8_t kinds) {
  const struct {
    uint8_t bit;
    NewProductFlag flag;
  } map[] = {{decoder::kNewWatch, kFlagWatches},
             {decoder::kNewAdvisory, kFlagAdvisories},
             {decoder::kNewWarning, kFlagWarnings},
             {decoder::kNewStatement, kFlagStatements},
             {decoder::kNewStormReport, kFlagStormReports}};
  for (const auto& m : map)
    if (kinds & m.bit) gNewProductFlags[m.flag] = true;
}

QString NewWarnType(const QString& productText, const QString& productId, QString& displayName) {
  const QByteArray text = productText.toLatin1();
  const QByteArray category = productId.trimmed().left(3).toUpper().toLatin1();
  const decoder::Kind kind = decoder::Classify(std::string_view(text.constData(), size_t(text.size())),
                                               std::string_view(category.constData(), size_t(category.size())));
  displayName = kind.displayName;
  gPILHeader = kind.label;
  gWarnBackColor = kind.back;
  gWarnForeColor = kind.fore;
  NoteNewProductKinds(kind.newKinds);
  return displayName;
}

#include "product_expiry.h"

#include <exception>

#include "platform/clock.h"
#include "platform/text_file.h"
#include "shell/log.h"
#include "warnings/product_decoder.h"
#include "warnings/ugc_codes.h"

Stamp gProductIssueStamp = 0;
bool gProductBad = false;

namespace {

Stamp Unusable() {
  ProductUgcCodes.clear();
  gProductBad = true;
  gProductIssueStamp = 0;
  return 0;
}

}  // namespace

Stamp GetProductExpiry(const QString& path) {
  gProductIssueStamp = 0;
  gProductBad = false;
  try {
    const auto bytes = platform::readWholeFile(path);
    if (!bytes) return Unusable();
    const auto lines = decoder::SplitLines(std::string_view(bytes->constData(), size_t(bytes->size())));
    const decoder::UgcCodes ugc = decoder::DecodeUgc(lines);
    const decoder::Expiry expiry = decoder::DecodeExpiry(lines, ugc, platform::clock());
    if (expiry.bad) return Unusable();
    PublishUgcCodes(ugc);
    gProductIssueStamp = expiry.issue;
    return expiry.expiry;
  } catch (const std::exception& e) {
    LogEvent(QStringLiteral("Expire"), 1,
             QStringLiteral("Filename: ") + path + QStringLiteral(" : ") + QString::fromLocal8Bit(e.what()));
    return Unusable();
  }
}

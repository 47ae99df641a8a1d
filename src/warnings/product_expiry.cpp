/*
 * Decodes a product's lines, its UGC codes, and then its expiry and issue stamps against the
 * platform clock. Any failure (an unreadable file, an expiry marked bad, or a thrown exception)
 * yields a result with bad set, zero stamps and no codes.
 */
#include "product_expiry.h"

#include <exception>

#include "platform/clock.h"
#include "platform/file_roads.h"
#include "shell/log.h"

namespace {

ProductExpiry Unusable() {
  ProductExpiry unusable;
  unusable.bad = true;
  return unusable;
}

}  // namespace

ProductExpiry ProductExpiryOf(const QByteArray& bytes, const QString& what) {
  try {
    const auto lines = decoder::SplitLines(std::string_view(bytes.constData(), size_t(bytes.size())));
    decoder::UgcCodes ugc = decoder::DecodeUgc(lines);
    // The UGC codes decoded above are passed in, so they must be decoded first.
    const decoder::Expiry expiry = decoder::DecodeExpiry(lines, ugc, platform::clock());
    if (expiry.bad) return Unusable();
    ProductExpiry found;
    found.expiry = expiry.expiry;
    found.issue = expiry.issue;
    found.ugc = std::move(ugc);
    return found;
  } catch (const std::exception& e) {
    // The caller's label, such as "Filename: <path>", names the product in the log entry.
    LogEvent(QStringLiteral("Expire"), 1, what + QStringLiteral(" : ") + QString::fromLocal8Bit(e.what()));
    return Unusable();
  }
}

ProductExpiry ReadProductExpiry(const QString& path) {
  const auto bytes = platform::readWholeFile(path);
  // An unreadable file is returned as unusable without any log entry.
  if (!bytes) return Unusable();
  return ProductExpiryOf(*bytes, QStringLiteral("Filename: ") + path);
}

Stamp GetProductExpiry(const QString& path) { return ReadProductExpiry(path).expiry; }

#include "open_external.h"

#include <QDesktopServices>

namespace platform {

namespace {
std::function<bool(const QUrl&)>& opener() {
  static std::function<bool(const QUrl&)> o;
  return o;
}
}  // namespace

void setExternalOpener(std::function<bool(const QUrl&)> o) { opener() = std::move(o); }

bool openExternal(const QUrl& url) {
  static const QStringList kAllowed = {QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("mailto"),
                                       QStringLiteral("file")};
  if (!url.isValid() || !kAllowed.contains(url.scheme().toLower())) return false;
  if (opener()) return opener()(url);
  return QDesktopServices::openUrl(url);
}

}  // namespace platform

#include "open_external.h"

#include <QDesktopServices>

#include "platform/message_box.h"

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

QString openFailureText(const QUrl& url) {
  const QString scheme = url.scheme().toLower();
  if (url.isLocalFile())
    return QStringLiteral("Your desktop has no program that opens the file %1.").arg(url.toLocalFile());
  if (scheme == QLatin1String("mailto"))
    return QStringLiteral("Your desktop has no mail program that answered. Please write to %1 yourself.")
        .arg(url.path());
  // The address without its user name and password, which are not shown.
  return QStringLiteral("Your desktop has no web browser that answered. Please open %1 in your web browser yourself.")
      .arg(url.toString(QUrl::RemoveUserInfo));
}

bool openExternalOrSay(const QUrl& url, const QString& title) {
  if (openExternal(url)) return true;
  showMessage(openFailureText(url), title, MsgIcon::Exclamation);
  return false;
}

}  // namespace platform

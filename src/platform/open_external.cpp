#include "open_external.h"

#include <QDesktopServices>
#include <QList>
#include <QPair>

#include "platform/message_box.h"

namespace platform {

namespace {
std::function<bool(const QUrl&)>& opener() {
  static std::function<bool(const QUrl&)> o;
  return o;
}

// While the desktop is asked to open an address that carries a user name
// and password, the warnings Qt writes meanwhile (no web browser found, a
// launch that failed, a platform that opens nothing) name the address
// without them, so that standard error, which a desktop session keeps in
// its journal, never holds the password.  Every other message passes on
// unchanged.
class AddressWithoutLoginInWarnings {
 public:
  explicit AddressWithoutLoginInWarnings(const QUrl& url) {
    if (url.userInfo().isEmpty()) return;
    // The address in the forms Qt writes it (toString, toEncoded), whole
    // and without the login; then the login itself, should it show in some
    // other way.
    for (const QUrl::FormattingOptions form :
         {QUrl::FormattingOptions(QUrl::PrettyDecoded), QUrl::FormattingOptions(QUrl::FullyEncoded)})
      forms_.append({url.toString(form), url.toString(form | QUrl::RemoveUserInfo)});
    for (const QUrl::ComponentFormattingOptions form :
         {QUrl::ComponentFormattingOptions(QUrl::PrettyDecoded), QUrl::ComponentFormattingOptions(QUrl::FullyEncoded),
          QUrl::ComponentFormattingOptions(QUrl::FullyDecoded)})
      forms_.append({url.userInfo(form) + QLatin1Char('@'), QString()});
    previous_ = qInstallMessageHandler(Filter);
    installed_ = true;
  }
  ~AddressWithoutLoginInWarnings() {
    if (!installed_) return;
    qInstallMessageHandler(previous_);
    forms_.clear();
  }
  AddressWithoutLoginInWarnings(const AddressWithoutLoginInWarnings&) = delete;
  AddressWithoutLoginInWarnings& operator=(const AddressWithoutLoginInWarnings&) = delete;

 private:
  static void Filter(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    QString said = message;
    for (const auto& [whole, shown] : forms_) said.replace(whole, shown);
    previous_(type, context, said);
  }
  bool installed_ = false;
  static inline QtMessageHandler previous_ = nullptr;
  static inline QList<QPair<QString, QString>> forms_;
};

}  // namespace

void setExternalOpener(std::function<bool(const QUrl&)> o) { opener() = std::move(o); }

bool openExternal(const QUrl& url) {
  static const QStringList kAllowed = {QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("mailto"),
                                       QStringLiteral("file")};
  if (!url.isValid() || !kAllowed.contains(url.scheme().toLower())) return false;
  if (opener()) return opener()(url);
  const AddressWithoutLoginInWarnings quiet(url);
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

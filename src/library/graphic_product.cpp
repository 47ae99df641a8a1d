/*
 * Shows a graphic product in a picture window. When the data source is not the Internet, the
 * picture comes from the EMWIN graphics folder; otherwise, or as a fallback, it is downloaded into
 * national/. Every path first passes the name through CheckedPictureName and opens a file only
 * after it decodes as a picture. The two window openers are function objects held in statics and
 * installed by SetPictureOpener and SetStoredPictureOpener. Each outcome is reported by message
 * box, status line or log, and returned as a GraphicOutcome.
 */
#include "graphic_product.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

#include "library/product_catalogue.h"
#include "library/product_retrieval.h"
#include "platform/file_roads.h"
#include "platform/message_box.h"
#include "platform/picture_file.h"
#include "platform/program_folder.h"
#include "shell/frame_hold.h"
#include "shell/log.h"
#include "shell/main_frame.h"
#include "shell/program_settings.h"
#include "shell/program_state.h"

using platform::TransferStatus;

namespace {

// A function-local static, so the opener exists before any setter or show call, whatever the
// start-up order.
PictureOpener& Opener() {
  static PictureOpener opener;
  return opener;
}

const QString kTag = QStringLiteral("EMWINGraphics");
const QString kTitle = QStringLiteral("Galecrest Error");

// The message is modeless, so the caller does not wait for the user.
void Tell(const QString& text) { platform::showMessageModeless(text, kTitle, platform::MsgIcon::Exclamation); }

GraphicOutcome NoVersion() {
  Tell(QStringLiteral("There is no version of this product available on your hard drive."));
  return GraphicOutcome::NoVersion;
}

GraphicOutcome Corrupted() {
  Tell(QStringLiteral("This graphic is corrupted, unable to display."));
  return GraphicOutcome::Corrupted;
}

GraphicOutcome Logged(int number, const QString& description) {
  LogEvent(kTag, number, description);
  return GraphicOutcome::Failed;
}

// Opens the window on a picture file, or says that it does not decode.
GraphicOutcome Show(const QString& path, const QString& caption) {
  // The file is read and decoded before the window opens. When no opener is installed, nothing
  // opens, but the outcome is still Shown.
  const auto bytes = platform::readWholeFile(path);
  if (!bytes || !IsShowablePicture(*bytes)) return Corrupted();
  if (Opener()) Opener()(path, caption);
  return GraphicOutcome::Shown;
}

}  // namespace

void SetPictureOpener(PictureOpener opener) { Opener() = std::move(opener); }

namespace {
StoredPictureOpener& StoredOpener() {
  static StoredPictureOpener opener;
  return opener;
}
}  // namespace

void SetStoredPictureOpener(StoredPictureOpener opener) { StoredOpener() = std::move(opener); }

void OpenStoredPicture(const QString& path, const QString& caption, int widthMarginTwips, int heightMarginTwips) {
  // Does nothing until an opener is installed.
  if (StoredOpener()) StoredOpener()(path, caption, widthMarginTwips, heightMarginTwips);
}

std::optional<QString> CheckedPictureName(const QString& name) {
  // Allows one to eight ASCII letters or digits, a dot, and gif, jpg or png, ignoring case.
  // "radar1.GIF" passes, while "../a.gif" and "longname9.png" do not, so a name holds no separator
  // or dot-dot.
  static const QRegularExpression form(
      QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9]{1,8}\\.(gif|jpg|png)")),
      QRegularExpression::CaseInsensitiveOption);
  if (!form.match(name).hasMatch()) return std::nullopt;
  return name;
}

bool IsShowablePicture(const QByteArray& bytes) { return !platform::decodePicture(bytes).isNull(); }

QString NationalPicturePath(const QString& name) { return platform::programPath(QStringLiteral("national/") + name); }

QCoro::Task<GraphicOutcome> ShowGraphicProduct(QString name, QString caption) {
  const std::optional<QString> checked = CheckedPictureName(name);
  if (!checked) co_return NoVersion();

  QString url;
  if (Options().dataSource != DataSource::Internet) {
    QString stored = Options().emwinGraphicsDir + *checked;
    // When the exact name is absent, the folder is searched ignoring case, and the result is used
    // only when it is not empty.
    if (!QFileInfo::exists(stored))
      stored = QDir::cleanPath(platform::findFileNoCase(Options().emwinGraphicsDir, *checked));
    if (!stored.isEmpty()) co_return Show(stored, caption);
    // A picture missing locally is fetched from the primary product folder only when
    // UseInternetForMissing allows it.
    if (!UseInternetForMissing()) co_return NoVersion();
    url = PrimaryProductFolder() + QString::fromLatin1(QUrl::toPercentEncoding(*checked));
  } else {
    url = gServerURLs[0] + QString::fromLatin1(QUrl::toPercentEncoding(*checked));
  }

  LibraryTransferControl& inet = ProgramLibraryTransfer();
  // A transfer that is still running is left alone, and the refused request is logged.
  if (inet.StillExecuting()) co_return Logged(35764, QStringLiteral("Still executing last request"));
  inet.Http().SetProxy(Options().ProxyServerInUse(), Options().proxyPort);
  platform::TransferLimits limits;
  // The inactivity time-out is gRequestTimeout when that is positive, else 60 seconds; the whole
  // transfer may take 300 seconds and 32 MiB.
  limits.inactivitySeconds = gRequestTimeout > 0 ? gRequestTimeout : 60;
  limits.deadlineSeconds = 300;
  limits.maxBytes = 32 * 1024 * 1024;
  const platform::TransferResult reply = co_await inet.Http().Get(QUrl(url), limits);
  switch (reply.status) {
    case TransferStatus::Ok:
      break;
    case TransferStatus::Timeout:
    case TransferStatus::ConnectFailed:
      ShowProgramCaption();  // (a run under way keeps saying its progress)
      Frame().SetStatus(QStringLiteral("Request for image timed out. Please wait and try again later"));
      co_return GraphicOutcome::TimedOut;
    case TransferStatus::Cancelled:
      // A cancelled transfer ends quietly, with no message and no log entry.
      co_return GraphicOutcome::Failed;
    case TransferStatus::Busy:
      co_return Logged(35764, QStringLiteral("Still executing last request"));
    case TransferStatus::HttpError:
    case TransferStatus::TooLarge:
    case TransferStatus::ShortBody:
      co_return Corrupted();
  }
  // Only a picture replaces the copy in national/, and only whole.
  if (!IsShowablePicture(reply.body)) co_return Corrupted();
  // The national/ folder is created if needed before the write.
  const QString path = NationalPicturePath(*checked);
  QDir().mkpath(QFileInfo(path).absolutePath());
  // Written aside and renamed over it (over a link too, never through it).
  QString why;
  if (!platform::replaceFileAtomically(path, reply.body, &why))
    co_return Logged(75, QStringLiteral("Path/File access error: ") + why);
  // The picture is shown from the file just written, which Show reads again.
  co_return Show(path, caption);
}

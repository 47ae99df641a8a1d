#include "national_downloads.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/file_roads.h"
#include "platform/program_folder.h"
#include "shell/log.h"
#include "shell/program_settings.h"
#include "shell/program_state.h"
#include "warnings/bulletin_download.h"

using platform::TransferStatus;

namespace {

DownloadTimeouts& Timeouts() {
  static DownloadTimeouts timeouts;
  return timeouts;
}

void UseProxy(CycleTransfer& inet) { inet.Http().SetProxy(Options().ProxyServerInUse(), Options().proxyPort); }

// A file that cannot be written: logged with why, handed to the cycle, "error".
QString WriteFailed(const QString& tag, const QString& why, QString* writeFailure) {
  LogEvent(tag, 75, QStringLiteral("Path/File access error: ") + why);
  if (writeFailure) *writeFailure = why;
  return QStringLiteral("error");
}
QString WriteFailed(const QString& tag, const QString& why, const QString& path, WriteFailure* writeFailure) {
  if (writeFailure) *writeFailure = {why, QFileInfo(path).fileName()};
  return WriteFailed(tag, why, nullptr);
}

// What kept a request that did not time out from a whole reply: why the
// transfer can tell ("connection closed without a reply (host:port)"),
// else its status in a word ("short body").
QString NoReply(const platform::TransferResult& reply) {
  if (reply.status == TransferStatus::Timeout) return QString();
  const QString why = platform::NoReplyWords(reply);
  return why.isEmpty() ? platform::TransferStatusWord(reply.status) : why;
}

// Why a request refused by a transfer that still runs another one got no
// reply: it never went out, so no server timed out.  Nothing is cancelled
// for it: the request under way is another's.
const char* const kStillBusy = "still executing the last request";

}  // namespace

void SetDownloadTimeouts(const DownloadTimeouts& timeouts) { Timeouts() = timeouts; }

QString WriteFailure::Status() const {
  // The writers end why with ": " and the cause ("disk full", the system's text).
  const qsizetype colon = why.lastIndexOf(QLatin1String(": "));
  const QString cause = colon < 0 ? why : why.mid(colon + 2);
  return QStringLiteral("Unable to write to disk: ") + cause +
         (product.isEmpty() ? QString() : QStringLiteral(" (") + product + QLatin1Char(')'));
}

QString CycleWorkFile(Group group) {
  return platform::programPath(group == Group::National ? QStringLiteral("temp/tempSPC.txt")
                                                        : QStringLiteral("temp/tempTPC.txt"));
}

QCoro::Task<QString> DownloadBundle(CycleTransfer& inet, Group group, QString url, WriteFailure* writeFailure,
                                    QString* noReply) {
  const QString tag = group == Group::National ? QStringLiteral("DLSPCZIP") : QStringLiteral("DLTPC");
  const QString bundle =
      IncomingFolder() + (group == Group::National ? QStringLiteral("/KSPC.zip") : QStringLiteral("/KTPC.zip"));
  UseProxy(inet);
  platform::TransferLimits limits;
  limits.inactivitySeconds = Timeouts().bundleSeconds;
  limits.deadlineSeconds = 300;
  limits.maxBytes = BundleLimits{}.maxBundleBytes;
  const platform::TransferResult reply = co_await inet.Http().Get(QUrl(url), limits);
  switch (reply.status) {
    case TransferStatus::Ok:
    case TransferStatus::HttpError:  // the reply is not examined: it fails to unpack
      break;
    case TransferStatus::Cancelled:
      co_return QStringLiteral("cancelled");
    case TransferStatus::Busy:  // the run goes on with what Incoming/ holds
      LogEvent(tag, 35764, QStringLiteral("Not requested (") + QFileInfo(bundle).fileName() + QStringLiteral("): ") +
                               QLatin1String(kStillBusy));
      co_return QStringLiteral("error");
    case TransferStatus::Timeout:
    case TransferStatus::ConnectFailed:
    case TransferStatus::ShortBody:
    case TransferStatus::TooLarge:
      if (noReply) *noReply = NoReply(reply);
      inet.Cancel();
      co_return QStringLiteral("timeout");
  }
  // Written aside and renamed into place: a failed write (a full disk)
  // leaves no bundle rather than an empty or cut one, and the room it took.
  QFile::remove(bundle);
  QDir().mkpath(IncomingFolder());
  QString why;
  if (!platform::replaceFileAtomically(bundle, reply.body, &why)) co_return WriteFailed(tag, why, bundle, writeFailure);
  inet.Cancel();
  // Only product members, by their own names: nothing lands outside Incoming/.
  const std::optional<BundleMembers> members = ReadBundle(reply.body);
  if (!members) co_return QStringLiteral("corrupted");
  // Each member whole in place or not changed, flushed to the disk together.
  platform::DeferredSync sync;
  for (const auto& [name, bytes] : *members)
    if (!sync.replace(IncomingFolder() + QLatin1Char('/') + name, bytes, &why))
      co_return WriteFailed(tag, why, name, writeFailure);
  why = sync.flush();
  if (!why.isEmpty()) co_return WriteFailed(tag, why, bundle, writeFailure);
  co_return QString();
}

QCoro::Task<QString> DownloadSingle(CycleTransfer& inet, Group group, QString url, QString* writeFailure,
                                    QString* noReply) {
  const bool national = group == Group::National;
  UseProxy(inet);
  platform::TransferLimits limits;
  limits.inactivitySeconds = gRequestTimeout > 0 ? gRequestTimeout : 60;
  limits.deadlineSeconds = 300;
  limits.maxBytes = 4 * 1024 * 1024;
  const platform::TransferResult reply = co_await inet.Http().Get(QUrl(url), limits);
  QString result;
  QByteArray text;
  switch (reply.status) {
    case TransferStatus::Ok:
      text = reply.body;
      break;
    case TransferStatus::HttpError:  // an error page is no product
      result = QStringLiteral("error");
      break;
    case TransferStatus::Timeout:
      co_return QStringLiteral("timeout");
    case TransferStatus::Cancelled:
      co_return QStringLiteral("cancelled");
    case TransferStatus::Busy:  // the product is skipped, and said not received
      if (noReply) *noReply = QLatin1String(kStillBusy);
      co_return QStringLiteral("error");
    case TransferStatus::ConnectFailed:
    case TransferStatus::ShortBody:
    case TransferStatus::TooLarge:
      // The national cycle ends its run; the tropical one skips the
      // product, and says and logs which one it did not receive and why.
      if (noReply) *noReply = NoReply(reply);
      co_return national ? QStringLiteral("timeout") : QStringLiteral("error");
  }
  if (result.isEmpty() && (text.startsWith('<') || text.contains(" proxy "))) result = QStringLiteral("error");
  if (result.isEmpty() && text.isEmpty()) result = QStringLiteral("error");
  if (!result.isEmpty()) text.clear();
  text.replace("\r", "");
  text.replace("\n", "\r\n");
  QString why;
  if (!platform::writeWorkFile(CycleWorkFile(group), text, &why))
    co_return WriteFailed(national ? QStringLiteral("DLSPC") : QStringLiteral("DLTPC"), why, writeFailure);
  co_return result;
}

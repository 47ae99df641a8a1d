#include "national_downloads.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/program_folder.h"
#include "platform/text_file.h"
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

// A failed write (a full disk) is found and said: why tells what failed.
bool WriteFile(const QString& path, const QByteArray& bytes, QString* why) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  return platform::writeFileInPlace(path, bytes, why);
}

}  // namespace

void SetDownloadTimeouts(const DownloadTimeouts& timeouts) { Timeouts() = timeouts; }

QString CycleWorkFile(Group group) {
  return platform::programPath(group == Group::National ? QStringLiteral("temp/tempSPC.txt")
                                                        : QStringLiteral("temp/tempTPC.txt"));
}

QCoro::Task<QString> DownloadBundle(CycleTransfer& inet, Group group, QString url) {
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
    case TransferStatus::Timeout:
    case TransferStatus::ConnectFailed:
    case TransferStatus::Busy:
    case TransferStatus::ShortBody:
    case TransferStatus::TooLarge:
      inet.Cancel();
      co_return QStringLiteral("timeout");
  }
  QFile::remove(bundle);
  QString why;
  if (!WriteFile(bundle, reply.body, &why)) {
    LogEvent(tag, 75, QStringLiteral("Path/File access error: ") + why);
    co_return QStringLiteral("error");
  }
  inet.Cancel();
  // Only product members, by their own names: nothing lands outside Incoming/.
  const std::optional<BundleMembers> members = ReadBundle(reply.body);
  if (!members) co_return QStringLiteral("corrupted");
  for (const auto& [name, bytes] : *members) {
    if (!WriteFile(IncomingFolder() + QLatin1Char('/') + name, bytes, &why)) {
      LogEvent(tag, 75, QStringLiteral("Path/File access error: ") + why);
      co_return QStringLiteral("error");
    }
  }
  co_return QString();
}

QCoro::Task<QString> DownloadSingle(CycleTransfer& inet, Group group, QString url) {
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
    case TransferStatus::ConnectFailed:
    case TransferStatus::Busy:
    case TransferStatus::ShortBody:
    case TransferStatus::TooLarge:
      if (national) co_return QStringLiteral("timeout");
      LogEvent(QStringLiteral("DLTPC"), 35754, platform::TransferStatusWord(reply.status));
      co_return QStringLiteral("error");
  }
  if (result.isEmpty() && (text.startsWith('<') || text.contains(" proxy "))) result = QStringLiteral("error");
  if (result.isEmpty() && text.isEmpty()) result = QStringLiteral("error");
  if (!result.isEmpty()) text.clear();
  text.replace("\r", "");
  text.replace("\n", "\r\n");
  QString why;
  if (!WriteFile(CycleWorkFile(group), text, &why)) {
    LogEvent(national ? QStringLiteral("DLSPC") : QStringLiteral("DLTPC"), 75,
             QStringLiteral("Path/File access error: ") + why);
    co_return QStringLiteral("error");
  }
  co_return result;
}

#include "download_text.h"

#include <QDir>
#include <QFileInfo>

#include "library/product_text.h"
#include "platform/file_roads.h"
#include "platform/program_folder.h"
#include "shell/program_settings.h"

using platform::DownloadResult;
using platform::DownloadStatus;
using platform::TransferStatus;

QString LibraryWorkFile() { return platform::programPath(QStringLiteral("temp/tempEMWIN.txt")); }

QCoro::Task<DownloadResult> DownloadText(LibraryTransferControl& inet, QString url) {
  DownloadResult result;
  if (inet.StillExecuting()) {
    result.status = DownloadStatus::Busy;
    co_return result;
  }
  inet.Http().SetProxy(Options().ProxyServerInUse(), Options().proxyPort);
  platform::TransferLimits limits;
  limits.inactivitySeconds = 30;
  limits.deadlineSeconds = 120;
  limits.maxBytes = 4 * 1024 * 1024;
  const platform::TransferResult reply = co_await inet.Http().Get(QUrl(url), limits);
  switch (reply.status) {
    case TransferStatus::Ok:
      break;
    case TransferStatus::Cancelled:
      result.status = DownloadStatus::Cancelled;
      co_return result;
    case TransferStatus::Busy:
      result.status = DownloadStatus::Busy;
      co_return result;
    case TransferStatus::Timeout:
    case TransferStatus::ConnectFailed:
      result.status = DownloadStatus::Timeout;
      co_return result;
    case TransferStatus::HttpError:
    case TransferStatus::TooLarge:
    case TransferStatus::ShortBody:
      result.status = DownloadStatus::Error;
      co_return result;
  }
  QByteArray body = reply.body;
  bool errorPage = false;
  if (body.isEmpty() || body.startsWith('<') || body.contains(" proxy ")) {
    body.clear();
    errorPage = true;
  }
  if (!platform::writeWorkFile(LibraryWorkFile(), body + "\r\n", &result.writeFailure)) co_return result;
  const QString text = NormaliseProductFile(LibraryWorkFile());
  if (errorPage) co_return result;
  result.status = DownloadStatus::Ok;
  result.data = text.toLatin1();
  co_return result;
}

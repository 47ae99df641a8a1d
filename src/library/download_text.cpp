/*
 * Downloads one text product over the library's HTTP transfer, maps the transfer's outcome onto a
 * DownloadResult, and leaves the normalised text in the library's work file.
 */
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
  // A request that is already running is not disturbed; the call returns Busy before the proxy is
  // touched.
  if (inet.StillExecuting()) {
    result.status = DownloadStatus::Busy;
    co_return result;
  }
  inet.Http().SetProxy(Options().ProxyServerInUse(), Options().proxyPort);
  platform::TransferLimits limits;
  // The request ends after 30 seconds without data, after 120 seconds in all, or beyond 4 MiB.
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
  const QByteArray& body = reply.body;
  // An empty body, one starting with "<", or one containing " proxy " is taken as an error page.
  // The result then keeps the status it was built with and carries no data.
  if (body.isEmpty() || body.startsWith('<') || body.contains(" proxy ")) {
    // An error page: the work file holds the empty product.
    platform::writeWorkFile(LibraryWorkFile(), NormalisedProductBytes("\r\n"));
    co_return result;
  }
  // The product is taken from memory: a work file that cannot be written
  // (a full disk) does not lose it.
  result.status = DownloadStatus::Ok;
  // A CR LF is appended before the text is normalised.
  result.data = NormalisedProductBytes(body + "\r\n");
  platform::writeWorkFile(LibraryWorkFile(), result.data, &result.writeFailure);
  co_return result;
}

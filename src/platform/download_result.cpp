/*
 * Turns each DownloadStatus into the fixed word that the log writes for it.
 */
#include "download_result.h"

namespace platform {

QString ResultWord(DownloadStatus status) {
  switch (status) {
    case DownloadStatus::Ok:
      return QStringLiteral("OK");
    case DownloadStatus::Error:
      return QStringLiteral("error");
    case DownloadStatus::Timeout:
      return QStringLiteral("timeout");
    case DownloadStatus::ConnectFailed:
      return QStringLiteral("cfailed");
    case DownloadStatus::Corrupted:
      return QStringLiteral("corrupted");
    case DownloadStatus::Busy:
      return QStringLiteral("BUSY");
    case DownloadStatus::NoNet:
      return QStringLiteral("NoNet");
    case DownloadStatus::Cancelled:
      return QStringLiteral("cancelled");
  }
  // Reached only for a value outside the listed enumerators, such as a cast integer; the log then
  // gets an empty word.
  return QString();
}

}  // namespace platform

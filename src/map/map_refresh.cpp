#include "map_refresh.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include "map/map_state.h"
#include "platform/file_roads.h"
#include "platform/http_transfer.h"
#include "platform/program_folder.h"
#include "platform/servers.h"
#include "shell/log.h"
#include "shell/program_settings.h"
#include "shell/system_routines.h"

namespace map {

namespace {

const QString kTag = QStringLiteral("MapInet");

// The transfer's progress as the log names it: 11 an error, 12 a complete reply.
void LogState(int state) { LogVerbose(kTag, QStringLiteral("Verbose Logging State: ") + QString::number(state)); }

// A failure inside the handling of a reply.
void LogHandlingFailure(int number, const QString& description) {
  LogEvent(kTag, number,
           description + QStringLiteral("\r\nUnable to perform download. Check your internet connection."));
}

// The stamp file's first line; empty when it cannot be read (a named pipe
// or a device in its place is not read), so that the data is fetched and
// the stamp written anew.
QString StoredStamp() {
  const std::optional<QByteArray> bytes = platform::readWholeFile(MapStampFile(), 64 * 1024);
  if (!bytes) return QString();
  const qsizetype end = bytes->indexOf('\n');
  QString line = QString::fromLatin1(end < 0 ? *bytes : bytes->left(end));
  while (line.endsWith(QLatin1Char('\r'))) line.chop(1);
  return line;
}

bool Replace(const QString& path, const QByteArray& bytes, QString* why) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  return platform::replaceFileAtomically(path, bytes, why);
}

}  // namespace

QString MapDataUrl() {
  return platform::serverAddress(platform::kPrimaryServer) + QStringLiteral("/weather/ActiveWWA.txt");
}

QString MapStampFile() { return platform::programPath(QStringLiteral("temp/ActiveWWA.time")); }

QCoro::Task<MapFetch> FetchMapData(platform::HttpTransfer& inet, int timeoutSeconds) {
  inet.SetProxy(Options().ProxyServerInUse(), Options().proxyPort);
  if (!GetConnectionState()) co_return MapFetch::NoNet;

  platform::TransferLimits limits;
  limits.inactivitySeconds = timeoutSeconds;
  limits.deadlineSeconds = timeoutSeconds;
  limits.maxBytes = 16 * 1024 * 1024;
  // An unchanged file is not read: the stamp equals the stored one and the
  // file is there (as a plain file: a named pipe or a device in its place is
  // replaced by the data).
  limits.onHeaders = [](const platform::TransferResult& head) {
    const QString stamp = head.Header("Last-Modified");
    return stamp.isEmpty() || !QFileInfo(MapDataFile()).isFile() || !QFile::exists(MapStampFile()) ||
           StoredStamp() != stamp;
  };
  const platform::TransferResult reply = co_await inet.Get(QUrl(MapDataUrl()), limits);

  switch (reply.status) {
    case platform::TransferStatus::Ok:
      break;
    case platform::TransferStatus::Cancelled:
      LogState(11);
      co_return MapFetch::Cancelled;
    case platform::TransferStatus::Timeout:
    case platform::TransferStatus::ConnectFailed:
      LogState(11);  // passed over in silence, as the program always has
      co_return MapFetch::Failed;
    case platform::TransferStatus::HttpError:
      LogState(12);  // the server's error page: not a data file
      co_return MapFetch::Rejected;
    case platform::TransferStatus::Busy:
      LogState(11);
      LogEvent(kTag, 35764, QStringLiteral("Still executing last request"));
      co_return MapFetch::Failed;
    case platform::TransferStatus::ShortBody:
      LogState(12);
      LogHandlingFailure(62, QStringLiteral("Input past end of file"));
      co_return MapFetch::Failed;
    case platform::TransferStatus::TooLarge:
      LogState(12);
      LogHandlingFailure(7, QStringLiteral("Out of memory"));
      co_return MapFetch::Failed;
  }
  LogState(12);
  if (reply.stoppedAfterHeaders) co_return MapFetch::Unchanged;

  const QByteArray& body = reply.body;
  if (body.startsWith('<') || body.contains(" proxy ")) co_return MapFetch::Rejected;

  QString why;
  if (!Replace(MapDataFile(), body + "\r\n", &why)) {
    LogHandlingFailure(75, QStringLiteral("Path/File access error: ") + why);
    co_return MapFetch::Failed;
  }
  // The stamp is kept only once the file it belongs to is stored.
  const QString stamp = reply.Header("Last-Modified");
  if (!stamp.isEmpty() && !Replace(MapStampFile(), stamp.toLatin1() + "\r\n", &why))
    LogHandlingFailure(75, QStringLiteral("Path/File access error: ") + why);
  co_return MapFetch::NewData;
}

}  // namespace map

#pragma once
// What one of the program's downloads came to.  The downloads of every
// subsystem report one of these values and the data they got; they never
// raise errors and never answer with words that callers must compare.

#include <QByteArray>
#include <QString>

namespace platform {

enum class DownloadStatus {
  Ok,             // the data arrived and passed the download's own checks
  Error,          // an error page, an empty reply or another failure ("error")
  Timeout,        // the request timed out or failed ("timeout")
  ConnectFailed,  // no connection to the server ("cfailed")
  Corrupted,      // the data arrived damaged ("corrupted")
  Busy,           // the download's transfer was still running another request ("BUSY")
  NoNet,          // the computer is offline ("NoNet")
  Cancelled,      // the exit road or a stop ended it; the caller returns at once
};

struct DownloadResult {
  DownloadStatus status = DownloadStatus::Error;
  QByteArray data;
  // The data arrived (the caller takes it from data) but its work file
  // could not be written: what failed, naming the file ("cannot write
  // <file>: <why>").  Empty otherwise.
  QString writeFailure;
  bool ok() const { return status == DownloadStatus::Ok; }
};

// The result word the log uses: "OK", "error", "timeout", "cfailed",
// "corrupted", "BUSY", "NoNet", "cancelled".
QString ResultWord(DownloadStatus status);

}  // namespace platform

#pragma once
// The map's data file: temp/ActiveWWA.txt fetched from the primary product
// server whatever the data source, skipped while the server's
// Last-Modified stamp equals the one kept in temp/ActiveWWA.time.  Error
// pages, failed replies and cut bodies leave the old file in place.

#include <QCoroTask>
#include <QString>

namespace platform {
class HttpTransfer;
}

namespace map {

// The primary server's address and "/weather/ActiveWWA.txt".
QString MapDataUrl();
// program folder/temp/ActiveWWA.time: the stamp of the stored file.
QString MapStampFile();

enum class MapFetch {
  NewData,    // a new file was stored
  Unchanged,  // the server's stamp equals the stored one: nothing read
  Rejected,   // an error page or a failed status: nothing stored
  Failed,     // no reply in time, no connection, a cut body: nothing stored
  NoNet,      // the computer is offline: nothing asked
  Cancelled,  // the transfer was ended from outside
};

// One download of the data file on the given transfer (the proxy of the
// program's settings, timeoutSeconds both without data and overall).
// Failures other than time-outs, refused connections and cancels are
// logged as "MapInet" entries.
QCoro::Task<MapFetch> FetchMapData(platform::HttpTransfer& inet, int timeoutSeconds);

}  // namespace map

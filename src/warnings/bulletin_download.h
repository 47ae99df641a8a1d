#pragma once
// Talking to the product servers for the warning check: the choice between
// the primary server (its clock must agree with ours) and the backup, the
// office bundles of the primary server, kept in Incoming/ and skipped while
// their Last-Modified stays the same, and the single products of the backup
// server.  Everything goes through the warning check's own transfer.

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <array>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <QCoroTask>

#include "platform/download_result.h"
#include "platform/file_roads.h"
#include "platform/http_transfer.h"
#include "shell/neighbours.h"

// The warning check's transfer (Inet1).  Each request takes the proxy of
// the program settings as they stand.  It has a few lanes, so that the
// backup server's single products may come a few at a time; busy while any
// lane is, and Cancel() ends the requests of every lane.
class WarningTransferControl : public Transfer {
 public:
  static constexpr int kLanes = 4;
  // Seconds: the clock file's request time-out, a bundle's or product's
  // request time-out, and the longest wait for one reply.
  struct TimeLimits {
    int clock = 20;
    int request = 30;
    int wait = 40;
  };

  WarningTransferControl() = default;
  // A check still waiting for a reply ends here, while the transfer is
  // still there (see Alive).
  ~WarningTransferControl() override;
  WarningTransferControl(const WarningTransferControl&) = delete;
  WarningTransferControl& operator=(const WarningTransferControl&) = delete;
  // Reads false once the transfer is going: a check keeps it and, resumed,
  // touches nothing of the transfer (nor of what owned it) any more.
  std::shared_ptr<const bool> Alive() const { return alive_; }

  bool StillExecuting() const override;
  void Cancel() override;
  // Whether a lane is free for another request.
  bool LaneFree() const;

  // GET url on a free lane (Busy when none is): requestTimeout is the
  // inactivity time-out, wait the longest the whole request may take,
  // maxBytes the cap on the reply.  Neither time is longer than the
  // control's limits allow.
  QCoro::Task<platform::TransferResult> Fetch(QUrl url, int requestTimeout, int wait, qint64 maxBytes,
                                              std::function<bool(const platform::TransferResult&)> onHeaders = {});

  const TimeLimits& Limits() const { return limits_; }
  // Shorter limits (the tests' servers that never answer).
  void SetLimits(const TimeLimits& limits) { limits_ = limits; }

 private:
  std::array<platform::HttpTransfer, kLanes> lanes_;
  TimeLimits limits_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The two product folders: the primary server's "/weather/" and the backup
// server's "/ingest_files/", each ending in "/".
QString PrimaryFolder();
QString BackupFolder();

// The server time of a "DATETIME.TXT" reply: everything from the line feed
// of its first CR LF on (the whole text without one), in one of the usual
// date forms, taken as UTC; nullopt when it is no date.
std::optional<QDateTime> ServerClock(const QByteArray& reply);

// The folder to use after the clock file's reply: the primary one only when
// the reply is a date, no error page, and within 20 minute boundaries of
// utcNow either way.
QString ChooseServer(const QByteArray& reply, const QDateTime& utcNow);

// Fetches the primary server's clock file (20-second time-out) and chooses;
// every failure, and a computer that is offline, choose the backup.  A
// primary server refused for its certificate or its TLS is logged as the
// backup server's would be ("Cannot Connect To Server: :certificate not
// trusted (host:port) ...").
QCoro::Task<QString> GetServer(WarningTransferControl& inet);

// --- office bundles -------------------------------------------------------

// Caps on what one bundle may hold.
struct BundleLimits {
  int maxMembers = 500;                      // members past this are not read
  qint64 maxMemberBytes = 2 * 1024 * 1024;   // a larger member is left out
  qint64 maxTotalBytes = 48 * 1024 * 1024;   // reading stops here
  qint64 maxBundleBytes = 32 * 1024 * 1024;  // the download is refused past this
};

// A product member's name: letters, digits and "_", 1 to 12 of them, then
// ".txt" in any letter case; no folder.
bool IsProductMemberName(const QString& name);

using BundleMembers = std::vector<std::pair<QString, QByteArray>>;

// The product members of a zip archive in memory, in archive order; other
// members (folders, other names, encrypted ones, ones past the caps) are
// left out, and the product members left out for their size go to
// oversized ("NAME (N bytes)").  nullopt when the archive cannot be read.
std::optional<BundleMembers> ReadBundle(const QByteArray& zip, const BundleLimits& limits = {},
                                        QStringList* oversized = nullptr);

// The products unpacked in this check, by identifier in upper case, so that
// the intake takes them from memory.
using UnpackedProducts = QHash<QString, QByteArray>;

// program folder/Incoming
QString IncomingFolder();

// Downloads the bundle of one office (stem: the office id) from folder.
// Ok when it was unpacked into Incoming/ or has not changed since the last
// download (its Last-Modified equals Incoming/stem.time); a reply without
// Last-Modified, or with one that is no date, is taken in as new and keeps
// no stem.time (the next check downloads it again).  Error for an error
// reply, a redirect to another host, one followed to where there is no
// reply (nothing listening, a certificate not trusted, a redirect loop), a
// reply past the cap or cut off, or a web page in place of the bundle;
// Timeout; ConnectFailed; Corrupted when the archive does not unpack; NoNet
// when the computer is offline; Cancelled.  A refused bundle (Error or
// Corrupted) is logged, and failure (when given) receives what went wrong
// ("HTTP 500", "not a readable zip archive", "could not connect
// (host:port)"), as it does for a ConnectFailed for the server's
// certificate ("certificate not trusted (host:port)").  Nothing of the
// last good bundle (its
// members, stem.zip, stem.time) changes unless the new one unpacked.  A
// file that cannot be written (a full disk) is left as it was, the new
// products are still given in unpacked, and writeFailure (when given and
// still empty) receives what failed; the result is then Error.  A folder
// that holds one of these names is taken away first, as the program's
// other own names are freed (an empty one removed, another moved aside as
// "<name>.damaged"), and logged; one that cannot be taken away keeps that
// file from being written, which failure names with why ("cannot write
// Incoming/KDMX.zip: a folder holds its name (...)"), no failure of the
// disk: the products are still given in unpacked, a member not written
// makes the result Error, and a time not written has the bundle read again
// at the next check.  With
// durable the files go on the disk when it is flushed, stem.time last of
// all, once the bundle's members are there; without, before the return.
QCoro::Task<platform::DownloadStatus> DownloadBundle(WarningTransferControl& inet, QString folder, QString stem,
                                                     UnpackedProducts* unpacked, BundleLimits limits = {},
                                                     QString* writeFailure = nullptr,
                                                     platform::DeferredSync* durable = nullptr,
                                                     QString* failure = nullptr);

// --- single products of the backup server ----------------------------------

// One request of a single product of the backup server: identifier ".TXT"
// from folder on a free lane of the transfer (none asked for when the
// computer is offline).  A redirect followed to where no connection could
// be made (nothing listening, a certificate not trusted) is given as the
// connection failed.
struct BackupReply {
  bool offline = false;
  platform::TransferResult reply;
};
QCoro::Task<BackupReply> RequestBackupProduct(WarningTransferControl* inet, QString folder, QString id);

// What a backup product's reply gives: Ok with the text (CR removed, LF made
// CR LF, cut before an end-of-text character after the first position);
// Error for an error page or a reply shorter than 10 characters, a redirect
// away from the server (refusedRedirect set), or another failure; Timeout;
// ConnectFailed; NoNet (offline); Cancelled.  A product the server does not
// have (404) is no failure: Error, logged once a day at most, and failure
// stays empty.  Any other Error is logged and failure (when given) receives
// what went wrong, as it does for a ConnectFailed for the server's
// certificate.
platform::DownloadResult BackupProductResult(const BackupReply& reply, const QString& folder, const QString& id,
                                             QString* failure = nullptr, bool* refusedRedirect = nullptr);

// The cleaning of a backup reply; nullopt when it is an error page.
std::optional<QByteArray> CleanBackupReply(const QByteArray& reply);

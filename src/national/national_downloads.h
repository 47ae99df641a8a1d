#pragma once
// The national and tropical downloads: the group's zip bundle unpacked into
// Incoming/, and single products into the group's work file.  Each reports
// a result word: "" on success, else "error", "timeout" or, for a bundle
// that does not unpack, "corrupted".

#include <QCoroTask>
#include <QString>

#include "platform/http_transfer.h"
#include "shell/neighbours.h"

// The alarm window's transfers (Inet2 national, Inet3 tropical).
class CycleTransfer : public Transfer {
 public:
  platform::HttpTransfer& Http() { return http_; }
  bool StillExecuting() const override { return http_.StillExecuting(); }
  void Cancel() override { http_.Cancel(); }

 private:
  platform::HttpTransfer http_;
};

enum class Group { National, Tropical };

// The request time-outs in seconds: 30 for bundles; single products take
// the program's request time-out.  Tests shorten them.
struct DownloadTimeouts {
  int bundleSeconds = 30;
};
void SetDownloadTimeouts(const DownloadTimeouts& timeouts);

// program folder/temp/tempSPC.txt or tempTPC.txt
QString CycleWorkFile(Group group);

// A file of the national products that could not be written: why, as the
// log gives it ("cannot write <path>: disk full"), and the product shortly
// ("tropical EPACBUL", "KSPC.zip").
struct WriteFailure {
  QString why;
  QString product;
  bool happened() const { return !why.isEmpty(); }
  // What the status line says: the cause first, then the product, so that
  // a narrow status line still shows why ("Unable to write to disk: disk
  // full (tropical EPACBUL)").
  QString Status() const;
};

// DownloadSPCZIP / DownloadTPCZIP: fetches the bundle at url, keeps it as
// Incoming/KSPC.zip or KTPC.zip and unpacks its product members (by name,
// without folders) into Incoming/, replacing files of the same names.  The
// bundle and each member are written aside and renamed into place.  A file
// that cannot be written (a full disk) is logged and gives "error", and
// writeFailure (when given) says why ("disk full" for want of space) and
// which file ("KSPC.zip", "SELWNSUS.txt").  A request without a whole
// reply gives "timeout"; noReply (when given) then says what kept it from
// one when it did not time out ("connection closed without a reply
// (host:port)"), and stays empty when it did.  A request that the transfer
// refuses because it still runs another one never went out: it is no
// time-out but "error", logged, and nothing is cancelled.  A request
// cancelled from outside (the exit road, a change of the data source)
// gives "cancelled".
QCoro::Task<QString> DownloadBundle(CycleTransfer& inet, Group group, QString url, WriteFailure* writeFailure = nullptr,
                                    QString* noReply = nullptr);

// DownloadSPC / DownloadTPC: fetches one product as text into the work
// file with CR LF line ends.  A reply with an error status, an empty one,
// one beginning with "<" or holding " proxy " is rejected ("error") and
// leaves the work file empty.  A work file that cannot be written is
// logged and gives "error", with why in writeFailure as above.  A request
// that times out gives "timeout"; so does, in the national group, one
// without a whole reply for another reason, said in noReply as above; in
// the tropical group such a request gives "error" (the product is skipped),
// and noReply says why.  A request that the transfer refuses because it
// still runs another one gives "error" in both groups, noReply saying so.
// A request cancelled from outside gives "cancelled".
QCoro::Task<QString> DownloadSingle(CycleTransfer& inet, Group group, QString url, QString* writeFailure = nullptr,
                                    QString* noReply = nullptr);

#pragma once
// The refresh of a current-conditions panel: the sun and moon recomputed,
// the location read again, the state's roundup taken from the EMWIN store
// or fetched from the product servers, its freshness decided with one
// retry for whatever reason comes first, the location's line decoded into
// the panel, the status line and the tray tip.  One refresh runs at a
// time (a task of the program's running tasks, which the exit road stops:
// the program's own end is no failure, and the refresh says and logs
// nothing of it); one asked for meanwhile returns at once.  A change of the
// data source cancels the download under way: no failure either, nothing is
// said or logged of it, and the refresh takes the roundup from the source
// then in force.

#include <QCoroTask>
#include <QList>
#include <QString>
#include <memory>

#include "platform/http_transfer.h"
#include "shell/neighbours.h"

// Inet4: the one transfer of every roundup download.
class ConditionsTransferControl : public Transfer {
 public:
  platform::HttpTransfer& Http() { return http_; }
  bool StillExecuting() const override { return http_.StillExecuting(); }
  void Cancel() override { http_.Cancel(); }

 private:
  platform::HttpTransfer http_;
};

// What the refresh reads of the panel's lists.
class PanelLists {
 public:
  virtual ~PanelLists() = default;
  virtual QString StateText(int index) const = 0;     // cmbSWRState
  virtual QString LocationText(int index) const = 0;  // cmbSWRLoc
};

// program folder/temp/tempHWR.txt and program folder/hourly/<id>.txt
QString RoundupWorkFile();
QString RoundupHourlyCopy(const QString& productId);
// The primary and the backup roundup addresses of a product.
QString PrimaryRoundupUrl(const QString& productId);
QString BackupRoundupUrl(const QString& productId);

// SWRDownload: fetches url into the work file (CR LF line ends).  "" on
// success, else "NoNet", "error" (an error status, an empty reply, one
// holding " proxy " or " 404", a failed transfer, a work file that cannot
// be written: then writeFailure, when given, says why), "timeout" or
// "cancelled".  A failed transfer is logged; one that the program cancels
// itself (at its end: Exit, a termination signal, the session's end; or as
// its data source changes) is no failure, and nothing is logged.
QCoro::Task<QString> SWRDownload(ConditionsTransferControl& inet, QString url, QString* writeFailure = nullptr);

class ConditionsRefresh {
 public:
  ConditionsRefresh(ConditionsTransferControl& inet, const PanelLists& lists) : inet_(inet), lists_(lists) {}
  // A refresh still waiting for its download ends here, while its transfer
  // is still there, and touches nothing more (of the refresh, the panels,
  // the status line); the panels asked for after it are not refreshed.
  ~ConditionsRefresh();
  ConditionsRefresh(const ConditionsRefresh&) = delete;
  ConditionsRefresh& operator=(const ConditionsRefresh&) = delete;

  // cmdHWR_Click: the refresh of panel index; ends when the panel is filled or the refresh gave up.
  QCoro::Task<> Refresh(int index);

  // Asks for a refresh of the panel and returns at once: it runs now, or
  // after the one running (the start-up and the main timer ask for panel 0
  // and then panel 1).  A panel already running or waiting is not asked twice.
  void Ask(int index);
  bool Idle() const { return current_ < 0 && queue_.isEmpty(); }

 private:
  static QCoro::Task<> Drain(ConditionsRefresh* refresh);

  ConditionsTransferControl& inet_;
  const PanelLists& lists_;
  int current_ = -1;
  QList<int> queue_;
  // False once the refresh is destroyed: its tasks, resumed, return at once.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

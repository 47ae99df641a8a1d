/*
 * Stands in for the six services the shell calls, all in one object. The constructor installs it
 * as each of them and the destructor resets them. Each action appends a line to the shared `log`,
 * and each `RecordingTransfer` writes its cancel to that same list, so a test can check the order
 * of calls and cancels together. The public fields (`rapidcastLoaded`, `summaryInterval`,
 * `localCopy`, `captions`, `downloadResult`, `duringGetWarnings`) decide what the queries return
 * and what runs inside `GetWarnings`.
 */
#pragma once
// Recording stand-ins for the subsystems the shell calls, for the shell's tests.

#include <QStringList>
#include <functional>

#include "shell/neighbours.h"

// A transfer's `StillExecuting` reports `busy`, which the test sets. `Cancel` logs "cancel <name>"
// and clears `busy`, so a second check after a cancel sees the transfer idle.
struct RecordingTransfer : Transfer {
  RecordingTransfer(QStringList& log, QString name) : log_(log), name_(std::move(name)) {}
  bool StillExecuting() const override { return busy; }
  void Cancel() override {
    log_ << "cancel " + name_;
    busy = false;
  }
  bool busy = false;

 private:
  // This is a reference, so the list it names must outlive the transfer.
  QStringList& log_;
  QString name_;
};

struct FakeServices : WarningEngineService,
                      NationalService,
                      LibraryService,
                      ConditionsService,
                      PublishingService,
                      EmwinService {
  // Declared before the transfers because members are built in declaration order, and each
  // transfer binds a reference to this list when it is built.
  QStringList log;
  // Each accessor below hands out one fixed transfer. For example, `NationalTransfer` returns
  // `alarmInet2`, so cancelling it logs "cancel frmAlarm.Inet2".
  RecordingTransfer inet1{log, "Inet1"}, alarmInet2{log, "frmAlarm.Inet2"}, alarmInet3{log, "frmAlarm.Inet3"},
      mainInet2{log, "Inet2"}, inet4{log, "Inet4"}, inet5{log, "Inet5"};
  // Runs inside `GetWarnings` after its log line, letting a test act while that call is under way.
  std::function<void()> duringGetWarnings;
  bool rapidcastLoaded = false;
  QString summaryInterval = "5";
  bool localCopy = false;
  QStringList captions;

  // Passing `this` six times gives each slot the object converted to a different base.
  FakeServices() { InstallServices({this, this, this, this, this, this}); }
  ~FakeServices() override { ResetServices(); }

  void GetWarnings() override {
    log << "GetWarnings";
    if (duringGetWarnings) duringGetWarnings();
  }
  void LoadWarnings() override { log << "LoadWarnings"; }
  void RemoveSelectedWarning() override { log << "RemoveSelectedWarning"; }
  Transfer& WarningTransfer() override { return inet1; }
  void SPCDL() override { log << "SPCDL"; }
  void SPCTDL() override { log << "SPCTDL"; }
  void SPCGDL() override { log << "SPCGDL"; }
  void TPCDL() override { log << "TPCDL"; }
  Transfer& NationalTransfer() override { return alarmInet2; }
  Transfer& TropicalTransfer() override { return alarmInet3; }
  Transfer& NationalPictureTransfer() override { return mainInet2; }
  Transfer& LibraryTransfer() override { return inet5; }
  QStringList BookmarkMenuCaptions() override { return captions; }
  QCoro::Task<platform::DownloadResult> DownloadText(QString url) override {
    log << "DownloadText " + url;
    co_return downloadResult;
  }
  platform::DownloadResult downloadResult;
  void RefreshPanel(int panel) override { log << QString("RefreshPanel %1").arg(panel); }
  // Only "Oklahoma" yields names. Any other region gets an empty list rather than no value.
  std::optional<QStringList> LocationsOfRegion(int, const QString& region) override {
    return region == "Oklahoma" ? QStringList{"Oklahoma City", "Tulsa"} : QStringList{};
  }
  Transfer& ConditionsTransfer() override { return inet4; }
  bool RapidcastLoaded() const override { return rapidcastLoaded; }
  QString SummaryIntervalText() const override { return summaryInterval; }
  bool LocalCopyChosen() const override { return localCopy; }
  void GenSum() override { log << "GenSum"; }
  void OpenRapidcast() override { log << "OpenRapidcast"; }
  void OpenMap() override { log << "OpenMap"; }
  void OpenAndStart() override { log << "EMWIN OpenAndStart"; }
  void Open() override { log << "EMWIN Open"; }
  void OpenSetup() override { log << "EMWIN OpenSetup"; }
};

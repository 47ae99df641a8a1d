#pragma once
// What the shell calls of the other subsystems: the warning engine, the
// product library, the national and tropical cycles, the EMWIN ingest, the
// current-conditions panels and the map and summary publisher.  Each
// subsystem fills its interface when the program is put together; until
// then an idle stand-in does nothing.

#include <QString>
#include <QStringList>
#include <optional>

#include <QCoroTask>

#include "platform/download_result.h"

// A download in progress that can be asked about and cancelled.
class Transfer {
 public:
  virtual ~Transfer() = default;
  virtual bool StillExecuting() const = 0;
  virtual void Cancel() = 0;
};

class WarningEngineService {
 public:
  virtual ~WarningEngineService() = default;
  // One complete warning check; returns when it has finished.
  virtual void GetWarnings() = 0;
  // Reloads the stored warnings at start-up.
  virtual void LoadWarnings() = 0;
  // Removes the selected warning of the warnings grid.
  virtual void RemoveSelectedWarning() = 0;
  // Prints a summary of the active warnings, when the user agrees.
  virtual void PrintSummary() {}
  // The warning check's download (Inet1).
  virtual Transfer& WarningTransfer() = 0;
  // A new product was listed since the last summary.
  bool WarningsChanged = false;
};

class NationalService {
 public:
  virtual ~NationalService() = default;
  virtual void SPCDL() = 0;                         // national text cycle, then the outlook graphics
  virtual void SPCTDL() = 0;                        // national text cycle
  virtual void SPCGDL() = 0;                        // national outlook graphics
  virtual void TPCDL() = 0;                         // tropical cycle
  virtual Transfer& NationalTransfer() = 0;         // the alarm window's Inet2
  virtual Transfer& TropicalTransfer() = 0;         // the alarm window's Inet3
  virtual Transfer& NationalPictureTransfer() = 0;  // the main window's Inet2: the national pictures
  // The viewers of the stored national and tropical products, by the name
  // of the text window's product item that runs them ("mnuATLBul" ...
  // "mnuSPCSevereG"): texts go into the shared text window, pictures into
  // picture windows.
  virtual void ShowStoredProduct(const QString& item) { (void)item; }
  // At start-up: the stored products kept from the program's last run that
  // have expired go, and the View items of those still stored are enabled.
  virtual void LoadStoredProducts() {}
};

class LibraryService {
 public:
  virtual ~LibraryService() = default;
  virtual Transfer& LibraryTransfer() = 0;  // Inet5
  // The captions of the Bookmarks menu, one per bookmark.
  virtual QStringList BookmarkMenuCaptions() = 0;
  // Fetches a document as text (also into the library's work file
  // temp/tempEMWIN.txt); the task ends with the outcome and the text.
  virtual QCoro::Task<platform::DownloadResult> DownloadText(QString url) = 0;
  // Opens a new text viewer window (frmTEXT) showing text as plain text
  // under the caption; each call opens a further window.
  virtual void ShowTextWindow(const QString& caption, const QString& text) {
    (void)caption;
    (void)text;
  }
  // The data source changed: the product browser's Internet item is shown
  // for the EMWIN sources and hidden for the Internet servers.
  virtual void SetBrowserInternetVisible(bool visible) { (void)visible; }
  // The shared text window (frmTEXT), made hidden when missing: whether its
  // "Accumulate" box is ticked, its text, and showing a text in it under a
  // caption (modeless).
  virtual bool SharedTextAccumulates() { return false; }
  virtual QString SharedText() { return QString(); }
  virtual void ShowSharedText(const QString& caption, const QString& text) {
    (void)caption;
    (void)text;
  }
};

// The 59 regions of the current-conditions panels, in list order.
const QStringList& ConditionsRegions();

class ConditionsService {
 public:
  virtual ~ConditionsService() = default;
  // Refreshes current-conditions panel 0 or 1.
  virtual void RefreshPanel(int panel) = 0;
  // The panel's region was chosen: the locations of its list (none for a
  // region the location table lacks); nullopt when the table is missing.
  virtual std::optional<QStringList> LocationsOfRegion(int panel, const QString& region) = 0;
  // The panel's location was chosen: it is read for the panel.
  virtual void ChooseLocation(int panel, const QString& region, const QString& location) {
    (void)panel;
    (void)region;
    (void)location;
  }
  // The panel's region or location text changed: the panel is emptied.
  virtual void ClearPanel(int panel) { (void)panel; }
  virtual Transfer& ConditionsTransfer() = 0;  // Inet4
};

class PublishingService {
 public:
  virtual ~PublishingService() = default;
  // The summary window is loaded.
  virtual bool RapidcastLoaded() const = 0;
  // The summary interval text and the local-copy choice, read live.
  virtual QString SummaryIntervalText() const = 0;
  virtual bool LocalCopyChosen() const = 0;
  virtual void GenSum() = 0;
  // Opens the summary window with its tray icon, and the map window with its tray icon.
  virtual void OpenRapidcast() = 0;
  virtual void OpenMap() = 0;
};

class EmwinService {
 public:
  virtual ~EmwinService() = default;
  // Opens the ingest window with its tray icon and starts receiving.
  virtual void OpenAndStart() = 0;
  // Opens the ingest window with its tray icon.
  virtual void Open() = 0;
  // Opens the ingest set-up window.
  virtual void OpenSetup() {}
};

struct Neighbours {
  WarningEngineService* warnings = nullptr;
  NationalService* national = nullptr;
  LibraryService* library = nullptr;
  ConditionsService* conditions = nullptr;
  PublishingService* publishing = nullptr;
  EmwinService* emwin = nullptr;
};

// The services in force (idle stand-ins until the subsystems install theirs).
Neighbours& Services();
void InstallServices(const Neighbours& services);
void ResetServices();

// A transfer that never runs.
class IdleTransfer : public Transfer {
 public:
  bool StillExecuting() const override { return false; }
  void Cancel() override {}
};

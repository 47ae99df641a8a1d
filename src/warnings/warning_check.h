#pragma once
// The warning check: one run chooses the server, downloads the bundles of
// the user's offices, walks the product catalogue for every office and
// takes in each product kind the alarm settings ask for, then rebuilds the
// active list and reports on the status bar; the bookmark check follows as
// a task of its own.  A run is one coroutine task: timers and commands go
// on while it waits, a second start while it runs is refused (Update and
// the main timer, which would start it, are held), and the exit road ends
// it.

#include <QDateTime>
#include <QString>
#include <array>

#include <QCoroTask>

#include "shell/frame_hold.h"
#include "shell/neighbours.h"
#include "warnings/bulletin_download.h"
#include "warnings/warning_lists.h"

// How a run ended.
enum class CheckEnd {
  Finished,        // the closing steps ran (also after a handled failure)
  NoConnection,    // the computer is offline: the run ended at once
  Cancelled,       // the program is closing
  AlreadyRunning,  // another run holds the check
};

// One warning check through the given transfer.  Its task ends before the
// bookmark check, which it starts and does not wait for: a check asked for
// meanwhile begins at once.
QCoro::Task<CheckEnd> RunWarningCheck(WarningTransferControl& inet);

// The first status panel at the end of a run: whether a part was listed and
// the five new-product flags (watches, advisories, warnings, statements,
// storm reports).  Empty when the panel keeps its text.
QString NewProductsStatus(bool listed, const std::array<bool, 5>& flags);

// The warning checks that have ended so far, and whether the newest said on
// the status line what it found (the products it listed or that nothing
// new came, or that no place is chosen), not a failure alone.  A bookmark
// pass that a later check outlives leaves that check's word there.
struct EndedChecks {
  quint64 count = 0;
  bool newestSaidFound = false;
};
EndedChecks CheckEndsSoFar();

// "Last Updated: 9:05 PM", or "Last Updated: 2105 Z" on a computer at UTC.
QString LastUpdatedText(const QDateTime& local, int utcOffsetMinutes);

// The progress of the walk: row j of office i of n, in whole per cent
// (halves to the even number).
int WalkProgress(int i, int j, int n);
// The progress of the downloads: office i of n.
int DownloadProgress(int i, int n);

// What a check or the reload takes of the main window while it runs (the
// main timer, Update, Remove, the summary print, the busy tray picture and
// the caption; shell/frame_hold.h).
inline constexpr FrameParts kWarningRunParts = FramePart::MainTimer | FramePart::Update | FramePart::Remove |
                                               FramePart::PrintSummary | FramePart::BusyPicture | FramePart::Caption;

// The printed summary of the active warnings: for each row its type and
// local expiry, its states, its areas, then two empty lines.
QString SummaryText(const WarningList& rows);
// Asks whether to print the summary and prints it on Yes when warnings are
// listed; true when it was printed.
QCoro::Task<bool> PrintWarningsSummary();

// The warning engine as the shell sees it.
class WarningEngine : public WarningEngineService {
 public:
  // Starts a check (refused while one runs).
  void GetWarnings() override;
  void LoadWarnings() override;
  void RemoveSelectedWarning() override;
  void PrintSummary() override;
  Transfer& WarningTransfer() override { return inet_; }
  WarningTransferControl& Inet() { return inet_; }

 private:
  WarningTransferControl inet_;
};

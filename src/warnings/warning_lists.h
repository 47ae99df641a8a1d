#pragma once
// The active warnings: ActiveWarningList, one row per listed product part in
// the order of the warnings grid, and its staging twin IncomingWarningList,
// which one check (or the start-up reload) fills before the end-of-run
// rebuild makes it the active list.

#include <QString>
#include <QStringList>
#include <vector>

#include "warnings/time_stamps.h"

struct EventEnding;

struct WarningRow {
  QString Filename;       // full path of the stored part file in warnings/
  QString WarningType;    // display name with its action suffix
  QString EnglishExpire;  // local expiry text
  QString Expire;         // UTC expiry stamp, 12 digits
  QString State;          // the states of the part's codes and "."
  QString Area;           // the matched counties or zones
  QString FG;             // text colour, decimal
  QString BG;             // background colour, decimal
  QStringList Codes;      // the matched codes that Area names, in its order (not shown)

  bool operator==(const WarningRow&) const = default;
};
using WarningList = std::vector<WarningRow>;

extern WarningList ActiveWarningList;
extern WarningList IncomingWarningList;

// What the warnings windows do for the engine: the storm-report panel and
// the Remove command on the grid's chosen row.  Until the windows install
// theirs nothing is shown.
class WarningsView {
 public:
  virtual ~WarningsView() = default;
  // The local storm-report box's new text (plain text).
  virtual void ShowStormReports(const QString& text) = 0;
  // Remove (button or Delete key) on the grid's chosen row.
  virtual void RemoveSelected() = 0;
};
WarningsView& View();
void SetWarningsView(WarningsView* view);

// The end-of-run rebuild: the still-valid rows of the active list are
// carried over behind the incoming rows (expired ones lose their file, rows
// whose file is gone are dropped, storm reports are not listed), the
// counties and zones that the run's products ended are taken off the rows
// of their events (event_endings.h), the incoming list becomes the active
// one and the grid shows it, the tray picture tells whether warnings are
// active, and the storm-report panel shows the reports still valid that
// concern the user (expired ones deleted).
void RebuildActiveList(Stamp utcNow, const std::vector<EventEnding>& endings);
void RebuildActiveList(Stamp utcNow);

// "*LSR*.TXT" files of warnings/ that are still valid and concern the
// user's locations (or name no place), deleting the expired.
QStringList CurrentStormReports(Stamp utcNow);

// The storm-report panel: each report's text followed by a line of 70
// stars, each in front of those before it (the last file stands at the top).
QString StormReportPanelText(const QStringList& files);

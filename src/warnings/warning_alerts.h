#pragma once
// What the warning check hands on for each product part that concerns the
// user: the alerts of its kind (archive copy, print, headline, e-mail and
// pager, crawler window), the run's one sound at its end, and the bookmark
// check after it.  The alerts install their implementation; until then the
// check lists its parts and raises nothing.

#include <QString>
#include <QStringList>

#include <QCoroTask>

#include "warnings/time_stamps.h"

// One matched, still valid part (or unsplit product), as the intake leaves it.
struct MatchedPart {
  QString file;  // the stored part (or product) file, full path
  Stamp currentExpiry = 0;
  Stamp partExpiry = 0;   // 0 for an unsplit product
  int part = 0;           // part number, 0 for an unsplit product
  QString archiveName;    // issue stamp, office, label, suffix [, part] ".TXT"
  QString label;          // three-letter label of the product
  QString displayName;    // "Tornado Warning - Update"
  QString englishExpire;  // local expiry text (also made for a storm report)
  QString text;           // the part's text
  QString partText;       // the segment alone (empty for an unsplit product)
  QStringList codes;      // the matched UGC codes
  QString office;         // "KOUN"
  QString productId;      // "TOROUNOK"
  int alarmRow = 0;       // 1..21, the local alarm row whose settings apply
  bool listed = false;    // shown in the warnings grid (storm reports are not)
};

class WarningAlerts {
 public:
  virtual ~WarningAlerts() = default;
  // The alerts of one part by the cells of its alarm row (the sound is the
  // check's: it plays once at the end of the run).
  virtual QCoro::Task<> RaiseAlerts(MatchedPart part) = 0;
  // Plays the run's alert sound.
  virtual void PlayAlertSound(const QString& soundFile) = 0;
  // The bookmark check at the end of a warning check, once the check's own
  // task has ended.
  virtual QCoro::Task<> CheckBookmarks() = 0;
};

// The bookmark check that the alerts run at the end of a warning check; the
// product library installs it.  It guards itself: one pass at a time.
// Until then there is none.
using BookmarkCheck = QCoro::Task<> (*)();
void SetBookmarkCheck(BookmarkCheck check);
QCoro::Task<> RunBookmarkCheck();

// The alerts in force (a silent stand-in until the alerts are installed).
WarningAlerts& Alerts();
void SetWarningAlerts(WarningAlerts* alerts);

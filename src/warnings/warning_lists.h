#pragma once
// The active warnings: ActiveWarningList, one row per listed product part in
// the order of the warnings grid, and its staging twin IncomingWarningList,
// which one check (or the start-up reload) fills before the end-of-run
// rebuild makes it the active list.

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

#include "shell/main_frame.h"
#include "warnings/time_stamps.h"

struct EventEnding;

// What the end-of-run rebuild needs of a row's stored file, read once and
// kept with the row, so that the rebuild does not read the file again while
// it stays as it was.
struct RowFile {
  // The file as it was read (a file changed since is read again).
  quint64 inode = 0;
  qint64 size = -1;
  qint64 modified = 0;       // nanoseconds
  bool stormReport = false;  // its text holds "LSR"
  QSet<QString> events;      // its segment's live VTEC events (event_endings.h), not those it ends or lets expire
  Stamp issue = 0;           // its issue stamp (read when it has events)
  QString path;              // where it was read
  size_t nameHash = 0;       // qHash (seed 0) of its name, the path's last part: the rebuild's first look
  // Its mark (PartMark), read from the file when first asked for: only an
  // ending of the row's own minute needs it.
  const QString& Product() const;
  mutable std::optional<QString> product;
};

// The file's facts; null when it cannot be read.  known, when given, is
// returned as it is while the file has not changed since it was read.
std::shared_ptr<const RowFile> ReadRowFile(const QString& path, const std::shared_ptr<const RowFile>& known = {});
// The facts of a file whose text is at hand.
std::shared_ptr<const RowFile> RowFileOf(const QString& path, const QByteArray& text);

struct WarningRow {
  QString Filename;                     // full path of the stored part file in warnings/
  QString WarningType;                  // display name with its action suffix
  QString EnglishExpire;                // local expiry text
  QString Expire;                       // UTC expiry stamp, 12 digits
  QString State;                        // the states of the part's codes and "."
  QString Area;                         // the matched counties or zones
  QString FG;                           // text colour, decimal
  QString BG;                           // background colour, decimal
  QStringList Codes;                    // the matched codes that Area names, in its order (not shown)
  bool Zones = false;                   // Area is named from zones.ini, else counties.ini (not shown)
  std::shared_ptr<const RowFile> file;  // what the rebuild knows of the file; null until read
  Stamp expires = 0;                    // Expire as read by the rebuild: 0 until read, -1 for no number
  // Per code (upper case), the row's live events that later products have
  // ended there so far; the code leaves the row once all have (event_endings.h).
  QHash<QString, QSet<QString>> ended;

  // The rows' values; what is known of their files and events is left out.
  bool operator==(const WarningRow& other) const {
    return Filename == other.Filename && WarningType == other.WarningType && EnglishExpire == other.EnglishExpire &&
           Expire == other.Expire && State == other.State && Area == other.Area && FG == other.FG && BG == other.BG &&
           Codes == other.Codes;
  }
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
// whose file is gone are dropped, storm reports are not listed; a row whose
// file an incoming row lists gives way to it: one row per part file), the
// endings are noted on the rows of their events and a county or zone
// where every live event of a row has ended leaves it (event_endings.h):
// newRowEndings on the incoming rows (what is known of the store's
// endings, so that a row listed late starts with them), endings on every
// row (the run's); the incoming list becomes the active one and the grid
// shows it, the tray picture tells whether warnings are active (unless a
// run shows the busy picture: ShowIdleTrayPicture), and the storm-report
// panel shows the reports still valid that concern the user (expired ones
// deleted).  What it needs of the files is kept with the rows
// (RowFile); while no file of warnings/ has been added, removed or renamed
// since the last rebuild, the rows' files are taken to be there as they
// were, and the grid changes only by the rows that come and go.  A row
// listed again is no longer one the user deleted (NoteRowDeleted).
void RebuildActiveList(Stamp utcNow, const std::vector<EventEnding>& endings,
                       const std::vector<EventEnding>& newRowEndings);
void RebuildActiveList(Stamp utcNow);

// The tray's picture while no run shows the busy one: warnings active, or
// none.
MainImage WarningsPicture();

// The row of file names codes from the next rebuild on (named from
// zones.ini when zones, else counties.ini): the places of a row that the
// user's places changed, changed in the grid with the rest of the rebuild.
void NameRowAtRebuild(const QString& file, const QStringList& codes, bool zones);

// The row of file stays at the next rebuild though its file is missing: its
// part could not be written back (a full disk), and its product's file in
// the store holds it.  Only the next rebuild keeps it so.
void KeepRowAtRebuild(const QString& file);

// The row of file goes at the next rebuild though its file stays: the file
// now holds another product (the whole copy of a product cut short, whose
// copy had no parts and was listed whole).  Only the next rebuild drops it so.
void DropRowAtRebuild(const QString& file);

// The rows the user deleted from the list (Remove, the Delete key) since the
// start: a check lists such a row again only for a place it did not name
// when it was deleted (a place chosen since), not when its file is written
// again; the reload at the next start lists it again while it is valid.
void NoteRowDeleted(const WarningRow& row);
// Whether the user deleted the row of file and codes (the places it would
// name now) name no place it did not name then.
bool DeletedRowStands(const QString& file, const QStringList& codes);
// Whether the user deleted the row of file.
bool RowWasDeleted(const QString& file);
// The part the user deleted the row of is now in file to (a copy cut short
// completed by its whole copy): its row stays deleted there.
void MoveDeletedRow(const QString& from, const QString& to);
// The start's reload lists every row again.
void ForgetDeletedRows();

// "*LSR*.TXT" files of warnings/ that are still valid and concern the
// user's locations (or name no place), deleting the expired.
QStringList CurrentStormReports(Stamp utcNow);

// The storm-report panel: each report's text followed by a line of 70
// stars, each in front of those before it (the last file stands at the top).
QString StormReportPanelText(const QStringList& files);

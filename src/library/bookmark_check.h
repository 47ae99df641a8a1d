#pragma once
// What the program does with its bookmarks: the check at the end of every
// warning check, opening a bookmark's stored copy, and what "Add to
// Bookmarks" offers.

#include <QCoroTask>
#include <QString>
#include <optional>

// Fetches every bookmarked product silently; a version newer than the
// stored copy (or the first one) replaces the copy, sets the menu time and
// is printed, archived and mailed as the bookmark's flags ask.  At most one
// complete pass per pacing cycle, and one pass at a time (a task of the
// running tasks, "CheckBookmarks": a start while one runs does nothing); a
// stop ends the pass, a time-out too (it then counts as a pass).  While
// the newest warning check, one that ended while the pass runs, has said on
// the status line what it found, the pass's routine texts say nothing
// there; a pass that a stop or a time-out ended says so as a standing
// failure (behind such a check's word), until a later pass goes to its end.
QCoro::Task<> CheckBookmarks();

// Shows bookmark index's stored copy on the "Text Data" tab, or says
// that there is none.
QCoro::Task<> OpenBookmark(int index);

// The product on display as "Add to Bookmarks" offers it: the header (the
// first 8 characters of the last shown request) and the name (its caption
// from the 11th character).  nullopt, after the message, when a bookmark's
// caption already holds the header.
struct BookmarkOffer {
  QString header;
  QString name;
};
std::optional<BookmarkOffer> OfferForAdding();

// Installs the check at the end of the warning check, the Bookmarks menu's
// items and the one-minute pacing timer.
void InstallBookmarks();

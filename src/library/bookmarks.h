#pragma once
// Bookmarks: text products the user follows.  The program keeps one list;
// the Bookmarks menu, the bookmark editor's grid and gBookmarkCount show it
// by position, and the bookmark check and the add command read it.  The
// list is read from bookmarks.ini at start-up and written back whole after
// every change the user confirms; a bookmarks.ini that is there but cannot
// be read is never written over (the changes of the run are not saved, and
// the status line and the editor say so).  The newest version of each bookmarked
// product is kept in bookmarks/ as <12-digit UTC issue stamp><header>.txt.

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include "platform/user_file.h"
#include "warnings/time_stamps.h"

struct Bookmark {
  QString header;       // the product identifier, 8 characters as the program makes them
  QString description;  // the user's name for it
  bool print = false;   // a new version goes to the printer
  bool save = false;    // ... to the archive folder
  bool email = false;   // ... to the e-mail and pager recipients
  // The local day and time of the stored copy's issue, "DD.HHMM", or
  // "--.----" when none is known.
  QString time = QStringLiteral("--.----");

  // The menu item: time, two blanks, header, " - ", description.
  QString Caption() const;
  // The line of bookmarks.ini: header, " - ", description, ";" and the
  // letters of the set flags (P, S, E).
  QString Line() const;
  bool operator==(const Bookmark&) const = default;
};

// The bookmarks of bookmarks.ini's lines, in order.  A line holds a
// bookmark when it is longer than 10 characters and its first 8 are not
// blank: header = those 8, description = from the 11th character to the
// first ";" (all of it without one), blanks trimmed; each of P, S, E after
// the first ";" sets its flag (any order, case kept).  Other lines are
// skipped and logged.
QList<Bookmark> ParseBookmarks(const QStringList& lines);

// --- stored copies -----------------------------------------------------------

// The stored copies of a header in folder, oldest name first.
QStringList BookmarkCopies(const QString& folder, const QString& header);
// folder/<stamp><header>.txt
QString BookmarkCopyPath(const QString& folder, Stamp issue, const QString& header);
// "DD.HHMM" of a stored copy's issue (the current time when the copy names
// none); the copy is decoded in memory.
QString CopyTime(const QString& copyPath);

// --- the program's list ------------------------------------------------------

// The number of bookmarks, kept by the list.
extern int gBookmarkCount;

class BookmarkList : public QObject {
  Q_OBJECT
 public:
  static BookmarkList& Instance();

  // Reads bookmarks.ini of the program folder and the times of the stored
  // copies (the start-up build); no file, no bookmarks.  A file that is
  // there but cannot be read gives no bookmarks either, and is said (logged,
  // and on the status line until a load reads the file).
  void Load();
  // Why bookmarks.ini is not written, for the user ("bookmarks.ini cannot
  // be read (no right to read it): ..."); empty when it is.
  QString Unwritable() const { return file_.NotSavedText(QStringLiteral("the bookmarks")); }
  const QList<Bookmark>& Items() const { return items_; }
  int Count() const { return int(items_.size()); }
  QStringList Captions() const;

  // The changes the user confirms; each writes bookmarks.ini and tells the
  // menu.  Add, Replace and Swap show "--.----" for the bookmarks they touch;
  // Remove deletes the bookmark's stored copies.
  void Add(Bookmark bookmark);
  void Replace(int index, Bookmark bookmark);
  void Remove(int index);
  void Swap(int first, int second);
  // The bookmark check's new time for a bookmark (the file is not written).
  void SetTime(int index, const QString& time);
  // Writes bookmarks.ini (atomic replace, CR LF); false when it failed
  // (logged), or when the last load could not read the file, or none was
  // made (nothing written).
  bool Save() const;

  static QString FilePath();    // program folder/bookmarks.ini
  static QString CopyFolder();  // program folder/bookmarks

 signals:
  void changed();

 private:
  void Changed(bool write);
  QList<Bookmark> items_;
  platform::UserFile file_;  // bookmarks.ini as the last load found it
};

// --- pacing of the bookmark check -------------------------------------------

// A complete pass sets busy; every fifth tick of the one-minute timer
// clears it, so passes run at most once in five minutes.
struct BookmarkPacer {
  int ticks = 0;
  bool busy = false;
  void Tick();  // tmrBookmark_Timer
};
extern BookmarkPacer gBookmarkPacer;

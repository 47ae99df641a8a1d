#pragma once
// The product browser's catalogue: the regions of its tree with their
// categories, one category's entries listed out of EMWIN.ini (read afresh
// on every listing, nothing kept between), what a list line names, and the
// browser's tick for fetching from the Internet what the EMWIN store lacks.

#include <QList>
#include <QString>
#include <QStringList>

struct BrowserRegion {
  QString text;  // the tree's text, also the region's section in EMWIN.ini
  QString key;   // two capital letters
};

struct BrowserCategory {
  QString text;  // the tree's text, also the category's section in EMWIN.ini
  QString code;  // a category node's key is its region's key and this
};

// The 53 regions in the tree's order.
const QList<BrowserRegion>& BrowserRegions();
// The categories under a region, in order: the region's set chosen by its
// key (national, coastal, Hawaii, Canada; every other key inland).
QList<BrowserCategory> CategoriesOf(const QString& regionKey);

// program folder/EMWIN.ini
QString CatalogueFile();

// The list lines of a category: "description (code)" per entry in file
// order, a heading's description alone.  The region's part begins at its
// first line holding "[" and the region's text; the category's entries
// follow the first line from there holding "[" and the category's text
// (the search goes on past the next region), and end before a line that
// begins with "[", an empty line or the file's end.  A line without "/" is
// no entry and is passed over.  A missing file, region or category lists
// nothing (logged once per run), as does a file that is there but cannot
// be read (a named pipe or a device is not read; the log says why).
QStringList ListCategory(const QString& file, const QString& region, const QString& category);

// What a clicked list line retrieves.
struct BrowserEntry {
  enum class Kind { Heading, Text, Picture };
  Kind kind = Kind::Heading;
  QString description;  // the line before its first "(", the blank included
  QString title;        // " - " and the description
  QString code;         // the identifier (8 characters) or the picture's file name (12)
};
BrowserEntry EntryOfLine(const QString& line);

// --- the "Use Internet" tick -------------------------------------------------

// The browser window holds the tick while it is loaded; it installs itself
// here.  Without one the stored setting answers.
class InternetTick {
 public:
  virtual ~InternetTick() = default;
  virtual bool Ticked() = 0;
};
void SetInternetTick(InternetTick* tick);

// Whether a product missing from the EMWIN store is fetched from the
// product server: the tick in force.
bool UseInternetForMissing();

// The stored tick: the setting "EMWINInternet", "False" (any case) clears
// it, anything else ticks it; absent it is "True".
bool StoredInternetTick();
void SaveInternetTick(bool ticked);

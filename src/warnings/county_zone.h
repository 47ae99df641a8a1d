#pragma once
// County and zone names for the product's UGC codes, from the shipped
// tables counties.ini and zones.ini (a line belongs to every code it holds;
// the name is the line's text before its first comma).

#include <QString>
#include <QStringList>

// The names of a product's UGC codes joined by ", " and ended by "."
// ("Cook, DuPage."); a code ending in "ALL" is "Entire State".  Each code is
// looked up on its own in fileName and, when it is not there, in the table
// of its kind (counties.ini for "C", zones.ini for "Z"), which fileName then
// names.  The empty text when there are no codes or a code is in neither
// table.  names, when given, receives the names found, one per code (those
// found before a failing code too).
QString GetCountyZone(const QStringList& codes, QString& fileName, QStringList* names = nullptr);

// While one lives, a table already looked at is not looked at again on the
// disk (for the names of many rows at once); the tables are read as before
// once the last one goes.
class NameTablesHeld {
 public:
  NameTablesHeld();
  ~NameTablesHeld();
  NameTablesHeld(const NameTablesHeld&) = delete;
  NameTablesHeld& operator=(const NameTablesHeld&) = delete;
};

#pragma once
// SWR.ini, the table of current-conditions locations: for each region a
// section headed "[" + region ... + the 8-character roundup id and 13
// characters more, then lines "Location,ROUNDUP NAME,METAR,lat,lon".

#include <QString>
#include <QStringList>
#include <optional>

#include "platform/file_roads.h"

// A region's section: its roundup id and the locations it lists.
struct RoundupSection {
  QString productId;
  QStringList locations;
};

// The first section whose header contains the region (from its second
// character, case and all); nullopt when none does.
std::optional<RoundupSection> FindRoundupSection(const QStringList& lines, const QString& region);

// A location's line read from the file.
struct RoundupLocation {
  QString roundupName, metarStation;
  std::optional<double> latitude, longitude;  // absent: a field too short to read
};

struct LocationSearch {
  std::optional<QString> productId;  // the region's header was found
  std::optional<RoundupLocation> location;
  bool failed = false;  // a coordinate that is no number ended the reading
};

// Finds the location's line after the region's header, the name compared
// without regard to case.  The search runs past the section and ends at
// the first line without a comma.
LocationSearch FindRoundupLocation(const QStringList& lines, const QString& region, const QString& location);

// The most of the table that is read: the shipped SWR.ini is 36 KB.
inline constexpr qint64 kRoundupTableCap = 1024 * 1024;
// The file's lines; nullopt when it cannot be read, with why in failure
// (see platform::readWholeFile: a named pipe or a device is not read, nor
// a file past kRoundupTableCap).
std::optional<QStringList> ReadRoundupTable(const QString& path, platform::ReadFailure* failure = nullptr);
// program folder/SWR.ini
QString RoundupTablePath();

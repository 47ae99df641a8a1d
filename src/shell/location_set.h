#pragma once
// The user's chosen locations, as the warning check reads them and the
// location set-up changes them.

#include <QStringList>

struct LocationSet {
  QStringList offices;       // "K" + office id ("PHFO" for Honolulu), in order first added
  QStringList officeCounts;  // reference count of the office at the same position, decimal text
  QStringList states;        // two-letter states
  QStringList stateCounts;   // reference count of the state at the same position
  QStringList countyCodes;   // county and zone UGC codes (SSCnnn, SSZnnn)
  QStringList marineCodes;   // marine zone UGC codes

  bool operator==(const LocationSet&) const = default;
};

// The display lines of the chosen counties and marine zones; the location
// window holds them while it is open and reads them from the
// configuration file each time it opens.
struct LocationDisplayLines {
  QStringList counties;  // "County,ST"
  QStringList marine;    // marine zone names

  bool operator==(const LocationDisplayLines&) const = default;
};

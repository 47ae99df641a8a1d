#pragma once
// The stored warnings of earlier runs back in the grid at start-up: the
// files of warnings/ are read again, the expired ones deleted, the parts
// (and the products stored whole, without UGC codes) matched against the
// user's locations as the check matches them, the matching ones listed.
// Nothing is downloaded and no alert is raised.

#include <QStringList>

// The reload of warnings/ (its files in name order).
void ReloadStoredWarnings();

// The reload of the named files of warnings/, for the start-up's walk.  A
// file that cannot be read is logged and skipped.
void ReloadStoredWarningFiles(const QStringList& names);

struct LocationSet;

// The lists matched again against the user's locations, the way the reload
// matches stored parts, when they are no longer those the lists were last
// matched against (the reload and every check note them): a row whose part
// concerns none of them has its file deleted (the rebuild drops the row),
// the others keep their files and have their areas named anew (at the
// rebuild) from the codes that still match; the storm reports' parts
// likewise.  Nothing is alerted.  True when the lists were matched again.
bool MatchListsToLocations(const LocationSet& locations);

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

#pragma once
// The program folder holds the shipped data files and everything the
// program writes (stored products, logs, the configuration file).

#include <QString>

namespace platform {

// $GALECREST_HOME, else ~/.local/share/galecrest.  Not created here.
QString programFolder();

// A path inside the program folder.
QString programPath(const QString& relative);

// Where the shipped data files are: next to an installed program
// (../share/galecrest/data), else the source tree's data folder.
QString shippedDataFolder();

// Creates the program folder and copies every shipped file that is missing
// there, keeping the folder structure; files already present stay as they
// are.  Returns false when the folder cannot be created or a copy fails.
bool installShippedData(const QString& from = shippedDataFolder(), const QString& to = programFolder());

// Finds an existing file or folder below dir whose relative path matches
// the given one when case is ignored, component by component (an exact
// match wins).  Returns the real path, or the empty text when there is none.
QString findFileNoCase(const QString& dir, const QString& relative);

}  // namespace platform

#pragma once
// galecrest.cfg, the user's configuration file in the program folder: the
// alarm table, the chosen locations and the e-mail recipients, in bracketed
// sections in a fixed order.  The alarm table's writer owns everything
// before "[Counties Selected]"; WriteSettings owns that line and the rest.

#include <QString>
#include <QStringList>

#include "shell/location_set.h"

class CRegSettings;

namespace config_file {

inline const QString kCountiesSelected = QStringLiteral("[Counties Selected]");
inline const QString kCountyZoneCodes = QStringLiteral("[County/Zone Codes]");
inline const QString kMarineSelected = QStringLiteral("[Marine Selected]");
inline const QString kMarineZoneCodes = QStringLiteral("[Marine Zone Codes]");
inline const QString kNwsOfficeHeaders = QStringLiteral("[NWS Office Headers]");
inline const QString kNwsCount = QStringLiteral("[NWS Count]");
inline const QString kStates = QStringLiteral("[States]");
inline const QString kStatesCount = QStringLiteral("[States Count]");
inline const QString kEmail = QStringLiteral("[Email]");
inline const QString kEnd = QStringLiteral("[End]");

// program folder/galecrest.cfg and the scratch file temp.cfg beside it.
QString ConfigPath();
QString TempConfigPath();

// The message both writers show when the file cannot be rewritten.
QString WriteFailureMessage();

struct StartupConfig {
  LocationSet locations;
  QStringList recipients;  // EmailRecipient lines
  bool hasEmailSection = false;  // an "[Email]" line with a line after it: the e-mail window is loaded
};

// The start-up reader: the hidden location lists and the recipients.
// Sections are found by whole, case-sensitive lines; a missing section
// sends the rest of the file to the last section found.  Returns false when
// the file cannot be read.
bool ReadAtStartup(const QString& path, StartupConfig* out);

// The location window's display lines, read afresh each time it opens.
LocationDisplayLines ReadDisplayLines(const QString& path);

// Rewrites the file from "[Counties Selected]" on, keeping the head, through
// temp.cfg.  On failure the file stays as it was, the failure message is
// shown and false is returned.  Either way the marine area the location
// window shows (its list position) is saved as "Marine".
bool WriteSettings(const QString& path, const QString& tempPath, const LocationSet& locations,
                   const LocationDisplayLines& display, const QStringList& recipients, int marineArea,
                   CRegSettings& settings);

}  // namespace config_file

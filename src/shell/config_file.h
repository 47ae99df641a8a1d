#pragma once
// galecrest.cfg, the user's configuration file in the program folder: the
// alarm table, the chosen locations and the e-mail recipients, in bracketed
// sections in a fixed order.  The alarm table's writer owns everything
// before "[Counties Selected]"; WriteSettings owns that line and the rest.

#include <QString>
#include <QStringList>
#include <optional>

#include "platform/file_roads.h"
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

// The most of galecrest.cfg the start reads: the file with every county,
// zone and marine zone chosen is under 1 MiB.
inline constexpr qint64 kConfigFileCap = 8 * 1024 * 1024;

// The message both writers show when the file cannot be rewritten, and
// the one they show instead when it failed for want of space.
QString WriteFailureMessage();
QString DiskFullMessage();

struct StartupConfig {
  LocationSet locations;
  QStringList recipients;        // EmailRecipient lines
  bool hasEmailSection = false;  // an "[Email]" line with a line after it: the e-mail window is loaded
};

enum class ReadOutcome {
  Read,
  Unreadable,  // missing or not readable
  Damaged,     // not a configuration file any more (see IsDamaged); nothing is read
};

// A file that the writers could not rewrite or that is no text: it holds a
// NUL byte, no line "[Counties Selected]", or no line "[Email]" after it
// (an empty file, random bytes, a file cut short).
bool IsDamaged(const QByteArray& bytes);

// The start-up reader: the hidden location lists and the recipients.
// Sections are found by whole, case-sensitive lines; a missing section
// sends the rest of the file to the last section found.  A file that
// cannot be read (past kConfigFileCap included) is Unreadable, with why in
// failure.
ReadOutcome ReadAtStartup(const QString& path, StartupConfig* out, platform::ReadFailure* failure = nullptr);

// Moves a damaged file aside as galecrest.cfg.damaged (.damaged2, ... when
// that exists), so that nothing overwrites it; returns the new path, or the
// empty text when it could not be moved.
QString SetDamagedFileAside(const QString& path);

// The location window's display lines, read afresh each time it opens.
LocationDisplayLines ReadDisplayLines(const QString& path);

// How a failed rewrite is reported: the failure message box, or (when the
// session ends and nobody may be there to click) the log alone.
enum class FailureReport { MessageBox, LogOnly };

// Rewrites the file from the line "[Counties Selected]" on, keeping the
// head, through temp.cfg.  A value that would not read back as the line it
// is (a section line, or one holding a line feed) is refused with a
// message naming it.  On failure the file stays as it was, the failure is
// logged and reported and false is returned.  Either way the marine area
// the open location window shows (its list position) is saved as "Marine",
// as every window saves its values: written only when it is not what the
// program read of it; without the window (nullopt) "Marine" is left alone.
bool WriteSettings(const QString& path, const QString& tempPath, const LocationSet& locations,
                   const LocationDisplayLines& display, const QStringList& recipients, std::optional<int> marineArea,
                   CRegSettings& settings, FailureReport report = FailureReport::MessageBox);

}  // namespace config_file

#pragma once
// Time stamps and time zones.  Product times are kept as UTC stamps
// yyyymmddhhnn (year x 100,000,000 + month x 1,000,000 + day x 10,000 +
// hour x 100 + minute); the computer's clock and everything shown are
// local time.  The zone is asked anew on every call, from the program's
// clock (platform::clock()), with its offset in minutes: Newfoundland lies
// three and a half hours west of UTC.

#include <QString>
#include <cstdint>
#include <stdexcept>

using Stamp = int64_t;

// A stamp's text that does not split into numbers.
struct StampError : std::invalid_argument {
  using std::invalid_argument::invalid_argument;
};

Stamp MakeStamp(int year, int month, int day, int hour, int minute);
// The stamp's decimal text (12 digits for a full stamp).
QString StampText(Stamp stamp);

// Days of the month; February has 29 days in a year divisible by 4.
int DaysInMonth(int month, int year);

// The current offset from UTC in minutes (negative west of UTC: -300 on
// Eastern Standard Time, -150 on Newfoundland Daylight Time); the zone's
// name as in effect is appended to zoneName (at most 32 characters).  0 when
// the zone cannot be told.
int GetTimeZone(QString& zoneName);
int GetTimeZone();
bool IsDaylightTime();

// The zone's abbreviation by the offset (minutes, negative west of UTC) and
// daylight saving.  A zone whole hours from UTC reads the table: "UTC",
// "EST", "CDT" ...; none at 1 or 2 hours west.  A zone whose offset is no
// whole number of hours has no row and shows its own abbreviation as in
// effect (ownAbbreviation: "NST", "NDT").
QString ZoneAbbreviation(int offsetMinutes, bool daylightTime, const QString& ownAbbreviation);
// The computer's zone's own abbreviation as in effect now ("NST"); empty
// when the zone cannot be told.
QString CurrentZoneAbbreviation();
// A computer east of UTC: the message that the program is for North
// America only, and the main window unloaded, which ends the program.  The
// message shows once: not again while it waits for its click nor once the
// program is ending.
void RefuseZoneEastOfUtc();

// A local stamp (the clock as yyyymmddhhnn) as UTC, with the current offset.
Stamp LocalStampToUtc(const QString& stamp);
// "DD.HHMM": the local day of the month and time of a UTC stamp.
QString UtcStampToLocalDayTime(const QString& stamp);
// The display text of a stamp: "  9:05 PM CDT  " (offset 0: "  2105 UTC  "),
// with a second line "  Fri, May 13" when the date is not today.  On a
// computer east of UTC it shows the refusal and unloads the main window.
QString FormatStampLocal(const QString& stamp, bool convertFromUtc);

// The computer's clock as a local stamp text yyyymmddhhnn.
QString LocalClockStampText();
// The current UTC time as a stamp, through LocalStampToUtc as the program
// has always taken it.
Stamp CurrentUtcStamp();

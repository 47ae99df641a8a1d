#pragma once
// Today's sunrise and sunset, moonrise and moonset and the moon's phase
// for the current-conditions panels: low-precision series, an hour-by-hour
// search for the crossings of a fixed altitude, local clock times with the
// computer's zone abbreviation.

#include <QDate>
#include <QDateTime>
#include <QString>
#include <optional>
#include <utility>

// The computer's zone as the almanac counts it.
struct AlmanacZone {
  int minutesBehindUtc = 0;  // 300 on Eastern Standard Time, 210 on Newfoundland Standard Time
  bool daylight = false;
  QString abbreviation = {};  // the zone's own ("NST"), shown when it is no whole hours behind UTC
};

// The two labels of a kind; nullopt: the label keeps its text.
struct RiseSetTexts {
  std::optional<QString> rise, set;
};

// For the local date at the place (latitude north, longitude east
// positive) on a computer of the zone.  The zone must not be east of UTC.
RiseSetTexts SunRiseSetTexts(double latitude, double longitude, QDate localDate, AlmanacZone zone);
RiseSetTexts MoonRiseSetTexts(double latitude, double longitude, QDate localDate, AlmanacZone zone);

// An event's hour of the day (fractional) as the clock's hour and minute,
// rounded to the minute; the day's last half minute stays 23:59.
std::pair<int, int> EventClock(double hours);

// A time of the day (hours, minutes) as the labels show it: " 6:42 AM EST",
// " 6:42 AM NST"; on a computer that keeps UTC " 06:42  UTC".
QString AlmanacTimeText(int hour, int minutes, AlmanacZone zone);

struct MoonPhaseInfo {
  int picture = 38;  // position 38 to 61 of the main window's picture list
  QString toolTip;   // "Current Moonphase: Waxing Crescent (27% Illuminated)"
  int percent = 0;
  double age = 0;  // days, signed: negative before the next new moon
};
// The phase at a moment in UTC (measured from a reference new moon with the mean lunation).
MoonPhaseInfo MoonPhaseAt(const QDateTime& utc);
// The phase text and picture of an illuminated percentage, waxing or not.
std::pair<QString, int> PhaseOf(int percent, bool waxing);
// An illuminated fraction as a whole percentage, halves to the even one.
int IlluminatedPercent(double fraction);

// With the program's clock: the computer's zone now; nullopt (after the
// program's refusal) on a computer east of UTC.
std::optional<AlmanacZone> CurrentAlmanacZone();

// The panel's labels and pictures, from the clock.  The coordinates are copies.
void SunRiseSet(double latitude, double longitude, int index);
void MoonRiseSet(double latitude, double longitude, int index);
// Both panels' moon pictures and tips.
void MoonPhase();

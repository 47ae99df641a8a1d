/*
 * Converts between stamp texts and local time by cutting the text into parts by position, moving
 * hour and minute by the zone offset, and carrying into day, month and year by hand. The offset is
 * read from platform::clock() on every call, so one conversion uses the zone as it stands at that
 * moment. FormatStampLocal builds the display text and calls RefuseZoneEastOfUtc when the offset
 * is positive. CurrentUtcStamp reads the local clock as stamp text and passes it through
 * LocalStampToUtc.
 */
#include "time_stamps.h"

#include <QLocale>

#include "platform/clock.h"
#include "platform/message_box.h"
#include "shell/program_exit.h"
#include "shell/program_state.h"

namespace {

// minuteText is kept beside minute so that a stamp with no minute shift keeps its own two
// characters.
struct Parts {
  int year, month, day, hour, minute;
  QString minuteText;
};

// Spaces around the part are ignored; anything else that is not a number, such as "2x", throws
// StampError.
int ToInt(const QString& text) {
  bool ok = false;
  const int v = text.trimmed().toInt(&ok);
  if (!ok) throw StampError("stamp part is not a number: " + text.toStdString());
  return v;
}

// Split by position: year 1-4, month 5-6, day 7-8, hour the two characters
// before the last two, minute the last two.
Parts Split(const QString& stamp) {
  // For "202405131605" this gives year 2024, month 5, day 13, hour 16, minute 05. In a longer text
  // the hour is still the four characters before the end, so anything between day and hour is
  // skipped.
  if (stamp.size() < 12) throw StampError("stamp too short: " + stamp.toStdString());
  Parts p;
  p.year = ToInt(stamp.mid(0, 4));
  p.month = ToInt(stamp.mid(4, 2));
  p.day = ToInt(stamp.mid(6, 2));
  p.hour = ToInt(stamp.mid(stamp.size() - 4, 2));
  p.minuteText = stamp.right(2);
  p.minute = ToInt(p.minuteText);
  return p;
}

QString TwoDigits(int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); }

// Moves the stamp's hour and minute by a number of minutes, without carrying
// into the day.  A shift of whole hours moves the hour only and leaves the
// minute as it stands; the minutes of a half-hour zone are carried into the
// hour.
void Shift(Parts& p, int minutes) {
  // Division truncates toward zero. For +150 the hour moves 2 and the remaining 30 go to the
  // minute, so 45 becomes 75, then 15 with one more hour. For -150 the hour moves -2 and 10
  // becomes -20, then 40 with one hour less. The hour may leave 0..23; callers carry it.
  p.hour += minutes / 60;
  if (const int rest = minutes % 60; rest != 0) {
    p.minute += rest;
    if (p.minute < 0) {
      p.minute += 60;
      p.hour -= 1;
    } else if (p.minute >= 60) {
      p.minute -= 60;
      p.hour += 1;
    }
    p.minuteText = TwoDigits(p.minute);
  }
}

}  // namespace

QString ZoneAbbreviation(int offsetMinutes, bool daylightTime, const QString& ownAbbreviation) {
  // A half-hour zone such as -150 gets the abbreviation passed in, not a table row.
  if (offsetMinutes % 60 != 0) return ownAbbreviation;
  const int offset = offsetMinutes / 60;
  switch (offset) {
    case 0:
      return QStringLiteral("UTC");
    case -3:
      return daylightTime ? QStringLiteral("ADT") : QStringLiteral("AST");
    case -4:
      return daylightTime ? QStringLiteral("EDT") : QStringLiteral("AST");
    case -5:
      return daylightTime ? QStringLiteral("CDT") : QStringLiteral("EST");
    case -6:
      return daylightTime ? QStringLiteral("MDT") : QStringLiteral("CST");
    case -7:
      return daylightTime ? QStringLiteral("PDT") : QStringLiteral("MST");
    case -8:
      return daylightTime ? QStringLiteral("ADT") : QStringLiteral("PST");
    case -9:
      return daylightTime ? QStringLiteral("HDT") : QStringLiteral("AST");
    default:
      if (offset <= -10) return daylightTime ? QStringLiteral("You Have Problems") : QStringLiteral("HST");
      return QString();
  }
}

Stamp MakeStamp(int year, int month, int day, int hour, int minute) {
  // Stamp is 64-bit because twelve digits do not fit in 32 bits: (2024, 5, 13, 16, 5) gives
  // 202405131605.
  return Stamp(year) * 100000000 + Stamp(month) * 1000000 + Stamp(day) * 10000 + Stamp(hour) * 100 + minute;
}

QString StampText(Stamp stamp) { return QString::number(stamp); }

int DaysInMonth(int month, int year) {
  switch (month) {
    case 4:
    case 6:
    case 9:
    case 11:
      return 30;
    case 2:
      return year % 4 == 0 ? 29 : 28;
    default:
      return 31;
  }
}

namespace {

// The offset in minutes; the zone's name only when asked.
int ZoneOffset(QString* zoneName) {
  const platform::Clock& clock = platform::clock();
  const QTimeZone zone = clock.zone();
  // An invalid zone counts as UTC, which makes the callers show "UTC" times.
  if (!zone.isValid()) return 0;
  const QDateTime now = clock.nowUtc();
  // offsetFromUtc gives seconds: -18000 becomes -300.
  const int offset = zone.offsetFromUtc(now) / 60;
  // Appends to the caller's text rather than replacing it.
  if (zoneName) *zoneName += zone.displayName(now, QTimeZone::LongName).left(32);
  return offset;
}

}  // namespace

int GetTimeZone(QString& zoneName) { return ZoneOffset(&zoneName); }

// The name is an expensive walk of the zone database that most callers do not want.
int GetTimeZone() { return ZoneOffset(nullptr); }

bool IsDaylightTime() {
  const platform::Clock& clock = platform::clock();
  const QTimeZone zone = clock.zone();
  return zone.isValid() && zone.isDaylightTime(clock.nowUtc());
}

QString CurrentZoneAbbreviation() {
  const platform::Clock& clock = platform::clock();
  const QTimeZone zone = clock.zone();
  return zone.isValid() ? zone.abbreviation(clock.nowUtc()) : QString();
}

// The offset is negated, so a west zone moves forward. 202405132200 at -300 shifts by +300 to hour
// 27, which becomes 03 on the 14th. Only forward carries follow: hour, then day past the month's
// end to the 1st, then month past 12 to January.
Stamp LocalStampToUtc(const QString& stamp) {
  Parts p = Split(stamp);
  Shift(p, -GetTimeZone());
  if (p.hour >= 24) {
    p.hour -= 24;
    p.day += 1;
  }
  if (p.day > DaysInMonth(p.month, p.year)) {
    p.day = 1;
    p.month += 1;
  }
  if (p.month > 12) {
    p.month = 1;
    p.year += 1;
  }
  return MakeStamp(p.year, p.month, p.day, p.hour, p.minute);
}

// 202405130230 at -300 gives hour -3 and day 12; the hour wraps to 21, giving "12.2130". The month
// is never changed because only day and time are returned.
QString UtcStampToLocalDayTime(const QString& stamp) {
  Parts p = Split(stamp);
  const int offset = GetTimeZone();
  Shift(p, offset);
  if (p.hour < 0) {
    p.day -= 1;
    if (p.day < 1) {
      // The last day of the month before the stamp's month.
      switch (p.month) {
        case 5:
        case 7:
        case 10:
        case 12:
          p.day = 30;
          break;
        case 3:
          p.day = p.year % 4 == 0 ? 29 : 28;
          break;
        default:
          p.day = 31;
          break;
      }
    }
  }
  if (offset != 0 && p.hour < 0) p.hour += 24;
  return TwoDigits(p.day) + QLatin1Char('.') + TwoDigits(p.hour) + p.minuteText;
}

// With convertFromUtc false the parts are taken as local and shown as they stand.
QString FormatStampLocal(const QString& stamp, bool convertFromUtc) {
  const int offset = GetTimeZone();
  const bool daylightTime = IsDaylightTime();
  Parts p = Split(stamp);
  if (convertFromUtc) {
    Shift(p, offset);
    // Unlike UtcStampToLocalDayTime, the hour is not wrapped here. The month and year roll back
    // with the day so the date compared below is right.
    if (p.hour < 0) {
      p.day -= 1;
      if (p.day < 1) {
        p.month -= 1;
        if (p.month < 1) {
          p.month = 12;
          p.year -= 1;
        }
        p.day = DaysInMonth(p.month, p.year);
      }
    }
  }
  QString hourText;
  QString half;
  if (offset != 0) {
    int h = p.hour;
    // A hour still negative after conversion gets 12 added and is PM: UTC 0205 at -300 gives -3,
    // shown as 9 PM on the previous day. 13 to 23 become 1 to 11 PM, 0 becomes 12 AM.
    if (h < 0) {
      h += 12;
      half = QStringLiteral("PM");
    } else if (h > 12) {
      h -= 12;
      half = QStringLiteral("PM");
    } else if (h == 0) {
      h = 12;
      half = QStringLiteral("AM");
    } else if (h == 12) {
      half = QStringLiteral("PM");
    } else {
      half = QStringLiteral("AM");
    }
    hourText = QString::number(h);
  }
  // The zone's own abbreviation is looked up only for half-hour offsets, where it is used.
  const QString abbreviation =
      ZoneAbbreviation(offset, daylightTime, offset % 60 != 0 ? CurrentZoneAbbreviation() : QString());
  // The text is still built and returned after the refusal.
  if (offset > 0) RefuseZoneEastOfUtc();
  QString text;
  if (offset != 0) {
    text = QStringLiteral("  ") + hourText + QLatin1Char(':') + p.minuteText + QLatin1Char(' ') + half +
           QLatin1Char(' ') + abbreviation + QStringLiteral("  ");
  } else {
    text = QStringLiteral("  ") + TwoDigits(p.hour) + p.minuteText + QStringLiteral(" UTC  ");
  }
  const QDate date(p.year, p.month, p.day);
  if (date != platform::clock().nowLocal().date()) {
    const QLocale c = QLocale::c();
    // The C locale gives English day and month names whatever the user's locale is.
    text += QStringLiteral("\r\n  ") + c.dayName(date.dayOfWeek(), QLocale::ShortFormat) + QStringLiteral(", ") +
            c.monthName(date.month(), QLocale::ShortFormat) + QLatin1Char(' ') + TwoDigits(date.day());
  }
  return text;
}

void RefuseZoneEastOfUtc() {
  // Once: every stamp shown while the message waits for its click, or after
  // it while the program ends, says nothing more.
  static bool refusing = false;
  // The flag is cleared again once UnloadMainWindow returns.
  if (refusing || gExiting) return;
  refusing = true;
  platform::showMessage(QStringLiteral("According to your computer's regional settings, this program will not work. "
                                       "This program is for persons in North America Only. "),
                        QStringLiteral("Galecrest Error"), platform::MsgIcon::Information);
  UnloadMainWindow();
  refusing = false;
}

// Seconds are dropped by the format.
QString LocalClockStampText() { return platform::clock().nowLocal().toString(QStringLiteral("yyyyMMddHHmm")); }

Stamp CurrentUtcStamp() { return LocalStampToUtc(LocalClockStampText()); }

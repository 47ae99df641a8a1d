// Time stamps and time zones, in the zones of North America (and the
// refusal of a zone east of UTC), on a clock the test sets.
#include <gtest/gtest.h>

#include <QTimeZone>

#include "platform/clock.h"
#include "platform/message_box.h"
#include "shell/program_exit.h"
#include "warnings/time_stamps.h"

namespace {

// The clock at a UTC moment in a zone, for the length of a scope.
class ClockAt {
 public:
  ClockAt(const char* zone, QDate date, QTime time = QTime(12, 0))
      : clock_(QDateTime(date, time, Qt::UTC), QTimeZone(zone)) {
    platform::setClock(&clock_);
  }
  ~ClockAt() { platform::setClock(nullptr); }

 private:
  platform::ManualClock clock_;
};

const QDate kWinter(2012, 1, 15);
const QDate kSummer(2011, 7, 15);

TEST(TimeZone, WholeHoursWestOfUtcWithTheZonesName) {
  struct Case {
    const char* zone;
    QDate date;
    int offset;
    bool daylight;
  } cases[] = {
      {"America/New_York", kWinter, -5, false},
      {"America/New_York", kSummer, -4, true},
      {"America/Chicago", kWinter, -6, false},
      {"America/Chicago", kSummer, -5, true},
      {"America/Phoenix", kSummer, -7, false},
      {"Pacific/Honolulu", kSummer, -10, false},
      {"America/Anchorage", kWinter, -9, false},
      {"America/Puerto_Rico", kSummer, -4, false},
      {"America/St_Johns", kWinter, -4, false},  // -3.5: halves to the even hour
      {"America/St_Johns", kSummer, -2, true},   // -2.5
      {"UTC", kWinter, 0, false},
  };
  for (const Case& c : cases) {
    ClockAt clock(c.zone, c.date);
    QString name = "prefix:";
    EXPECT_EQ(GetTimeZone(name), c.offset) << c.zone;
    EXPECT_EQ(IsDaylightTime(), c.daylight) << c.zone;
    EXPECT_TRUE(name.startsWith("prefix:")) << c.zone;
    EXPECT_LE(name.size(), 7 + 32);
  }
}

TEST(LocalStampToUtc, CarriesForwardAcrossDayMonthAndYear) {
  ClockAt clock("America/New_York", kWinter);  // offset -5
  EXPECT_EQ(LocalStampToUtc("201112312330"), 201201010430);
  EXPECT_EQ(LocalStampToUtc("201202282230"), 201202290330);  // leap year
  EXPECT_EQ(LocalStampToUtc("201302282230"), 201303010330);
  EXPECT_EQ(LocalStampToUtc("201105121000"), 201105121500);
  EXPECT_THROW(LocalStampToUtc("2011051210xx"), StampError);
}

TEST(UtcStampToLocalDayTime, DayAndTimeOfTheLocalClock) {
  ClockAt clock("America/Chicago", kWinter);  // offset -6
  EXPECT_EQ(UtcStampToLocalDayTime("201203010030"), "29.1830");
  EXPECT_EQ(UtcStampToLocalDayTime("201202010300"), "31.2100");
  EXPECT_EQ(UtcStampToLocalDayTime("201106010200"), "31.2000");
  EXPECT_EQ(UtcStampToLocalDayTime("201106151705"), "15.1105");
}

TEST(FormatStampLocal, TwelveHourClockWithTheZonesAbbreviation) {
  struct Case {
    const char* zone;
    QDate today;  // the clock's date (noon UTC)
    const char* stamp;
    bool fromUtc;
    const char* text;
  } cases[] = {
      {"America/Chicago", QDate(2011, 5, 12), "201105130200", true, "  9:00 PM CDT  "},
      {"America/Chicago", QDate(2011, 5, 20), "201105130200", true, "  9:00 PM CDT  \r\n  Thu, May 12"},
      {"America/Puerto_Rico", QDate(2011, 5, 12), "201105121300", true, "  9:00 AM AST  "},
      {"America/New_York", QDate(2011, 5, 12), "201105121300", true, "  9:00 AM EDT  "},
      {"America/Halifax", QDate(2011, 5, 12), "201105121300", true, "  10:00 AM ADT  "},
      {"America/Chicago", QDate(2011, 1, 12), "201101120600", true, "  12:00 AM CST  "},
      {"America/Chicago", QDate(2011, 1, 12), "201101121800", true, "  12:00 PM CST  "},
      {"America/Los_Angeles", QDate(2011, 1, 12), "201101121705", false, "  5:05 PM PST  "},
      {"UTC", QDate(2011, 1, 12), "201101122105", true, "  2105 UTC  "},
      {"Atlantic/Azores", QDate(2011, 1, 12), "201101121005", true, "  9:05 AM   "},
      // A UTC date early on the 1st is the last day of the month before, locally.
      {"America/Chicago", QDate(2011, 3, 1), "201103010200", true, "  8:00 PM CST  \r\n  Mon, Feb 28"},
      {"America/Chicago", QDate(2011, 1, 1), "201101010200", true, "  8:00 PM CST  \r\n  Fri, Dec 31"},
  };
  for (const Case& c : cases) {
    ClockAt clock(c.zone, c.today, QTime(15, 0));
    EXPECT_EQ(FormatStampLocal(c.stamp, c.fromUtc), c.text) << c.zone << " " << c.stamp;
  }
}

TEST(FormatStampLocal, AZoneEastOfUtcIsRefusedAndTheProgramEnds) {
  ClockAt clock("Europe/Berlin", kWinter);
  QStringList shown;
  int unloads = 0;
  platform::setMessageHandler(
      [&](const QString& text, const QString& title, platform::MsgIcon) { shown << title + ": " + text; });
  SetMainWindowUnloader([&] { ++unloads; });
  FormatStampLocal("201201151200", true);
  platform::setMessageHandler({});
  SetMainWindowUnloader({});
  ASSERT_EQ(shown.size(), 1);
  EXPECT_EQ(shown[0],
            "Galecrest Error: According to your computer's regional settings, this program will not work. This "
            "program is for persons in North America Only. ");
  EXPECT_EQ(unloads, 1);
}

}  // namespace

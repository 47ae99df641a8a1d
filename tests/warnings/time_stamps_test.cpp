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

QDateTime Utc(int y, int mo, int d, int h, int mi) { return QDateTime(QDate(y, mo, d), QTime(h, mi), Qt::UTC); }

const QDate kWinter(2012, 1, 15);
const QDate kSummer(2011, 7, 15);

TEST(TimeZone, OffsetInMinutesWestOfUtcWithTheZonesName) {
  struct Case {
    const char* zone;
    QDate date;
    int offset;  // minutes
    bool daylight;
  } cases[] = {
      {"America/New_York", kWinter, -300, false},  {"America/New_York", kSummer, -240, true},
      {"America/Chicago", kWinter, -360, false},   {"America/Chicago", kSummer, -300, true},
      {"America/Phoenix", kSummer, -420, false},   {"Pacific/Honolulu", kSummer, -600, false},
      {"America/Anchorage", kWinter, -540, false}, {"America/Puerto_Rico", kSummer, -240, false},
      {"America/St_Johns", kWinter, -210, false},  // three and a half hours, not rounded
      {"America/St_Johns", kSummer, -150, true},   {"UTC", kWinter, 0, false},
  };
  for (const Case& c : cases) {
    ClockAt clock(c.zone, c.date);
    QString name = "prefix:";
    EXPECT_EQ(GetTimeZone(name), c.offset) << c.zone;
    EXPECT_EQ(GetTimeZone(), c.offset) << c.zone;
    EXPECT_EQ(IsDaylightTime(), c.daylight) << c.zone;
    EXPECT_TRUE(name.startsWith("prefix:")) << c.zone;
    EXPECT_LE(name.size(), 7 + 32);
  }
}

// Every routine at one moment in a zone: the expiry text of a UTC stamp,
// the bookmarks' day and time, and the local clock back to UTC.  A zone
// half an hour off the hour reads its true clock and its own abbreviation;
// the whole-hour zones read the table.
TEST(TimeZone, EveryRoutineReadsTheZonesTrueClock) {
  struct Case {
    const char* zone;
    QDateTime now;      // the clock (UTC)
    const char* utc;    // a product time
    const char* local;  // the same moment on the computer's clock
    const char* text;   // FormatStampLocal of the product time
    const char* dayTime;
  } cases[] = {
      // Newfoundland: 3:30 behind in winter, 2:30 in summer.
      {"America/St_Johns", Utc(2012, 1, 15, 12, 0), "201201160309", "201201152339", "  11:39 PM NST  ", "15.2339"},
      {"America/St_Johns", Utc(2011, 7, 16, 12, 0), "201107160309", "201107160039", "  12:39 AM NDT  ", "16.0039"},
      {"America/St_Johns", Utc(2012, 1, 15, 12, 0), "201201151545", "201201151215", "  12:15 PM NST  ", "15.1215"},
      {"America/St_Johns", Utc(2012, 1, 15, 12, 0), "201201152130", "201201151800", "  6:00 PM NST  ", "15.1800"},
      // The minutes carried back across the day and a leap February's end.
      {"America/St_Johns", Utc(2012, 2, 29, 12, 0), "201203010100", "201202292130", "  9:30 PM NST  ", "29.2130"},
      {"America/St_Johns", Utc(2012, 3, 2, 12, 0), "201203010100", "201202292130", "  9:30 PM NST  \r\n  Wed, Feb 29",
       "29.2130"},
      // Whole-hour zones as they have always read.
      {"America/Chicago", Utc(2012, 1, 15, 12, 0), "201201160309", "201201152109", "  9:09 PM CST  ", "15.2109"},
      {"America/Chicago", Utc(2011, 7, 15, 12, 0), "201107160309", "201107152209", "  10:09 PM CDT  ", "15.2209"},
      {"America/Denver", Utc(2012, 1, 15, 12, 0), "201201160309", "201201152009", "  8:09 PM MST  ", "15.2009"},
      {"America/Denver", Utc(2011, 7, 15, 12, 0), "201107160309", "201107152109", "  9:09 PM MDT  ", "15.2109"},
      {"America/Phoenix", Utc(2011, 7, 15, 12, 0), "201107160309", "201107152009", "  8:09 PM MST  ", "15.2009"},
      {"Pacific/Honolulu", Utc(2011, 7, 15, 12, 0), "201107160309", "201107151709", "  5:09 PM HST  ", "15.1709"},
      {"America/Anchorage", Utc(2012, 1, 15, 12, 0), "201201160309", "201201151809", "  6:09 PM AST  ", "15.1809"},
      {"America/Anchorage", Utc(2011, 7, 15, 12, 0), "201107160309", "201107151909", "  7:09 PM ADT  ", "15.1909"},
      {"UTC", Utc(2012, 1, 16, 12, 0), "201201160309", "201201160309", "  0309 UTC  ", "16.0309"},
  };
  for (const Case& c : cases) {
    const std::string what = std::string(c.zone) + " " + c.utc;
    platform::ManualClock clock(c.now, QTimeZone(c.zone));
    platform::setClock(&clock);
    EXPECT_EQ(FormatStampLocal(c.utc, true), QString(c.text)) << what;
    EXPECT_EQ(UtcStampToLocalDayTime(c.utc), QString(c.dayTime)) << what;
    EXPECT_EQ(StampText(LocalStampToUtc(c.local)), QString(c.utc)) << what;
    // The local stamp shown as it stands: the same clock time.
    auto firstLine = [](const QString& text) { return text.left(text.indexOf('\r')); };
    EXPECT_EQ(firstLine(FormatStampLocal(c.local, false)), firstLine(c.text)) << what;
    platform::setClock(nullptr);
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

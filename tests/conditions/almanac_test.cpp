// The almanac against a reference table computed once with PyEphem
// (tools/almanac_reference.py): every case's rise and set labels within
// the series' accuracy and with the same kind of outcome, and the moon's
// phase; then the exact rules of the texts, the zone table and the phase
// table, and the panel labels through the program's clock.
#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <cmath>

#include "conditions/almanac.h"
#include "conditions/conditions_panel.h"
#include "platform/clock.h"
#include "platform/message_box.h"

namespace {

// One row of the reference CSV: a place and its coordinates, a date and zone, sun or moon, the
// day's rise and set clock times, a flag choosing up-all-day over down-all-day, and the moon's
// phase percent.
struct Reference {
  QString place;
  double lat, lon;
  QDate date;
  AlmanacZone zone;
  bool sun;
  QStringList rises, sets;
  bool upAtEnd;
  double phase;
};

// Skips the first line as a header and any line without exactly eleven comma-separated fields.
// Field 4 is whole hours behind UTC, stored as minutes, so 5 becomes 300. Fields 7 and 8 hold
// semicolon-separated "HH:MM" times.
QList<Reference> ReadReference() {
  QFile file(QStringLiteral(GALECREST_CONDITIONS_FIXTURES "/almanac_reference.csv"));
  // Only EXPECT here: an unreadable file yields an empty list, and the caller's row-count
  // assertion stops the test.
  EXPECT_TRUE(file.open(QIODevice::ReadOnly));
  QList<Reference> rows;
  const QStringList lines = QString::fromLatin1(file.readAll()).split('\n', Qt::SkipEmptyParts);
  for (qsizetype i = 1; i < lines.size(); ++i) {
    const QStringList f = lines[i].split(',');
    if (f.size() != 11) continue;
    rows << Reference{f[0],
                      f[1].toDouble(),
                      f[2].toDouble(),
                      QDate::fromString(f[3], Qt::ISODate),
                      {f[4].toInt() * 60, f[5] == "1"},
                      f[6] == "sun",
                      f[7].split(';', Qt::SkipEmptyParts),
                      f[8].split(';', Qt::SkipEmptyParts),
                      f[9] == "1",
                      f[10].toDouble()};
  }
  return rows;
}

// A label's clock time in minutes of the day; -1 when it holds none.
int Minutes(const std::optional<QString>& label) {
  if (!label) return -1;
  // A leading space, a one- or two-digit hour, two-digit minutes, an optional AM/PM and a space: "
  // 6:42 AM EST" gives 402, and the 24-hour " 18:07  UTC" gives 1087.
  static const QRegularExpression time(R"(^ (\d{1,2}):(\d\d) (AM|PM)? )");
  const QRegularExpressionMatch m = time.match(*label);
  if (!m.hasMatch()) return -1;
  int hour = m.captured(1).toInt();
  // 12 PM stays 12 and 12 AM becomes 0, so " 12:15 AM PST" gives 15.
  if (m.captured(3) == "PM" && hour != 12) hour += 12;
  if (m.captured(3) == "AM" && hour == 12) hour = 0;
  return hour * 60 + m.captured(2).toInt();
}

// Expects a two-digit hour at a fixed place: "07:25" gives 445.
int ClockMinutes(const QString& hhmm) { return hhmm.left(2).toInt() * 60 + hhmm.mid(3, 2).toInt(); }

TEST(Almanac, EveryCaseOfTheReferenceTable) {
  const QList<Reference> rows = ReadReference();
  // More than 200 rows are required, so a missing or truncated fixture fails instead of passing
  // with nothing checked.
  ASSERT_GT(rows.size(), 200);
  for (const Reference& r : rows) {
    SCOPED_TRACE(QString("%1 %2 %3h%4 %5")
                     .arg(r.place, r.date.toString(Qt::ISODate))
                     .arg(r.zone.minutesBehindUtc / 60)
                     .arg(r.zone.daylight ? " DST" : "", r.sun ? "sun" : "moon")
                     .toStdString());
    const RiseSetTexts t =
        r.sun ? SunRiseSetTexts(r.lat, r.lon, r.date, r.zone) : MoonRiseSetTexts(r.lat, r.lon, r.date, r.zone);
    // Sun times must match within a minute. Moon times allow 3 minutes below 60 degrees of
    // latitude and 12 at or above it.
    const int tolerance = r.sun ? 1 : std::abs(r.lat) < 60 ? 3 : 12;
    // The sun has its own text for each missing event, while both missing moon events read " None
    // Today".
    const QString none = r.sun ? "" : " None Today";
    const QString noRise = r.sun ? " No sunrise this date" : none;
    const QString noSet = r.sun ? " No sunset this date" : none;
    const QString upAllDay = r.sun ? " Sun up all day" : " Moon Up All Day";
    const QString downAllDay = r.sun ? " Sun down all day" : " Moon Down All Day";
    auto check = [&](const std::optional<QString>& label, const QStringList& times, const QString& missing,
                     const char* kind) {
      SCOPED_TRACE(kind);
      // When the reference lists events of this kind, the label is compared with the last of them.
      if (!times.isEmpty()) {
        // The label holds the day's last event of its kind.
        const int ours = Minutes(label);
        ASSERT_GE(ours, 0) << label.value_or("(untouched)").toStdString();
        EXPECT_LE(std::abs(ours - ClockMinutes(times.last())), tolerance)
            << label->toStdString() << " against " << times.last().toStdString();
      } else if (!r.rises.isEmpty() || !r.sets.isEmpty()) {
        EXPECT_EQ(label.value_or("(untouched)"), missing);
      }
    };
    check(t.rise, r.rises, noRise, "rise");
    check(t.set, r.sets, noSet, "set");
    // With no event at all, the all-day text is in the set label when up and in the rise label
    // when down, and the other label stays empty.
    if (r.rises.isEmpty() && r.sets.isEmpty()) {
      if (r.upAtEnd) {
        EXPECT_EQ(t.set.value_or("(untouched)"), upAllDay);
        EXPECT_FALSE(t.rise.has_value());
      } else {
        EXPECT_EQ(t.rise.value_or("(untouched)"), downAllDay);
        EXPECT_FALSE(t.set.has_value());
      }
    }
    if (r.sun) {
      // The moon's phase at the day's local noon.
      const QDateTime noon(r.date, QTime(12, 0), QTimeZone::utc());
      EXPECT_LE(std::abs(MoonPhaseAt(noon.addSecs(60 * r.zone.minutesBehindUtc)).percent - r.phase), 12.0);
    }
  }
}

TEST(Almanac, TheTimeTextAndTheZoneTable) {
  struct Case {
    int hour, minutes, behind;
    bool daylight;
    const char* text;
  };
  // The zone text follows hours behind UTC and daylight, not the given "XST". Zero hours gives a
  // 24-hour clock with two spaces before "UTC". One or two hours gives no abbreviation, and 10
  // with daylight gives " You Have Problems".
  const Case cases[] = {
      {6, 42, 5, false, " 6:42 AM EST"},  {6, 42, 4, true, " 6:42 AM EDT"},
      {6, 42, 0, false, " 06:42  UTC"},   {18, 7, 0, true, " 18:07  UTC"},
      {6, 42, 3, true, " 6:42 AM ADT"},   {6, 42, 3, false, " 6:42 AM AST"},
      {6, 42, 9, false, " 6:42 AM AST"},  {6, 42, 9, true, " 6:42 AM HDT"},
      {6, 42, 8, true, " 6:42 AM ADT"},   {6, 42, 10, false, " 6:42 AM HST"},
      {6, 42, 11, false, " 6:42 AM HST"}, {6, 42, 10, true, " 6:42 AM You Have Problems"},
      {6, 42, 1, false, " 6:42 AM "},     {6, 42, 2, true, " 6:42 AM "},
      {7, 5, 6, false, " 7:05 AM CST"},   {12, 30, 7, false, " 12:30 PM MST"},
      {0, 15, 8, false, " 12:15 AM PST"}, {23, 59, 5, false, " 11:59 PM EST"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(AlmanacTimeText(c.hour, c.minutes, {c.behind * 60, c.daylight, "XST"}), c.text) << c.text;
  // A zone half an hour off the hour has no row of the table: its own abbreviation.
  EXPECT_EQ(AlmanacTimeText(6, 42, {210, false, "NST"}), " 6:42 AM NST");
  EXPECT_EQ(AlmanacTimeText(21, 5, {150, true, "NDT"}), " 9:05 PM NDT");
  // Events rounded to the minute; the day's last half minute stays in the day.
  EXPECT_EQ(EventClock(7 + 4.6 / 60), std::make_pair(7, 5));
  EXPECT_EQ(EventClock(12.5), std::make_pair(12, 30));
  EXPECT_EQ(EventClock(23 + 59.4 / 60), std::make_pair(23, 59));
  EXPECT_EQ(EventClock(23 + 59.7 / 60), std::make_pair(23, 59));
}

TEST(Almanac, ThePhaseTable) {
  struct Case {
    int percent;
    bool waxing;
    const char* text;
    int picture;
  };
  // The cases pin the table's edges. 0 to 3 percent is New either way. At 4, waxing gives "Past
  // New" and waning gives "Near New". 95 is Near or Past Full, and 96 and up is Full.
  const Case cases[] = {
      {0, true, "New", 38},
      {3, false, "New", 38},
      {4, true, "Past New", 39},
      {4, false, "Near New", 61},
      {27, false, "Waning Crescent", 59},
      {27, true, "Waxing Crescent", 41},
      {40, true, "Near 1st Quarter", 43},
      {40, false, "Past 3rd Quarter", 57},
      {50, true, "1st Quarter", 44},
      {50, false, "3rd Quarter", 56},
      {75, true, "Waxing Gibbous", 47},
      {95, true, "Near Full", 49},
      {95, false, "Past Full", 51},
      {96, true, "Full", 50},
      {100, false, "Full", 50},
  };
  for (const Case& c : cases) {
    const auto [text, picture] = PhaseOf(c.percent, c.waxing);
    EXPECT_EQ(text, QString("Current Moonphase: ") + c.text) << c.percent;
    EXPECT_EQ(picture, c.picture) << c.percent;
  }
  // The rounding is pinned near the half: a fraction of 0.125 gives 12 and 0.135 gives 14.
  EXPECT_EQ(IlluminatedPercent(0.125), 12);
  EXPECT_EQ(IlluminatedPercent(0.135), 14);
}

TEST(Almanac, TheMoonFromTheReferenceNewMoon) {
  // At the reference new moon the phase is 0 percent with picture 38. Forty and a half lunations
  // later it is 100 percent, picture 50.
  const QDateTime reference(QDate(1995, 9, 24), QTime(16, 55), QTimeZone::utc());
  MoonPhaseInfo at = MoonPhaseAt(reference);
  EXPECT_EQ(at.percent, 0);
  EXPECT_EQ(at.picture, 38);
  EXPECT_EQ(at.toolTip, "Current Moonphase: New (0% Illuminated)");
  const qint64 lunation = 2551443;  // seconds, rounded
  at = MoonPhaseAt(reference.addSecs(lunation * 40 + lunation / 2));
  EXPECT_EQ(at.percent, 100);
  EXPECT_EQ(at.picture, 50);
  EXPECT_EQ(at.toolTip, "Current Moonphase: Full (100% Illuminated)");
  // Five days and a little before a new moon: waning, 27 percent.
  at = MoonPhaseAt(reference.addSecs(qint64(10 * 2551442.9) - qint64(5.1363 * 86400)));
  EXPECT_EQ(at.toolTip, "Current Moonphase: Waning Crescent (27% Illuminated)");
  EXPECT_EQ(at.picture, 59);
  EXPECT_LT(at.age, 0);
}

class AlmanacPanelsTest : public ::testing::Test {
 protected:
  // Labels of both panels start as "before", so a label left untouched shows up. Message box texts
  // are gathered in messages instead of being shown.
  void SetUp() override {
    platform::setClock(&clock);
    platform::setMessageHandler([this](const QString& t, const QString&, platform::MsgIcon) { messages << t; });
    for (int i = 0; i < 2; ++i) {
      Panel(i).lblSunrise = Panel(i).lblSunset = Panel(i).lblMoonrise = Panel(i).lblMoonset = "before";
      Panel(i).imgMoon = 0;
    }
  }
  // The clock and handler are removed so later tests do not inherit them.
  void TearDown() override {
    platform::setClock(nullptr);
    platform::setMessageHandler({});
  }
  // 18:00 UTC on New Year's Day in New York's zone, which is 13:00 EST.
  platform::ManualClock clock{QDateTime(QDate(2026, 1, 1), QTime(18, 0), QTimeZone::utc()),
                              QTimeZone(QByteArray("America/New_York"))};
  QStringList messages;
};

TEST_F(AlmanacPanelsTest, TheLabelsOfAPanelAndTheMoonOfBoth) {
  double latitude = 35.7796, longitude = -78.6382;
  // The last argument picks the panel: 1 here, so panel 0 must keep "before".
  SunRiseSet(latitude, longitude, 1);
  MoonRiseSet(latitude, longitude, 1);
  // The coordinates are passed as variables and must come back unchanged.
  EXPECT_EQ(latitude, 35.7796);
  EXPECT_EQ(longitude, -78.6382);
  // Raleigh on New Year's Day 2026 (EST): the reference has 7:25 AM and 5:12 PM.
  EXPECT_TRUE(Panel(1).lblSunrise == " 7:25 AM EST" || Panel(1).lblSunrise == " 7:24 AM EST")
      << Panel(1).lblSunrise.toStdString();
  EXPECT_TRUE(Panel(1).lblSunset.endsWith(" PM EST")) << Panel(1).lblSunset.toStdString();
  EXPECT_TRUE(Panel(1).lblMoonrise.endsWith(" PM EST")) << Panel(1).lblMoonrise.toStdString();
  EXPECT_EQ(Panel(0).lblSunrise, "before");

  // The moon's picture and tooltip are set alike on both panels.
  MoonPhase();
  EXPECT_EQ(Panel(0).imgMoon, Panel(1).imgMoon);
  EXPECT_EQ(Panel(0).imgMoonToolTip, Panel(1).imgMoonToolTip);
  EXPECT_TRUE(Panel(0).imgMoonToolTip.startsWith("Current Moonphase: ")) << Panel(0).imgMoonToolTip.toStdString();
  EXPECT_GE(Panel(0).imgMoon, 38);
  EXPECT_LE(Panel(0).imgMoon, 61);
  EXPECT_TRUE(messages.isEmpty());

  // A computer that keeps UTC.
  platform::ManualClock utc{QDateTime(QDate(2026, 1, 1), QTime(18, 0), QTimeZone::utc()), QTimeZone::utc()};
  platform::setClock(&utc);
  SunRiseSet(latitude, longitude, 0);
  EXPECT_TRUE(Panel(0).lblSunrise.endsWith("  UTC")) << Panel(0).lblSunrise.toStdString();
  EXPECT_TRUE(QRegularExpression("^ \\d\\d:\\d\\d  UTC$").match(Panel(0).lblSunset).hasMatch());
}

// Newfoundland keeps a zone three and a half hours behind UTC (two and a
// half in summer): the labels read its own clock and abbreviation, the same
// moments as a computer that keeps UTC shows.
TEST_F(AlmanacPanelsTest, AHalfHourZoneReadsItsOwnClock) {
  const double latitude = 47.5615, longitude = -52.7126;  // St. John's
  struct Case {
    QDate date;
    int behind;
    const char* abbreviation;
  } cases[] = {{QDate(2026, 1, 1), 210, "NST"}, {QDate(2026, 7, 1), 150, "NDT"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.abbreviation);
    const QDateTime moment(c.date, QTime(18, 0), QTimeZone::utc());
    platform::ManualClock local{moment, QTimeZone(QByteArray("America/St_Johns"))};
    platform::setClock(&local);
    // The same moment is computed twice, with St. John's clock into panel 1 and with a UTC clock
    // into panel 0, so the two can be compared.
    SunRiseSet(latitude, longitude, 1);
    platform::ManualClock utc{moment, QTimeZone::utc()};
    platform::setClock(&utc);
    SunRiseSet(latitude, longitude, 0);
    for (const QString* label : {&Panel(1).lblSunrise, &Panel(1).lblSunset}) {
      EXPECT_TRUE(label->endsWith(QString(" ") + c.abbreviation)) << label->toStdString();
    }
    auto utcMinutes = [](const QString& label) { return ClockMinutes(label.mid(1, 5)); };  // " 19:50  UTC"
    // Local minutes plus minutes behind must equal UTC minutes within 2. For example, 4:20 PM NST
    // (980) plus 210 gives 1190, which is 19:50 UTC.
    EXPECT_LE(std::abs(Minutes(Panel(1).lblSunrise) + c.behind - utcMinutes(Panel(0).lblSunrise)), 2)
        << Panel(1).lblSunrise.toStdString() << " against " << Panel(0).lblSunrise.toStdString();
    EXPECT_LE(std::abs(Minutes(Panel(1).lblSunset) + c.behind - utcMinutes(Panel(0).lblSunset)), 2)
        << Panel(1).lblSunset.toStdString() << " against " << Panel(0).lblSunset.toStdString();
  }
  EXPECT_TRUE(messages.isEmpty());
}

// A zone east of UTC is refused. Labels keep "before", and each of the two calls shows one
// message, so there are two messages.
TEST_F(AlmanacPanelsTest, AComputerEastOfUtcIsRefused) {
  platform::ManualClock berlin{QDateTime(QDate(2026, 1, 1), QTime(18, 0), QTimeZone::utc()),
                               QTimeZone(QByteArray("Europe/Berlin"))};
  platform::setClock(&berlin);
  SunRiseSet(50, 10, 0);
  MoonRiseSet(50, 10, 0);
  EXPECT_EQ(Panel(0).lblSunrise, "before");
  EXPECT_EQ(Panel(0).lblMoonset, "before");
  ASSERT_EQ(messages.size(), 2);
  EXPECT_TRUE(messages[0].contains("This program is for persons in North America Only. "));
}

}  // namespace

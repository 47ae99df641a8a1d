// The roundup line decoder over the lines of two real roundups (Montana
// 2026, mixed case; Washington 2022) and over small products that show
// the rules, and the code-text routines.
#include <gtest/gtest.h>

#include <QFile>

#include "conditions/roundup_decoder.h"

namespace {

// The degree sign that Deg puts in place of each "~" in the expected texts, so the tables below
// can be written in plain ASCII.
const QString kDeg = QString(QChar(0x00B0));

// Reads a fixture product from the folder named by GALECREST_CONDITIONS_FIXTURES. A file that does
// not open adds a failure naming it, and the test goes on with an empty product. Latin-1 maps each
// byte to one character, so no byte of a product can fail to convert.
QString Fixture(const char* name) {
  QFile file(QStringLiteral(GALECREST_CONDITIONS_FIXTURES "/") + name);
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
  return QString::fromLatin1(file.readAll());
}

struct Decoded {
  RoundupObservation obs;
};

// Decodes one location's line, starting from a given picture as the one shown before, so a test
// can tell whether the decoder replaced it or kept it. The defaults are a Montana afternoon. A
// clock of 14:05 lies between the sunrise and sunset labels, which the night test below treats as
// day, so the expected pictures in the tables that use these defaults are daytime ones.
RoundupObservation Decode(const QString& product, const QString& name, const QString& state = "Montana",
                          QString sunrise = " 6:42 AM MDT", QString sunset = " 6:31 PM MDT", QTime now = QTime(14, 5),
                          WeatherPicture picture = {}) {
  RoundupObservation obs;
  obs.picture = picture;
  DecodeRoundupLine(product, {name, state, sunrise, sunset, now}, obs);
  return obs;
}

// One row of expected output for a location line. Temperatures, dewpoints and remarks write the
// degree sign as "~". The picture is the expected picture position.
struct Expected {
  const char* name;
  const char* weather;
  const char* tempF;
  const char* tempC;
  const char* dewF;
  const char* dewC;
  const char* rh;
  const char* wind;
  const char* pressure;
  const char* remarks;
  int picture;
};

// Converts from UTF-8 and swaps every "~" for the degree sign, so " 38~F" becomes " 38" followed
// by the degree sign and "F".
QString Deg(const char* text) { return QString::fromUtf8(text).replace("~", kDeg); }

// Decodes the named location with the default times and compares every text field and the picture
// position. SCOPED_TRACE puts the row's name on each failure, so a bad row in a long table can be
// found. Every row must also leave the picture visible.
void Check(const QString& product, const char* state, const Expected& e) {
  SCOPED_TRACE(e.name);
  const RoundupObservation o = Decode(product, e.name, state);
  EXPECT_EQ(o.Weather, e.weather);
  EXPECT_EQ(o.TempF, Deg(e.tempF));
  EXPECT_EQ(o.TempC, Deg(e.tempC));
  EXPECT_EQ(o.DewpointF, Deg(e.dewF));
  EXPECT_EQ(o.DewpointC, Deg(e.dewC));
  EXPECT_EQ(o.RH, e.rh);
  EXPECT_EQ(o.Wind, e.wind);
  EXPECT_EQ(o.Pressure, e.pressure);
  EXPECT_EQ(o.Remarks, Deg(e.remarks));
  EXPECT_EQ(o.picture.position, e.picture);
  EXPECT_TRUE(o.picture.visible);
}

TEST(RoundupDecoder, TheLinesOfTheMontanaRoundupOf2026) {
  // A real product whose location names are in mixed case.
  const QString product = Fixture("RWRMTMT.TXT");
  const Expected table[] = {
      {"Kalispell", " Partly Sunny", " 38~F", "(3~C)", " 25~F", "(-4~C)", " 59%", " Southwest at 9 mph",
       "30.12 \" Falling", " Wind Chill 31~F", 69},
      {"Baker", " Sunny", " 40~F", "(4~C)", " 11~F", "(-12~C)", " 30%", " West at 22, gusting to 30 mph",
       "30.17 \" Steady", " Wind Chill 30~F", 66},
      {"Jordan", " Not Available", " 45~F", "(7~C)", " 7~F", "(-14~C)", " 21%", " West at 18, gusting to 33 mph",
       "30.09 \" Falling", "", 64},
      {"Fairbanks", " Mostly Sunny", " -20~F", "(-29~C)", " -27~F", "(-33~C)", " 69%", " Calm", "30.49 \" Steady", "",
       67},
      {"Spokane", " Light Rain", " 37~F", "(3~C)", " 34~F", "(1~C)", " 89%", " Southwest at 12 mph", "30.13 \" Falling",
       " Wind Chill 29~F", 73},
      {"Mullan Pass", " Moderate Snow", " 23~F", "(-5~C)", " 21~F", "(-6~C)", " 92%", " Variable at 3 mph",
       "30.05 \" Falling", " Visibility 1/4 mile(s)", 82},
      {"Portland", " Light Rain", " 49~F", "(9~C)", " 46~F", "(8~C)", " 90%", " South at 17, gusting to 26 mph",
       "30.24 \" Rising", "", 73},
      // The name as the roundup prints it, in other capitals.
      {"KALISPELL", " Partly Sunny", " 38~F", "(3~C)", " 25~F", "(-4~C)", " 59%", " Southwest at 9 mph",
       "30.12 \" Falling", " Wind Chill 31~F", 69},
      // The product's last location line.
      {"Swift Current", " Sunny", " 36~F", "(2~C)", " 21~F", "(-6~C)", " 55%", " West at 21, gusting to 29 mph",
       "29.92 \" Falling", " Wind Chill 24~F", 66},
  };
  // Every row shares the one product and the state text "Montana".
  for (const Expected& e : table) Check(product, "Montana", e);
  // The observation time comes from the product's time line, not from a location's own line.
  EXPECT_EQ(Decode(product, "Kalispell").ObsTime, "200 PM MDT");
}

TEST(RoundupDecoder, TheLinesOfTheWashingtonRoundupOf2022) {
  // A real product whose location names are all in capitals.
  const QString product = Fixture("RWRWA_202210231820.txt");
  // The product holds SUNNY and CLEAR: cloudy shows the night picture.
  const Expected table[] = {
      {"EVERETT", " Cloudy", " 49~F", "(9~C)", " 43~F", "(6~C)", " 80%", " South at 7 mph", "30.13 \" Rising", "", 81},
      {"SEATAC AIRPORT", " Cloudy", " 47~F", "(8~C)", " 44~F", "(7~C)", " 90%", " Southwest at 5 mph",
       "30.14 \" Rising", "", 81},
      {"BREMERTON", " Fog", " 45~F", "(7~C)", " 45~F", "(7~C)", " 100%", " Southwest at 5 mph", "30.16 \" Rising",
       " Visibility 1 mile(s)", 76},
      {"HOQUIAM", " Mostly Sunny", " 48~F", "(9~C)", " 45~F", "(7~C)", " 89%", " East at 8 mph", "30.13 \" Steady", "",
       67},
  };
  // The state passed here is "Washington", not "Montana".
  for (const Expected& e : table) Check(product, "Washington", e);
  EXPECT_EQ(Decode(product, "EVERETT", "Washington").ObsTime, "1100 AM PDT");
}

// Real lines of the Montana roundup, and the same lines with the field
// that shows a rule changed: what decodes reads as words, what does not as
// " Not Available", and a line without a sky field shows the picture that
// says so, not the picture the panel showed before.
TEST(RoundupDecoder, FieldsThatDoNotDecodeReadAsNotAvailable) {
  const QString product = Fixture("RWRMTMT.TXT");
  // Every expected picture below differs from this one (69, 81, 67 and 64 against 68). Each case
  // therefore proves that the decoder set the picture rather than kept the old one.
  const WeatherPicture before{68, true};  // the previous location's picture
  // One variant of a real line: the line as it stands in the fixture, the text in it to replace
  // (nullptr leaves the line as sent), and the weather, wind and picture it must decode to.
  const struct {
    const char* what;
    const char* line;  // a real line of the product
    const char* from;  // the field changed, or nullptr
    const char* to;
    const char* name;
    const char* weather;
    const char* wind;
    WeatherPicture picture;
  } cases[] = {
      {"as sent",
       "Butte          PTSUNNY   38  10  31 SW12G23   30.18F",
       nullptr,
       nullptr,
       "Butte",
       " Partly Sunny",
       " Southwest at 12, gusting to 23 mph",
       {69, true}},
      {"a three-letter direction",
       "Butte          PTSUNNY   38  10  31 SW12G23   30.18F",
       "SW12G23 ",
       "SSW12G23",
       "Butte",
       " Partly Sunny",
       " South-southwest at 12, gusting to 23 mph",
       {69, true}},
      // The product holds CLEAR: cloudy shows the night picture.
      {"a three-letter direction without gusts",
       "Missoula       CLOUDY    40  23  50 SW3       30.18F",
       "SW3 ",
       "WSW3",
       "Missoula",
       " Cloudy",
       " West-southwest at 3 mph",
       {81, true}},
      {"a direction without a speed",
       "Havre          MOSUNNY   45  13  27 W28G45    30.04S",
       "W28G45",
       "NG    ",
       "Havre",
       " Mostly Sunny",
       " Not Available",
       {67, true}},
      {"the sky field reads N/A",
       "Jordan           N/A     45   7  21 W18G33    30.09F",
       nullptr,
       nullptr,
       "Jordan",
       " Not Available",
       " West at 18, gusting to 33 mph",
       {64, true}},
      {"no sky field",
       "Missoula       CLOUDY    40  23  50 SW3       30.18F",
       "CLOUDY",
       "      ",
       "Missoula",
       " Not Available",
       " Southwest at 3 mph",
       {64, true}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The line must appear in the fixture exactly as written. Otherwise the replace below would
    // change nothing, and the case would silently test the line as sent.
    ASSERT_TRUE(product.contains(c.line));
    QString changed = product;
    // Only the one line is rewritten, and each replacement has the same length as the text it
    // replaces ("SW3 " becomes "WSW3", "CLOUDY" becomes six spaces). Every field after it
    // therefore stays in its column.
    if (c.from) changed.replace(c.line, QString(c.line).replace(c.from, c.to));
    const RoundupObservation o =
        Decode(changed, c.name, "Montana", " 6:42 AM MDT", " 6:31 PM MDT", QTime(14, 5), before);
    EXPECT_EQ(o.Weather, c.weather);
    EXPECT_EQ(o.Wind, c.wind);
    EXPECT_EQ(o.picture, c.picture);
    // In each case shown, a changed or missing sky or wind field still leaves the temperature
    // read.
    EXPECT_FALSE(o.TempF.trimmed().isEmpty()) << "the temperature is read in every case";
  }
}

// A product made here around the lines that show a rule.
QString Product(const QString& timeLine, const QString& lines, bool header = true) {
  return "ASUS44 KAMA 201551\r\nRWRAMA\r\nREGIONAL WEATHER ROUNDUP\r\nNATIONAL WEATHER SERVICE AMARILLO TX\r\n" +
         timeLine + "\r\n\r\n" +
         (header ? QString("TXZ001-201700-\r\nCITY  SKY/WX  TMP DP RH WIND PRES REMARKS\r\n") : QString()) + lines +
         "\r\n";
}

TEST(RoundupDecoder, EdgeCasesOfTheLine) {
  // Each line shows one rule: words in the sky field, no sky field, a NOT AVBL report, thunder and
  // fog on either side of freezing, values given as M, a heat-index remark, and a line that ends
  // after the temperature.
  const QString lines =
      "RALEIGH-DURHAM  LGT RAIN  45  40  82 NE8  30.12F FOG\r\n"
      "NEW BERN  45 40 82 N10 29.95R\r\n"
      "GREENVILLE  NOT AVBL\r\n"
      "STORM30  TSTM 30 28 90 SW10 29.80F\r\n"
      "STORM31  TSTM 31 28 90 SW10 29.80F\r\n"
      "FOGGY31  FOG 31 31 100 CALM 30.00S\r\n"
      "FOGGY32  FOG 32 31 100 CALM 30.00S\r\n"
      "MISSING  CLOUDY M M M MISG 29.92\r\n"
      "HOTTOWN  SUNNY 101 70 38 S10 29.90F HX 108\r\n"
      "DUNN  CLOUDY 45";
  // The time line has two spaces before the zone. The observation time checked below has one
  // ("1000 AM EDT").
  const QString product = Product("1000 AM  EDT TUE SEP 27 2011", lines);
  // No expected picture below is 29, so each case shows the picture was set.
  const WeatherPicture before{29, true};
  struct Case {
    const char* name;
    const char* weather;
    const char* tempF;
    const char* tempC;
    const char* pressure;
    const char* remarks;
    WeatherPicture picture;
  };
  // Storm30 and Storm31 differ only in temperature: TSTM at 30 reads as thundersnow and at 31 as a
  // thunderstorm. Foggy31 and Foggy32 make fog at 31 freezing fog and at 32 plain fog. Missing
  // keeps its M temperature with no Celsius text, and a pressure with no trend letter reads as
  // steady. Nowhere is not in the product and reads like the NOT AVBL line.
  const Case cases[] = {
      {"Raleigh-Durham", " Light Rain", " 45~F", "(7~C)", "30.12 \" Falling", " Fog", {73, true}},
      // No sky field: the first token is the temperature; the picture says "not available".
      {"New Bern", " Not Available", " 45~F", "(7~C)", "29.95 \" Rising", "", {64, true}},
      {"Greenville", " No Report Available", "", "", "", "", {64, true}},
      {"Storm30", " Thundersnow", " 30~F", "(-1~C)", "29.80 \" Falling", "", {62, true}},
      {"Storm31", " Thunderstorm", " 31~F", "(-1~C)", "29.80 \" Falling", "", {74, true}},
      {"Foggy31", " Freezing Fog", " 31~F", "(-1~C)", "30.00 \" Steady", "", {75, true}},
      {"Foggy32", " Fog", " 32~F", "(0~C)", "30.00 \" Steady", "", {75, true}},
      {"Missing", " Cloudy", " M", "", "29.92 \" Steady", "", {80, true}},
      {"Hottown", " Sunny", " 101~F", "(38~C)", "29.90 \" Falling", " Heat Index 108~F", {78, true}},
      // A short line: the temperature is taken, the rest is empty.
      {"Dunn", " Cloudy", " 45~F", "(7~C)", "", "", {80, true}},
      {"Nowhere", " No Report Available", "", "", "", "", {64, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both sun labels are empty here.
    const RoundupObservation o = Decode(product, c.name, "North Carolina", "", "", QTime(10, 0), before);
    EXPECT_EQ(o.Weather, c.weather);
    EXPECT_EQ(o.TempF, Deg(c.tempF));
    EXPECT_EQ(o.TempC, Deg(c.tempC));
    EXPECT_EQ(o.Pressure, c.pressure);
    EXPECT_EQ(o.Remarks, Deg(c.remarks));
    EXPECT_EQ(o.picture, c.picture);
    // Every name gets the same time, Nowhere included, so the time is set even when no line is
    // found.
    EXPECT_EQ(o.ObsTime, "1000 AM EDT");
  }
  // Decoded without a previous picture. For Dunn's short line, the dewpoint and humidity come out
  // as a single space, but the wind reads " Not Available".
  const RoundupObservation dunn = Decode(product, "Dunn", "North Carolina", "", "", QTime(10, 0));
  EXPECT_EQ(dunn.DewpointF, " ");
  EXPECT_EQ(dunn.RH, " ");
  EXPECT_EQ(dunn.Wind, " Not Available");
  // A MISG wind reads as not available, while an M humidity is kept as " M".
  const RoundupObservation missing = Decode(product, "Missing", "North Carolina", "", "", QTime(10, 0));
  EXPECT_EQ(missing.Wind, " Not Available");
  EXPECT_EQ(missing.RH, " M");
}

TEST(RoundupDecoder, TheTimeLineAndTheHeader) {
  // One fixed location line. The cases change only the time line, the state and whether the header
  // is there.
  const QString line = "DUNN  CLOUDY 45 40 82 N10 29.95R";
  struct Case {
    const char* timeLine;
    const char* state;
    bool header;
    const char* obsTime;
    const char* weather;
  };
  // NOON and MIDNIGHT stay as words, and a mixed-case time line is taken as it stands.
  const Case cases[] = {
      {"NOON CDT WED OCT 5 2011", "Texas - Northern", true, "NOON CDT", " Cloudy"},
      {"MIDNIGHT EST FRI DEC 2 2011", "Texas - Northern", true, "MIDNIGHT EST", " Cloudy"},
      {"200 PM MDT Wed Mar 11 2026", "Texas - Northern", true, "200 PM MDT", " Cloudy"},
      // The Caribbean and Mexico products have no header to pass over.
      {"800 AM AST MON JUN 1 2026", "Caribbean", false, "800 AM AST", " Cloudy"},
      {"800 AM CST MON JUN 1 2026", "Mexico", false, "800 AM CST", " Cloudy"},
      // Without a header the other regions find no end of it: nothing decoded.
      {"800 AM CST MON JUN 1 2026", "Texas - Northern", false, "800 AM CST", ""},
      // A product without a time line of this century decodes nothing; the old time stays.
      {"800 AM CST MON JUN 1 1999", "Texas - Northern", true, "earlier", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.timeLine);
    RoundupObservation obs;
    // The observation starts with marker texts, so each case shows what the decoder overwrites.
    // Weather is replaced in every case, with an empty text when nothing decodes. ObsTime stays
    // "earlier" only for the 1999 time line.
    obs.ObsTime = "earlier";
    obs.Weather = "stale";
    DecodeRoundupLine(Product(c.timeLine, line, c.header), {"Dunn", c.state, "", "", QTime(12, 0)}, obs);
    EXPECT_EQ(obs.ObsTime, c.obsTime);
    EXPECT_EQ(obs.Weather, c.weather);
  }
}

TEST(RoundupDecoder, NightFromTheSunLabelsOrFromTheObservationTime) {
  // FAIR is used because its picture depends on night: 70 at night and 67 by day, as checked
  // below.
  const QString line = "DUNN  FAIR 45 40 82 N10 29.95R";
  struct Case {
    const char* timeLine;
    const char* sunrise;
    const char* sunset;
    QTime now;
    int night;
  };
  // IsNight is -1 for night and 0 for day. With both labels holding a clock time, a clock past
  // sunset (17:45) or before sunrise (5:59, or 0:03 before a 12:05 AM sunrise) is night, while
  // 17:31, the sunset minute itself, is day. With a label empty, the observation time decides: 900
  // PM, 1200 AM, 500 AM and MIDNIGHT are night, while 700 PM, 600 AM and NOON are day.
  const Case cases[] = {
      {"100 PM EST MON JAN 5 2026", " 6:42 AM EST", " 5:31 PM EST", QTime(17, 45), -1},
      {"100 PM EST MON JAN 5 2026", " 6:42 AM EST", " 5:31 PM EST", QTime(5, 59), -1},
      {"100 PM EST MON JAN 5 2026", " 6:42 AM EST", " 5:31 PM EST", QTime(12, 10), 0},
      {"100 PM EST MON JAN 5 2026", " 6:42 AM EST", " 5:31 PM EST", QTime(17, 31), 0},
      {"100 PM EST MON JAN 5 2026", " 12:05 AM EST", " 5:31 PM EST", QTime(0, 3), -1},
      {"900 PM EDT MON JUN 1 2026", "", " 8:31 PM EDT", QTime(12, 0), -1},
      {"700 PM EDT MON JUN 1 2026", "", "", QTime(23, 0), 0},
      {"600 AM EDT MON JUN 1 2026", "", "", QTime(23, 0), 0},
      {"1200 AM EST MON JAN 5 2026", "", "", QTime(12, 0), -1},
      {"500 AM EST MON JAN 5 2026", "", "", QTime(12, 0), -1},
      {"MIDNIGHT EST MON JAN 5 2026", "", "", QTime(12, 0), -1},
      {"NOON EST MON JAN 5 2026", "", "", QTime(23, 0), 0},
      // The sun that stays up or down all day.
      {"1100 PM AKDT MON JUN 22 2026", " 3:02 AM AKDT", " Sun up all day", QTime(23, 30), 0},
      {"NOON AKST MON DEC 21 2026", " Sun down all day", " 1:10 PM AKST", QTime(12, 0), -1},
      // Labels without a clock time fall back on the observation time.
      {"900 PM EDT MON JUN 1 2026", " No sunrise this date", " 8:31 PM EDT", QTime(12, 0), -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.timeLine) + " / " + c.sunrise + " / " + c.sunset);
    RoundupObservation obs;
    DecodeRoundupLine(Product(c.timeLine, line), {"Dunn", "Ohio", c.sunrise, c.sunset, c.now}, obs);
    EXPECT_EQ(obs.IsNight, c.night);
    // FAIR by day or by night (the product has no SUNNY and no CLEAR).
    EXPECT_EQ(obs.picture.position, c.night ? 70 : 67);
  }
}

// SkyCodeToText rewrites the code in place as text and sets the picture from the code, the product
// text and the night flag.
TEST(RoundupCodeTexts, TheSkyCodes) {
  struct Case {
    const char* code;
    const char* product;
    int night;
    const char* text;
    WeatherPicture picture;
  };
  // Hidden at the start, so each case shows whether the decoder made the picture visible.
  const WeatherPicture before{29, false};
  // The product text can outweigh the flag. FAIR at night in a product holding SUNNY gets the day
  // picture 67, and by day in one holding CLEAR gets 70. With neither word, the flag decides. A
  // lower-case code still decodes. An empty code reads " Not Available" but leaves the picture
  // hidden, while N/A shows it.
  const Case cases[] = {
      {"CLEAR", "PTSUNNY", -1, " Clear", {66, true}},
      {"CLEAR", "PTCLDY", 0, " Clear", {65, true}},
      {"FAIR", "FAIR CLEAR", 0, " Fair", {70, true}},
      {"FAIR", "SUNNY FAIR", -1, " Fair", {67, true}},
      {"FAIR", "FAIR", -1, " Fair", {70, true}},
      {"mocldy", "MOCLDY", 0, " Mostly Cloudy", {69, true}},
      {"HVY SNOW", "", -1, " Heavy Snow", {82, true}},
      {"BLWGSNOW", "", 0, " Blowing Snow", {37, true}},
      {"FRZDRZL", "", 0, " Freezing Drizzle", {83, true}},
      {"HAIL", "", 0, " Thunderstorm with hail", {35, true}},
      {"N/A", "", 0, " Not Available", {64, true}},
      {"", "", 0, " Not Available", {64, false}},
      // Outside the table: the code stays, the picture too, shown.
      {"LGT", "", 0, "LGT", {29, true}},
      {"45", "", 0, "45", {29, true}},
      {"NOT", "", 0, "NOT", {29, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    QString code = c.code;
    WeatherPicture picture = before;
    SkyCodeToText(code, c.product, c.night, picture);
    EXPECT_EQ(code, c.text);
    EXPECT_EQ(picture, c.picture);
  }
}

// WindCodeToText rewrites a token in place. A token is a compass point of one to three letters, or
// VRB, then a speed, then optionally G and a gust. Case does not matter, and a three-digit gust is
// read.
TEST(RoundupCodeTexts, TheWindTokens) {
  // What fails: a direction alone, a speed alone, G with no gust, G before the direction, a letter
  // order that is no compass point (NWN), an unknown letter, or an empty token. Each of these
  // reads " Not Available".
  const std::pair<const char*, const char*> cases[] = {
      {"NW15G25", " Northwest at 15, gusting to 25 mph"},
      {"N5", " North at 5 mph"},
      {"W10", " West at 10 mph"},
      {"VRB5", " Variable at 5 mph"},
      {"VRB5G15", " Variable at 5, gusting to 15 mph"},
      {"CALM", " Calm"},
      {"MISG", " Not Available"},
      {"15", " Not Available"},
      {"sw9", " Southwest at 9 mph"},
      {"SE12G20", " Southeast at 12, gusting to 20 mph"},
      // The sixteen points of the compass.
      {"SSW10", " South-southwest at 10 mph"},
      {"NNE5", " North-northeast at 5 mph"},
      {"ENE7", " East-northeast at 7 mph"},
      {"ESE12G22", " East-southeast at 12, gusting to 22 mph"},
      {"SSE4", " South-southeast at 4 mph"},
      {"WSW18G104", " West-southwest at 18, gusting to 104 mph"},
      {"WNW20G35", " West-northwest at 20, gusting to 35 mph"},
      {"NNW9", " North-northwest at 9 mph"},
      // What does not decode is not available.
      {"NG", " Not Available"},
      {"N", " Not Available"},
      {"VRB", " Not Available"},
      {"NW15G", " Not Available"},
      {"GNW5", " Not Available"},
      {"NWN5", " Not Available"},
      {"X10", " Not Available"},
      {"", " Not Available"},
  };
  for (const auto& [token, text] : cases) {
    QString wind = token;
    WindCodeToText(wind);
    EXPECT_EQ(wind, text) << token;
  }
}

// RemarksToText rewrites the remark in place. It changes the picture only for HAZE and SMOKE here.
TEST(RoundupCodeTexts, TheRemarks) {
  struct Case {
    const char* remarks;
    const char* text;
    int picture;
  };
  // WCI, VSB and HX gain their units. Mixed case and doubled spaces still decode. A wind chill
  // followed by FOG reads only as " Fog", and an empty remark stays empty.
  const Case cases[] = {
      {"WCI -15", " Wind Chill -15~F", 29},
      {"VSB 1/2", " Visibility 1/2 mile(s)", 29},
      {"HX 105", " Heat Index 105~F", 29},
      {"HAZE", " Hazy", 79},
      {"SMOKE", " Smoke", 31},
      {"THUNDER", " Thunder", 29},
      {"WCI 5 FOG", " Fog", 29},
      {"Wci  12", " Wind Chill 12~F", 29},
      {"", "", 29},
  };
  for (const Case& c : cases) {
    QString remarks = c.remarks;
    WeatherPicture picture{29, true};
    RemarksToText(remarks, picture);
    EXPECT_EQ(remarks, Deg(c.text)) << c.remarks;
    EXPECT_EQ(picture.position, c.picture) << c.remarks;
  }
}

}  // namespace

/*
 * Turns one location's line of a roundup product into display texts and a weather picture.
 * DecodeRoundupLine finds the time line, skips the product header, finds the first line starting
 * with the location's roundup name, then reads blank-separated tokens in order: sky, temperature,
 * dewpoint, humidity, wind, pressure and remarks. SkyCodeToText, WindCodeToText and RemarksToText
 * each rewrite their field in place using lookup tables, and the sky and remarks steps may change
 * the picture. A day or night flag, taken from the sunrise and sunset labels or from the
 * observation time, chooses between day and night pictures.
 */
#include "roundup_decoder.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringList>
#include <cmath>
#include <optional>

#include "warnings/product_decoder.h"

namespace {

const QChar kDegree(0x00B0);

// A whole or decimal number with an optional sign.
bool IsNumber(const QString& text) {
  // Accepts 12, -3, 4., .5 and +1.25; rejects an empty string, a lone sign or dot, and any other
  // character.
  static const QRegularExpression number(QStringLiteral("^[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)$"));
  return number.match(text).hasMatch();
}

QStringList Lines(const QString& product) {
  // Splits on CR LF, a lone CR or a lone LF, so mixed line ends give the same lines.
  static const QRegularExpression lineEnd(QStringLiteral("\r\n|\r|\n"));
  QStringList lines = product.split(lineEnd);
  // The text after the last line end is no line of its own.
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  return lines;
}

// A number's text as a 16-bit whole number (halves to the even one).
std::optional<int> Whole16(const QString& text) {
  // nearbyint follows the current rounding mode, round-half-to-even by default, so 72.5 gives 72
  // and 73.5 gives 74; outside -32768 to 32767 gives nullopt.
  const double value = std::nearbyint(text.toDouble());
  if (value < -32768 || value > 32767) return std::nullopt;
  return int(value);
}

// The last line of a product's header: a UGC line, a line ending in a
// number, or one ending in "-<B>".
bool EndsHeader(const QString& line) {
  const QString t = line.trimmed();
  // Only the last six characters are tested as a number, so "AT 1200" fails (its tail is "T 1200")
  // while a line that is only "1200" passes.
  return t.endsWith(QLatin1Char('-')) || IsNumber(t.right(6)) || t.endsWith(QLatin1String("-<B>"));
}

// A sunrise or sunset label's clock time as hhmm on the 24-hour clock.
std::optional<int> ClockValue(const QString& label) {
  const qsizetype colon = label.indexOf(QLatin1Char(':'));
  if (colon < 0) return std::nullopt;
  bool okHour = false, okMinutes = false;
  // E.g. " 6:45 PM" gives 6 + 12 = 18 and 45, so 1845; "12:10 AM" gives hour 0, so 10. Minutes are
  // the two characters after the colon; no colon or a non-numeric part gives nullopt.
  int hour = label.left(colon).trimmed().toInt(&okHour);
  const int minutes = label.mid(colon + 1, 2).toInt(&okMinutes);
  if (!okHour || !okMinutes) return std::nullopt;
  if (label.contains(QLatin1String("PM")) && hour != 12) hour += 12;
  if (label.contains(QLatin1String("AM")) && hour == 12) hour = 0;
  return hour * 100 + minutes;
}

// Returns -1 for night and 0 for day.
int NightFlag(const RoundupQuery& q, const QString& obsTime) {
  // A sun that stays up or down all day decides at once.
  if (q.sunset.contains(QLatin1String("Sun up all day"), Qt::CaseInsensitive)) return 0;
  if (q.sunrise.contains(QLatin1String("Sun down all day"), Qt::CaseInsensitive)) return -1;
  if (!q.sunrise.isEmpty() && !q.sunset.isEmpty()) {
    const std::optional<int> rise = ClockValue(q.sunrise), set = ClockValue(q.sunset);
    if (rise && set) {
      const int now = q.now.hour() * 100 + q.now.minute();
      // Night is strictly after sunset or before sunrise, so the sunset minute itself is still
      // day; e.g. rise 630, set 1845, now 1900 gives night.
      return now > *set || now < *rise ? -1 : 0;
    }
  }
  // Otherwise the observation time tells.
  bool ok = false;
  // Without usable sun times the first four characters decide: "1000 PM" is night, "430 AM" is
  // night (430 ≤ 500), "1130 PM" is day; a non-numeric start is night only for MIDNIGHT.
  const int t = obsTime.left(4).trimmed().toInt(&ok);
  if (!ok) return obsTime.startsWith(QLatin1String("MIDNIGHT"), Qt::CaseInsensitive) ? -1 : 0;
  if (obsTime.contains(QLatin1String("PM")) && t >= 800 && t <= 1100) return -1;
  if (obsTime.contains(QLatin1String("AM")) && (t >= 1200 || t <= 500)) return -1;
  return 0;
}

void NoReport(RoundupObservation& obs) {
  // ObsTime and IsNight are kept; the not-available picture is made visible and every reading
  // emptied.
  obs.Weather = QStringLiteral(" No Report Available");
  obs.picture = {weather_picture::kNotAvailable, true};
  for (QString* field :
       {&obs.TempF, &obs.TempC, &obs.DewpointF, &obs.DewpointC, &obs.RH, &obs.Wind, &obs.Pressure, &obs.Remarks})
    field->clear();
}

// A temperature token into its Fahrenheit and Celsius texts; nullopt when
// its number is too large.  The temperature counts 999 when no number.
std::optional<int> Temperature(const QString& token, QString& fahrenheit, QString& celsius) {
  // A non-numeric token such as MISG is shown as it stands with no Celsius text and counts 999, so
  // the thundersnow and freezing-fog tests never fire on it.
  if (!IsNumber(token)) {
    fahrenheit = QLatin1Char(' ') + token;
    celsius.clear();
    return 999;
  }
  const std::optional<int> t = Whole16(token);
  if (!t) return std::nullopt;
  fahrenheit = QLatin1Char(' ') + token + kDegree + QLatin1Char('F');
  // E.g. 72 °F: (72 - 32) × 5 / 9 = 22.2, rounded to 22 °C; -40 stays -40.
  const long long c = std::llround((*t - 32) * 5.0 / 9.0);
  celsius = QLatin1Char('(') + QString::number(c) + kDegree + QStringLiteral("C)");
  return t;
}

// One sky code's display text and its picture choices.
struct SkyEntry {
  const char* text;
  int day;    // the picture, or the day picture
  int night;  // the night picture; 0: the day test does not apply
};

const QHash<QString, SkyEntry>& SkyTable() {
  using namespace weather_picture;
  static const QHash<QString, SkyEntry> table = {
      {"CLEAR", {" Clear", kSunny, kClearNight}},
      {"FAIR", {" Fair", kFairDay, kFairNight}},
      {"SUNNY", {" Sunny", kSunny, 0}},
      {"MOSUNNY", {" Mostly Sunny", kFairDay, 0}},
      {"PTSUNNY", {" Partly Sunny", kMostlyCloudyDay, 0}},
      {"PTCLDY", {" Partly Cloudy", kPartlyCloudyDay, kFairNight}},
      {"MOCLDY", {" Mostly Cloudy", kMostlyCloudyDay, kMostlyCloudyNight}},
      {"CLOUDY", {" Cloudy", kCloudyDay, kCloudyNight}},
      {"LGTRAIN", {" Light Rain", kRain, 0}},
      {"LGT RAIN", {" Light Rain", kRain, 0}},
      {"RAIN", {" Moderate Rain", kRain, 0}},
      {"HVYRAIN", {" Heavy Rain", kRain, 0}},
      {"HVY RAIN", {" Heavy Rain", kRain, 0}},
      {"TSHWR", {" Thundershower", kThunderstorm, 0}},
      {"TSTM", {" Thunderstorm", kThunderstorm, 0}},
      {"SLEET", {" Sleet", kSleet, 0}},
      {"LGTSLEET", {" Light Sleet", kSleet, 0}},
      {"HVYSLEET", {" Heavy Sleet", kSleet, 0}},
      {"RAINSNOW", {" Rain/Snow Mix", kRainSnow, 0}},
      {"MIXPCPN", {" Wintry Mix", kRainSnow, 0}},
      {"MIX PCPN", {" Wintry Mix", kRainSnow, 0}},
      {"FRZRAIN", {" Freezing Rain", kFreezingRain, 0}},
      {"FRZ RAIN", {" Freezing Rain", kFreezingRain, 0}},
      {"FRZDRZL", {" Freezing Drizzle", kFreezingRain, 0}},
      {"FRZ DRZL", {" Freezing Drizzle", kFreezingRain, 0}},
      {"LGTSNOW", {" Light Snow", kSnowDay, kSnowNight}},
      {"LGT SNOW", {" Light Snow", kSnowDay, kSnowNight}},
      {"SNOW", {" Moderate Snow", kSnowDay, kSnowNight}},
      {"HVYSNOW", {" Heavy Snow", kSnowDay, kSnowNight}},
      {"HVY SNOW", {" Heavy Snow", kSnowDay, kSnowNight}},
      {"BLGSNOW", {" Blowing Snow", kBlowingSnow, 0}},
      {"BLWGSNOW", {" Blowing Snow", kBlowingSnow, 0}},
      {"FLURRIES", {" Flurries", kFlurries, 0}},
      {"CRYSTALS", {" Ice Crystals", kFlurries, 0}},
      {"DRIZZLE", {" Drizzle", kShowers, 0}},
      {"DRZL/FOG", {" Drizzle and Fog", kShowers, 0}},
      {"FOG", {" Fog", kFogDay, kFogNight}},
      {"SMOKE", {" Smoke", kSmoke, 0}},
      {"HAZE", {" Hazy", kHaze, 0}},
      {"HAIL", {" Thunderstorm with hail", kHail, 0}},
      {"N/A", {" Not Available", kNotAvailable, 0}},
  };
  return table;
}

// The points of the compass as the wind field writes them.
const QHash<QString, QString>& DirectionWords() {
  static const QHash<QString, QString> words = {
      {"N", " North at "},      {"NNE", " North-northeast at "},
      {"NE", " Northeast at "}, {"ENE", " East-northeast at "},
      {"E", " East at "},       {"ESE", " East-southeast at "},
      {"SE", " Southeast at "}, {"SSE", " South-southeast at "},
      {"S", " South at "},      {"SSW", " South-southwest at "},
      {"SW", " Southwest at "}, {"WSW", " West-southwest at "},
      {"W", " West at "},       {"WNW", " West-northwest at "},
      {"NW", " Northwest at "}, {"NNW", " North-northwest at "},
      {"VRB", " Variable at "},
  };
  return words;
}

}  // namespace

void SkyCodeToText(QString& code, const QString& product, int isNight, WeatherPicture& picture) {
  picture.visible = true;
  if (code.isEmpty()) {
    code = QStringLiteral(" Not Available");
    picture = {weather_picture::kNotAvailable, false};
    return;
  }
  // Upper-casing makes the lookup case-insensitive; an unknown code is left as it stands, with the
  // picture only made visible.
  const auto found = SkyTable().constFind(code.toUpper());
  if (found == SkyTable().constEnd()) return;
  const SkyEntry& entry = found.value();
  const QString key = found.key();
  code = QLatin1String(entry.text);
  if (key == QLatin1String("CLEAR")) {
    // CLEAR shows the day picture only when the product mentions SUNNY anywhere, whatever isNight
    // says.
    picture.position = product.contains(QLatin1String("SUNNY")) ? entry.day : entry.night;
  } else if (entry.night != 0) {
    // Day when it is day or the product mentions SUNNY, but never when it mentions CLEAR; e.g.
    // PTCLDY at night gives the fair-night picture.
    const bool day =
        (isNight == 0 || product.contains(QLatin1String("SUNNY"))) && !product.contains(QLatin1String("CLEAR"));
    picture.position = day ? entry.day : entry.night;
  } else {
    // Codes with no night picture always use their one picture.
    picture.position = entry.day;
  }
}

void WindCodeToText(QString& wind) {
  // A direction (or VRB), the speed and an optional gust: "SSW12G23".
  static const QRegularExpression token(QStringLiteral("^([A-Z]+?)([0-9]+)(?:G([0-9]+))?$"));
  // E.g. "SSW12G23" gives " South-southwest at 12, gusting to 23 mph"; "VRB5" gives " Variable at
  // 5 mph".
  const QString up = wind.trimmed().toUpper();
  if (up == QLatin1String("CALM")) {
    wind = QStringLiteral(" Calm");
    return;
  }
  const QRegularExpressionMatch m = token.match(up);
  const auto word = m.hasMatch() ? DirectionWords().constFind(m.captured(1)) : DirectionWords().constEnd();
  if (word == DirectionWords().constEnd()) {
    wind = QStringLiteral(" Not Available");  // MISG, a speed alone, a direction without a speed
    return;
  }
  wind = *word + m.captured(2);
  if (m.hasCaptured(3)) wind += QStringLiteral(", gusting to ") + m.captured(3);
  wind += QStringLiteral(" mph");
}

void RemarksToText(QString& remarks, WeatherPicture& picture) {
  // Each test searches the text as rewritten by the ones before it, so once a keyword replaces it,
  // later keywords in the original are lost: "HAZE VSB 3" ends as " Hazy". "WCI 20" gives " Wind
  // Chill 20°F"; "HX 105" gives " Heat Index 105°F".
  auto at = [&](const char* word) { return remarks.indexOf(QLatin1String(word), 0, Qt::CaseInsensitive); };
  qsizetype p;
  if ((p = at("WCI")) >= 0)
    remarks = QStringLiteral(" Wind Chill ") + remarks.mid(p + 4).trimmed() + kDegree + QLatin1Char('F');
  if (at("FOG") >= 0) remarks = QStringLiteral(" Fog");
  if (at("HAZE") >= 0) {
    remarks = QStringLiteral(" Hazy");
    picture.position = weather_picture::kHaze;
  }
  if (at("THUNDER") >= 0) remarks = QStringLiteral(" Thunder");
  if (at("SMOKE") >= 0) {
    remarks = QStringLiteral(" Smoke");
    picture.position = weather_picture::kSmoke;
  }
  if ((p = at("VSB")) >= 0)
    remarks = QStringLiteral(" Visibility ") + remarks.mid(p + 4, 4).trimmed() + QStringLiteral(" mile(s)");
  if ((p = at("HX")) >= 0)
    remarks = QStringLiteral(" Heat Index ") + remarks.mid(p + 3, 3).trimmed() + kDegree + QLatin1Char('F');
}

void DecodeRoundupLine(const QString& product, const RoundupQuery& query, RoundupObservation& obs) {
  // Readings are emptied first, so a return part-way leaves only the fields decoded so far; the
  // picture and ObsTime are not reset here.
  for (QString* field : {&obs.Weather, &obs.TempF, &obs.TempC, &obs.DewpointF, &obs.DewpointC, &obs.RH, &obs.Wind,
                         &obs.Pressure, &obs.Remarks})
    field->clear();
  obs.IsNight = 0;
  QStringList lines = Lines(product);

  // The time line: a time word and a year of this century.
  qsizetype timeLine = -1;
  for (qsizetype i = 0; i < lines.size(); ++i) {
    if (decoder::IsIssuanceLine(lines[i].toLatin1().toStdString())) {
      timeLine = i;
      break;
    }
  }
  if (timeLine < 0) return;
  QString& line = lines[timeLine];
  // Each pair of spaces becomes one, so the cut seven characters after AM or PM keeps the zone,
  // e.g. "1000 PM EST SAT" gives "1000 PM EST".
  line.replace(QLatin1String("  "), QLatin1String(" "));
  if (qsizetype p = line.indexOf(QLatin1String("PM")); p >= 0)
    obs.ObsTime = line.left(p + 7).trimmed();
  else if (p = line.indexOf(QLatin1String("AM")); p >= 0)
    obs.ObsTime = line.left(p + 7).trimmed();
  else if (line.contains(QLatin1String("NOON")))
    obs.ObsTime = line.left(8).trimmed();
  else if (line.contains(QLatin1String("MIDNIGHT")))
    obs.ObsTime = line.left(12).trimmed();
  obs.IsNight = NightFlag(query, obs.ObsTime);

  // Past the product's header, except where the regions' products have none.
  qsizetype from = timeLine + 1;
  // Caribbean and Mexico products have no header, so the search starts right after the time line;
  // otherwise the header ends at the first line, from the time line on, that EndsHeader accepts,
  // and none leaves the readings empty.
  if (query.stateText != QLatin1String("Caribbean") && query.stateText != QLatin1String("Mexico")) {
    qsizetype end = timeLine;
    while (end < lines.size() && !EndsHeader(lines[end])) ++end;
    if (end == lines.size()) return;
    from = end + 1;
  }

  // The location's line: the first that begins with its name, in any case.
  const qsizetype n = query.roundupName.size();
  qsizetype found = -1;
  for (qsizetype i = from; i < lines.size(); ++i) {
    // The prefix compare ignores case; e.g. name "Boston" matches a line starting "BOSTON".
    if (lines[i].left(n).compare(query.roundupName, Qt::CaseInsensitive) == 0 && lines[i].size() >= n) {
      found = i;
      break;
    }
  }
  // No line for the location fills the panel with No Report.
  if (found < 0) return NoReport(obs);
  QString rest = lines[found].mid(n).trimmed();

  // Blank-separated tokens; the last one is the whole rest.
  auto take = [&rest] {
    const qsizetype q = rest.indexOf(QLatin1Char(' '));
    return q < 0 ? rest : rest.left(q).trimmed();
  };
  auto advance = [&rest] {
    const qsizetype q = rest.indexOf(QLatin1Char(' '));
    rest = q < 0 ? QString() : rest.mid(q + 1).trimmed();
  };

  obs.Weather = take();
  SkyCodeToText(obs.Weather, product, obs.IsNight, obs.picture);
  static const QStringList kTwoWords = {QStringLiteral("LGT"), QStringLiteral("HVY"), QStringLiteral("FRZ"),
                                        QStringLiteral("MIX")};
  // A prefix such as LGT is not in the table and stays as it is; the next token is appended
  // without a space, e.g. "LGT RAIN 45" gives LGTRAIN, then " Light Rain".
  if (kTwoWords.contains(obs.Weather, Qt::CaseInsensitive)) {
    rest = rest.mid(3).trimmed();
    obs.Weather += take();
    SkyCodeToText(obs.Weather, product, obs.IsNight, obs.picture);
  }
  // With no sky field, e.g. "72 60 65 ...", nothing is advanced, so the temperature is read from
  // this same token.
  if (IsNumber(obs.Weather)) {
    // No sky field: the token is the temperature, and the picture says so.
    obs.Weather = QStringLiteral(" Not Available");
    obs.picture = {weather_picture::kNotAvailable, true};
  } else if (obs.Weather.compare(QLatin1String("NOT"), Qt::CaseInsensitive) == 0) {
    return NoReport(obs);
  } else {
    advance();
  }

  const std::optional<int> temperature = Temperature(take(), obs.TempF, obs.TempC);
  // A temperature beyond the 16-bit range stops decoding, leaving the later fields empty.
  if (!temperature) return;
  // A thunderstorm at 30 °F or below becomes thundersnow with its picture; fog below 32 °F becomes
  // freezing fog.
  if (obs.Weather == QLatin1String(" Thunderstorm") && *temperature <= 30) {
    obs.Weather = QStringLiteral(" Thundersnow");
    obs.picture.position = weather_picture::kThundersnow;
  } else if (obs.Weather == QLatin1String(" Fog") && *temperature < 32) {
    obs.Weather = QStringLiteral(" Freezing Fog");
  }
  advance();
  if (!Temperature(take(), obs.DewpointF, obs.DewpointC)) return;
  advance();
  const QString rh = take();
  obs.RH = IsNumber(rh) ? QLatin1Char(' ') + rh + QLatin1Char('%') : QLatin1Char(' ') + rh;
  advance();
  obs.Wind = take();
  advance();
  // With no blank left the rest is the pressure; otherwise the first token is the pressure and
  // everything after it is remarks.
  if (!rest.contains(QLatin1Char(' '))) {
    obs.Pressure = rest;
  } else {
    obs.Pressure = take();
    obs.Remarks = rest.mid(rest.indexOf(QLatin1Char(' '))).trimmed();
  }
  if (!obs.Pressure.isEmpty()) {
    // The last character gives the tendency and the first five the value: "30.12R" gives 30.12, an
    // inch mark and Rising; any ending other than R or F reads Steady.
    const QChar tendency = obs.Pressure.back();
    const char* word = tendency == QLatin1Char('R') ? " Rising" : tendency == QLatin1Char('F') ? " Falling" : " Steady";
    obs.Pressure = obs.Pressure.left(5) + QStringLiteral(" \"") + QLatin1String(word);
  }
  WindCodeToText(obs.Wind);
  RemarksToText(obs.Remarks, obs.picture);
  // The hot-sun picture replaces a fair or sunny one only when the remarks became a heat index.
  if ((obs.Weather == QLatin1String(" Mostly Sunny") || obs.Weather == QLatin1String(" Sunny") ||
       obs.Weather == QLatin1String(" Fair")) &&
      obs.Remarks.contains(QLatin1String("Heat Index")))
    obs.picture.position = weather_picture::kSunnyHot;
}

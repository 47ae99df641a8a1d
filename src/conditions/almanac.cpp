/*
 * Computes today's sunrise, sunset, moonrise, moonset and moon phase and writes them into the
 * conditions panels. Day turns the local date into a day count and a local sidereal time. Sun and
 * Moon give a low-precision right ascension and declination. Search walks the day hour by hour,
 * fitting a parabola to the altitude function to find its crossings; EventClock and
 * AlmanacTimeText turn those into label text. The public rise/set functions choose texts for days
 * without a crossing, and SunRiseSet, MoonRiseSet and MoonPhase read the clock and zone, fill the
 * panels and call Changed.
 */
#include "almanac.h"

#include <QTimeZone>
#include <cmath>

#include "conditions/conditions_panel.h"
#include "platform/clock.h"
#include "warnings/time_stamps.h"

namespace {

constexpr double P2 = 6.2831853;
constexpr double DR = 3.14159265 / 180;
// One hour of the Earth's turn against the stars, in radians: 15 degrees scaled by the sidereal
// rate, so L0 + K1 is the sidereal time an hour later.
constexpr double K1 = 15 * DR * 1.0027379;
// The mean lunation in seconds, about 29.53 days. MoonPhaseAt divides elapsed seconds by it.
constexpr double kLunationSeconds = 2551442.9;

// Int floors rather than truncates, so Int(-0.5) is -1. Frac therefore always lies in [0, 1),
// which the series below rely on to wrap revolutions into radians.
double Int(double x) { return std::floor(x); }
int Sgn(double x) { return x > 0 ? 1 : x < 0 ? -1 : 0; }
double Frac(double x) { return x - Int(x); }

// The day's numbers: T the day number of 0 h zone time, T0 the local
// sidereal time then (radians), TT the centuries term of the solar series.
struct DayNumbers {
  // Z0 is the zone's offset as a fraction of a day: 300 minutes gives 0.2083.
  double T = 0, T0 = 0, TT = 0, Z0 = 0;
};

// Builds a Julian day number J from the day, month and year with floors, including the century
// term J3. F starts at -0.5 because the count begins at noon, and a negative F borrows a day from
// J. T counts days from Julian day 2451545 and is then moved by Z0, so hour 0 of the search is
// local midnight.
DayNumbers Day(QDate date, AlmanacZone zone, double longitude) {
  const double D = date.day(), M = date.month(), Y = date.year();
  DayNumbers n;
  n.Z0 = zone.minutesBehindUtc / 1440.0;
  const double L5 = longitude / 360;
  double F = D - Int(D) - 0.5;
  double J = -Int(7 * (Int((M + 9) / 12) + Y) / 4);
  const int sg = Sgn(M - 9);
  const double am = std::abs(M - 9);
  double J3 = Int(Y + sg * Int(am / 7));
  J3 = -Int((Int(J3 / 100) + 1) * 3 / 4);
  J = J + Int(275 * M / 9) + Int(D) + J3;
  J = J + 1721027 + 2 + 367 * Y;
  if (F < 0) {
    F = F + 1;
    J = J - 1;
  }
  double T = (J - 2451545) + F;
  n.TT = T / 36525 + 1;
  const double T0 = T / 36525;
  // Sidereal time in seconds at T, plus the zone offset and the longitude's share of a day. It is
  // then reduced to a fraction of a day before becoming radians.
  double S = 24110.5 + 8640184.813 * T0;
  S = S + 86636.6 * n.Z0 + 86400 * L5;
  S = S / 86400;
  S = S - Int(S);
  n.T0 = S * 360 * DR;
  n.T = T + n.Z0;
  return n;
}

struct Position {
  double RA = 0, DEC = 0, R = 0;
};

// l and g are fractions of a revolution, wrapped by Frac and turned into radians. V and U give the
// declination as asin(V/sqrt(U)). W gives the right ascension's offset from l as asin(W/sqrt(U -
// V^2)). Each asin is written as atan(S/sqrt(1-S^2)).
Position Sun(double T, double TT) {
  double l = 0.779072 + 0.00273790931 * T;
  double g = 0.993126 + 0.0027377785 * T;
  l = Frac(l) * P2;
  g = Frac(g) * P2;
  double V = 0.39785 * std::sin(l);
  V = V - 0.01 * std::sin(l - g);
  V = V + 0.00333 * std::sin(l + g);
  V = V - 0.00021 * TT * std::sin(l);
  double U = 1 - 0.03349 * std::cos(g);
  U = U - 0.00014 * std::cos(2 * l);
  U = U + 0.00008 * std::cos(l);
  double W = -0.0001 - 0.04129 * std::sin(2 * l);
  W = W + 0.03211 * std::sin(g);
  W = W + 0.00104 * std::sin(2 * l - g);
  W = W - 0.00035 * std::sin(2 * l + g);
  W = W - 0.00008 * TT * std::sin(g);
  Position p;
  double S = W / std::sqrt(U - V * V);
  p.RA = l + std::atan(S / std::sqrt(1 - S * S));
  S = V / std::sqrt(U);
  p.DEC = std::atan(S / std::sqrt(1 - S * S));
  return p;
}

// The same scheme as Sun with more terms. R is proportional to sqrt(U), and MoonRiseSetTexts uses
// it for the crossing altitude.
Position Moon(double T) {
  auto arg = [](double x) { return Frac(x) * P2; };
  const double l = arg(0.606434 + 0.03660110129 * T);
  const double m = arg(0.374897 + 0.03629164709 * T);
  const double f = arg(0.259091 + 0.0367481952 * T);
  const double d = arg(0.827362 + 0.03386319198 * T);
  const double n = arg(0.347343 - 0.00014709391 * T);
  const double g = arg(0.993126 + 0.0027377785 * T);
  using std::cos;
  using std::sin;
  double V = 0.39558 * sin(f + n);
  V = V + 0.082 * sin(f);
  V = V + 0.03527 * sin(m - f - n);
  V = V + 0.01092 * sin(m + f + n);
  V = V + 0.00666 * sin(m - f);
  V = V - 0.00644 * sin(m + f - 2 * d + n);
  V = V - 0.00331 * sin(f - 2 * d + n);
  V = V - 0.00304 * sin(f - 2 * d);
  V = V - 0.0024 * sin(m - f - 2 * d - n);
  V = V + 0.00226 * sin(m + f);
  V = V - 0.00108 * sin(m + f - 2 * d);
  V = V - 0.00079 * sin(f - n);
  V = V + 0.00078 * sin(f + 2 * d + n);
  double U = 1 - 0.10828 * cos(m);
  U = U - 0.0188 * cos(m - 2 * d);
  U = U - 0.01479 * cos(2 * d);
  U = U + 0.00181 * cos(2 * m - 2 * d);
  U = U - 0.00147 * cos(2 * m);
  U = U - 0.00105 * cos(2 * d - g);
  U = U - 0.00075 * cos(m - 2 * d + g);
  double W = 0.10478 * sin(m);
  W = W - 0.04105 * sin(2 * f + 2 * n);
  W = W - 0.0213 * sin(m - 2 * d);
  W = W - 0.01779 * sin(2 * f + n);
  W = W + 0.01774 * sin(n);
  W = W + 0.00987 * sin(2 * d);
  W = W - 0.00338 * sin(m - 2 * f - 2 * n);
  W = W - 0.00309 * sin(g);
  W = W - 0.0019 * sin(2 * f);
  W = W - 0.00144 * sin(m + n);
  W = W - 0.00144 * sin(m - 2 * f - n);
  W = W - 0.00113 * sin(m + 2 * f + 2 * n);
  W = W - 0.00094 * sin(m - 2 * d + g);
  W = W - 0.00092 * sin(2 * m - 2 * d);
  Position p;
  double S = W / std::sqrt(U - V * V);
  p.RA = l + std::atan(S / std::sqrt(1 - S * S));
  S = V / std::sqrt(U);
  p.DEC = std::atan(S / std::sqrt(1 - S * S));
  p.R = 60.40974 * std::sqrt(U);
  return p;
}

// rise and set record whether a crossing of that kind was found. lastV2 is the altitude function
// at the end of the day; when no crossing was found, its sign tells whether the body stayed up or
// down all day.
struct Found {
  bool rise = false, set = false;
  double lastV2 = 0;
};

// The hour-by-hour search of one day for the crossings of cos(zenith) Z.
// position(P) gives the body at the end of the hour (P the fraction of the
// day); continuous(A0, A2) may make the right ascension continuous.
template <typename PositionAt, typename MakeContinuous>
Found Search(const DayNumbers& day, double latitude, double Z, Position start, PositionAt position,
             MakeContinuous continuous, AlmanacZone zone, RiseSetTexts& texts) {
  // V0 and V2 are sin(altitude) minus Z at the start and end of hour C0. Only hour 0 computes V0;
  // later hours reuse the previous V2.
  const double s = std::sin(latitude * DR), c = std::cos(latitude * DR);
  double A0 = start.RA, D0 = start.DEC, V0 = 0, V2 = 0;
  bool riseKind = true;
  Found found;
  for (int C0 = 0; C0 <= 23; ++C0) {
    const double P = (C0 + 1) / 24.0;
    const Position at = position(P);
    double A2 = at.RA;
    const double D2 = at.DEC;
    const double L0 = day.T0 + C0 * K1, L2 = L0 + K1;
    A2 = continuous(A0, A2);
    const double H0 = L0 - A0, H2 = L2 - A2, H1 = (H2 + H0) / 2, D1 = (D2 + D0) / 2;
    if (C0 == 0) V0 = s * std::sin(D0) + c * std::cos(D0) * std::cos(H0) - Z;
    V2 = s * std::sin(D2) + c * std::cos(D2) * std::cos(H2) - Z;
    if (Sgn(V0) != Sgn(V2)) {
      const double V1 = s * std::sin(D1) + c * std::cos(D1) * std::cos(H1) - Z;
      // a and b make the parabola V(e) = a e^2 + b e + V0 pass through V0 at e = 0, V1 at 1/2 and
      // V2 at 1. Example: V0 = -0.03, V1 = 0, V2 = 0.01 give a = -0.04, b = 0.08 and q = 0.0016.
      // The root is then e = 0.5, a rise at C0 + 0.5 hours.
      const double a = 2 * V2 - 4 * V1 + 2 * V0, b = 4 * V1 - 3 * V0 - V2;
      double q = b * b - 4 * a * V0;
      if (q >= 0) {
        q = std::sqrt(q);
        // A zero at either end changes Sgn without matching either test below. riseKind then keeps
        // the kind from an earlier hour, and the text goes to that label.
        if (V0 < 0 && V2 > 0) {
          riseKind = true;
          found.rise = true;
        }
        if (V0 > 0 && V2 < 0) {
          riseKind = false;
          found.set = true;
        }
        double e = (-b + q) / (2 * a);
        // The root from +q may fall outside the hour; in that case the other root is taken.
        if (e > 1 || e < 0) e = (-b - q) / (2 * a);
        const auto [hour, minutes] = EventClock(C0 + e);
        (riseKind ? texts.rise : texts.set) = AlmanacTimeText(hour, minutes, zone);
      }
    }
    // The end of this hour becomes the start of the next.
    A0 = A2;
    D0 = D2;
    V0 = V2;
  }
  found.lastV2 = V2;
  return found;
}

}  // namespace

// 1/120 hour is half a minute, so flooring after adding it rounds to the nearest minute. Example:
// 6.7 h gives 6:42 (42.5 floored to 42). 23.995 h becomes 24.003 and is held at 23:59.
std::pair<int, int> EventClock(double hours) {
  const double T3 = hours + 1.0 / 120;
  const int hour = int(Int(T3));
  // The day's last half minute is still today.
  if (hour >= 24) return {23, 59};
  return {hour, int(Int((T3 - hour) * 60))};
}

// A zero offset uses two-digit 24-hour times with an empty AM/PM, hence the double space before
// the abbreviation. Otherwise hour 0 shows as 12 AM, 12 as 12 PM and 13 as 1 PM. ZoneAbbreviation
// receives the offset as minutes east, which is negative here.
QString AlmanacTimeText(int hour, int minutes, AlmanacZone zone) {
  QString hourText, half;
  if (zone.minutesBehindUtc == 0) {
    hourText = QStringLiteral("%1").arg(hour, 2, 10, QLatin1Char('0'));
  } else {
    if (hour > 12) {
      hourText = QString::number(hour - 12);
      half = QStringLiteral("PM");
    } else if (hour == 0) {
      hourText = QStringLiteral("12");
      half = QStringLiteral("AM");
    } else {
      hourText = QString::number(hour);
      half = hour == 12 ? QStringLiteral("PM") : QStringLiteral("AM");
    }
  }
  return QLatin1Char(' ') + hourText + QLatin1Char(':') + QStringLiteral("%1").arg(minutes, 2, 10, QLatin1Char('0')) +
         QLatin1Char(' ') + half + QLatin1Char(' ') +
         ZoneAbbreviation(-zone.minutesBehindUtc, zone.daylight, zone.abbreviation);
}

// The sun moves little in a day, so its position is interpolated linearly between T and T+1. An RA
// that wraps past 2π is unrolled so DA stays small and positive.
RiseSetTexts SunRiseSetTexts(double latitude, double longitude, QDate localDate, AlmanacZone zone) {
  const DayNumbers day = Day(localDate, zone, longitude);
  const Position p1 = Sun(day.T, day.TT);
  Position p2 = Sun(day.T + 1, day.TT);
  if (p2.RA < p1.RA) p2.RA += P2;
  const double DA = p2.RA - p1.RA, DD = p2.DEC - p1.DEC;
  RiseSetTexts texts;
  const Found found = Search(
      day, latitude, std::cos(90.833 * DR), p1,
      [&](double P) {
        return Position{p1.RA + P * DA, p1.DEC + P * DD, 0};
      },
      [](double, double A2) { return A2; }, zone, texts);
  // With no crossing, the sign at day's end tells whether the sun stayed below or above, and only
  // that label changes. With one kind of crossing, the other label gets its absence text. With
  // both kinds, both labels hold times.
  if (!found.rise && !found.set) {
    if (found.lastV2 < 0) texts.rise = QStringLiteral(" Sun down all day");
    if (found.lastV2 > 0) texts.set = QStringLiteral(" Sun up all day");
  } else if (found.set && !found.rise) {
    texts.rise = QStringLiteral(" No sunrise this date");
  } else if (found.rise && !found.set) {
    texts.set = QStringLiteral(" No sunset this date");
  }
  return texts;
}

RiseSetTexts MoonRiseSetTexts(double latitude, double longitude, QDate localDate, AlmanacZone zone) {
  const DayNumbers day = Day(localDate, zone, longitude);
  // Positions are taken at 0, 12 and 24 hours. Each later RA that is not above the previous one is
  // raised by 2π, so the interpolation runs across 0 without a jump.
  Position rows[3];
  double T = day.T;
  for (Position& row : rows) {
    row = Moon(T);
    T = T + 0.5;
  }
  if (rows[1].RA <= rows[0].RA) rows[1].RA += P2;
  if (rows[2].RA <= rows[1].RA) rows[2].RA += P2;
  // The altitude of the crossing depends on the moon's distance R, taken at the middle row.
  const double Z = std::cos(DR * (90.567 - 41.685 / rows[1].R));
  // This is the parabola through F0, F1 and F2 at P = 0, 0.5 and 1: P = 0.5 gives F0 + df = F1,
  // and P = 1 gives F2.
  auto interpolate = [](double F0, double F1, double F2, double P) {
    const double df = F1 - F0, d2f = F2 - F1 - df;
    return F0 + P * (2 * df + d2f * (2 * P - 1));
  };
  RiseSetTexts texts;
  // The moon's second lambda adds 2π when the next hour's RA falls below the previous one, keeping
  // H0 and H2 comparable.
  const Found found = Search(
      day, latitude, Z, rows[0],
      [&](double P) {
        return Position{interpolate(rows[0].RA, rows[1].RA, rows[2].RA, P),
                        interpolate(rows[0].DEC, rows[1].DEC, rows[2].DEC, P), 0};
      },
      [](double A0, double A2) { return A2 < A0 ? A2 + P2 : A2; }, zone, texts);
  if (!found.rise && !found.set) {
    if (found.lastV2 < 0) texts.rise = QStringLiteral(" Moon Down All Day");
    if (found.lastV2 > 0) texts.set = QStringLiteral(" Moon Up All Day");
  } else if (found.set && !found.rise) {
    texts.rise = QStringLiteral(" None Today");
  } else if (found.rise && !found.set) {
    texts.set = QStringLiteral(" None Today");
  }
  return texts;
}

// nearbyint in the default rounding mode: a fraction of 0.125 gives 12.5 and then 12.
int IlluminatedPercent(double fraction) { return int(std::nearbyint(fraction * 100)); }

// Rows are scanned in order and the first whose limit exceeds the percentage wins; 96 and above is
// Full, picture 50. Example: 27% waxing lands in the row below 32, Waxing Crescent, picture 41;
// waning gives picture 59.
std::pair<QString, int> PhaseOf(int percent, bool waxing) {
  struct Row {
    int below;
    const char* waxingText;
    int waxingPicture;
    const char* waningText;
    int waningPicture;
  };
  static const Row kRows[] = {
      {4, "New", 38, "New", 38},
      {15, "Past New", 39, "Near New", 61},
      {24, "Waxing Crescent", 40, "Waning Crescent", 60},
      {32, "Waxing Crescent", 41, "Waning Crescent", 59},
      {40, "Waxing Crescent", 42, "Waning Crescent", 58},
      {47, "Near 1st Quarter", 43, "Past 3rd Quarter", 57},
      {55, "1st Quarter", 44, "3rd Quarter", 56},
      {63, "Past 1st Quarter", 45, "Near 3rd Quarter", 55},
      {70, "Waxing Gibbous", 46, "Waning Gibbous", 54},
      {79, "Waxing Gibbous", 47, "Waning Gibbous", 53},
      {87, "Waxing Gibbous", 48, "Waning Gibbous", 52},
      {96, "Near Full", 49, "Past Full", 51},
  };
  for (const Row& row : kRows) {
    if (percent < row.below) {
      return {QStringLiteral("Current Moonphase: ") + QLatin1String(waxing ? row.waxingText : row.waningText),
              waxing ? row.waxingPicture : row.waningPicture};
    }
  }
  return {QStringLiteral("Current Moonphase: Full"), 50};
}

MoonPhaseInfo MoonPhaseAt(const QDateTime& utc) {
  // The reference new moon, month/day/year whatever the locale.
  static const QDateTime reference(QDate::fromString(QStringLiteral("9/24/1995"), QStringLiteral("M/d/yyyy")),
                                   QTime::fromString(QStringLiteral("16:55"), QStringLiteral("H:mm")),
                                   QTimeZone::utc());
  // secsTo is negative for moments before the reference. The lunation count is then negative too,
  // and the arithmetic below still holds.
  const double seconds = double(reference.secsTo(utc));
  const double lunations = seconds / kLunationSeconds;
  const double lunationDays = kLunationSeconds / 86400;
  MoonPhaseInfo info;
  // The distance to the nearest whole lunation, in days. It stays within half a lunation (about
  // ±14.8 days): positive after a new moon, negative before the next one.
  info.age = (lunations - std::nearbyint(lunations)) * kLunationSeconds / 86400;
  // The illuminated fraction rises from 0 at age 0 to 1 at half a lunation. A quarter lunation,
  // about 7.38 days, gives (1 - cos(π/2))/2 = 0.5, which is 50%, the 1st Quarter row, picture 44.
  const double fraction = (1 - std::cos(info.age * 6.2831853 / lunationDays)) / 2;
  info.percent = IlluminatedPercent(fraction);
  const double lunationPercent = info.age * 100 / lunationDays;
  // A positive age counts as waxing. An age of exactly 0 counts as waning, which gives 0% and the
  // New row, where both sides share picture 38.
  const auto [text, picture] = PhaseOf(info.percent, lunationPercent > 0);
  info.picture = picture;
  info.toolTip = text + QStringLiteral(" (") + QString::number(info.percent) + QStringLiteral("% Illuminated)");
  return info;
}

std::optional<AlmanacZone> CurrentAlmanacZone() {
  const int minutes = -GetTimeZone();
  // A negative result is a zone east of UTC. The refusal runs, and the callers below return
  // without touching any panel.
  if (minutes < 0) {
    RefuseZoneEastOfUtc();
    return std::nullopt;
  }
  // The abbreviation is fetched only when the zone is not a whole number of hours behind: 210
  // minutes leaves 30, so it is fetched.
  return AlmanacZone{minutes, IsDaylightTime(), minutes % 60 != 0 ? CurrentZoneAbbreviation() : QString()};
}

void SunRiseSet(double latitude, double longitude, int index) {
  const std::optional<AlmanacZone> zone = CurrentAlmanacZone();
  if (!zone) return;
  // The date is the local date now at the computer, not at the coordinates.
  const RiseSetTexts texts = SunRiseSetTexts(latitude, longitude, platform::clock().nowLocal().date(), *zone);
  ConditionsPanel& panel = Panel(index);
  // A label is overwritten only where texts has a value, but Changed is called even when neither
  // label changed.
  if (texts.rise) panel.lblSunrise = *texts.rise;
  if (texts.set) panel.lblSunset = *texts.set;
  panel.Changed();
}

void MoonRiseSet(double latitude, double longitude, int index) {
  const std::optional<AlmanacZone> zone = CurrentAlmanacZone();
  if (!zone) return;
  const RiseSetTexts texts = MoonRiseSetTexts(latitude, longitude, platform::clock().nowLocal().date(), *zone);
  ConditionsPanel& panel = Panel(index);
  if (texts.rise) panel.lblMoonrise = *texts.rise;
  if (texts.set) panel.lblMoonset = *texts.set;
  panel.Changed();
}

void MoonPhase() {
  // The local clock taken to UTC as the time routines take it.
  const QString utc = StampText(CurrentUtcStamp());
  const QDateTime moment(QDate(utc.mid(0, 4).toInt(), utc.mid(4, 2).toInt(), utc.mid(6, 2).toInt()),
                         QTime(utc.mid(8, 2).toInt(), utc.mid(10, 2).toInt()), QTimeZone::utc());
  const MoonPhaseInfo info = MoonPhaseAt(moment);
  // Both panels, indexes 0 and 1, get the same picture and tip.
  for (int i = 0; i < 2; ++i) {
    ConditionsPanel& panel = Panel(i);
    panel.imgMoon = info.picture;
    panel.imgMoonToolTip = info.toolTip;
    panel.Changed();
  }
}

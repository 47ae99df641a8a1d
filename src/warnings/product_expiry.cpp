#include "product_expiry.h"

#include <QRegularExpression>

#include <exception>

#include "platform/clock.h"
#include "shell/log.h"
#include "warnings/product_lines.h"
#include "warnings/ugc_codes.h"

Stamp gProductIssueStamp = 0;
bool gProductBad = false;

namespace {

struct YearMonth {
  int year;
  int month;
};

YearMonth NextMonth(YearMonth ym) { return ym.month == 12 ? YearMonth{ym.year + 1, 1} : YearMonth{ym.year, ym.month + 1}; }
YearMonth PreviousMonth(YearMonth ym) { return ym.month == 1 ? YearMonth{ym.year - 1, 12} : YearMonth{ym.year, ym.month - 1}; }

// The month a heading day belongs to when the product names none: of the
// months before, of and after the clock's, the one that puts the heading
// nearest to now (a heading is a few minutes to hours old; a clock a little
// off at a month's end still finds the right month).
YearMonth HeadingMonthFromClock(int headingDay) {
  const QDateTime now = platform::clock().nowUtc();
  const YearMonth current{now.date().year(), now.date().month()};
  YearMonth best = current;
  qint64 bestDistance = -1;
  for (const YearMonth ym : {PreviousMonth(current), current, NextMonth(current)}) {
    if (headingDay < 1 || headingDay > DaysInMonth(ym.month, ym.year)) continue;
    const QDateTime at(QDate(ym.year, ym.month, headingDay), QTime(12, 0), Qt::UTC);
    const qint64 distance = std::abs(at.secsTo(now));
    if (bestDistance < 0 || distance < bestDistance) {
      best = ym;
      bestDistance = distance;
    }
  }
  return best;
}

bool AllDigits(const QString& s) {
  if (s.isEmpty()) return false;
  for (QChar c : s)
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
  return true;
}

// Lines after the first one the searches read are cut to 42 characters and trimmed.
QString Cut42(const QString& line) { return line.left(42).trimmed(); }

// The product's date line, such as "1030 AM CDT THU MAY 12 2011": a time
// word and a year of this century as a word of its own.
const QRegularExpression& YearToken() {
  static const QRegularExpression re(QStringLiteral("\\s(20\\d\\d)(?!\\d)"));
  return re;
}

bool IsIssuanceLine(const QString& line) {
  static const char* const kTimeWords[] = {"AM", "PM", "NOON", "MIDNIGHT", "Z", "UTC"};
  bool timeWord = false;
  for (const char* w : kTimeWords)
    if (line.contains(QLatin1String(w), Qt::CaseInsensitive)) timeWord = true;
  return timeWord && YearToken().match(line).hasMatch();
}

int MonthOf(const QString& line) {
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  for (int m = 0; m < 12; ++m)
    if (line.contains(QLatin1String(kMonths[m]), Qt::CaseInsensitive)) return m + 1;
  return 0;
}

int YearOf(const QString& line) {
  const auto match = YearToken().match(line);
  return match.hasMatch() ? match.captured(1).toInt() : 0;
}

// Heading time plus 12 hours, in the given month; the issue stamp stays in
// that month even when the 12 hours carry into the next.
Stamp HeadingPlus12(qint64 heading, YearMonth ym) {
  int day = int(heading / 10000), hour = int(heading / 100 % 100) + 12, minute = int(heading % 100);
  YearMonth expiry = ym;
  if (hour >= 24) {
    hour -= 24;
    day += 1;
  }
  if (day > DaysInMonth(expiry.month, expiry.year)) {
    day = 1;
    expiry = NextMonth(expiry);
  }
  gProductIssueStamp = heading + MakeStamp(ym.year, ym.month, 0, 0, 0);
  return MakeStamp(expiry.year, expiry.month, day, hour, minute);
}

Stamp Unusable() {
  ProductUgcCodes.clear();
  gProductBad = true;
  gProductIssueStamp = 0;
  return 0;
}

Stamp Expire(const QString& path) {
  auto read = ReadProductLines(path);
  if (!read) return Unusable();
  const QStringList& lines = *read;
  const qsizetype n = lines.size();

  // The heading: the first line of 11 or more characters; its characters 13
  // to 18 are the issue time DDHHMM.  The file must go on after it.
  qsizetype i = 0;
  while (i < n && lines[i].size() < 11) ++i;
  if (i >= n - 1) return Unusable();
  const QString headingText = lines[i].mid(12, 6).trimmed();
  if (!AllDigits(headingText)) return Unusable();
  const qint64 heading = headingText.toLongLong();
  const int headingDay = int(heading / 10000);

  ++i;  // the line after the heading
  bool ok = false;
  const qint64 ugcExpiry = DecodeUgcFile(path).trimmed().toLongLong(&ok);
  const qint64 ugc = ok ? ugcExpiry : 0;

  // The issuance line, from the line after the heading on.
  qsizetype issue = -1;
  for (qsizetype j = i; j < n; ++j) {
    const QString candidate = j == i ? lines[j] : Cut42(lines[j]);
    if (IsIssuanceLine(candidate)) {
      issue = j;
      break;
    }
  }
  if (issue < 0) return HeadingPlus12(heading, HeadingMonthFromClock(headingDay));
  const QString issuance = issue == i ? lines[issue] : Cut42(lines[issue]);

  // Without a UGC expiry, a "VALID" line gives it (not an "UNTIL ... Z -" line).
  QString current = issuance;
  if (ugc == 0) {
    current.clear();
    for (qsizetype j = issue; j < n; ++j) {
      const QString candidate = j == i ? lines[j] : Cut42(lines[j]);
      if (!candidate.contains(QLatin1String("VALID"), Qt::CaseInsensitive)) continue;
      if (candidate.contains(QLatin1String("UNTIL"), Qt::CaseInsensitive) && candidate.contains(QLatin1String("Z -")))
        continue;
      current = candidate;
      break;
    }
  }
  if (current.contains(QLatin1String("VALID"), Qt::CaseInsensitive)) {
    const QString validText = current.mid(current.size() - 7, 6);
    if (current.size() >= 7 && AllDigits(validText)) {
      const qint64 valid = validText.toLongLong();
      const YearMonth issued = HeadingMonthFromClock(headingDay);
      const YearMonth expiry = headingDay > valid / 10000 ? NextMonth(issued) : issued;
      gProductIssueStamp = heading + MakeStamp(issued.year, issued.month, 0, 0, 0);
      return MakeStamp(expiry.year, expiry.month, 0, 0, 0) + valid;
    }
  }

  // The issuance line's month and year.  A line without a month word (a
  // Spanish product, say) takes the month from the clock.
  const int lineMonth = MonthOf(issuance);
  const int lineYear = YearOf(issuance);
  if (lineMonth == 0 || lineYear == 0) {
    const YearMonth issued = HeadingMonthFromClock(headingDay);
    if (ugc < 10000) return HeadingPlus12(heading, issued);
    const YearMonth expiry = headingDay > ugc / 10000 ? NextMonth(issued) : issued;
    gProductIssueStamp = heading + MakeStamp(issued.year, issued.month, 0, 0, 0);
    return MakeStamp(expiry.year, expiry.month, 0, 0, 0) + ugc;
  }
  YearMonth ym{lineYear, lineMonth};
  // The local date still names the old month while the UTC heading is dated the 1st.
  static const char* const kMonthEndDays[] = {" 27 ", " 28 ", " 29 ", " 30 ", " 31 "};
  bool monthEnd = false;
  for (const char* d : kMonthEndDays)
    if (issuance.contains(QLatin1String(d))) monthEnd = true;
  monthEnd = monthEnd && headingDay == 1;

  if (ugc < 10000) return HeadingPlus12(heading, monthEnd ? NextMonth(ym) : ym);

  const int expiryDay = int(ugc / 10000);
  const int utcMonth = int(CurrentUtcStamp() / 1000000 % 100);
  const int monthGap = std::abs(utcMonth - ym.month);
  YearMonth issued = ym;
  YearMonth expiry = ym;
  if ((monthGap == 1 || monthGap == 11) && headingDay == 1 && monthEnd) {
    expiry = NextMonth(ym);  // (a) issued on the 1st UTC of the next month
    issued = expiry;
  } else if (expiryDay < headingDay) {
    expiry = NextMonth(ym);  // (b) expires in the next month
  }
  gProductIssueStamp = heading + MakeStamp(issued.year, issued.month, 0, 0, 0);
  return MakeStamp(expiry.year, expiry.month, 0, 0, 0) + ugc;
}

}  // namespace

Stamp GetProductExpiry(const QString& path) {
  gProductIssueStamp = 0;
  gProductBad = false;
  try {
    return Expire(path);
  } catch (const std::exception& e) {
    LogEvent(QStringLiteral("Expire"), 1,
             QStringLiteral("Filename: ") + path + QStringLiteral(" : ") + QString::fromLocal8Bit(e.what()));
    return Unusable();
  }
}

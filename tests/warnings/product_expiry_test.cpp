// Expiry, issue stamp and UGC codes of real NWS products (normalised first,
// as every reader sees them), and the rules' edge cases on small texts.
#include <gtest/gtest.h>

#include <QFile>
#include <QTimeZone>

#include "library/product_text.h"
#include "platform/clock.h"
#include "support/test_env.h"
#include "warnings/product_expiry.h"
#include "warnings/time_stamps.h"
#include "warnings/ugc_codes.h"

namespace {

QStringList Range(const QString& prefix, int from, int to) {
  QStringList out;
  for (int i = from; i <= to; ++i) out << prefix + QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0'));
  return out;
}

class ProductExpiryTest : public ::testing::Test {
 protected:
  void TearDown() override { platform::setClock(nullptr); }

  // The clock at a UTC moment, in Chicago.
  void ClockAt(const QDateTime& utc) {
    clock_ = std::make_unique<platform::ManualClock>(utc, QTimeZone("America/Chicago"));
    platform::setClock(clock_.get());
  }
  // A fixture copied into the program folder and normalised there.
  QString Product(const char* name) {
    const QString path = env.root() + "/" + name;
    QFile::remove(path);
    EXPECT_TRUE(QFile::copy(QStringLiteral(GALECREST_TEST_FIXTURES "/") + name, path)) << name;
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    EXPECT_FALSE(NormaliseProductFile(path).isEmpty()) << name;
    return path;
  }
  QString Text(const QByteArray& text) {
    const QString path = env.root() + "/text.txt";
    testing_support::writeFile(path, text);
    return path;
  }

  testing_support::ScopedProgramEnv env;
  std::unique_ptr<platform::ManualClock> clock_;
};

TEST_F(ProductExpiryTest, RealProducts) {
  struct Case {
    const char* file;  // what the product is
    QDateTime clock;   // when the program reads it (UTC)
    Stamp expiry, issued;
    QStringList codes;
    const char* states;
  } cases[] = {
      // Tornado warning of 2005 (before the years the program once knew), raw CR CR LF with framing.
      {"TORJAN_200508291656.txt",
       QDateTime(QDate(2005, 8, 29), QTime(17, 0), Qt::UTC),
       200508291815,
       200508291656,
       {"MSC035", "MSC073", "MSC091"},
       "MS"},
      // Tornado emergency, mixed case, 2018.
      {"TORDMX_201807192054.txt",
       QDateTime(QDate(2018, 7, 19), QTime(21, 0), Qt::UTC),
       201807192145,
       201807192054,
       {"IAC127", "IAC169"},
       "IA"},
      // Severe thunderstorm warning issued 31 May, expiring 1 June.
      {"SVRBMX_201205312311.txt",
       QDateTime(QDate(2012, 5, 31), QTime(23, 15), Qt::UTC),
       201206010000,
       201205312311,
       {"ALC119"},
       "AL"},
      // Severe weather statement of 2026 from the EMWIN feed, two segments: the last expiry wins.
      {"SVSCTPPA.TXT",
       QDateTime(QDate(2026, 3, 11), QTime(20, 50), Qt::UTC),
       202603112115,
       202603112048,
       {"PAC013", "PAC061", "PAC067", "PAC087"},
       "PA"},
      // Flash flood warning, 2023, mixed case.
      {"FFWOKX_202307091611.txt",
       QDateTime(QDate(2023, 7, 9), QTime(16, 15), Qt::UTC),
       202307091915,
       202307091611,
       {"NJC003", "NJC031", "NYC087"},
       "NJ, NY"},
      // A correction (CCA) of a flood warning; the heading carries the CCA after its time.
      {"FLWMHX_201501150145_CCA.txt",
       QDateTime(QDate(2015, 1, 15), QTime(2, 0), Qt::UTC),
       201501160137,
       201501150145,
       {"NCC147"},
       "NC"},
      // Winter storm warning of 31 December 2014, six segments with ranges.
      {"WSWOUN_201412310932_AAA.txt", QDateTime(QDate(2014, 12, 31), QTime(9, 40), Qt::UTC), 201412311500, 201412310932,
       QStringList{"OKZ036", "OKZ037", "TXZ083", "TXZ085", "OKZ044", "TXZ084"} + Range("TXZ", 86, 90) +
           QStringList{"OKZ035", "OKZ038", "OKZ039", "OKZ045", "OKZ018"} + Range("OKZ", 21, 24) +
           QStringList{"OKZ033", "OKZ034"} + Range("OKZ", 4, 12) + Range("OKZ", 14, 17),
       "OK, TX"},
      // ... and its follow-up on 1 January 2015.
      {"WSWOUN_201501010941_AAA.txt", QDateTime(QDate(2015, 1, 1), QTime(9, 45), Qt::UTC), 201501011745, 201501010941,
       Range("OKZ", 21, 31) + Range("OKZ", 33, 35) + QStringList{"OKZ032"} + Range("OKZ", 36, 48) +
           Range("OKZ", 50, 52) + Range("TXZ", 83, 90),
       "OK, TX"},
      // A flood statement of New Year's Eve whose purge time is in the next year.
      {"FLSLBF_201412311602.txt",
       QDateTime(QDate(2014, 12, 31), QTime(16, 5), Qt::UTC),
       201501011900,
       201412311602,
       {"NEC111"},
       "NE"},
      // Heat advisory of 2025 with ranges ending on even numbers.
      {"NPWMRX_202506231542.txt", QDateTime(QDate(2025, 6, 23), QTime(15, 45), Qt::UTC), 202506240500, 202506231542,
       QStringList{"TNZ016", "TNZ017"} + Range("TNZ", 36, 40) + QStringList{"TNZ042", "TNZ044"} + Range("TNZ", 67, 71) +
           QStringList{"TNZ073"} + Range("TNZ", 83, 86) + Range("TNZ", 99, 101),
       "TN"},
      // Special marine warning from Honolulu, 2026.
      {"SMWHFOHI.TXT",
       QDateTime(QDate(2026, 3, 11), QTime(20, 30), Qt::UTC),
       202603112215,
       202603112022,
       {"PHZ110", "PHZ112"},
       "PH"},
      // Flood statement with twelve segments in two states.
      {"FLSIND_201412061647.txt",
       QDateTime(QDate(2014, 12, 6), QTime(17, 0), Qt::UTC),
       201412071646,
       201412061647,
       {"INC071", "INC093", "INC175", "INC081", "INC055", "INC105", "INC119", "INC027", "INC083", "INC051", "INC125",
        "ILC185", "ILC033", "ILC101", "INC153", "ILC047", "ILC059", "ILC193", "INC129"},
       "IN, IL"},
      // A 2026 forecast with a malformed chain of ranges (501>502>509>510).
      {"SFTLWXDC.TXT", QDateTime(QDate(2026, 3, 11), QTime(21, 10), Qt::UTC), 202603120900, 202603112101,
       Range("MDZ", 2, 25) + Range("MDZ", 501, 510) + QStringList{"DCZ001"} + Range("WVZ", 50, 55) +
           Range("WVZ", 501, 504),
       "MD, DC, WV"},
      // Spanish outlook from San Juan: no English month word, so the month comes from the clock.
      {"HWOSPN_201604181018.txt", QDateTime(QDate(2016, 4, 18), QTime(10, 30), Qt::UTC), 201604190845, 201604181018,
       Range("AMZ", 710, 745) + Range("PRZ", 1, 13) + QStringList{"VIZ001", "VIZ002"}, "AM, PR, VI"},
      // Mesoscale discussions (2010 upper case, 2020 mixed case), with their "000" zone codes.
      {"SWOMCD_201006291550.txt",
       QDateTime(QDate(2010, 6, 29), QTime(16, 0), Qt::UTC),
       201006291815,
       201006291550,
       {"MEZ000"},
       "ME"},
      {"SWOMCD_202003240850.txt",
       QDateTime(QDate(2020, 3, 24), QTime(9, 0), Qt::UTC),
       202003241015,
       202003240850,
       {"KSZ000", "OKZ000"},
       "KS, OK"},
      // Convective outlooks of 2018 (mixed case, LF line ends) whose valid periods end in the next month.
      {"SWODY3_201803290708.txt",
       QDateTime(QDate(2018, 3, 29), QTime(7, 10), Qt::UTC),
       201804011200,
       201803290708,
       {},
       ""},
      {"SWODY2_201803311714.txt",
       QDateTime(QDate(2018, 3, 31), QTime(17, 20), Qt::UTC),
       201804021200,
       201803311714,
       {},
       ""},
      // Watch status without a year anywhere: heading plus 12 hours.
      {"SAW3_011648.txt", QDateTime(QDate(2024, 1, 1), QTime(17, 0), Qt::UTC), 202401020448, 202401011648, {}, ""},
      // ... read with the computer's clock a minute behind at the year's end.
      {"SAW3_011648.txt", QDateTime(QDate(2023, 12, 31), QTime(23, 59), Qt::UTC), 202401020448, 202401011648, {}, ""},
  };
  for (const Case& c : cases) {
    ClockAt(c.clock);
    const QString path = Product(c.file);
    EXPECT_EQ(GetProductExpiry(path), c.expiry) << c.file;
    const ProductExpiry read = ReadProductExpiry(path);
    EXPECT_EQ(read.expiry, c.expiry) << c.file;
    EXPECT_EQ(read.issue, c.issued) << c.file;
    EXPECT_FALSE(read.bad) << c.file;
    EXPECT_EQ(read.ugc.codes, c.codes) << c.file;
    EXPECT_EQ(read.ugc.states, c.states) << c.file;
  }
}

TEST_F(ProductExpiryTest, WholeStateCodes) {
  ClockAt(QDateTime(QDate(2022, 5, 12), QTime(15, 0), Qt::UTC));
  const QString path = Text(
      "WWUS53 KLOT 121445\r\nNPWLOT\r\n\r\nILZALL-INZALL-121530-\r\n\r\nWind Advisory\r\n"
      "National Weather Service Chicago IL\r\n945 AM CDT Thu May 12 2022\r\n\r\n$$\r\n");
  EXPECT_EQ(GetProductExpiry(path), 202205121530);
  EXPECT_EQ(ReadProductExpiry(path).ugc.codes, QStringList({"ILZALL", "INZALL"}));
}

TEST_F(ProductExpiryTest, RulesOnSmallTexts) {
  struct Case {
    const char* what;
    QByteArray text;
    QDateTime clock;
    Stamp expiry, issued;
  } cases[] = {
      {"UGC expiry with the issuance line's month and year",
       "WWUS53 KLOT 121445\r\nSVSLOT\r\nILZ014-121530-\r\n945 AM CDT THU MAY 12 2011\r\n$$\r\n",
       QDateTime(QDate(2011, 5, 12), QTime(14, 50), Qt::UTC), 201105121530, 201105121445},
      {"a UGC expiry early in the next month",
       "WWUS53 KLOT 312245\r\nSVSLOT\r\nILZ014-010300-\r\n545 PM CDT TUE MAY 31 2011\r\n$$\r\n",
       QDateTime(QDate(2011, 5, 31), QTime(22, 50), Qt::UTC), 201106010300, 201105312245},
      {"issued on the 1st UTC while the local date is still the 31st",
       "WWUS53 KLOT 010130\r\nSVSLOT\r\nILZ014-010600-\r\n830 PM CDT TUE MAY 31 2011\r\n$$\r\n",
       QDateTime(QDate(2011, 6, 1), QTime(1, 35), Qt::UTC), 201106010600, 201106010130},
      {"an expiry days later in the next month",
       "WGUS83 KLOT 291200\r\nFLWLOT\r\nILC031-020300-\r\n700 AM CDT MON APR 29 2024\r\n$$\r\n",
       QDateTime(QDate(2024, 4, 29), QTime(12, 5), Qt::UTC), 202405020300, 202404291200},
      {"a five-digit UGC expiry",
       "WWUS53 KLOT 051445\r\nSVSLOT\r\nILZ014-051530-\r\n945 AM CDT THU MAY 5 2011\r\n$$\r\n",
       QDateTime(QDate(2011, 5, 5), QTime(14, 50), Qt::UTC), 201105051530, 201105051445},
      {"no UGC line: the VALID line",
       "ACUS11 KWNS 121445\r\nSWOMCD\r\n945 AM CDT THU MAY 12 2011\r\nVALID 121500Z - 122100Z\r\n$$\r\n",
       QDateTime(QDate(2011, 5, 12), QTime(14, 50), Qt::UTC), 201105122100, 201105121445},
      {"a VALID day in the next month",
       "ACUS11 KWNS 302345\r\nSWOMCD\r\n645 PM CDT MON MAY 30 2011\r\nVALID 302345Z - 010100Z\r\n$$\r\n",
       QDateTime(QDate(2011, 5, 30), QTime(23, 50), Qt::UTC), 201106010100, 201105302345},
      {"an UNTIL ... Z - line is no VALID line",
       "ACUS11 KWNS 121445\r\nSWOMCD\r\n945 AM CDT THU MAY 12 2011\r\nVALID UNTIL 122100Z - NOW\r\n$$\r\n",
       QDateTime(QDate(2011, 5, 12), QTime(14, 50), Qt::UTC), 201105130245, 201105121445},
      {"neither: heading plus 12 hours into the next year",
       "WWUS53 KLOT 311800\r\nSPSLOT\r\n1200 PM CST FRI DEC 31 2010\r\n$$\r\n",
       QDateTime(QDate(2010, 12, 31), QTime(18, 5), Qt::UTC), 201101010600, 201012311800},
      {"no issuance line: heading plus 12 hours, even with a UGC expiry",
       "WWUS53 KLOT 121445\r\nSVSLOT\r\nILZ014-121530-\r\nno date here\r\n$$\r\n",
       QDateTime(QDate(2011, 5, 12), QTime(14, 50), Qt::UTC), 201105130245, 201105121445},
      {"no month word, at a month's end: not in the past",
       "WWUS53 KLOT 312300\r\nSVSLOT\r\nILZ014-010100-\r\n600 PM CDT 2011\r\n$$\r\n",
       QDateTime(QDate(2011, 5, 31), QTime(23, 5), Qt::UTC), 201106010100, 201105312300},
      {"... read on the 1st", "WWUS53 KLOT 312300\r\nSVSLOT\r\nILZ014-010100-\r\n600 PM CDT 2011\r\n$$\r\n",
       QDateTime(QDate(2011, 6, 1), QTime(0, 30), Qt::UTC), 201106010100, 201105312300},
      {"mixed case issuance line",
       "WWUS53 KLOT 121445\r\nSVSLOT\r\nILZ014-121530-\r\n945 am CDT Thu May 12 2022\r\n$$\r\n",
       QDateTime(QDate(2022, 5, 12), QTime(14, 50), Qt::UTC), 202205121530, 202205121445},
  };
  for (const Case& c : cases) {
    ClockAt(c.clock);
    const QString path = Text(c.text);
    EXPECT_EQ(GetProductExpiry(path), c.expiry) << c.what;
    const ProductExpiry read = ReadProductExpiry(path);
    EXPECT_EQ(read.expiry, c.expiry) << c.what;
    EXPECT_EQ(read.issue, c.issued) << c.what;
    EXPECT_FALSE(read.bad) << c.what;
  }
}

// Only a month's end carries a UGC expiry day into the next month (a date at
// most a week after the heading: the 26th to the 2nd, the 31st to the 3rd);
// any other UGC expiry day before the heading's is in the past, and digits
// that are no day and time count as no time at all.
TEST_F(ProductExpiryTest, MonthEndsAndImpossibleTimes) {
  struct Case {
    const char* what;
    QByteArray text;
    QDateTime clock;
    Stamp expiry, issued;
  } cases[] = {
      {"an expiry the day before the heading's: past, not next month",
       "WWUS53 KLOT 150005\r\nSVSLOT\r\nILZ014-142359-\r\n705 PM CDT TUE JUN 14 2011\r\n$$\r\n",
       QDateTime(QDate(2011, 6, 15), QTime(0, 10), Qt::UTC), 201106142359, 201106150005},
      {"... a week before", "WWUS53 KLOT 101200\r\nSVSLOT\r\nILZ014-031800-\r\n700 AM CDT FRI JUN 10 2011\r\n$$\r\n",
       QDateTime(QDate(2011, 6, 10), QTime(12, 5), Qt::UTC), 201106031800, 201106101200},
      {"... without a month word in the issuance line",
       "WWUS53 KLOT 150005\r\nSVSLOT\r\nILZ014-142359-\r\n705 PM CDT 2011\r\n$$\r\n",
       QDateTime(QDate(2011, 6, 15), QTime(0, 10), Qt::UTC), 201106142359, 201106150005},
      {"... but a VALID day before the heading's is in the next month",
       "ACUS11 KWNS 150005\r\nSWOMCD\r\n705 PM CDT TUE JUN 14 2011\r\nVALID 142300Z - 142359Z\r\n$$\r\n",
       QDateTime(QDate(2011, 6, 15), QTime(0, 10), Qt::UTC), 201107142359, 201106150005},
      {"the 26th of a leap February to the 2nd of March",
       "WWUS53 KLOT 262300\r\nWSWLOT\r\nILZ014-020000-\r\n500 PM CST SUN FEB 26 2012\r\n$$\r\n",
       QDateTime(QDate(2012, 2, 26), QTime(23, 5), Qt::UTC), 201203020000, 201202262300},
      {"the 28th of February to the 1st of March",
       "WWUS53 KLOT 280600\r\nWSWLOT\r\nILZ014-011200-\r\n1200 AM CST MON FEB 28 2011\r\n$$\r\n",
       QDateTime(QDate(2011, 2, 28), QTime(6, 5), Qt::UTC), 201103011200, 201102280600},
      {"a day 3 outlook of the 31st, valid to the 3rd",
       "ACUS03 KWNS 310830\r\nSWODY3\r\n330 AM CDT THU MAY 31 2012\r\nVALID 021200Z - 031200Z\r\n$$\r\n",
       QDateTime(QDate(2012, 5, 31), QTime(8, 35), Qt::UTC), 201206031200, 201205310830},
      {"more than a week is no month's end",
       "WWUS53 KLOT 241200\r\nWSWLOT\r\nILZ014-020000-\r\n600 AM CST TUE JAN 24 2012\r\n$$\r\n",
       QDateTime(QDate(2012, 1, 24), QTime(12, 5), Qt::UTC), 201201020000, 201201241200},
      {"... nor is the 5th after the 27th",
       "WGUS83 KLOT 271200\r\nFLWLOT\r\nILC031-050000-\r\n700 AM CDT SUN MAY 27 2012\r\n$$\r\n",
       QDateTime(QDate(2012, 5, 27), QTime(12, 5), Qt::UTC), 201205050000, 201205271200},
      {"issued on the 1st UTC, expiring on the evening of the 31st before",
       "WWUS53 KLOT 010005\r\nSVSLOT\r\nILZ014-312359-\r\n705 PM CDT TUE MAY 31 2011\r\n$$\r\n",
       QDateTime(QDate(2011, 6, 1), QTime(0, 10), Qt::UTC), 201105312359, 201106010005},
      {"day 64: no expiry time, heading plus 12 hours",
       "WWUS53 KLOT 121445\r\nSVSLOT\r\nILZ014-641530-\r\n945 AM CDT THU MAY 12 2011\r\n$$\r\n",
       QDateTime(QDate(2011, 5, 12), QTime(14, 50), Qt::UTC), 201105130245, 201105121445},
      {"hour 70: the same", "WWUS53 KLOT 121445\r\nSVSLOT\r\nILZ014-297015-\r\n945 AM CDT THU MAY 12 2011\r\n$$\r\n",
       QDateTime(QDate(2011, 5, 12), QTime(14, 50), Qt::UTC), 201105130245, 201105121445},
      {"the 31st of June: the same",
       "WWUS53 KLOT 301200\r\nSVSLOT\r\nILZ014-310000-\r\n700 AM CDT THU JUN 30 2011\r\n$$\r\n",
       QDateTime(QDate(2011, 6, 30), QTime(12, 5), Qt::UTC), 201107010000, 201106301200},
      {"a VALID time with hour 70 is no VALID time",
       "ACUS11 KWNS 121445\r\nSWOMCD\r\n945 AM CDT THU MAY 12 2011\r\nVALID 121500Z - 127015Z\r\n$$\r\n",
       QDateTime(QDate(2011, 5, 12), QTime(14, 50), Qt::UTC), 201105130245, 201105121445},
  };
  for (const Case& c : cases) {
    ClockAt(c.clock);
    const QString path = Text(c.text);
    EXPECT_EQ(GetProductExpiry(path), c.expiry) << c.what;
    const ProductExpiry read = ReadProductExpiry(path);
    EXPECT_EQ(read.expiry, c.expiry) << c.what;
    EXPECT_EQ(read.issue, c.issued) << c.what;
    EXPECT_FALSE(read.bad) << c.what;
  }
}

// A VALID line's end follows its heading: a day before the heading's is in
// the next month however far (a day 4-8 outlook of the 28th runs to the 6th),
// a day on or after it in the heading's month.
TEST_F(ProductExpiryTest, ValidLinesRunIntoTheNextMonth) {
  struct Case {
    const char* what;
    QByteArray text;
    QDateTime clock;
    Stamp expiry, issued;
  } cases[] = {
      {"a day 4-8 outlook of 28 September, valid to the 6th",
       "ACUS48 KWNS 280850\r\nSWOD48\r\n350 AM CDT SUN SEP 28 2025\r\nVALID 011200Z - 061200Z\r\n$$\r\n",
       QDateTime(QDate(2025, 9, 28), QTime(9, 0), Qt::UTC), 202510061200, 202509280850},
      {"... read on the 30th, in the month's last week",
       "ACUS48 KWNS 280850\r\nSWOD48\r\n350 AM CDT SUN SEP 28 2025\r\nVALID 011200Z - 061200Z\r\n$$\r\n",
       QDateTime(QDate(2025, 9, 30), QTime(15, 0), Qt::UTC), 202510061200, 202509280850},
      {"... read on the 2nd of October",
       "ACUS48 KWNS 280850\r\nSWOD48\r\n350 AM CDT SUN SEP 28 2025\r\nVALID 011200Z - 061200Z\r\n$$\r\n",
       QDateTime(QDate(2025, 10, 2), QTime(15, 0), Qt::UTC), 202510061200, 202509280850},
      {"December to January of the next year",
       "ACUS48 KWNS 280850\r\nSWOD48\r\n250 AM CST SUN DEC 28 2025\r\nVALID 311200Z - 051200Z\r\n$$\r\n",
       QDateTime(QDate(2025, 12, 28), QTime(9, 0), Qt::UTC), 202601051200, 202512280850},
      {"a VALID day after the heading's stays in its month",
       "ACUS48 KWNS 020850\r\nSWOD48\r\n350 AM CDT THU OCT 2 2025\r\nVALID 051200Z - 101200Z\r\n$$\r\n",
       QDateTime(QDate(2025, 10, 2), QTime(9, 0), Qt::UTC), 202510101200, 202510020850},
      {"... and so does the heading's own day",
       "ACUS11 KWNS 281445\r\nSWOMCD\r\n945 AM CDT SUN SEP 28 2025\r\nVALID 281445Z - 281645Z\r\n$$\r\n",
       QDateTime(QDate(2025, 9, 28), QTime(14, 50), Qt::UTC), 202509281645, 202509281445},
      {"a day the next month does not have is no VALID time: heading plus 12 hours",
       "ACUS48 KWNS 300850\r\nSWOD48\r\n350 AM CST THU JAN 30 2025\r\nVALID 021200Z - 291200Z\r\n$$\r\n",
       QDateTime(QDate(2025, 1, 30), QTime(9, 0), Qt::UTC), 202501302050, 202501300850},
  };
  for (const Case& c : cases) {
    ClockAt(c.clock);
    const QString path = Text(c.text);
    EXPECT_EQ(GetProductExpiry(path), c.expiry) << c.what;
    const ProductExpiry read = ReadProductExpiry(path);
    EXPECT_EQ(read.expiry, c.expiry) << c.what;
    EXPECT_EQ(read.issue, c.issued) << c.what;
    EXPECT_FALSE(read.bad) << c.what;
  }

  // The real day 3 outlook of 29 March 2018 ("Valid 311200Z - 011200Z") with
  // its heading set to the 24th: a valid period ending eight days after the
  // heading, as a day 4-8 outlook's does, read through the month's last week.
  QByteArray outlook = testing_support::readFile(QStringLiteral(GALECREST_TEST_FIXTURES "/SWODY3_201803290708.txt"));
  ASSERT_TRUE(outlook.contains("ACUS03 KWNS 290708"));
  outlook.replace("ACUS03 KWNS 290708", "ACUS03 KWNS 240708");
  for (const QDateTime& now :
       {QDateTime(QDate(2018, 3, 24), QTime(7, 10), Qt::UTC), QDateTime(QDate(2018, 3, 28), QTime(18, 0), Qt::UTC),
        QDateTime(QDate(2018, 4, 1), QTime(11, 0), Qt::UTC)}) {
    ClockAt(now);
    const QString path = Text(outlook);
    ASSERT_FALSE(NormaliseProductFile(path).isEmpty());
    const ProductExpiry read = ReadProductExpiry(path);
    EXPECT_EQ(read.expiry, 201804011200) << now.toString(Qt::ISODate).toStdString();
    EXPECT_EQ(read.issue, 201803240708) << now.toString(Qt::ISODate).toStdString();
    EXPECT_GT(read.expiry, CurrentUtcStamp()) << "still in force";
  }
}

TEST_F(ProductExpiryTest, UnusableFiles) {
  ClockAt(QDateTime(QDate(2011, 5, 12), QTime(14, 50), Qt::UTC));
  for (const QByteArray& text :
       {QByteArray("short\r\nlines\r\nonly\r\n"), QByteArray("WWUS53 KLOT 12x445\r\nILZ014-121530-\r\n"),
        QByteArray("WWUS53 KLOT 121445"),
        // A heading whose digits are no day and time, as a receiver's bit errors leave them.
        QByteArray("WWUS53 KLOT 641530\r\nILZ014-121530-\r\n945 AM CDT THU MAY 12 2011\r\n"),
        QByteArray("WWUS53 KLOT 297015\r\nILZ014-121530-\r\n945 AM CDT THU MAY 12 2011\r\n")}) {
    const QString path = Text(text);
    EXPECT_EQ(GetProductExpiry(path), 0);
    const ProductExpiry read = ReadProductExpiry(path);
    EXPECT_EQ(read.expiry, 0);
    EXPECT_TRUE(read.bad);
    EXPECT_EQ(read.issue, 0);
    EXPECT_TRUE(read.ugc.codes.isEmpty());
  }
  EXPECT_EQ(GetProductExpiry(env.root() + "/missing.txt"), 0);
  EXPECT_TRUE(ReadProductExpiry(env.root() + "/missing.txt").bad);
}

}  // namespace

// Decoding in memory on real feeds: captures of many products, month ends,
// Spanish weekdays, malformed UGC groups, hostile sizes; and the file road
// giving what the memory road gives.
#include <gtest/gtest.h>

#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>

#include <algorithm>

#include "blank_ended_ugc.h"
#include "library/product_text.h"
#include "platform/clock.h"
#include "support/test_env.h"
#include "warnings/product_decoder.h"
#include "warnings/product_expiry.h"
#include "warnings/ugc_codes.h"
#include "warnings/warn_type.h"

namespace {

QByteArray Fixture(const QString& name) {
  QFile f(QStringLiteral(GALECREST_TEST_FIXTURES "/") + name);
  EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
  return f.readAll();
}

std::string_view View(const QByteArray& b) { return std::string_view(b.constData(), size_t(b.size())); }

platform::ManualClock At(int year, int month, int day, int hour, int minute) {
  return platform::ManualClock(QDateTime(QDate(year, month, day), QTime(hour, minute), Qt::UTC),
                               QTimeZone(QByteArray("America/Chicago")));
}

// What a product's own lines say, read with patterns of this test: its
// heading, its identifier, the first code of its first UGC line and the
// expiry at the end of its last UGC block.
struct OwnLines {
  QString heading, id, firstCode, expiry;
};

OwnLines Read(const QByteArray& product) {
  OwnLines own;
  const QStringList lines = QString::fromLatin1(product).split(QRegularExpression("\r*\n"));
  static const QRegularExpression heading("^[A-Z]{4}\\d\\d [A-Z]{4} \\d{6}");
  static const QRegularExpression ugcStart("^([A-Z]{2}[CZ]\\d{3})[->]");
  static const QRegularExpression ugcEnd("(?:^|-)(\\d{6})-\\s*$");
  bool inBlock = false;
  for (int i = 0; i < lines.size(); ++i) {
    const QString& l = lines[i];
    if (own.heading.isEmpty() && heading.match(l).hasMatch()) {
      own.heading = l.left(18);
      own.id = lines.value(i + 1).trimmed();
    }
    const auto start = ugcStart.match(l);
    if (start.hasMatch()) {
      inBlock = true;
      if (own.firstCode.isEmpty()) own.firstCode = start.captured(1);
    }
    if (inBlock) {
      const auto end = ugcEnd.match(l);
      if (end.hasMatch()) {
        own.expiry = end.captured(1);
        inBlock = false;
      }
      if (l.trimmed().isEmpty()) inBlock = false;
    }
  }
  return own;
}

// Every product of the two NOAA Weather Wire captures keeps its own heading,
// codes and expiry: cut into products, and also when the whole capture is
// normalised as one file.
TEST(Decoder, CapturesKeepEveryProductsOwnCodesAndExpiry) {
  const struct {
    const char* file;
    int products;
    platform::ManualClock clock;
  } captures[] = {{"streams/warnings_20210604_21.txt", 32, At(2021, 6, 4, 22, 0)},
                  {"streams/warnings_20210606_15.txt", 7, At(2021, 6, 6, 16, 0)}};
  for (const auto& capture : captures) {
    const QByteArray raw = Fixture(capture.file);
    const std::vector<QByteArray> products = decoder::SplitCapture(View(raw));
    ASSERT_EQ(int(products.size()), capture.products) << capture.file;
    const QByteArray whole = decoder::NormaliseText(View(raw));
    int withCodes = 0;
    for (const QByteArray& product : products) {
      const OwnLines own = Read(product);
      ASSERT_FALSE(own.heading.isEmpty()) << capture.file;
      const decoder::DecodedProduct d =
          decoder::DecodeProduct(View(product), View(own.id.toLatin1()), capture.clock, true);
      const std::string what = own.heading.toStdString() + " " + own.id.toStdString();
      EXPECT_FALSE(d.bad) << what;
      EXPECT_TRUE(d.text.startsWith(own.heading.toLatin1()) || d.text.startsWith("\r\n" + own.heading.toLatin1()))
          << what << ": the framing goes, the heading stays first";
      if (own.firstCode.isEmpty()) continue;
      ++withCodes;
      EXPECT_TRUE(d.ugc.codes.contains(own.firstCode)) << what;
      EXPECT_EQ(QString::fromLatin1(d.ugc.expiry), own.expiry) << what;
      EXPECT_EQ(d.expiry.expiry, Stamp(202106000000) + own.expiry.toLongLong()) << what;
      EXPECT_EQ(d.expiry.issue, Stamp(202106000000) + own.heading.right(6).toLongLong()) << what;
      EXPECT_FALSE(d.segments.parts.empty()) << what;
      for (const decoder::Segment& part : d.segments.parts) EXPECT_FALSE(part.ugc.codes.isEmpty()) << what;
      // In the capture normalised as one file the product's lines stand whole.
      for (const QByteArray& line : decoder::NormaliseText(View(product)).split('\n')) {
        const QByteArray l = line.trimmed();
        if (!l.isEmpty()) {
          EXPECT_TRUE(whole.contains(l)) << what << ": " << l.toStdString();
        }
      }
      EXPECT_TRUE(whole.contains("\r\n" + own.heading.toLatin1())) << what;
      EXPECT_TRUE(whole.contains("\r\n" + own.id.toLatin1() + "\r\n")) << what;
    }
    EXPECT_GT(withCodes, capture.products / 2) << capture.file;
  }
}

// Classification of the capture's products by their own VTEC: the marine
// statement that cancels a special marine warning and names a watch, the
// severe weather statements, the tornado warning.
TEST(Decoder, CaptureProductsAreClassifiedByTheirOwnCodes) {
  const QByteArray raw = Fixture("streams/warnings_20210604_21.txt");
  QMap<QString, QString> kinds;
  for (const QByteArray& product : decoder::SplitCapture(View(raw))) {
    const OwnLines own = Read(product);
    const QByteArray category = own.id.left(3).toLatin1();
    kinds[own.heading] = decoder::Classify(View(decoder::NormaliseText(View(product))), View(category)).displayName;
  }
  EXPECT_EQ(kinds["FZUS71 KLWX 042103"], "Special Marine Warning - Cancellation");
  EXPECT_EQ(kinds["WFUS54 KLCH 042130"], "Tornado Warning");
  EXPECT_EQ(kinds["WUUS51 KPHI 042112"], "Severe Thunderstorm Warning");
  for (const QString& name : kinds) EXPECT_FALSE(name.contains("Watch")) << name.toStdString();
}

// A heading dated the 1st (UTC) while the local date is still the 31st: the
// line and the heading tell the month, also with the computer's clock a few
// minutes slow (still in May).
TEST(Decoder, AMonthEndNeedsNoClock) {
  const QByteArray product =
      "WUUS53 KLOT 010003\r\nSVRLOT\r\n\r\nSevere Thunderstorm Warning\r\nNational Weather Service Chicago IL\r\n"
      "703 PM CDT Mon May 31 2021\r\n\r\nILC031-010100-\r\n/O.NEW.KLOT.SV.W.0001.210601T0003Z-210601T0100Z/\r\n"
      "\r\ntext\r\n\r\n$$\r\n";
  for (const platform::ManualClock& clock : {At(2021, 5, 31, 23, 57), At(2021, 6, 1, 0, 5), At(2021, 6, 1, 4, 0)}) {
    const decoder::DecodedProduct d = decoder::DecodeProduct(View(product), "SVRLOT", clock);
    EXPECT_EQ(d.expiry.expiry, 202106010100) << clock.nowUtc().toString().toStdString();
    EXPECT_EQ(d.expiry.issue, 202106010003) << clock.nowUtc().toString().toStdString();
  }
}

// Month abbreviations are words of their own: the Spanish "martes" is no
// March, "Mayaguez" no May.
TEST(Decoder, MonthWordsAreWholeWords) {
  const auto clock = At(2016, 4, 19, 10, 0);
  const QByteArray spanish =
      "WWCA82 TJSJ 191000\r\nSPSSPN\r\n\r\nDECLARACION ESPECIAL DEL TIEMPO\r\n"
      "SERVICIO NACIONAL DE METEOROLOGIA SAN JUAN PR\r\n600 AM AST MARTES 19 DE ABRIL DE 2016\r\n\r\n"
      "PRZ001-191200-\r\nMAYAGUEZ Y VECINDAD\r\n\r\n$$\r\n";
  const decoder::DecodedProduct d = decoder::DecodeProduct(View(spanish), "SPSSPN", clock);
  EXPECT_EQ(d.expiry.expiry, 201604191200) << "the month from the clock, not March";
  const QByteArray english =
      "WWUS53 KLOT 121445\r\nSPSLOT\r\n\r\n945 AM CDT Thu May 12 2011\r\n\r\nILZ014-121530-\r\ntext\r\n$$\r\n";
  EXPECT_EQ(decoder::DecodeProduct(View(english), "SPSLOT", At(2011, 7, 1, 0, 0)).expiry.expiry, 201105121530);
}

TEST(Decoder, MalformedUgcGroupsAreSkipped) {
  struct Case {
    const char* line;
    QStringList codes;
    const char* states;
  } cases[] = {
      {"MTZ028>42-056>058-121530-", {"MTZ028", "MTZ056", "MTZ057", "MTZ058"}, "MT"},
      {"IDZ051>75-121530-", {"IDZ051"}, "ID"},
      {"ILZ003-4-005-121530-", {"ILZ003", "ILZ005"}, "IL"},
      {"ILZ003-X1Z004-005-121530-", {"ILZ003", "ILZ005"}, "IL"},
      {"ILC001-INZ002>004-121530-", {"ILC001", "INZ002", "INZ003", "INZ004"}, "IL, IN"},
  };
  for (const Case& c : cases) {
    const QByteArray text = QByteArray("WWUS53 KLOT 121445\r\n") + c.line + "\r\n\r\n$$\r\n";
    const decoder::UgcCodes ugc = decoder::DecodeUgc(decoder::SplitLines(View(text)));
    EXPECT_EQ(ugc.codes, c.codes) << c.line;
    EXPECT_EQ(ugc.states, c.states) << c.line;
    EXPECT_EQ(ugc.expiry, "121530") << c.line;
  }
}

// The decoder and the store read a line one way: blanks and tabs put into
// it anywhere (before it, inside its groups, after a "-", at its end; one,
// a few, or more than the first characters the reading looks at) change
// neither whether it starts a UGC block, nor whether the store cuts at it,
// nor the groups read of it; and prose starts no block however its blanks
// fall.  Lines long and short, so that every road of the reading is taken.
TEST(Decoder, BlanksAndTabsInALineChangeNothingOfItsReading) {
  const struct {
    const char* line;
    bool starts, store;  // it starts a UGC block; the store cuts at it
  } cases[] = {
      {"ILZ003-005>008-121530-", true, true},
      {"VAZ007-WVZ042-044-507-022115-", true, true},
      {"MDZ501>502>509>510-120900-", true, true},
      {"IAC169-192114-", true, true},
      {"ILZALL-", true, false},
      {"063-065>066-071647-", false, true},
      {"121530-", false, true},
      {"The Flood Warning continues for", false, false},
      {"INCLUDING THE CITIES OF", false, false},
      {"IN CENTRAL DELAWARE", false, false},
      {"3886 8599 3905 8583", false, false},
  };
  std::string scratch;
  for (const auto& c : cases) {
    const std::string plain = c.line;
    std::string compact = plain;  // the line without its blanks
    compact.erase(std::remove(compact.begin(), compact.end(), ' '), compact.end());
    ASSERT_EQ(decoder::StartsUgcBlock(plain), c.starts) << plain;
    ASSERT_EQ(decoder::IsStoreUgcLine(plain), c.store) << plain;
    std::vector<std::string> variants;
    for (size_t at = 0; at <= plain.size(); ++at)
      for (const char* blanks : {" ", "\t", " \t ", "                "})
        variants.push_back(plain.substr(0, at) + blanks + plain.substr(at));
    std::string spread;  // a blank or a tab after every character
    for (size_t k = 0; k < plain.size(); ++k) spread += plain.substr(k, 1) + (k % 2 ? "\t" : " ");
    variants.push_back(spread);
    for (const std::string& variant : variants) {
      SCOPED_TRACE(variant);
      EXPECT_EQ(decoder::StartsUgcBlock(variant), c.starts);
      EXPECT_EQ(decoder::IsStoreUgcLine(variant), c.store);
      EXPECT_EQ(std::string(decoder::UgcLineText(variant, scratch)), compact);
    }
  }
}

// The lines the decoder reads as UGC lines: a block's first line, the lines
// that go on with its numbers and its lone expiry; not prose that ends in a
// number and "-" (which has the form the store cuts at), inside a block or
// out of it, nor numbers and "-" where no block goes on.
TEST(Decoder, TheLinesReadAsUgcLinesAreThoseOfItsBlocks) {
  const std::vector<std::string_view> lines = {
      "WWUS53 KLOT 121445",
      "CREST FORECASTS FROM 10 TO 15 -",
      "",
      "ILZ003-005>008-",
      "009-011-",
      "121530-",
      "/O.NEW.KLOT.TO.W.0001.110512T1445Z-110512T1530Z/",
      "CREST FORECASTS FROM 10 TO 15 -",
      "",
      "800-555-1212 -",
      "$$",
      "  INC071 -093- 071647 -\t",
  };
  EXPECT_EQ(decoder::UgcLinesRead(lines), std::vector<uint32_t>({3, 4, 5, 11}));
  for (const int k : {1, 7, 9}) EXPECT_TRUE(decoder::IsStoreUgcLine(lines[size_t(k)])) << lines[size_t(k)];
}

// UGC lines that end in a blank after their last "-" lose no code and add
// none: a line's blank does not join the next line's first group (" 06" for
// 063, " PA" for Pennsylvania's first county, whose counties would then be
// read as New Jersey's).  Nor does a tab after the last "-" of a segment's
// first UGC line move the cut into parts: the segment keeps its own part
// (the tornado warning is cut, not handled whole), and its text and codes
// go into no other part (the first segment's into the header of every
// later one).  The product reads as it reads without the blanks or the
// tab, segment by segment (codes, expiry, kind), and the segment of the
// blanks names its own codes, read by the decoder as the intake reads a
// product (with its segments, each as its part file reads) and as a file.
TEST(Decoder, UgcLinesEndingInBlanksLoseNoCodeAndAddNone) {
  using namespace blank_ended_ugc;
  const QByteArray outline = Fixture("WOU6_201804031713.txt");
  const QStringList outlineCodes = decoder::DecodeProduct(View(outline), "WOU6", At(2018, 4, 3, 17, 20)).ugc.codes;
  ASSERT_EQ(outlineCodes.filter("INC").size(), 54);
  ASSERT_EQ(outlineCodes.filter("KYC").size(), 20);
  ASSERT_EQ(outlineCodes.filter("OHC").size(), 32);
  const auto withoutBlanks = [](const QByteArray& product) { return QByteArray(product).replace("- \n", "-\n"); };
  const struct {
    const char* what;
    QByteArray product;
    QByteArray plain;  // the same product without the blanks or the tab
    const char* id;
    platform::ManualClock clock;
    size_t part;  // the segment of the blanks
    QStringList partCodes;
  } cases[] = {
      {"a watch outline, each UGC line ending in a blank", WatchOutline(), withoutBlanks(WatchOutline()), "WOU6",
       At(2018, 4, 3, 17, 20), 0, outlineCodes.filter("INC")},
      {"a county notification, a line ending before a new state", WatchCountyNotification(),
       withoutBlanks(WatchCountyNotification()), "WCNPHI", At(2014, 7, 14, 17, 30), 0, WatchCountyNotificationCodes()},
      {"a river product's two lines", RiverProduct(), withoutBlanks(RiverProduct()), "FLSIND", At(2014, 12, 6, 16, 50),
       1, RiverProductCodes()},
      {"a river statement, a tab after its first UGC line", TabbedRiverStatement(), Fixture("FLSIND_201412061647.txt"),
       "FLSIND", At(2014, 12, 6, 16, 50), 0, Codes("INC", {71, 93, 175})},
      {"a county notification, a tab after its first UGC line", TabbedWatchCountyNotification(),
       Fixture("WCNPHI_201407141725.txt"), "WCNPHI", At(2014, 7, 14, 17, 30), 1,
       Codes("ANZ", {430, 431, 450, 451, 452, 453, 454, 455})},
      {"a wind product, a tab after its first UGC line", TabbedWindProduct(), Fixture("NPWBOX_201410222311.txt"),
       "NPWBOX", At(2014, 10, 22, 23, 15), 0, Codes("MAZ", {7, 14, 15, 16, 19})},
      {"a tornado warning, a tab after its UGC line", TabbedTornadoWarning(), Fixture("TORDMX_201807192054.txt"),
       "TORDMX", At(2018, 7, 19, 21, 0), 0, Codes("IAC", {127, 169})},
      {"a statement cancelling a county, a tab after its UGC line", TabbedTornadoStatement(),
       Fixture("SVSDMX_201807192105.txt"), "SVSDMX", At(2018, 7, 19, 21, 6), 0, Codes("IAC", {169})},
  };
  testing_support::ScopedProgramEnv env;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_FALSE(c.product.isEmpty());
    ASSERT_NE(c.product, c.plain);
    const decoder::DecodedProduct d = decoder::DecodeProduct(View(c.product), c.id, c.clock, true);
    const decoder::DecodedProduct as = decoder::DecodeProduct(View(c.plain), c.id, c.clock, true);
    EXPECT_EQ(d.ugc.codes, as.ugc.codes);
    EXPECT_EQ(d.ugc.expiry, as.ugc.expiry);
    EXPECT_EQ(d.segments.header, as.segments.header);
    ASSERT_EQ(d.segments.parts.size(), as.segments.parts.size());
    for (size_t k = 0; k < d.segments.parts.size(); ++k) {
      SCOPED_TRACE(k + 1);
      EXPECT_EQ(d.segments.parts[k].ugc.codes, as.segments.parts[k].ugc.codes);
      EXPECT_EQ(d.segments.parts[k].expiry.expiry, as.segments.parts[k].expiry.expiry);
      EXPECT_EQ(d.segments.parts[k].kind.displayName, as.segments.parts[k].kind.displayName);
    }
    ASSERT_GT(d.segments.parts.size(), c.part);
    EXPECT_EQ(d.segments.parts[c.part].ugc.codes, c.partCodes);
    QStringList parts;
    for (const decoder::Segment& part : d.segments.parts) parts += part.ugc.codes;
    parts.removeDuplicates();
    EXPECT_EQ(parts, d.ugc.codes);

    const QString path = env.root() + "/product.txt";
    testing_support::writeFile(path, c.product);
    EXPECT_EQ(ReadUgcFile(path).codes, as.ugc.codes);
    EXPECT_EQ(DecodeUgcFile(path), QString::fromLatin1(as.ugc.expiry));
  }
}

// Hostile input ends in bounded work: a long line of wide ranges, a
// transmission of 200,000 end-of-text lines.
TEST(Decoder, HostileSizesEndInBoundedTime) {
  QByteArray ranges = "WWUS53 KLOT 121445\r\n";
  for (char a = 'A'; a <= 'Z'; ++a)
    for (char b = 'A'; b <= 'J'; ++b) ranges += QByteArray() + a + b + "Z001>999-";
  ranges += "121530-\r\n$$\r\n";
  ASSERT_GT(ranges.size(), 2000);
  QElapsedTimer timer;
  timer.start();
  const decoder::DecodedProduct d = decoder::DecodeProduct(View(ranges), "XYZLOT", At(2011, 5, 12, 15, 0), true);
  EXPECT_EQ(d.ugc.codes.size(), decoder::kMaxUgcCodes);
  EXPECT_TRUE(d.ugc.tooMany);
  EXPECT_LT(timer.elapsed(), 5000);

  QByteArray etx = "WWUS53 KLOT 121445\r\nTORLOT\r\n";
  for (int i = 0; i < 200000; ++i) etx += "x\x03\r\n";
  timer.restart();
  const QByteArray normalised = decoder::NormaliseText(View(etx));
  EXPECT_LT(timer.elapsed(), 5000);
  EXPECT_FALSE(normalised.contains('\x03'));
  EXPECT_EQ(normalised.count("x\r\n"), 200000);
}

// The file road (normalise the file, read its expiry, classify) gives what
// the memory road gives, for every real product of the fixtures.
TEST(Decoder, TheFileRoadGivesWhatTheMemoryRoadGives) {
  testing_support::ScopedProgramEnv env;
  const auto clock = At(2026, 3, 11, 21, 0);
  platform::setClock(&clock);
  int compared = 0;
  QDirIterator it(QStringLiteral(GALECREST_TEST_FIXTURES), {"*.txt", "*.TXT"}, QDir::Files);
  while (it.hasNext()) {
    const QString file = it.next();
    QFile in(file);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QByteArray raw = in.readAll();
    const QString id = QFileInfo(file).baseName().left(6);
    const decoder::DecodedProduct memory = decoder::DecodeProduct(View(raw), View(id.toLatin1()), clock);

    const QString path = env.root() + "/product.txt";
    testing_support::writeFile(path, raw);
    const QString text = NormaliseProductFile(path);
    EXPECT_EQ(text.toLatin1(), memory.text) << file.toStdString();
    const Stamp expiry = GetProductExpiry(path);
    EXPECT_EQ(expiry, memory.expiry.expiry) << file.toStdString();
    const ProductExpiry read = ReadProductExpiry(path);
    EXPECT_EQ(read.issue, memory.expiry.issue) << file.toStdString();
    EXPECT_EQ(read.ugc.codes, memory.ugc.codes) << file.toStdString();
    EXPECT_EQ(read.ugc.states, memory.ugc.states) << file.toStdString();
    QString name;
    NewWarnType(text, id, name);
    EXPECT_EQ(name, memory.kind.displayName) << file.toStdString();
    EXPECT_EQ(ClassifyProduct(text, id).label, memory.kind.label) << file.toStdString();
    ++compared;
  }
  platform::setClock(nullptr);
  EXPECT_GT(compared, 30);
}

}  // namespace

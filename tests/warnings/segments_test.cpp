// The segments of a product as the decoder gives them (views into the
// product's text, its header and trailer shared) against the segments built
// the straightforward way: every part text and part file whole, each part
// decoded from its own file's text.  Texts, stamps, codes and kinds must be
// the same, for every real product and for the odd cases of the store's cut.
#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <algorithm>

#include "platform/clock.h"
#include "warnings/product_decoder.h"

namespace {

std::string_view View(const QByteArray& b) { return std::string_view(b.constData(), size_t(b.size())); }

platform::ManualClock Clock() {
  return platform::ManualClock(QDateTime(QDate(2026, 3, 11), QTime(21, 0), Qt::UTC),
                               QTimeZone(QByteArray("America/Chicago")));
}

// --- the straightforward cut ------------------------------------------------

struct ReferencePart {
  QByteArray partText, fileText;
  decoder::Expiry expiry;
  decoder::UgcCodes ugc;
  decoder::Kind kind;
};

struct Reference {
  QByteArray header, trailer;
  std::vector<ReferencePart> parts;
};

std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// A line of the form of a UGC line as the store tells it: without the
// blanks and tabs at its ends, 7 or more characters, the last "-" or ">",
// and the last before it that is no blank or tab a digit.
bool HasStoreUgcForm(std::string_view l) {
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!l.empty() && blank(l.front())) l.remove_prefix(1);
  while (!l.empty() && blank(l.back())) l.remove_suffix(1);
  if (l.size() < 7 || (l.back() != '-' && l.back() != '>')) return false;
  size_t k = l.size() - 1;
  while (k > 0 && blank(l[k - 1])) --k;
  return k > 0 && l[k - 1] >= '0' && l[k - 1] <= '9';
}

// A line that begins as a UGC line does: after its leading blanks and tabs,
// two capital letters, "C" or "Z", then a digit, ">" or "-".
bool BeginsAsUgc(std::string_view l) {
  while (!l.empty() && (l.front() == ' ' || l.front() == '\t')) l.remove_prefix(1);
  const auto upper = [](char c) { return c >= 'A' && c <= 'Z'; };
  return l.size() >= 4 && upper(l[0]) && upper(l[1]) && (l[2] == 'C' || l[2] == 'Z') &&
         ((l[3] >= '0' && l[3] <= '9') || l[3] == '>' || l[3] == '-');
}

void AppendLine(QByteArray& to, std::string_view line) {
  to.append("\r\n");
  to.append(line.data(), qsizetype(line.size()));
}

// The store's cut: the header (the first line, then the lines up to the
// first UGC line, trimmed), a part per segment ending in a "$$" line (one
// without a UGC line stays with the part before, as do those past the
// most), the trailer after the last "$$" (only the rest of its line when a
// line after it is a UGC line or begins as one: a segment cut short); each
// part file is header, part, trailer and CR LF, and is decoded from that
// text.  A UGC line is one of the store's form that the decoder reads as a
// UGC line or that begins as one.
Reference ReferenceCut(std::string_view text, std::string_view category, const platform::Clock& clock) {
  Reference result;
  const std::vector<std::string_view> lines = decoder::SplitLines(text);
  if (lines.empty()) return result;
  const std::vector<uint32_t> read = decoder::UgcLinesRead(lines);
  const auto isUgcLine = [&](size_t k) {
    return HasStoreUgcForm(TrimBlanks(lines[k])) &&
           (std::find(read.begin(), read.end(), uint32_t(k)) != read.end() || BeginsAsUgc(lines[k]));
  };
  const size_t lastEnd = text.rfind("$$");
  if (lastEnd != std::string_view::npos) {
    std::string_view trailer = text.substr(lastEnd + 2);
    const size_t lineEnd = trailer.find_first_of("\r\n");
    const size_t next =
        lineEnd == std::string_view::npos ? lineEnd : lineEnd + (trailer.substr(lineEnd, 2) == "\r\n" ? 2 : 1);
    for (size_t k = 0; k < lines.size() && lineEnd != std::string_view::npos; ++k)
      if (lines[k].data() >= trailer.data() + next && (isUgcLine(k) || BeginsAsUgc(lines[k]))) {
        trailer = trailer.substr(0, next);
        break;
      }
    result.trailer = QByteArray(trailer.data(), qsizetype(trailer.size()));
  }
  result.header = QByteArray(lines[0].data(), qsizetype(lines[0].size()));
  size_t i = 1;
  std::string_view line;
  bool productHasUgc = false;
  while (i < lines.size()) {
    line = TrimBlanks(lines[i]);
    if (isUgcLine(i++)) {
      productHasUgc = true;
      break;
    }
    AppendLine(result.header, line);
  }
  QByteArray current;
  AppendLine(current, line);
  bool currentHasUgc = productHasUgc;
  while (i < lines.size()) {
    const std::string_view l = lines[i];
    AppendLine(current, l);
    if (isUgcLine(i++)) currentHasUgc = true;
    if (l.find("$$") == std::string_view::npos) continue;
    if (result.parts.empty() ||
        ((currentHasUgc || !productHasUgc) && result.parts.size() < size_t(decoder::kMaxSegments)))
      result.parts.push_back({current, {}, {}, {}, {}});
    else
      result.parts.back().partText += current;
    current.clear();
    currentHasUgc = false;
  }
  for (ReferencePart& p : result.parts) {
    p.fileText = result.header + p.partText + result.trailer + "\r\n";
    const std::vector<std::string_view> file = decoder::SplitLines(View(p.fileText));
    p.ugc = decoder::DecodeUgc(file);
    p.expiry = decoder::DecodeExpiry(file, p.ugc, clock);
    if (p.expiry.bad) p.ugc = decoder::UgcCodes();
    p.kind = decoder::Classify(View(p.partText), category);
  }
  return result;
}

// --- comparisons --------------------------------------------------------------

void ExpectSameExpiry(const decoder::Expiry& got, const decoder::Expiry& want, const std::string& what) {
  EXPECT_EQ(got.expiry, want.expiry) << what;
  EXPECT_EQ(got.issue, want.issue) << what;
  EXPECT_EQ(got.bad, want.bad) << what;
}

void ExpectSameCodes(const decoder::UgcCodes& got, const decoder::UgcCodes& want, const std::string& what) {
  EXPECT_EQ(got.expiry, want.expiry) << what;
  EXPECT_EQ(got.codes, want.codes) << what;
  EXPECT_EQ(got.states, want.states) << what;
  EXPECT_EQ(got.isZone, want.isZone) << what;
  EXPECT_EQ(got.tooMany, want.tooMany) << what;
}

void ExpectSameKind(const decoder::Kind& got, const decoder::Kind& want, const std::string& what) {
  EXPECT_EQ(got.displayName, want.displayName) << what;
  EXPECT_EQ(got.label, want.label) << what;
  EXPECT_EQ(got.back, want.back) << what;
  EXPECT_EQ(got.fore, want.fore) << what;
  EXPECT_EQ(got.newKinds, want.newKinds) << what;
}

void ExpectSameSegments(const decoder::Segments& got, const Reference& want, const std::string& what) {
  EXPECT_EQ(got.header, want.header) << what;
  EXPECT_EQ(got.trailer, want.trailer) << what;
  ASSERT_EQ(got.parts.size(), want.parts.size()) << what;
  for (size_t k = 0; k < got.parts.size(); ++k) {
    const std::string part = what + ", part " + std::to_string(k + 1);
    const decoder::Segment& s = got.parts[k];
    EXPECT_EQ(got.PartText(s), want.parts[k].partText) << part;
    EXPECT_EQ(got.FileText(s), want.parts[k].fileText) << part;
    ExpectSameExpiry(s.expiry, want.parts[k].expiry, part);
    ExpectSameCodes(s.ugc, want.parts[k].ugc, part);
    ExpectSameKind(s.kind, want.parts[k].kind, part);
  }
}

// The identifier of a product: the line after its WMO heading.
QByteArray IdOf(const QByteArray& text) {
  const QList<QByteArray> lines = text.split('\n');
  for (qsizetype i = 0; i + 1 < lines.size(); ++i)
    if (lines[i].trimmed().size() >= 11) return lines[i + 1].trimmed().left(6);
  return "XXXXXX";
}

// Decodes a product with its segments and compares: the segments with the
// straightforward cut, the product's own results with the decoding without
// segments, and the store's cut of the normalised text.  The number of
// parts.
size_t CompareProduct(const QByteArray& raw, const std::string& what) {
  const auto clock = Clock();
  const QByteArray id = IdOf(decoder::NormaliseText(View(raw)));
  const decoder::DecodedProduct with = decoder::DecodeProduct(View(raw), View(id), clock, true);
  const decoder::DecodedProduct without = decoder::DecodeProduct(View(raw), View(id), clock);
  EXPECT_EQ(with.text, without.text) << what;
  EXPECT_EQ(with.bad, without.bad) << what;
  ExpectSameExpiry(with.expiry, without.expiry, what);
  ExpectSameCodes(with.ugc, without.ugc, what);
  ExpectSameKind(with.kind, without.kind, what);
  if (with.text.isEmpty()) return 0;
  const QByteArray category = id.left(3).toUpper();
  const Reference reference = ReferenceCut(View(with.text), View(category), clock);
  ExpectSameSegments(with.segments, reference, what);

  decoder::Segments stored = decoder::SplitSegments(View(with.text));
  decoder::DecodeSegments(stored, View(category), clock);
  ExpectSameSegments(stored, reference, what + " (store)");
  return with.segments.parts.size();
}

QStringList RealProductFiles() {
  const QStringList folders = {QStringLiteral(GALECREST_TEST_FIXTURES), QStringLiteral(GALECREST_PUBLIC_PRODUCTS)};
  QStringList files;
  for (const QString& folder : folders) {
    QDirIterator it(folder, {"*.txt", "*.TXT"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) files << it.next();
  }
  files.sort();
  return files;
}

// Every real product (the captures cut into their products): the decoder's
// segments are the straightforward ones.
TEST(Segments, EveryRealProductGivesTheStraightforwardSegments) {
  size_t products = 0, parts = 0;
  for (const QString& file : RealProductFiles()) {
    QFile in(file);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly)) << file.toStdString();
    const QByteArray bytes = in.readAll();
    int n = 0;
    for (const QByteArray& raw : decoder::SplitCapture(View(bytes))) {
      parts += CompareProduct(raw, file.toStdString() + " #" + std::to_string(++n));
      ++products;
    }
  }
  EXPECT_GE(products, 180u);
  EXPECT_GE(parts, 240u);
}

// No line of a real product that the decoder does not read as a UGC line
// begins as a UGC line does, whatever its end: prose never begins a part,
// even where it ends in a number and "-".  (The watch outlines' lines, such
// as "AVC 20 S RIC 30 NNE ORF", begin with a blank after their letters.)
TEST(Segments, NoProseOfTheRealProductsBeginsAsAUgcLine) {
  size_t products = 0, prose = 0;
  for (const QString& file : RealProductFiles()) {
    QFile in(file);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly)) << file.toStdString();
    const QByteArray bytes = in.readAll();
    for (const QByteArray& raw : decoder::SplitCapture(View(bytes))) {
      const QByteArray text = decoder::NormaliseText(View(raw));
      const std::vector<std::string_view> lines = decoder::SplitLines(View(text));
      const std::vector<uint32_t> read = decoder::UgcLinesRead(lines);
      ++products;
      for (size_t k = 0; k < lines.size(); ++k) {
        if (Trimmed(lines[k]).empty() || std::binary_search(read.begin(), read.end(), uint32_t(k))) continue;
        ++prose;
        EXPECT_FALSE(BeginsAsUgc(lines[k])) << file.toStdString() << ": " << lines[k];
        EXPECT_FALSE(decoder::BeginsLikeUgcLine(lines[k])) << file.toStdString() << ": " << lines[k];
      }
    }
  }
  EXPECT_GE(products, 180u);
  EXPECT_GE(prose, 10000u);
}

// The odd cases of the cut, each decoded in memory and cut from its raw
// text by the store.
TEST(Segments, OddCutsGiveTheStraightforwardSegments) {
  const QByteArray head =
      "WUUS53 KLOT 121445\r\nSVSLOT\r\n\r\nSevere Weather Statement\r\nNational Weather Service Chicago IL\r\n"
      "945 AM CDT Thu May 12 2011\r\n\r\n";
  auto segment = [](const char* ugc, const char* body) {
    return QByteArray(ugc) + "\r\n/O.CON.KLOT.SV.W.0001.110512T1445Z-110512T1530Z/\r\n\r\n" + body +
           "\r\n\r\n$$\r\n\r\n";
  };
  QByteArray many = head;
  for (int k = 0; k < decoder::kMaxSegments + 3; ++k)
    many += segment(qPrintable(QStringLiteral("ILC%1-121530-").arg(k + 1, 3, 10, QLatin1Char('0'))), "text");
  const struct {
    const char* what;
    QByteArray text;
    size_t parts;
  } cases[] = {
      {"two segments", head + segment("ILC031-121530-", "one") + segment("ILC043-121600-", "two"), 2},
      {"blanks after the first UGC line",
       head + "ILC031-121530-   \r\ntext\r\n$$\r\n" + segment("ILC043-121600-", "two"), 2},
      {"blanks before the first UGC line", head + "  ILC031-121530-\r\ntext\r\n$$\r\n", 1},
      {"a tab after the first UGC line", head + "ILC031-121530-\t\r\ntext\r\n$$\r\n" + segment("ILC043-121600-", "two"),
       2},
      {"a tab after a later UGC line", head + segment("ILC031-121530-", "one") + "ILC043-121600-\t\r\nx\r\n$$\r\n", 2},
      {"blanks and tabs around and inside UGC lines",
       head + "\t ILC031 -\tINC002 -121530 - \t\r\ntext\r\n$$\r\n" + " ILC043- 121600 -\t\r\nx\r\n$$\r\n", 2},
      {"blanks around a later UGC line", head + segment("ILC031-121530-", "one") + "  ILC043-121600-  \r\nx\r\n$$\r\n",
       2},
      {"text after the last \"$$\" and lines after it",
       head + segment("ILC031-121530-", "one") + "ILC043-121600-\r\ntwo\r\n$$ END\r\nAFTER\r\n\r\nMORE", 2},
      {"the valid time after the last \"$$\" ends every part file",
       head + "ILC031-\r\none\r\n$$\r\nILC043-\r\ntwo\r\n$$ VALID 121800Z\r\n", 2},
      {"no line end at the end", head + "ILC031-121530-\r\ntext\r\n$$", 1},
      {"a segment without a UGC line stays with the one before",
       head + segment("ILC031-121530-", "one") + "no codes here\r\n$$\r\n" + segment("ILC043-121600-", "three"), 2},
      {"\"$$\" right after \"$$\"", head + "ILC031-121530-\r\ntext\r\n$$\r\n$$\r\n" + segment("ILC043-121600-", "x"),
       2},
      {"\"$$\" inside a line", head + "ILC031-121530-\r\ntext $$ more\r\n" + segment("ILC043-121600-", "x"), 2},
      {"a UGC block in the header",
       "WUUS53 KLOT 121445\r\nSVSLOT\r\nILZALL-\r\n121700-\r\n945 AM CDT Thu May 12 2011\r\n\r\n" +
           segment("ILC031-121530-", "one") + segment("ILC043-", "two"),
       2},
      {"marks of every kind in the header and the parts",
       head + "...TEST...\r\n/O.NEW.KLOT.TO.W.0002.110512T1445Z-110512T1530Z/\r\n" +
           segment("ILC031-121530-", "THIS IS A TEST...\r\n.CAN. LAKESHORE FLOOD WARNING") +
           segment("ILC043-121600-", "...TEST\r\n/T.EXP.KLOT.FF.W.0003.110512T1445Z-110512T1530Z/") +
           "MIC001-121600-\r\n/O.EXT.KLOT.FL.W.0004.110512T1445Z-110512T1530Z/\r\nURBAN AND SMALL STREAM FLOOD "
           "ADVISORY\r\n$$",
       3},
      {"the same codes and states in several parts",
       head + segment("ILC031-INC002-121530-", "one") + segment("INZ005-ILC031-121600-", "two") +
           segment("MIZ001>004-121600-", "three"),
       3},
      {"a part whose UGC text ends in a range", head + "ILZ001-005>\r\nx\r\n$$\r\n" + segment("ILC043-121600-", "two"),
       2},
      {"a part whose UGC line begins with no state",
       head + segment("ILC031-121530-", "one") + "12Z345-678-121600-\r\nx\r\n$$\r\n", 2},
      {"a UGC line after the last \"$$\"",
       head + segment("ILC031-121530-", "one") + segment("ILC043-121600-", "two") + "ILC099-121700-\r\n", 2},
      {"a part whose UGC text ends inside a group",
       head + "ILZ001-\r\n001-12\r\nx\r\n$$\r\n" + segment("ILC043-121600-", "two"), 2},
      {"more codes than a product keeps, over two parts",
       head + segment("AAZ001>999-ABZ001>999-ACZ001>999-121530-", "one") +
           segment("ADZ001>999-AEZ001>999-AFZ001>999-AGZ001-121530-", "two"),
       2},
      {"more codes than a product keeps, in one part",
       head + segment("AAZ001>999-ABZ001>999-ACZ001>999-ADZ001>999-AEZ001>999-AFZ001>999-AGZ001-121530-", "one"), 1},
      {"a part without VTEC, read by its words",
       head + segment("ILC031-121530-", "one") + "ILC043-121600-\r\nFLASH FLOOD WATCH\r\n$$\r\n", 2},
      {"an unknown VTEC code", head + "ILC031-121530-\r\n/O.NEW.KLOT.SQ.W.0001.110512T1445Z-110512T1530Z/\r\n$$\r\n",
       1},
      {"prose ending in a number and \"-\" in a segment without UGC stays with the part before",
       head + segment("ILC031-121530-", "one") +
           "RIVER FORECASTS CALL FOR\r\nCREST FORECASTS FROM 10 TO 15 -\r\nFEET ABOVE FLOOD STAGE.\r\n\r\n$$\r\n\r\n" +
           segment("ILC043-121600-", "three"),
       2},
      {"prose ending in a number and \"-\" before the first UGC line is header",
       head + "CREST FORECASTS FROM 10 TO 15 -\r\nFEET ABOVE FLOOD STAGE.\r\n\r\n" + segment("ILC031-121530-", "one") +
           segment("ILC043-121600-", "two"),
       2},
      {"a UGC line the decoder reads no codes from begins a later part",
       head + segment("ILC031-121530-", "one") + segment("NCC-019-129-121530-", "two"), 2},
      {"a UGC line the decoder reads no codes from begins the first part",
       head + segment("ILZ14-015-121530-", "one") + segment("ILC043-121600-", "two"), 2},
      {"numbers and \"-\" outside a UGC block are no UGC line",
       head + segment("ILC031-121530-", "one") + "FOR MORE CALL\r\n800-555-1212 -\r\n$$\r\n", 1},
      {"a UGC line as the last line", head + "text\r\n$$\r\nILC031-121530-", 0},
      {"no UGC line", head + "text\r\n$$\r\n", 0},
      {"more segments than parts", many, size_t(decoder::kMaxSegments)},
      {"the issuance line after the first UGC line",
       "WUUS53 KLOT 121445\r\nSVRLOT\r\nILC031-121530-\r\n/O.NEW.KLOT.SV.W.0001.110512T1445Z-110512T1530Z/\r\n\r\n"
       "Severe Thunderstorm Warning\r\nNational Weather Service Chicago IL\r\n945 AM CDT Thu May 12 2011\r\n\r\n"
       "text\r\n$$\r\n\r\n" +
           segment("ILC043-121600-", "two"),
       2},
      {"the heading as the header's last line",
       "SVSLOT\r\nWUUS53 KLOT 121445\r\nILC031-121530-\r\n945 AM CDT Thu May 12 2011\r\ntext\r\n$$\r\n" +
           segment("ILC043-121600-", "two"),
       2},
      {"no heading before the first UGC line",
       "ABC\r\nILC031-121530-\r\nWUUS53 KLOT 121445\r\n945 AM CDT Thu May 12 2011\r\ntext\r\n$$\r\n" +
           segment("ILC043-121600-", "two"),
       2},
      {"a heading without a time",
       "WUUS53 KLOT 12144X\r\nSVSLOT\r\n\r\n945 AM CDT Thu May 12 2011\r\n\r\n" + segment("ILC031-121530-", "one") +
           segment("ILC043-121600-", "two"),
       2},
      {"a valid time in the header, parts without a UGC expiry",
       "WUUS53 KLOT 121445\r\nSVSLOT\r\n\r\n945 AM CDT Thu May 12 2011\r\nVALID UNTIL 121800Z\r\n\r\n" +
           segment("ILC031-", "one") + segment("ILC043-", "two"),
       2},
      {"a valid time in one part only", head + segment("ILC031-", "VALID 121800Z") + segment("ILC043-", "two"), 2},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CompareProduct(c.text, c.what), c.parts) << c.what;
    // Lone CR and lone LF line ends: the store cuts the raw text by its lines.
    for (const char* end : {"\r", "\n", "\r\r\n"}) {
      QByteArray raw = c.text;
      raw.replace("\r\n", end);
      const std::string what = std::string(c.what) + " (line ends " + (end[0] == '\n' ? "LF" : "CR") + ")";
      const auto clock = Clock();
      decoder::Segments stored = decoder::SplitSegments(View(raw));
      decoder::DecodeSegments(stored, "SVS", clock);
      ExpectSameSegments(stored, ReferenceCut(View(raw), "SVS", clock), what);
      EXPECT_EQ(stored.parts.size(), c.parts) << what;
    }
  }
}

}  // namespace

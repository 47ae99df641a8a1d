// UGC lines into codes: ranges, whole states, several blocks and lines.
#include <gtest/gtest.h>

#include "support/test_env.h"
#include "warnings/ugc_codes.h"

namespace {

struct Decoded {
  // The expiry text, which is "0" when no UGC line is found.
  QString expiry;
  QStringList codes;
  // The expected states are joined by ", " in the order they first appear, as in "MD, FL".
  QString states;
  // The cases expect true where the codes have Z as their third letter, false for C, and false
  // when there is no UGC line at all.
  bool zone;
};

Decoded Decode(const QByteArray& text) {
  // The product is written under the scoped environment's root, and that environment lasts only
  // until Decode returns, so each case reads its own file.
  testing_support::ScopedProgramEnv env;
  const QString path = env.root() + "/product.txt";
  testing_support::writeFile(path, text);
  // The same file is read two ways: DecodeUgcFile gives only the expiry text, and ReadUgcFile
  // gives the full set of codes.
  const QString expiry = DecodeUgcFile(path);
  const decoder::UgcCodes ugc = ReadUgcFile(path);
  // Both ways must report the same expiry, so a case that passes shows that either way can be
  // relied on.
  EXPECT_EQ(QString::fromLatin1(ugc.expiry), expiry);
  return {expiry, ugc.codes, ugc.states, ugc.isZone};
}

// Builds prefix plus a three-digit, zero-padded number for each value from from to to inclusive;
// Codes("ILZ", 3, 5) gives ILZ003, ILZ004 and ILZ005, and from > to gives an empty list.
QStringList Codes(const QString& prefix, int from, int to) {
  QStringList out;
  for (int i = from; i <= to; ++i) out << prefix + QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0'));
  return out;
}

TEST(UgcCodes, LinesAndBlocks) {
  struct Case {
    const char* what;
    QByteArray text;
    const char* expiry;
    QStringList codes;
    const char* states;
    bool zone;
  } cases[] = {
      {"a range, in ascending order",
       "WWUS53 KLOT 121445\r\nILZ003-005>008-121530-\r\n\r\n",
       "121530",
       {"ILZ003", "ILZ005", "ILZ006", "ILZ007", "ILZ008"},
       "IL",
       true},
      {"two states",
       "ILC001>003-INC002-121530-\r\n",
       "121530",
       {"ILC001", "ILC002", "ILC003", "INC002"},
       "IL, IN",
       false},
      {"a range across 9 and 10",
       "ILZ008>011-121530-\r\n",
       "121530",
       {"ILZ008", "ILZ009", "ILZ010", "ILZ011"},
       "IL",
       true},
      {"even county numbers in a range",
       "MDC505>510-FLC085>087-121530-\r\n",
       "121530",
       {"MDC505", "MDC506", "MDC507", "MDC508", "MDC509", "MDC510", "FLC085", "FLC086", "FLC087"},
       "MD, FL",
       false},
      {"a block over three lines", "ILZ003-004-005-006-007-\r\nILZ008-009-010-\r\n121530-\r\nNext\r\n", "121530",
       Codes("ILZ", 3, 10), "IL", true},
      {"a continuation line of numbers", "ILZ003-\r\n004>006-121530-\r\n", "121530", Codes("ILZ", 3, 6), "IL", true},
      {"lines ending in blanks and tabs, and a lone expiry line so ended",
       "ILZ003-\t\r\n004>006- \r\nINZ001-  \r\n121530- \r\nNext\r\n", "121530",
       Codes("ILZ", 3, 6) + QStringList{"INZ001"}, "IL, IN", true},
      {"a blank after a \"-\" inside a line: the next state's numbers are its own",
       "VAZ007- WVZ042-044-507-022115-\r\n",
       "022115",
       {"VAZ007", "WVZ042", "WVZ044", "WVZ507"},
       "VA, WV",
       true},
      {"blanks and tabs inside and before the lines of a block separate nothing",
       " ILZ 003 -\t004> 006-\r\n\t007 - INZ 001-\r\n 121530 -\r\nNext\r\n", "121530",
       Codes("ILZ", 3, 7) + QStringList{"INZ001"}, "IL, IN", true},
      {"a whole state", "ILZALL-121530-\r\n", "121530", {"ILZALL"}, "IL", true},
      {"the same code twice, and the last expiry wins",
       "ILZ003-004-121530-\r\n\r\nTEXT\r\n\r\nILZ004-003-121600-\r\n",
       "121600",
       {"ILZ003", "ILZ004"},
       "IL",
       true},
      {"no UGC line", "Just text\r\nVALID 121500Z - 122100Z\r\n", "0", {}, "", false},
      {"a malformed chain of ranges", "MDZ501>502>509>510-120900-\r\n", "120900", Codes("MDZ", 501, 510), "MD", true},
  };
  // Codes are compared as ordered lists, so a case fails if the order of the codes differs, not
  // only if the codes themselves differ.
  for (const Case& c : cases) {
    const Decoded d = Decode(c.text);
    EXPECT_EQ(d.expiry, c.expiry) << c.what;
    EXPECT_EQ(d.codes, c.codes) << c.what;
    EXPECT_EQ(d.states, c.states) << c.what;
    EXPECT_EQ(d.zone, c.zone) << c.what;
  }
}

// Codes added one by one and by expanding UGC text, in any order, are each
// kept once (in any case), up to the most a product keeps.
TEST(UgcCodes, CodesAddedOneByOneAndByExpansionAreKeptOnce) {
  struct Step {
    const char* expand;  // UGC text to expand, or nullptr
    const char* add;     // else a code to add
  };
  QStringList five;  // five states' codes, 4,995 codes
  QByteArray fiveText;
  for (const char* prefix : {"AAZ", "ABZ", "ACZ", "ADZ", "AEZ"}) {
    five << Codes(QString::fromLatin1(prefix), 1, 999);
    // Gives one range per prefix, "AAZ001>999-ABZ001>999-…", so a single expansion yields all of
    // five.
    fiveText += QByteArray(prefix) + "001>999-";
  }
  // 5 × 999 = 4,995 codes, so kMaxUgcCodes must be 5,000; the two capped cases depend on this. In
  // the first, four AFZ codes bring the count to 4,999, AAZ001 is a duplicate, AFZ005 makes 5,000,
  // and AFZ006 is refused. In the second, 2 + 4,995 + AFZ003..005 reaches the cap, and AFZ006..009
  // are dropped.
  ASSERT_EQ(five.size() + 5, decoder::kMaxUgcCodes);
  const struct Case {
    const char* what;
    std::vector<Step> steps;
    QStringList codes;
    bool tooMany;
  } cases[] = {
      {"one by one after an expansion",
       {{"ILZ001>003-", nullptr}, {nullptr, "ilz002"}, {nullptr, "ILZ004"}, {nullptr, "ILZ001"}},
       Codes("ILZ", 1, 4),
       false},
      {"an expansion after one by one",
       {{nullptr, "ILZ002"}, {"ILZ001>003-", nullptr}},
       {"ILZ002", "ILZ001", "ILZ003"},
       false},
      {"one by one between expansions",
       {{"ILZ001-", nullptr}, {nullptr, "ILZ005"}, {"ILZ005-ILZ001-ILZ006-", nullptr}},
       {"ILZ001", "ILZ005", "ILZ006"},
       false},
      {"one by one after an expansion of many",
       {{"ILZ001>070-", nullptr}, {nullptr, "ILZ065"}, {nullptr, "ILZ071"}, {nullptr, "ilz070"}},
       Codes("ILZ", 1, 71),
       false},
      {"the most, reached one by one after an expansion",
       {{fiveText.constData(), nullptr},
        {nullptr, "AFZ001"},
        {nullptr, "AFZ002"},
        {nullptr, "AFZ003"},
        {nullptr, "AFZ004"},
        {nullptr, "AAZ001"},
        {"AFZ005-", nullptr},
        {nullptr, "AFZ006"}},
       five + Codes("AFZ", 1, 5),
       true},
      {"the most, reached by an expansion after one by one",
       {{nullptr, "AFZ001"}, {nullptr, "AFZ002"}, {fiveText.constData(), nullptr}, {"AFZ003>009-", nullptr}},
       Codes("AFZ", 1, 2) + five + Codes("AFZ", 3, 5),
       true},
  };
  for (const Case& c : cases) {
    // A fresh UgcCodes for each case, so neither the count nor tooMany carries over between cases.
    decoder::UgcCodes ugc;
    for (const Step& step : c.steps) {
      // Steps run in their listed order, because the expected lists record first-seen order: a
      // code added again, even in lower case, keeps its earlier place.
      if (step.expand)
        decoder::ExpandUgc(step.expand, ugc);
      else
        ugc.Add(QString::fromLatin1(step.add));
    }
    EXPECT_EQ(ugc.codes, c.codes) << c.what;
    EXPECT_EQ(ugc.tooMany, c.tooMany) << c.what;
  }
  // Codes already stored come first, and the text then adds only codes not yet present, keeping
  // the text's order.
  const decoder::UgcCodes stored = ExpandUgcCodes({"ILZ002", "ILZ009"}, "ILZ001>003-ILZ009-");
  EXPECT_EQ(stored.codes, QStringList({"ILZ002", "ILZ009", "ILZ001", "ILZ003"}));
}

TEST(UgcCodes, ExpiryTest) {
  // An expiry is six digits, either alone or at the end of a line; five digits or a range fragment
  // do not count.
  EXPECT_TRUE(HasUgcExpiry("121530"));
  EXPECT_TRUE(HasUgcExpiry("ILZ003-121530"));
  EXPECT_FALSE(HasUgcExpiry("12153"));
  EXPECT_FALSE(HasUgcExpiry("05>008"));
}

// A missing file gives the same result as a file without a UGC line: expiry "0" and no codes.
TEST(UgcCodes, AMissingFileGivesNothing) {
  EXPECT_EQ(DecodeUgcFile("/no/such/product.txt"), "0");
  EXPECT_TRUE(ReadUgcFile("/no/such/product.txt").codes.isEmpty());
}

}  // namespace

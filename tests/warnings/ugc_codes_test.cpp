// UGC lines into codes: ranges, whole states, several blocks and lines.
#include <gtest/gtest.h>

#include "support/test_env.h"
#include "warnings/ugc_codes.h"

namespace {

struct Decoded {
  QString expiry;
  QStringList codes;
  QString states;
  bool zone;
};

Decoded Decode(const QByteArray& text) {
  testing_support::ScopedProgramEnv env;
  const QString path = env.root() + "/product.txt";
  testing_support::writeFile(path, text);
  const QString expiry = DecodeUgcFile(path);
  const decoder::UgcCodes ugc = ReadUgcFile(path);
  EXPECT_EQ(QString::fromLatin1(ugc.expiry), expiry);
  return {expiry, ugc.codes, ugc.states, ugc.isZone};
}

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
  for (const Case& c : cases) {
    const Decoded d = Decode(c.text);
    EXPECT_EQ(d.expiry, c.expiry) << c.what;
    EXPECT_EQ(d.codes, c.codes) << c.what;
    EXPECT_EQ(d.states, c.states) << c.what;
    EXPECT_EQ(d.zone, c.zone) << c.what;
  }
}

TEST(UgcCodes, ExpiryTest) {
  EXPECT_TRUE(HasUgcExpiry("121530"));
  EXPECT_TRUE(HasUgcExpiry("ILZ003-121530"));
  EXPECT_FALSE(HasUgcExpiry("12153"));
  EXPECT_FALSE(HasUgcExpiry("05>008"));
}

TEST(UgcCodes, AMissingFileGivesNothing) {
  EXPECT_EQ(DecodeUgcFile("/no/such/product.txt"), "0");
  EXPECT_TRUE(ReadUgcFile("/no/such/product.txt").codes.isEmpty());
}

}  // namespace

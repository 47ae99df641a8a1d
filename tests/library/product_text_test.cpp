// Product text normalisation: line ends, empty lines, the "$$" line and
// end-of-text separators, on small texts and on a real raw transmission.
#include <gtest/gtest.h>

#include <QFile>

#include "library/product_text.h"
#include "support/test_env.h"
#include "warnings/product_expiry.h"

using testing_support::readFile;
using testing_support::writeFile;

namespace {

class NormaliseTest : public ::testing::Test {
 protected:
  QString path() const { return env.root() + "/product.txt"; }
  testing_support::ScopedProgramEnv env;
};

TEST_F(NormaliseTest, Texts) {
  struct Case {
    const char* what;
    QByteArray in;
    QByteArray returned;  // the file holds this and one more line break
  } cases[] = {
      {"a lone LF", "one\ntwo", "one\r\ntwo\r\n\r\n$$\r\n"},
      {"CR CR LF and a lone CR", "one\r\r\ntwo\rthree\r\n$$", "one\r\ntwothree\r\n$$"},
      {"five empty lines become one", "a\r\n\r\n\r\n\r\n\r\n\r\nb\r\n$$\r\n", "a\r\n\r\nb\r\n$$\r\n"},
      {"two empty lines become one", "a\r\n\r\n\r\nb $$", "a\r\n\r\nb $$"},
      {"\"$$\" inside a line counts", "cost $$ high\r\n", "cost $$ high\r\n"},
      {"a text ending with a line break", "text\r\n", "text\r\n\r\n\r\n$$\r\n"},
      // The transmission framing goes, every line of the text stays.
      {"an ETX: only the character goes", "head\r\nend\x03\r\n1\r\n2\r\n3\r\nfourth\r\nafter\r\n$$",
       "head\r\nend\r\n1\r\n2\r\n3\r\nfourth\r\nafter\r\n$$"},
      {"the only ETX on the last line", "text\r\n$$\r\n\x03", "text\r\n$$\r\n"},
      {"SOH and the sequence-number line after it",
       "\x01\r\r\n123 \r\r\nWWUS53 KLOT 121445\r\r\nbody\r\r\n$$\r\r\n\x03",
       "\r\nWWUS53 KLOT 121445\r\nbody\r\n$$\r\n"},
      {"a number line without an SOH before it stays", "head\r\n123\r\n$$", "head\r\n123\r\n$$"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(writeFile(path(), c.in));
    EXPECT_EQ(NormaliseProductFile(path()).toLatin1(), c.returned) << c.what;
    EXPECT_EQ(readFile(path()), c.returned + "\r\n") << c.what;
    ASSERT_TRUE(writeFile(path(), c.in));
    const NormalisedFile normalised = NormaliseProduct(path());
    EXPECT_EQ(normalised.text.toLatin1(), c.returned) << c.what;
    EXPECT_FALSE(normalised.bad) << c.what;
  }
}

TEST_F(NormaliseTest, ASecondRunChangesOnlyTheEnd) {
  ASSERT_TRUE(writeFile(path(), "one\ntwo\n$$\n"));
  NormaliseProductFile(path());
  EXPECT_EQ(readFile(path()), "one\r\ntwo\r\n$$\r\n\r\n");
  NormaliseProductFile(path());
  EXPECT_EQ(readFile(path()), "one\r\ntwo\r\n$$\r\n\r\n\r\n");
}

TEST_F(NormaliseTest, MissingOrEmptyFilesAreBad) {
  EXPECT_EQ(NormaliseProductFile(env.root() + "/missing.txt"), QString());
  EXPECT_TRUE(NormaliseProduct(env.root() + "/missing.txt").bad);
  EXPECT_FALSE(QFile::exists(env.root() + "/missing.txt"));
  ASSERT_TRUE(writeFile(path(), ""));
  EXPECT_EQ(NormaliseProductFile(path()), QString());
  const NormalisedFile empty = NormaliseProduct(path());
  EXPECT_TRUE(empty.bad);
  EXPECT_EQ(empty.text, QString());
  EXPECT_EQ(readFile(path()), "");
}

// A tornado warning as transmitted in 2005: SOH, CR CR LF line ends, ETX.
TEST_F(NormaliseTest, ARawTransmission) {
  ASSERT_TRUE(QFile::copy(QStringLiteral(GALECREST_TEST_FIXTURES "/TORJAN_200508291656.txt"), path()));
  QFile::setPermissions(path(), QFile::ReadOwner | QFile::WriteOwner);
  const QByteArray text = NormaliseProductFile(path()).toLatin1();
  EXPECT_FALSE(text.contains('\x03'));
  EXPECT_FALSE(text.contains("\r\r"));
  EXPECT_FALSE(text.contains("\r\n\r\n\r\n"));
  EXPECT_TRUE(text.contains("\r\nWFUS54 KJAN 291656\r\nTORJAN\r\n"));
  EXPECT_TRUE(text.contains("\r\n$$"));
  for (const QByteArray& line : text.split('\n')) EXPECT_FALSE(line.contains('\r') && !line.endsWith('\r'));
}

}  // namespace

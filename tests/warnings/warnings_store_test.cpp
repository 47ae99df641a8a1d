// The warnings store: duplicates, suffixes, splitting into parts, and
// failures that must never lose a product.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <signal.h>
#include <sys/resource.h>

#include "platform/program_folder.h"
#include "shell/log.h"
#include "support/test_env.h"
#include "warnings/warnings_store.h"

using testing_support::readFile;
using testing_support::writeFile;

namespace {

class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override { QDir().mkpath(platform::programPath("temp")); }
  void Incoming(const QByteArray& text) { ASSERT_TRUE(writeFile(TempWarnPath(), text)); }
  QString Name(const char* n) const { return WarningsFolder() + "/" + n; }
  QStringList Stored() const { return QDir(WarningsFolder()).entryList(QDir::Files, QDir::Name); }
  testing_support::ScopedProgramEnv env;
};

QByteArray Product(const char* body) {
  return QByteArray("\r\n123 \r\nWFUS53 KLOT 121445\r\nTORLOT\r\nILC031-121530-\r\n") + body + "\r\n$$\r\n";
}

TEST_F(StoreTest, DuplicatesAndNamesakes) {
  const QString name = Name("201105121530LOTTOR.TXT");
  QString suffix = "stale";
  Incoming(Product("first text of the warning, long enough to matter"));
  EXPECT_EQ(FileExists(name, &suffix), StoreResult::Stored);
  EXPECT_EQ(suffix, "");
  EXPECT_EQ(FileExists(name), StoreResult::Duplicate) << "the same product again";

  Incoming(Product("second text, a different product under the same name"));
  EXPECT_EQ(FileExists(name, &suffix), StoreResult::Stored);
  EXPECT_EQ(suffix, "_2_");
  Incoming(Product("third text, yet another product under the same name"));
  EXPECT_EQ(FileExists(name, &suffix), StoreResult::Stored);
  EXPECT_EQ(suffix, "_3_");
  Incoming(Product("second text, a different product under the same name"));
  EXPECT_EQ(FileExists(name, &suffix), StoreResult::Duplicate);
  EXPECT_EQ(suffix, "_2_");
  EXPECT_EQ(Stored(),
            QStringList({"201105121530LOTTOR.TXT", "201105121530LOTTOR_2_.TXT", "201105121530LOTTOR_3_.TXT"}));
  EXPECT_EQ(readFile(Name("201105121530LOTTOR_2_.TXT")),
            Product("second text, a different product under the same name"));

  // A text shorter than 20 characters has an empty excerpt: a duplicate of any namesake.
  Incoming("short");
  EXPECT_EQ(FileExists(name), StoreResult::Duplicate);
}

TEST_F(StoreTest, SplitsARealProductIntoParts) {
  // Winter storm warning of 31 December 2014: six segments.
  QFile::copy(QStringLiteral(GALECREST_TEST_FIXTURES "/WSWOUN_201412310932_AAA.txt"), TempWarnPath());
  QString stored;
  ASSERT_EQ(StoreProduct(Name("201412311500OUNWSW.TXT"), &stored), StoreResult::Stored);
  // An amended product under the same name goes under a suffix.
  Incoming(readFile(TempWarnPath()).replace("WWUS44 KOUN 310932 AAA", "WWUS44 KOUN 310932 AAB"));
  ProductParts split;
  ASSERT_EQ(StoreProduct(Name("201412311500OUNWSW.TXT"), &stored, &split), StoreResult::Stored);
  EXPECT_EQ(stored, Name("201412311500OUNWSW_2_.TXT"));
  EXPECT_TRUE(split.written);
  ASSERT_EQ(split.parts.size(), 6);
  for (int k = 1; k <= 6; ++k) {
    const QByteArray part = readFile(Name(qPrintable(QString("201412311500OUNWSW_2_%1.TXT").arg(k))));
    EXPECT_TRUE(part.startsWith(split.header.toLatin1())) << k;
    EXPECT_TRUE(part.endsWith("$$" + split.trailer.toLatin1() + "\r\n")) << k;
    EXPECT_TRUE(split.parts[k - 1].startsWith("\r\n")) << k;
    EXPECT_EQ(part.count("$$"), 1) << k;
  }
  EXPECT_TRUE(split.header.contains("WWUS44 KOUN 310932 AAB\r\nWSWOUN"));
  EXPECT_TRUE(split.parts[0].contains("OKZ036-037-TXZ083-085-311500-"));
  EXPECT_TRUE(split.parts[5].contains("OKZ004>012-014>017-311500-"));
}

TEST_F(StoreTest, SplitEdgeCases) {
  struct Case {
    const char* what;
    QByteArray text;
    int parts;
  } cases[] = {
      {"no \"$$\"", "HEAD\r\nILC031-121530-\r\ntext\r\n", 0},
      {"no UGC line", "HEAD\r\ntext\r\n$$\r\n", 0},
      {"a UGC line as the last line", "HEAD\r\ntext\r\nILC031-121530-", 0},
      {"two segments", "HEAD\r\n\r\nILC031-121530-\r\none\r\n$$\r\n\r\nILC043-121530-\r\ntwo\r\n$$\r\n", 2},
      {"lines after the last $$ are never written", "HEAD\r\nILC031-121530-\r\none\r\n$$\r\nILC043-121530-\r\nx\r\n",
       1},
      {"an empty file", "", 0},
  };
  QDir().mkpath(WarningsFolder());
  for (const Case& c : cases) {
    const QString name = Name("201105121530LOTTOR.TXT");
    ASSERT_TRUE(writeFile(name, c.text));
    EXPECT_TRUE(SplitProductFile(name)) << c.what;
    const ProductParts split = SplitStoredProduct(name);
    EXPECT_TRUE(split.written) << c.what;
    EXPECT_EQ(split.parts.size(), c.parts) << c.what;
    for (const QString& f : Stored())
      if (f != "201105121530LOTTOR.TXT") QFile::remove(WarningsFolder() + "/" + f);
  }
  // Blank lines before the first UGC line go into the header; those between
  // a "$$" and the next UGC line open the next part.
  const QString name = Name("201105121530LOTTOR.TXT");
  ASSERT_TRUE(writeFile(name, "HEAD\r\n\r\nILC031-121530-\r\none\r\n$$\r\n\r\nILC043-121530-\r\ntwo\r\n$$\r\n"));
  const ProductParts split = SplitStoredProduct(name);
  ASSERT_TRUE(split.written);
  EXPECT_EQ(split.header, "HEAD\r\n");
  ASSERT_EQ(split.parts.size(), 2);
  EXPECT_EQ(split.parts[0], "\r\nILC031-121530-\r\none\r\n$$");
  EXPECT_EQ(split.parts[1], "\r\n\r\nILC043-121530-\r\ntwo\r\n$$");
  EXPECT_EQ(split.trailer, "\r\n");
  EXPECT_EQ(readFile(Name("201105121530LOTTOR2.TXT")), "HEAD\r\n\r\n\r\nILC043-121530-\r\ntwo\r\n$$\r\n\r\n");
}

// At most 100 parts: the segments past the hundredth stay with the last
// part, so none of their codes is lost.
TEST_F(StoreTest, MoreThanAHundredSegments) {
  QByteArray text = "FPUS53 KLOT 121445\r\n";
  for (int i = 0; i < 150; ++i)
    text += QStringLiteral("ILZ%1-121530-\r\nsegment %2\r\n$$\r\n")
                .arg(i % 900 + 1, 3, 10, QLatin1Char('0'))
                .arg(i)
                .toLatin1();
  Incoming(text);
  QString stored;
  ProductParts split;
  ASSERT_EQ(StoreProduct(Name("201105121530LOTNOW.TXT"), &stored, &split), StoreResult::Stored);
  ASSERT_EQ(split.parts.size(), 100);
  EXPECT_FALSE(QFile::exists(Name("201105121530LOTNOW101.TXT")));
  const QByteArray last = readFile(Name("201105121530LOTNOW100.TXT"));
  EXPECT_TRUE(last.contains("segment 99\r\n"));
  EXPECT_TRUE(last.contains("ILZ150-121530-\r\nsegment 149"));
  EXPECT_TRUE(split.parts[99].contains("segment 149"));
}

// A "$$" segment without a UGC line in a product that has them is no part
// of its own (it would concern every user); it stays with the part before.
TEST_F(StoreTest, SegmentsWithoutAUgcLineStayWithThePartBefore) {
  QByteArray text = "WWUS53 KLOT 121445\r\nILZ001-121530-\r\nfirst\r\n$$\r\n";
  for (int i = 0; i < 20000; ++i) text += "$$\r\n";
  text += "ILZ002-121530-\r\nsecond\r\n$$\r\nnot a part\r\n$$\r\n";
  Incoming(text);
  ProductParts split;
  ASSERT_EQ(StoreProduct(Name("201105121530LOTNOW.TXT"), nullptr, &split), StoreResult::Stored);
  EXPECT_EQ(split.parts.size(), 2);
  EXPECT_TRUE(readFile(Name("201105121530LOTNOW2.TXT")).contains("second\r\n$$\r\nnot a part"));
}

TEST_F(StoreTest, AMissingFolderIsCreated) {
  Incoming(Product("a product arriving before the folder exists"));
  EXPECT_FALSE(QFileInfo::exists(WarningsFolder()));
  EXPECT_EQ(FileExists(Name("201105121530LOTTOR.TXT")), StoreResult::Stored);
  EXPECT_TRUE(QFile::exists(Name("201105121530LOTTOR.TXT")));
}

// A folder that cannot be written: the product is not taken for a
// duplicate, and the next check stores it.
TEST_F(StoreTest, AnUnwritableFolderLosesNothing) {
  const QByteArray product = Product("a tornado warning that must not be lost");
  Incoming(product);
  ASSERT_TRUE(writeFile(WarningsFolder(), "a file where the folder should be"));
  EXPECT_EQ(StoreProduct(Name("201105121530LOTTOR.TXT"), nullptr), StoreResult::Failed);
  EXPECT_EQ(readFile(TempWarnPath()), product);
  EXPECT_TRUE(readFile(LogFilePath()).contains("Cannot store"));
  QFile::remove(WarningsFolder());
  EXPECT_EQ(StoreProduct(Name("201105121530LOTTOR.TXT"), nullptr), StoreResult::Stored);
  EXPECT_EQ(readFile(Name("201105121530LOTTOR.TXT")), product);
}

// A full disk (here: a file size limit) stops the write half-way: nothing
// half-written is left to pass for the product later.
TEST_F(StoreTest, AFullDiskLosesNothing) {
  QByteArray product = Product(QByteArray(20000, 'x').constData());
  Incoming(product);
  QDir().mkpath(WarningsFolder());
  struct rlimit old {};
  getrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old;
  small.rlim_cur = 4096;
  setrlimit(RLIMIT_FSIZE, &small);
  const StoreResult full = StoreProduct(Name("201105121530LOTTOR.TXT"), nullptr);
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, SIG_DFL);
  EXPECT_EQ(full, StoreResult::Failed);
  EXPECT_EQ(Stored(), QStringList()) << "no partial file in the store";
  EXPECT_EQ(StoreProduct(Name("201105121530LOTTOR.TXT"), nullptr), StoreResult::Stored) << "not a duplicate";
  EXPECT_EQ(readFile(Name("201105121530LOTTOR.TXT")), product);
}

// Parts that cannot be written take the stored product out again.
TEST_F(StoreTest, AFailedSplitIsRolledBack) {
  Incoming("HEAD\r\nILC031-121530-\r\none\r\n$$\r\nILC043-121530-\r\ntwo\r\n$$\r\n");
  ASSERT_TRUE(QDir().mkpath(Name("201105121530LOTTOR2.TXT")));  // the second part cannot be written
  EXPECT_EQ(StoreProduct(Name("201105121530LOTTOR.TXT"), nullptr), StoreResult::Failed);
  EXPECT_FALSE(QFile::exists(Name("201105121530LOTTOR.TXT")));
  EXPECT_FALSE(QFile::exists(Name("201105121530LOTTOR1.TXT")));
  QDir(Name("201105121530LOTTOR2.TXT")).removeRecursively();
  ProductParts split;
  EXPECT_EQ(StoreProduct(Name("201105121530LOTTOR.TXT"), nullptr, &split), StoreResult::Stored);
  EXPECT_EQ(split.parts.size(), 2);
}

}  // namespace

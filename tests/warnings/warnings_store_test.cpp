// The warnings store: duplicates, suffixes, the cut into parts, and
// failures that must never lose a product.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <functional>

#include "platform/clock.h"
#include "platform/program_folder.h"
#include "shell/program_state.h"
#include "store_settled.h"
#include "support/test_env.h"
#include "support/wait.h"
#include "warnings/intake_files.h"
#include "warnings/product_decoder.h"
#include "warnings/warning_lists.h"
#include "warnings/warnings_store.h"

using testing_support::readFile;
using testing_support::writeFile;

namespace {

class StoreTest : public ::testing::Test {
 protected:
  QString Name(const char* n) const { return WarningsFolder() + "/" + n; }
  QStringList Stored() const { return QDir(WarningsFolder()).entryList(QDir::Files, QDir::Name); }
  // Stores a product as the check does: under the name or its first free
  // namesake, unless a namesake holds it.
  StoreResult Store(const QString& name, const QByteArray& text, QString* suffix = nullptr, QString* why = nullptr) {
    QString free;
    const StoreResult found = FindStoreName(name, text, &free, suffix);
    if (found != StoreResult::Stored) return found;
    platform::DeferredSync durable;
    return WriteStoreFile(free, text, durable, why) ? StoreResult::Stored : StoreResult::Failed;
  }
  testing_support::ScopedProgramEnv env;
};

QByteArray Product(const char* body) {
  return QByteArray("\r\n123 \r\nWFUS53 KLOT 121445\r\nTORLOT\r\nILC031-121530-\r\n") + body + "\r\n$$\r\n";
}

decoder::Segments Cut(const QByteArray& text) {
  return decoder::SplitSegments(std::string_view(text.constData(), size_t(text.size())));
}

TEST_F(StoreTest, DuplicatesAndNamesakes) {
  const QString name = Name("201105121530LOTTOR.TXT");
  QString suffix = "stale";
  EXPECT_EQ(Store(name, Product("first text of the warning, long enough to matter"), &suffix), StoreResult::Stored);
  EXPECT_EQ(suffix, "");
  EXPECT_EQ(Store(name, Product("first text of the warning, long enough to matter")), StoreResult::Duplicate)
      << "the same product again";

  EXPECT_EQ(Store(name, Product("second text, a different product under the same name"), &suffix), StoreResult::Stored);
  EXPECT_EQ(suffix, "_2_");
  EXPECT_EQ(Store(name, Product("third text, yet another product under the same name"), &suffix), StoreResult::Stored);
  EXPECT_EQ(suffix, "_3_");
  EXPECT_EQ(Store(name, Product("second text, a different product under the same name"), &suffix),
            StoreResult::Duplicate);
  EXPECT_EQ(suffix, "_2_");
  EXPECT_EQ(Stored(),
            QStringList({"201105121530LOTTOR.TXT", "201105121530LOTTOR_2_.TXT", "201105121530LOTTOR_3_.TXT"}));
  EXPECT_EQ(readFile(Name("201105121530LOTTOR_2_.TXT")),
            Product("second text, a different product under the same name"));

  // A text shorter than 20 characters has an empty excerpt: a duplicate of any namesake.
  EXPECT_EQ(Store(name, "short"), StoreResult::Duplicate);
}

// A product is compared with every namesake in the store before a free
// name is taken, wherever the numbers have gaps (a namesake expired or
// deleted while a later one stays): one stored under any of them is not
// stored again.  What cannot be read there is set aside, and the first
// free name is taken only after all were looked at.
TEST_F(StoreTest, EveryNamesakeIsComparedBeforeAFreeNameIsTaken) {
  const QByteArray ours = Product("the statement stored before under one of the namesakes");
  const QByteArray other = Product("another statement of the same office and minute");
  const QByteArray tooLarge;  // a file past the reading cap: cannot be read
  const struct {
    const char* what;
    std::vector<std::pair<int, const QByteArray*>> stored;  // namesake number (1: the bare name) and text
    StoreResult result;
    const char* suffix;  // of the namesake that holds it, or of the name it goes under
  } cases[] = {
      {"the bare name gone, _2_ holds it", {{2, &ours}}, StoreResult::Duplicate, "_2_"},
      {"the bare name gone, _2_ another, _3_ holds it", {{2, &other}, {3, &ours}}, StoreResult::Duplicate, "_3_"},
      {"_2_ gone, _3_ holds it", {{1, &other}, {3, &ours}}, StoreResult::Duplicate, "_3_"},
      {"_2_ gone, _3_ another", {{1, &other}, {3, &other}}, StoreResult::Stored, "_2_"},
      {"the bare name gone, _3_ another", {{3, &other}}, StoreResult::Stored, ""},
      {"_2_ cannot be read, _3_ holds it", {{2, &tooLarge}, {3, &ours}}, StoreResult::Duplicate, "_3_"},
      {"_2_ cannot be read, _3_ another", {{1, &other}, {2, &tooLarge}, {3, &other}}, StoreResult::Stored, "_2_"},
      {"many namesakes with gaps, _41_ holds it",
       {{1, &other}, {2, &other}, {5, &other}, {6, &other}, {17, &other}, {40, &other}, {41, &ours}},
       StoreResult::Duplicate,
       "_41_"},
      {"many namesakes with gaps, none holds it",
       {{1, &other}, {2, &other}, {3, &other}, {5, &other}, {17, &other}, {40, &other}},
       StoreResult::Stored,
       "_4_"},
  };
  const QString name = Name("201807192130DMXSVS.TXT");
  auto named = [&name](int n) {
    return n == 1 ? name : name.left(name.size() - 4) + QStringLiteral("_%1_.TXT").arg(n);
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    QDir(WarningsFolder()).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(WarningsFolder()));
    QStringList unreadable;
    for (const auto& [n, text] : c.stored) {
      if (text == &tooLarge) {
        QFile file(named(n));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.resize(platform::kReadCap + 1));
        unreadable << QFileInfo(named(n)).fileName();
      } else {
        ASSERT_TRUE(writeFile(named(n), *text));
      }
    }
    const QStringList before = Stored();
    QString suffix = "stale", free;
    EXPECT_EQ(FindStoreName(name, ours, &free, &suffix), c.result);
    EXPECT_EQ(suffix, c.suffix);
    if (c.result == StoreResult::Stored) {
      EXPECT_EQ(free, name.left(name.size() - 4) + c.suffix + ".TXT");
      EXPECT_FALSE(QFileInfo::exists(free));
    }
    // Nothing else changed: only what cannot be read was set aside.
    QStringList after = before;
    for (const QString& aside : unreadable) after.replace(after.indexOf(aside), aside + ".damaged");
    after.sort();
    QStringList now = Stored();
    now.sort();
    EXPECT_EQ(now, after);
  }
}

TEST_F(StoreTest, CutsARealProductIntoParts) {
  // Winter storm warning of 31 December 2014: six segments, amended.
  const QByteArray text = readFile(QStringLiteral(GALECREST_TEST_FIXTURES "/WSWOUN_201412310932_AAA.txt"))
                              .replace("WWUS44 KOUN 310932 AAA", "WWUS44 KOUN 310932 AAB");
  const decoder::DecodedProduct product = decoder::DecodeProduct(
      std::string_view(text.constData(), size_t(text.size())), "WSWOUN", platform::clock(), true);
  const decoder::Segments& split = product.segments;
  ASSERT_EQ(split.parts.size(), 6u);
  for (size_t k = 0; k < 6; ++k) {
    const QByteArray part = split.FileText(split.parts[k]);
    EXPECT_TRUE(part.startsWith(split.header)) << k;
    EXPECT_TRUE(part.endsWith("$$" + split.trailer + "\r\n")) << k;
    EXPECT_TRUE(split.PartText(split.parts[k]).startsWith("\r\n")) << k;
    EXPECT_EQ(part.count("$$"), 1) << k;
  }
  EXPECT_TRUE(split.header.contains("WWUS44 KOUN 310932 AAB\r\nWSWOUN"));
  EXPECT_TRUE(split.PartText(split.parts[0]).contains("OKZ036-037-TXZ083-085-311500-"));
  EXPECT_TRUE(split.PartText(split.parts[5]).contains("OKZ004>012-014>017-311500-"));
}

TEST_F(StoreTest, CutEdgeCases) {
  struct Case {
    const char* what;
    QByteArray text;
    size_t parts;
  } cases[] = {
      {"no \"$$\"", "HEAD\r\nILC031-121530-\r\ntext\r\n", 0},
      {"no UGC line", "HEAD\r\ntext\r\n$$\r\n", 0},
      {"a UGC line as the last line", "HEAD\r\ntext\r\nILC031-121530-", 0},
      {"two segments", "HEAD\r\n\r\nILC031-121530-\r\none\r\n$$\r\n\r\nILC043-121530-\r\ntwo\r\n$$\r\n", 2},
      {"lines after the last $$ are never a part", "HEAD\r\nILC031-121530-\r\none\r\n$$\r\nILC043-121530-\r\nx\r\n", 1},
      {"an empty file", "", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(Cut(c.text).parts.size(), c.parts) << c.what;
  // Blank lines before the first UGC line go into the header; those between
  // a "$$" and the next UGC line open the next part.
  const decoder::Segments split = Cut("HEAD\r\n\r\nILC031-121530-\r\none\r\n$$\r\n\r\nILC043-121530-\r\ntwo\r\n$$\r\n");
  EXPECT_EQ(split.header, "HEAD\r\n");
  ASSERT_EQ(split.parts.size(), 2u);
  EXPECT_EQ(split.PartText(split.parts[0]), "\r\nILC031-121530-\r\none\r\n$$");
  EXPECT_EQ(split.PartText(split.parts[1]), "\r\n\r\nILC043-121530-\r\ntwo\r\n$$");
  EXPECT_EQ(split.trailer, "\r\n");
  EXPECT_EQ(split.FileText(split.parts[1]), "HEAD\r\n\r\n\r\nILC043-121530-\r\ntwo\r\n$$\r\n\r\n");
  EXPECT_EQ(PartFileName(Name("201105121530LOTTOR_2_.TXT"), 2), Name("201105121530LOTTOR_2_2.TXT"));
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
  const decoder::Segments split = Cut(text);
  ASSERT_EQ(split.parts.size(), 100u);
  const QByteArray last = split.FileText(split.parts[99]);
  EXPECT_TRUE(last.contains("segment 99\r\n"));
  EXPECT_TRUE(last.contains("ILZ150-121530-\r\nsegment 149"));
}

// A "$$" segment without a UGC line in a product that has them is no part
// of its own (it would concern every user); it stays with the part before.
TEST_F(StoreTest, SegmentsWithoutAUgcLineStayWithThePartBefore) {
  QByteArray text = "WWUS53 KLOT 121445\r\nILZ001-121530-\r\nfirst\r\n$$\r\n";
  for (int i = 0; i < 20000; ++i) text += "$$\r\n";
  text += "ILZ002-121530-\r\nsecond\r\n$$\r\nnot a part\r\n$$\r\n";
  const decoder::Segments split = Cut(text);
  ASSERT_EQ(split.parts.size(), 2u);
  EXPECT_TRUE(split.FileText(split.parts[1]).contains("second\r\n$$\r\nnot a part"));
}

TEST_F(StoreTest, AMissingFolderIsCreated) {
  EXPECT_FALSE(QFileInfo::exists(WarningsFolder()));
  EXPECT_EQ(Store(Name("201105121530LOTTOR.TXT"), Product("a product arriving before the folder exists")),
            StoreResult::Stored);
  EXPECT_TRUE(QFile::exists(Name("201105121530LOTTOR.TXT")));
}

// A folder that cannot be written: the product is not taken for a
// duplicate, and the next check stores it.
TEST_F(StoreTest, AnUnwritableFolderLosesNothing) {
  const QByteArray product = Product("a tornado warning that must not be lost");
  ASSERT_TRUE(writeFile(WarningsFolder(), "a file where the folder should be"));
  QString why;
  EXPECT_EQ(Store(Name("201105121530LOTTOR.TXT"), product, nullptr, &why), StoreResult::Failed);
  EXPECT_FALSE(why.isEmpty());
  QFile::remove(WarningsFolder());
  EXPECT_EQ(Store(Name("201105121530LOTTOR.TXT"), product), StoreResult::Stored);
  EXPECT_EQ(readFile(Name("201105121530LOTTOR.TXT")), product);
}

// A full disk (here: a file size limit) stops the write half-way: nothing
// half-written is left to pass for the product later.
TEST_F(StoreTest, AFullDiskLosesNothing) {
  const QByteArray product = Product(QByteArray(20000, 'x').constData());
  QDir().mkpath(WarningsFolder());
  struct rlimit old {};
  getrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old;
  small.rlim_cur = 4096;
  setrlimit(RLIMIT_FSIZE, &small);
  QString why;
  const StoreResult full = Store(Name("201105121530LOTTOR.TXT"), product, nullptr, &why);
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, SIG_DFL);
  EXPECT_EQ(full, StoreResult::Failed);
  EXPECT_FALSE(why.isEmpty());
  EXPECT_EQ(Stored(), QStringList()) << "no partial file in the store";
  EXPECT_EQ(Store(Name("201105121530LOTTOR.TXT"), product), StoreResult::Stored) << "not a duplicate";
  EXPECT_EQ(readFile(Name("201105121530LOTTOR.TXT")), product);
}

// A part that cannot be written takes the product's files written before it
// out of the store again, so that the next check takes the product in anew.
TEST_F(StoreTest, AFailedPartTakesItsProductOutAgain) {
  const QByteArray text = "HEAD\r\nILC031-121530-\r\none\r\n$$\r\nILC043-121530-\r\ntwo\r\n$$\r\n";
  const decoder::Segments split = Cut(text);
  ASSERT_EQ(split.parts.size(), 2u);
  const QString stored = Name("201105121530LOTTOR.TXT");
  ASSERT_TRUE(QDir().mkpath(WarningsFolder()));
  // The second part, larger than the product, finds the disk full.
  const QByteArray second = split.FileText(split.parts[1]) + QByteArray(200, ' ');
  CheckRun run;
  struct rlimit old {};
  getrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old;
  small.rlim_cur = rlim_t(text.size() + 1);
  setrlimit(RLIMIT_FSIZE, &small);
  bool thrown = false;
  try {
    KeptFiles kept{run, {}};
    kept.Write(stored, text);
    kept.Write(PartFileName(stored, 1), split.FileText(split.parts[0]));
    kept.Write(PartFileName(stored, 2), second);
  } catch (const CheckFault&) {
    thrown = true;
  }
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, SIG_DFL);
  EXPECT_TRUE(thrown);
  EXPECT_FALSE(run.writeFailure.isEmpty());
  EXPECT_EQ(Stored(), QStringList()) << "nothing of the product is left";
  EXPECT_EQ(FindStoreName(stored, text, nullptr), StoreResult::Stored) << "not a duplicate";
}

// The storm reports are listed again only when someone else changed the
// names in warnings/; what the program writes or removes there itself is
// taken in at once by its names.  So a report whose bytes were changed in
// place (which no look at the folder's names tells) keeps what the record
// read of it through the program's own changes, and is read again once
// someone else's change, before, after or while the program's own is
// under way, has the reports listed again.
TEST_F(StoreTest, StormReportsTakeTheProgramsOwnChangesAtOnce) {
  gLocationSet = LocationSet{};
  gLocationSet.countyCodes = {"IAC169"};
  const QByteArray lsr = readFile(QStringLiteral(GALECREST_TEST_FIXTURES "/LSROUN_202405012113.txt"));
  ASSERT_TRUE(lsr.contains("LSROUN\n"));
  auto report = [&lsr](const char* code) {
    return QByteArray(lsr).replace("LSROUN\n", "LSROUN\n" + QByteArray(code) + "-021200-\n");
  };
  const QString a = "202405021200OUNLSR.TXT", b = "202405021200OUNLSR1.TXT", c = "202405021200OUNLSR2.TXT",
                d = "202405021200OUNLSR_2_.TXT";
  auto path = [](const QString& name) { return WarningsFolder() + "/" + name; };
  auto own = [&](const QString& name) {
    platform::DeferredSync durable;
    EXPECT_TRUE(WriteStoreFile(path(name), report("IAC169"), durable));
  };
  auto someoneElses = [&](const QString& name) { EXPECT_TRUE(writeFile(path(name), report("IAC169"))); };
  auto listed = [] {
    QStringList names;
    for (const QString& file : CurrentStormReports(202405012200)) names << QFileInfo(file).fileName();
    return names;
  };
  const struct {
    const char* what;
    std::function<void()> change;
    QStringList listed;
  } cases[] = {
      {"the program's own write", [&] { own(c); }, {a, b, c}},
      {"the program's own removal", [&] { EXPECT_TRUE(RemoveStoreFile(path(b))); }, {a}},
      {"someone else's write after the program's own",
       [&] {
         own(c);
         someoneElses(d);
       },
       {b, c, d}},
      {"someone else's write before the program's own",
       [&] {
         someoneElses(d);
         own(c);
       },
       {b, c, d}},
      {"someone else's write while the program's own is under way",
       [&] {
         StoreChange underWay;
         own(c);
         someoneElses(d);
       },
       {b, c, d}},
      {"someone else's removal while the program's own is under way",
       [&] {
         StoreChange underWay;
         EXPECT_TRUE(QFile::remove(path(b)));
         own(c);
       },
       {c}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    QDir(WarningsFolder()).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(WarningsFolder()));
    someoneElses(a);
    someoneElses(b);
    ASSERT_TRUE(testing_support::WaitUntil(StoreFolderSettled));
    ASSERT_EQ(listed(), QStringList({a, b}));
    // Report a rewritten in place for another county.
    ASSERT_TRUE(writeFile(path(a), report("IAC001")));
    k.change();
    EXPECT_EQ(listed(), k.listed);
  }
  gLocationSet = LocationSet{};
}

}  // namespace

// The bookmark list: bookmarks.ini as every reader takes it, the file
// written back, the stored copies by header, and the pacing of the check.
#include <gtest/gtest.h>

#include <QDir>

#include "library/bookmark_check.h"
#include "library/bookmarks.h"
#include "library/product_retrieval.h"
#include "platform/file_roads.h"
#include "platform/program_folder.h"
#include "platform/text_file.h"
#include "shell/log.h"
#include "shell/main_frame.h"
#include "shell/program_settings.h"
#include "shell/program_state.h"
#include "support/product_server.h"
#include "support/test_env.h"
#include "support/wait.h"

using testing_support::Await;
using testing_support::ProductServer;
using testing_support::readFile;
using testing_support::writeFile;

namespace {

// Tests the bookmark list from the line parser up. ParseBookmarks is checked line by line, then
// the BookmarkList singleton is loaded from a fixture file, saved back and edited while a
// MenuFrame records the captions it is sent. BookmarkListTest makes the copy folder and installs
// its frame before each test. Afterwards it removes bookmarks.ini and reloads, so the singleton
// does not carry one test's items into the next. BookmarkCheckTest adds a local product server and
// a caption-recording frame on top, to watch the check's progress and what the add command is
// offered.
QByteArray LibraryFixture(const char* name) { return readFile(QStringLiteral(GALECREST_LIBRARY_FIXTURES "/") + name); }
// Reads from the shared test fixture folder, while LibraryFixture reads the library's own folder;
// both folders are named by build macros.
QByteArray Fixture(const char* name) { return readFile(QStringLiteral(GALECREST_TEST_FIXTURES "/") + name); }

TEST(BookmarkLines, WhatALineHolds) {
  // The rows show the rules: the header ends at " - ", the description is trimmed and ends at the
  // first semicolon, and only upper-case P, S and E after it set flags, in any order and among
  // other characters. A line without a semicolon keeps the rest as description with no flags; a
  // blank header, or nothing after the dash, gives no bookmark.
  const struct {
    const char* line;
    bool holds;
    const char* header;
    const char* description;
    bool print, save, email;
  } cases[] = {
      {"AFDLOTIL - Area Forecast Discussion;PSE", true, "AFDLOTIL", "Area Forecast Discussion", true, true, true},
      {"AFDLOTIL - Area Forecast Discussion;ESP", true, "AFDLOTIL", "Area Forecast Discussion", true, true, true},
      {"AFDLOTIL - Area Forecast Discussion;x E", true, "AFDLOTIL", "Area Forecast Discussion", false, false, true},
      {"AFDLOTIL - Discussion; pse", true, "AFDLOTIL", "Discussion", false, false, false},
      {"AFDLOTIL -   Discussion  ;S", true, "AFDLOTIL", "Discussion", false, true, false},
      {"AFDLOTIL - no semicolon P", true, "AFDLOTIL", "no semicolon P", false, false, false},
      {"AFDLOTIL - ;P", true, "AFDLOTIL", "", true, false, false},
      {"AFDLOTIL - a;b;P", true, "AFDLOTIL", "a", true, false, false},
      {"abc", false, "", "", false, false, false},
      {"AFDLOTIL", false, "", "", false, false, false},
      {"AFDLOTIL -", false, "", "", false, false, false},
      {"          - no header;P", false, "", "", false, false, false},
      {"", false, "", "", false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    // ParseBookmarks takes a list of lines and simply leaves out a line that holds no bookmark, so
    // each row yields one item or none.
    const QList<Bookmark> parsed = ParseBookmarks({c.line});
    // ASSERT ends the whole test at the first row with the wrong count, before parsed[0] would be
    // read from an empty list.
    ASSERT_EQ(parsed.size(), c.holds ? 1 : 0);
    if (!c.holds) continue;
    EXPECT_EQ(parsed[0].header, c.header);
    EXPECT_EQ(parsed[0].description, c.description);
    EXPECT_EQ(parsed[0].print, c.print);
    EXPECT_EQ(parsed[0].save, c.save);
    EXPECT_EQ(parsed[0].email, c.email);
  }
}

class BookmarkListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The copy folder must exist before a test writes a stored copy into it.
    ASSERT_TRUE(QDir().mkpath(BookmarkList::CopyFolder()));
    // Routes the list's menu captions to MenuFrame so they can be compared with Captions().
    SetFrame(&frame);
  }
  void TearDown() override {
    SetFrame(nullptr);
    // Passes whether the file was removed or never written; the following Load then reads with no
    // file present and replaces this test's items.
    ASSERT_TRUE(QFile::remove(BookmarkList::FilePath()) || !QFile::exists(BookmarkList::FilePath()));
    BookmarkList::Instance().Load();
  }
  class MenuFrame : public SilentFrame {
   public:
    void SetBookmarkCaptions(const QStringList& captions) override { menu = captions; }
    QStringList menu;
  };
  // Declared before frame, so the program environment is built first and torn down last.
  testing_support::ScopedProgramEnv env;
  MenuFrame frame;
};

TEST_F(BookmarkListTest, EveryReaderGetsTheSameBookmarks) {
  const QByteArray file = LibraryFixture("bookmarks.ini");
  ASSERT_TRUE(writeFile(BookmarkList::FilePath(), file));
  BookmarkList& list = BookmarkList::Instance();
  list.Load();
  // 34 lines, of which three hold no bookmark (short, empty): past the first
  // of them the menu and the list still agree line for line.
  ASSERT_EQ(list.Count(), 31);
  EXPECT_EQ(gBookmarkCount, 31);
  // One caption per loaded bookmark, so a skipped line shifts nothing between menu and list.
  EXPECT_EQ(frame.menu, list.Captions());
  EXPECT_EQ(list.Items()[4].header, "ZFPOUNOK") << "the line after the short one";
  EXPECT_EQ(list.Items()[4].description, "Zone Forecast OUN");
  // A caption is the time ("--.----" when no copy is stored), two blanks, then "header -
  // description".
  EXPECT_EQ(frame.menu[4], "--.----  ZFPOUNOK - Zone Forecast OUN");
  EXPECT_EQ(list.Items().last().header, "AFDILNOH");
  const QString log = QString::fromLatin1(readFile(LogFilePath()));
  EXPECT_TRUE(log.contains("Line 5 of bookmarks.ini holds no bookmark: abc")) << log.toStdString();
  EXPECT_TRUE(log.contains("holds no bookmark: HWOLOT")) << log.toStdString();

  // Written back, the bookmarks are the same; a well-formed file comes back byte for byte.
  ASSERT_TRUE(list.Save());
  const QByteArray written = readFile(BookmarkList::FilePath());
  // Re-parsing the written lines must give equal items, so Save writes back every field
  // ParseBookmarks reads.
  EXPECT_EQ(ParseBookmarks(platform::splitLines(written)), list.Items());
  list.Load();
  ASSERT_TRUE(list.Save());
  // A second load and save must reproduce the first written bytes exactly.
  EXPECT_EQ(readFile(BookmarkList::FilePath()), written);
  // Each line ends in CRLF and the flags are written back as letters after the semicolon.
  EXPECT_TRUE(written.endsWith("AFDILNOH - Area Forecast Discussion ILN;S\r\n"));
  EXPECT_FALSE(QFile::exists(platform::asidePath(BookmarkList::FilePath())));
}

TEST_F(BookmarkListTest, ChangesAreWrittenAtOnceAndCopiesAreKeyedByTheWholeHeader) {
  ASSERT_TRUE(writeFile(BookmarkList::FilePath(),
                        "WSWOUNOK - Winter Weather Norman;P\r\nWSWOUNXX - Not the same product;\r\n"));
  // Both headers share their first six characters; each keeps its own copy.
  const QString copy = BookmarkCopyPath(BookmarkList::CopyFolder(), 201501020959, "WSWOUNOK");
  // The copy's name is the twelve-digit time followed by the full header, inside the bookmarks
  // folder.
  EXPECT_TRUE(copy.endsWith("/bookmarks/201501020959WSWOUNOK.txt"));
  ASSERT_TRUE(writeFile(copy, Fixture("WSWOUN_201501020959.txt")));
  BookmarkList& list = BookmarkList::Instance();
  list.Load();
  EXPECT_EQ(BookmarkCopies(BookmarkList::CopyFolder(), "WSWOUNOK"), QStringList({copy}));
  EXPECT_TRUE(BookmarkCopies(BookmarkList::CopyFolder(), "WSWOUNXX").isEmpty());
  // Load sets a time only for a bookmark whose header has a stored copy; the other keeps the
  // placeholder.
  EXPECT_NE(list.Items()[0].time, "--.----");
  EXPECT_EQ(list.Items()[1].time, "--.----");

  auto file = [] { return QString::fromLatin1(readFile(BookmarkList::FilePath())); };
  Bookmark added{"AFDLOTIL", "Chicago discussion", false, true, true};
  // Each change is written to the file at once, which file() rereads after every call; the save
  // and email flags come out as "SE".
  list.Add(added);
  EXPECT_EQ(gBookmarkCount, 3);
  EXPECT_TRUE(file().endsWith("AFDLOTIL - Chicago discussion;SE\r\n"));
  // After the swap the Norman bookmark sits at index 2 and loses its time, even though its copy is
  // still on disk.
  list.Swap(0, 2);
  EXPECT_TRUE(file().startsWith("AFDLOTIL - Chicago discussion;SE\r\n"));
  EXPECT_EQ(frame.menu[2], "--.----  WSWOUNOK - Winter Weather Norman") << "a move clears the time";
  list.Replace(1, {"WSWOUNXX", "Renamed", true, false, false});
  EXPECT_TRUE(file().contains("WSWOUNXX - Renamed;P\r\n"));
  // Index 2 is the Norman bookmark after the swap, so removing it deletes its stored copy too.
  list.Remove(2);
  EXPECT_EQ(gBookmarkCount, 2);
  EXPECT_FALSE(QFile::exists(copy)) << "the removed bookmark's copy goes with it";
  EXPECT_EQ(file(), "AFDLOTIL - Chicago discussion;SE\r\nWSWOUNXX - Renamed;P\r\n");
  EXPECT_EQ(frame.menu, list.Captions());
}

// The check's progress in the caption, and what the add command is offered
// after a version was shown, against a real product server.
class BookmarkCheckTest : public BookmarkListTest {
 protected:
  void SetUp() override {
    BookmarkListTest::SetUp();
    ASSERT_TRUE(server.IsListening());
    // Replaces the base class's menu frame, so in these tests captions reach CaptionFrame and not
    // MenuFrame.
    SetFrame(&captions);
    OptionsForTests().dataSource = DataSource::Internet;
    // Only the primary server URL is set; the other two slots stay empty.
    gServerURLs = {server.PrimaryUrl(), QString(), QString()};
    // The pacer and the stop flag are globals, reset so one check's state cannot leak into the
    // next test.
    gBookmarkPacer = {};
    gStopRequested = false;
  }
  class CaptionFrame : public SilentFrame {
   public:
    void SetCaption(const QString& caption) override { captions << caption; }
    QStringList captions;
  };
  ProductServer server;
  CaptionFrame captions;
};

TEST_F(BookmarkCheckTest, TheProgressRoundsHalvesToEven) {
  QByteArray file;
  // Eight bookmarks, AFDXX1IL to AFDXX8IL, none of which the server holds.
  for (int i = 1; i <= 8; ++i) file += QStringLiteral("AFDXX%1IL - Discussion %1;\r\n").arg(i).toLatin1();
  ASSERT_TRUE(writeFile(BookmarkList::FilePath(), file));
  BookmarkList::Instance().Load();
  Await(CheckBookmarks(), 60000);  // none of them on the server: each is passed over
  QStringList percents;
  // Takes the text between "..." and "%" from each caption.
  for (const QString& caption : captions.captions) percents << caption.section("...", 1).section('%', 0, 0);
  // One caption per bookmark at k/8 of 100: 12.5, 37.5, 62.5 and 87.5 round to the even neighbour,
  // giving 12, 38, 62 and 88.
  EXPECT_EQ(percents, QStringList({"12", "25", "38", "50", "62", "75", "88", "100"}));
  EXPECT_EQ(captions.captions[0], " Galecrest  [Checking for new bookmarks...12% Done]");
  // The check leaves the pacer busy when it ends.
  EXPECT_TRUE(gBookmarkPacer.busy);
}

TEST_F(BookmarkCheckTest, AnOlderVersionOnDisplayIsOfferedByItsPlainIdentifier) {
  server.AddDocument("1_WSWOUNOK", Fixture("WSWOUN_201501010941_AAA.txt"));
  // The "1_" prefix asks for an older version, yet gLastRequest records the plain header, which is
  // what the offer then uses.
  EXPECT_TRUE(Await(GetProduct("1_WSWOUNOK", QString(), true, true), 60000));
  EXPECT_EQ(gLastRequest, "WSWOUNOK");
  const std::optional<BookmarkOffer> offer = OfferForAdding();
  ASSERT_TRUE(offer.has_value());
  EXPECT_EQ(offer->header, "WSWOUNOK");
  EXPECT_EQ(offer->name, "");
  // A silent retrieval (the bookmark check's) leaves it alone.
  server.AddDocument("TORDMXIA", Fixture("TORDMX_201807192054.txt"));
  // The false third argument is the silent retrieval the existing comment refers to; gLastRequest
  // keeps the earlier header.
  EXPECT_TRUE(Await(GetProduct("TORDMXIA", " - Tornado", false, true), 60000));
  EXPECT_EQ(gLastRequest, "WSWOUNOK");
}

TEST(BookmarkPacing, EveryFifthTickClearsTheBusyFlag) {
  BookmarkPacer pacer;
  pacer.busy = true;
  for (int tick = 1; tick <= 4; ++tick) {
    pacer.Tick();
    EXPECT_TRUE(pacer.busy) << tick;
  }
  // Four ticks keep busy set; the fifth clears it and resets the tick count to zero.
  pacer.Tick();
  EXPECT_FALSE(pacer.busy);
  EXPECT_EQ(pacer.ticks, 0);
}

}  // namespace

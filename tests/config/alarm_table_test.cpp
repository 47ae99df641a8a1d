// The alarm table: loading its section line by line, saving it in front of
// the rest of the file, and the shipped template.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

#include "config/alarm_table.h"
#include "platform/message_box.h"
#include "platform/program_folder.h"
#include "platform/registry.h"
#include "shell/config_file.h"
#include "shell/reg_settings.h"
#include "support/test_env.h"

using testing_support::FullDisk;
using testing_support::readFile;
using testing_support::writeFile;

namespace {

class AlarmTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // gAlarmSoundFiles is global, and a load leaves the sounds of rows it does not name untouched,
    // so each test starts with every sound entry empty instead of whatever the previous test left.
    for (auto& grid : gAlarmSoundFiles) grid.fill(QString());
    QDir().mkpath(env.home() + "/Audio");
    // The sound must exist on disk, because a line naming a missing file loads the default sound
    // instead.
    writeFile(env.home() + "/Audio/siren.wav", "RIFF");
    // Messages are collected rather than passed on, so a test can assert how many were raised and
    // how they begin. TearDown removes the handler so it does not outlive this fixture's list.
    platform::setMessageHandler([this](const QString& text, const QString&, platform::MsgIcon) { messages << text; });
  }
  void TearDown() override { platform::setMessageHandler({}); }

  // A file whose section holds the given lines.
  void WriteSection(const QStringList& lines, const QStringList& rest = {"[County/Zone Codes]", "[Email]", "[End]"}) {
    // The layout is the alarm header, its lines, then a "[Counties Selected]" line; SaveAlarm
    // needs a "[Counties" line to find where the alarm section ends. By default three more headers
    // follow, which is why a save of 41 rows counts 46 line ends.
    QByteArray out = "[Alarm Configuration]\r\n";
    for (const QString& l : lines) out += l.toUtf8() + "\r\n";
    out += "[Counties Selected]\r\n";
    for (const QString& l : rest) out += l.toUtf8() + "\r\n";
    // An ASSERT in a void helper only returns from the helper, but the failure is still recorded
    // against the test.
    ASSERT_TRUE(writeFile(config_file::ConfigPath(), out));
  }
  // The absolute path of the sound made in SetUp; cells show only its file name, siren.wav.
  QString Siren() const { return env.home() + "/Audio/siren.wav"; }

  testing_support::ScopedProgramEnv env;
  QStringList messages;
};

TEST_F(AlarmTableTest, LinesFillTheirRows) {
  const QString siren = Siren();
  struct Case {
    const char* what;
    QStringList lines;
    int grid, row;
    QStringList cells;  // columns 1 to 7
    // Columns are 1 Check, 2 Crawler, 3 Audio, 4 Sound File, 5 Print, 6 E-mail, 7 Save. A line
    // lists the name, Check, Crawler, Audio, Print, E-mail, Save, then the sound, so its fourth
    // flag lands in column 5 and its path lands in column 4 as a bare file name.
    QString sound;      // expected gAlarmSoundFiles entry
  } cases[] = {
      {"a plain local line",
       {"Flood Watches,YES,NO,YES,NO,NO,NO," + siren},
       kLocalGrid,
       8,
       {"YES", "NO", "YES", "siren.wav", "NO", "NO", "NO"},
       siren},
      {"a national line",
       {"Mesoscale Discussion,YES,YES,NO,NO,YES,YES," + siren},
       kNationalGrid,
       4,
       {"YES", "YES", "NO", "siren.wav", "NO", "YES", "YES"},
       siren},
      {"a missing sound loads the default",
       {"Tornado Warnings,YES,YES,YES,NO,NO,NO,/no/such.wav"},
       kLocalGrid,
       1,
       {"YES", "YES", "YES", "warning.wav", "NO", "NO", "NO"},
       AlarmTable::DefaultSoundPath()},
      {"an empty sound loads the default",
       {"Tornado Warnings,YES,YES,YES,NO,NO,NO,"},
       kLocalGrid,
       1,
       {"YES", "YES", "YES", "warning.wav", "NO", "NO", "NO"},
       AlarmTable::DefaultSoundPath()},
      {"case counts in names",
       {"Severe T-storm Warnings,YES,YES,YES,YES,YES,YES,"},
       kLocalGrid,
       2,
       {"", "", "", "", "", "", ""},
       ""},
      {"T-Storm warnings, T-storm watches",
       {"Severe T-storm Watches,NO,YES,NO,YES,NO,YES,"},
       kLocalGrid,
       5,
       {"NO", "YES", "NO", "warning.wav", "YES", "NO", "YES"},
       AlarmTable::DefaultSoundPath()},
      {"the later line wins",
       {"Flood Warnings,YES,YES,YES,YES,YES,YES,", "Flood Warnings,NO,NO,NO,NO,NO,NO,"},
       kLocalGrid,
       9,
       {"NO", "NO", "NO", "warning.wav", "NO", "NO", "NO"},
       AlarmTable::DefaultSoundPath()},
      {"nine fields take Save from the ninth",
       {"Flood Statements,YES,NO,NO,NO,NO,NO,,YES"},
       kLocalGrid,
       10,
       {"YES", "NO", "NO", "warning.wav", "NO", "NO", "YES"},
       AlarmTable::DefaultSoundPath()},
      {"a comma in a path cuts it",
       {"Tornado Warnings,YES,YES,YES,NO,NO,NO,/sounds/a,b.wav"},
       kLocalGrid,
       1,
       {"YES", "YES", "YES", "warning.wav", "NO", "NO", "b.wav"},
       AlarmTable::DefaultSoundPath()},
      {"other texts are kept as they stand",
       {"Civil Emergency Messages,yes,,Y,NO,NO,NO,"},
       kLocalGrid,
       14,
       {"yes", "", "Y", "warning.wav", "NO", "NO", "NO"},
       AlarmTable::DefaultSoundPath()},
      {"fewer fields leave cells empty",
       {"Tornado Watches,YES,NO"},
       kLocalGrid,
       4,
       {"YES", "NO", "", "warning.wav", "", "", ""},
       AlarmTable::DefaultSoundPath()},
  };
  // In the comma case, "/sounds/a" is read as the sound and, being missing, loads the default,
  // while "b.wav" becomes a ninth field and so fills Save. A ninth field overrides the seventh, as
  // the Flood Statements case shows.
  for (const Case& c : cases) {
    // This reset runs inside the loop because a load does not clear the sounds of unnamed rows.
    // "Severe T-storm Warnings" matches no row (row 2 is "Severe T-Storm Warnings"), so that case
    // expects "" here.
    for (auto& grid : gAlarmSoundFiles) grid.fill(QString());
    WriteSection(c.lines);
    AlarmTable table;
    ASSERT_TRUE(table.Load(config_file::ConfigPath())) << c.what;
    QStringList got;
    // Column 0 holds the row name and is left out; only the seven setting columns are compared.
    for (int col = 1; col <= 7; ++col) got << table.TextMatrix(c.grid, c.row, col);
    EXPECT_EQ(got, c.cells) << c.what;
    EXPECT_EQ(gAlarmSoundFiles[c.grid][c.row], c.sound) << c.what;
  }
}

TEST_F(AlarmTableTest, OldCombinedWatchLineSetsBothWatchRowsAndSavesThemApart) {
  // A single line under the combined watch name fills both row 4 (Tornado Watches) and row 5
  // (Severe T-storm Watches) with the same flags.
  WriteSection({"Severe T-storm/Tornado Watches,YES,YES,NO,NO,NO,YES,"});
  AlarmTable table;
  ASSERT_TRUE(table.Load(config_file::ConfigPath()));
  for (int row : {4, 5}) {
    EXPECT_TRUE(table.IsOn(kLocalGrid, row, kColCheck));
    EXPECT_TRUE(table.IsOn(kLocalGrid, row, kColSave));
  }
  // Rows the file does not name stay empty rather than taking defaults.
  EXPECT_EQ(table.TextMatrix(kLocalGrid, 1, kColCheck), "");
  ASSERT_TRUE(table.SaveAlarm(config_file::ConfigPath(), config_file::TempConfigPath()));
  const QByteArray saved = readFile(config_file::ConfigPath());
  // The save writes row 4 and then row 5 as two adjacent lines, each with the default sound path
  // because the combined line named none. The combined name is not written back.
  EXPECT_TRUE(saved.contains("\r\nTornado Watches,YES,YES,NO,NO,NO,YES," + AlarmTable::DefaultSoundPath().toUtf8() +
                             "\r\nSevere T-storm Watches,YES,YES,NO,"));
  EXPECT_FALSE(saved.contains("Severe T-storm/Tornado Watches"));
}

// Each flag cell gets YES or NO by the parity of row plus column. For example, row 1 column 1
// gives 2, even, so NO; column 2 gives YES. Two rows get siren.wav and the rest no sound.
TEST_F(AlarmTableTest, SaveThenLoadGivesTheSameTable) {
  AlarmTable table;
  for (int g = 0; g < 2; ++g) {
    for (int r = 1; r <= AlarmTable::RowCount(g); ++r) {
      for (int c = 1; c <= 7; ++c) {
        if (c != kColSoundFile) table.SetTextMatrix(g, r, c, (r + c) % 2 ? "YES" : "NO");
      }
    }
  }
  ASSERT_TRUE(table.SetSoundFile(kNationalGrid, 20, Siren()));
  ASSERT_TRUE(table.SetSoundFile(kLocalGrid, 1, Siren()));
  // An empty section still gives the file the "[Counties Selected]" line and trailing sections
  // that SaveAlarm needs in order to keep the rest.
  WriteSection({});
  ASSERT_TRUE(table.SaveAlarm(config_file::ConfigPath(), config_file::TempConfigPath()));
  const QByteArray first = readFile(config_file::ConfigPath());

  AlarmTable again;
  ASSERT_TRUE(again.Load(config_file::ConfigPath()));
  for (int g = 0; g < 2; ++g) {
    for (int r = 1; r <= AlarmTable::RowCount(g); ++r) {
      // Starting at column 0 also checks that the row names survive the round trip.
      for (int c = 0; c <= 7; ++c) {
        if (c != kColSoundFile) {
          EXPECT_EQ(again.TextMatrix(g, r, c), table.TextMatrix(g, r, c));
        }
      }
    }
  }
  EXPECT_EQ(again.TextMatrix(kLocalGrid, 1, kColSoundFile), "siren.wav");
  EXPECT_EQ(again.TextMatrix(kNationalGrid, 20, kColSoundFile), "siren.wav");
  // A row saved with no sound loads with the default, shown as warning.wav.
  EXPECT_EQ(again.TextMatrix(kLocalGrid, 2, kColSoundFile), "warning.wav");
  ASSERT_TRUE(again.SaveAlarm(config_file::ConfigPath(), config_file::TempConfigPath()));
  // Rows that named no sound now carry the default path; a third round changes nothing.
  const QByteArray second = readFile(config_file::ConfigPath());
  AlarmTable third;
  ASSERT_TRUE(third.Load(config_file::ConfigPath()));
  ASSERT_TRUE(third.SaveAlarm(config_file::ConfigPath(), config_file::TempConfigPath()));
  // The third save matching the second shows that load and save are stable once the default paths
  // are written.
  EXPECT_EQ(readFile(config_file::ConfigPath()), second);
  // The first save has 41 alarm lines (one per row, even with no sound), 2 section headers and the
  // 3 sections WriteSection adds by default, giving 46 line ends.
  EXPECT_EQ(first.count("\r\n"), 41 + 2 + 3);
}

// Text before "[Alarm Configuration]" is dropped, and the first line starting "[Counties" ends the
// section. Here "[Counties Old]" is written back as "[Counties Selected]" and everything after it
// is kept.
TEST_F(AlarmTableTest, SaveOwnsTheHeadAndKeepsTheRest) {
  ASSERT_TRUE(writeFile(config_file::ConfigPath(),
                        "a comment before\r\n[Alarm Configuration]\r\nTornado Warnings,YES,YES,YES,NO,NO,NO,\r\n"
                        "[Counties Old]\r\nCleveland,OK\r\nkept comment\r\n[County/Zone Codes]\r\n[Email]\r\n[End]"));
  AlarmTable table;
  ASSERT_TRUE(table.Load(config_file::ConfigPath()));
  ASSERT_TRUE(table.SaveAlarm(config_file::ConfigPath(), config_file::TempConfigPath()));
  auto lines = readFile(config_file::ConfigPath()).split('\n');
  EXPECT_EQ(lines[0], "[Alarm Configuration]\r");
  EXPECT_EQ(lines[1], "Tornado Warnings,YES,YES,YES,NO,NO,NO," + AlarmTable::DefaultSoundPath().toUtf8() + "\r");
  // Index 42 follows the header at 0 and the 41 rows at 1 to 41.
  EXPECT_EQ(lines[42], "[Counties Selected]\r");
  // The kept text gains a final CRLF the original lacked. Splitting on '\n' leaves an empty last
  // piece, so the join ends in "\r\n".
  EXPECT_EQ(lines.mid(43).join('\n'), "Cleveland,OK\r\nkept comment\r\n[County/Zone Codes]\r\n[Email]\r\n[End]\r\n");
  // The scratch file used by the save is gone afterwards.
  EXPECT_FALSE(QFile::exists(config_file::TempConfigPath()));

  // Without a "[Counties" line nothing is written and the message shows.
  const QByteArray broken = "[Alarm Configuration]\r\nTornado Warnings,YES\r\n";
  ASSERT_TRUE(writeFile(config_file::ConfigPath(), broken));
  // The table is saved against a file with no "[Counties" line: the save fails, the file keeps its
  // bytes, and exactly one message is raised.
  EXPECT_FALSE(table.SaveAlarm(config_file::ConfigPath(), config_file::TempConfigPath()));
  EXPECT_EQ(readFile(config_file::ConfigPath()), broken);
  ASSERT_EQ(messages.size(), 1);
  EXPECT_TRUE(messages[0].startsWith("You have either deleted, edited, or currently have open GALECREST.CFG."));
}

// temp.cfg is the writers' own scratch name: a hard or symbolic link to a
// file of the user's there, or a folder, is taken away (a folder with
// files in it moved aside), never written through; galecrest.cfg gets the
// new contents in a file of its own, and on a full disk it stays as it was.
// Either way nothing stays at temp.cfg.
TEST_F(AlarmTableTest, TheScratchFileIsNeverWrittenThrough) {
  // Two writers times four obstacles at temp.cfg times with and without a full disk gives 16 runs.
  const QString cfg = config_file::ConfigPath(), temp = config_file::TempConfigPath();
  const QString mine = env.root() + "/mine.txt";
  const QByteArray original = "my own notes\r\n";
  platform::Registry registry{env.registryPath()};
  CRegSettings settings{"Galecrest", &registry};
  const LocationSet places{{"KOUN"}, {"1"}, {"OK"}, {"1"}, {"OKC027"}, {}};
  const struct {
    const char* what;
    std::function<bool()> write;
    QByteArray written;  // a line the new contents hold
  } writers[] = {
      {"the alarm table", [&] { return AlarmTable().SaveAlarm(cfg, temp); }, "[Alarm Configuration]\r\nTornado"},
      {"the places",
       [&] {
         return config_file::WriteSettings(cfg, temp, places, {}, {}, 0, settings, config_file::FailureReport::LogOnly);
       },
       "[County/Zone Codes]\r\nOKC027\r\n"},
  };
  const struct {
    const char* what;
    std::function<bool()> make;
  } kinds[] = {
      {"a hard link to a file of the user's",
       [&] { return ::link(QFile::encodeName(mine).constData(), QFile::encodeName(temp).constData()) == 0; }},
      {"a symbolic link to a file of the user's", [&] { return QFile::link(mine, temp); }},
      {"an empty folder", [&] { return QDir().mkpath(temp); }},
      {"a folder with a file in it", [&] { return QDir().mkpath(temp) && writeFile(temp + "/inner", "x"); }},
  };
  for (const auto& writer : writers) {
    for (const auto& kind : kinds) {
      for (const bool fullDisk : {false, true}) {
        SCOPED_TRACE(std::string(writer.what) + ", " + kind.what + (fullDisk ? ", on a full disk" : ""));
        WriteSection({"Flood Watches,YES,NO,YES,NO,NO,NO,"});
        const QByteArray before = readFile(cfg);
        ASSERT_TRUE(writeFile(mine, original));
        // The obstacle is made after the config and the user's file are written, so the writer
        // finds it in place.
        ASSERT_TRUE(kind.make());
        messages.clear();
        bool written = false;
        // FullDisk lives only in this block, so the disk is full for the write alone and has room
        // again for the checks.
        if (fullDisk) {
          const FullDisk full;
          written = writer.write();
        } else {
          written = writer.write();
        }
        // A write succeeds exactly when the disk has room; on a mismatch the collected messages
        // are printed to show why.
        EXPECT_EQ(written, !fullDisk) << messages.join("\n").toStdString();
        // The user's file, reached through either kind of link, keeps its bytes in every run.
        EXPECT_EQ(readFile(mine), original);
        if (fullDisk)
          EXPECT_EQ(readFile(cfg), before);
        else
          EXPECT_TRUE(readFile(cfg).contains(writer.written)) << readFile(cfg).toStdString();
        // galecrest.cfg must not itself become a symbolic link.
        EXPECT_FALSE(QFileInfo(cfg).isSymLink());
        struct stat own {
        }, theirs{};
        ASSERT_EQ(::stat(QFile::encodeName(cfg).constData(), &own), 0);
        ASSERT_EQ(::stat(QFile::encodeName(mine).constData(), &theirs), 0);
        // Distinct inode numbers rule out a hard link between galecrest.cfg and the user's file,
        // which isSymLink cannot detect.
        EXPECT_NE(own.st_ino, theirs.st_ino) << "galecrest.cfg shares the user's file";
        // Both checks are needed because QFileInfo::exists follows a symbolic link, so a dangling
        // link would read as absent.
        EXPECT_FALSE(QFileInfo::exists(temp) || QFileInfo(temp).isSymLink()) << "something stayed at temp.cfg";
        // Only a folder with contents is moved aside to temp.cfg.damaged; the removal after it
        // clears that folder so the next run starts without it.
        const bool movedAside = QFileInfo(temp + ".damaged").isDir();
        EXPECT_EQ(movedAside, std::string(kind.what) == "a folder with a file in it");
        QDir(temp + ".damaged").removeRecursively();
      }
    }
  }
}

// A sound whose folder is named "[Counties Selected]" (kept from an older
// file or a hand edit): its line is an alarm line like any other, the load
// reads on past it, and the save keeps the location sections as they were.
TEST_F(AlarmTableTest, ASectionNameInASoundsPathIsNoSectionLine) {
  // The folder name equals the section line's text, so matching "[Counties Selected]" anywhere in
  // a line would end the section early.
  const QString odd = env.home() + "/[Counties Selected]/siren.wav";
  ASSERT_TRUE(QDir().mkpath(env.home() + "/[Counties Selected]"));
  ASSERT_TRUE(writeFile(odd, "RIFF"));
  const QStringList rest = {"Cleveland,OK", "[County/Zone Codes]",      "OKC027",
                            "[Email]",      "me@example.org,0,0,0,0,0", "[End]"};
  // The odd path is on the first alarm line and Flood Watches follows it, so reading row 8 proves
  // the load went past.
  WriteSection({"Tornado Warnings,YES,YES,YES,NO,NO,NO," + odd, "Flood Watches,YES,NO,YES,NO,NO,NO," + Siren()}, rest);
  AlarmTable table;
  ASSERT_TRUE(table.Load(config_file::ConfigPath()));
  // The full path, brackets included, is kept as the row's sound.
  EXPECT_EQ(gAlarmSoundFiles[kLocalGrid][1], odd);
  EXPECT_EQ(table.TextMatrix(kLocalGrid, 8, kColCheck), "YES") << "the lines after it are read";
  ASSERT_TRUE(table.SaveAlarm(config_file::ConfigPath(), config_file::TempConfigPath()));
  const QList<QByteArray> lines = readFile(config_file::ConfigPath()).split('\n');
  // Only whole lines are counted; the sound line ends in siren.wav, so only the real header
  // matches.
  EXPECT_EQ(lines.count("[Counties Selected]\r"), 1);
  // The count is the header, 41 rows, the counties header, the six kept lines, and the empty piece
  // after the final CRLF.
  ASSERT_EQ(lines.size(), 1 + 41 + 1 + rest.size() + 1);
  EXPECT_EQ(lines[1], "Tornado Warnings,YES,YES,YES,NO,NO,NO," + odd.toUtf8() + "\r");
  EXPECT_EQ(lines[42], "[Counties Selected]\r");
  EXPECT_EQ(lines.mid(43, rest.size()).join('\n'), rest.join("\r\n").toUtf8() + "\r");
  // Neither the load nor the save raised a message.
  EXPECT_TRUE(messages.isEmpty());
}

TEST_F(AlarmTableTest, RowsNotNamedStayEmptyAndKeepTheirSound) {
  // Set before the load, on a row the file does not name.
  gAlarmSoundFiles[kLocalGrid][3] = "/kept/from/before.wav";
  WriteSection({"Tornado Warnings,YES,YES,YES,NO,NO,NO,"});
  AlarmTable table;
  // Set before the load to show that a load clears cells rather than merging into them.
  table.SetTextMatrix(kLocalGrid, 3, kColCheck, "YES");
  ASSERT_TRUE(table.Load(config_file::ConfigPath()));
  EXPECT_EQ(table.TextMatrix(kLocalGrid, 3, kColCheck), "") << "each load starts from empty grids";
  // The name column comes from the fixed row list, not from the file.
  EXPECT_EQ(table.TextMatrix(kLocalGrid, 3, kColName), "Severe Weather Statements");
  // Unlike its cells, the sound of a row the file does not name is kept.
  EXPECT_EQ(gAlarmSoundFiles[kLocalGrid][3], "/kept/from/before.wav");
}

TEST_F(AlarmTableTest, ASoundPathWithACommaIsRefused) {
  AlarmTable table;
  // Each path holds a comma, a "[Counties" text, or a CR or LF. A comma would split the saved line
  // into more fields, as the comma case in LinesFillTheirRows shows.
  for (const char* refused : {"/home/me/sounds/storm, loud.wav", "/home/me/[Counties Selected]/siren.wav",
                              "/home/me/[Counties/siren.wav", "/home/me/two\nlines.wav", "/home/me/cr\r.wav"})
    EXPECT_FALSE(table.SetSoundFile(kLocalGrid, 1, refused)) << refused;
  // No refused path touched the entry, which is still empty from SetUp.
  EXPECT_EQ(gAlarmSoundFiles[kLocalGrid][1], "");
  EXPECT_TRUE(table.SetSoundFile(kLocalGrid, 1, Siren()));
  // The cell shows only the file name; the full path is kept in gAlarmSoundFiles.
  EXPECT_EQ(table.TextMatrix(kLocalGrid, 1, kColSoundFile), "siren.wav");
}

TEST_F(AlarmTableTest, GridsHaveTheirNamesAndFormat) {
  // The 21 local and 20 national names make up the 41 rows of a saved section.
  EXPECT_EQ(AlarmTable::RowNames(kLocalGrid).size(), 21);
  EXPECT_EQ(AlarmTable::RowNames(kNationalGrid).size(), 20);
  EXPECT_EQ(AlarmTable::RowNames(kLocalGrid)[1], "Severe T-Storm Warnings");
  // Capitals differ between row 2 (T-Storm) and row 5 (T-storm), and names match case-sensitively,
  // as LinesFillTheirRows shows.
  EXPECT_EQ(AlarmTable::RowNames(kLocalGrid)[4], "Severe T-storm Watches");
  EXPECT_TRUE(
      AlarmTable::FormatString(kLocalGrid)
          .startsWith("| Check | Crawler | Audio Alarm | Sound File | Print | E-mail | Save;|Tornado Warnings|"));
  // The national header has two spaces before Sound File, unlike the local one.
  EXPECT_TRUE(AlarmTable::FormatString(kNationalGrid).contains("Audio Alarm |  Sound File |"));
  EXPECT_TRUE(AlarmTable::FormatString(kNationalGrid).endsWith("|E Pacific Tropical Discussion"));
}

// The configuration file shipped with the program names all 41 rows with
// valid settings, and has every later section in order.
TEST_F(AlarmTableTest, ShippedConfigurationIsComplete) {
  // This reads the data file in the source tree, not a copy in the test environment.
  const QString shipped = QStringLiteral(GALECREST_SOURCE_DATA_DIR) + "/galecrest.cfg";
  AlarmTable table;
  ASSERT_TRUE(table.Load(shipped));
  for (int g = 0; g < 2; ++g) {
    for (int r = 1; r <= AlarmTable::RowCount(g); ++r) {
      // The Sound File column is excluded because it holds a file name, not a YES/NO flag.
      for (int c : {kColCheck, kColCrawler, kColAudio, kColPrint, kColEmail, kColSave}) {
        const QString cell = table.TextMatrix(g, r, c);
        EXPECT_TRUE(cell == "YES" || cell == "NO") << g << "/" << r << "/" << c;
      }
    }
  }
  const QByteArray bytes = readFile(shipped);
  // The later sections must close the shipped file in exactly this order, each with no lines of
  // its own.
  EXPECT_TRUE(
      bytes.endsWith("[Counties Selected]\r\n[County/Zone Codes]\r\n[Marine Selected]\r\n"
                     "[Marine Zone Codes]\r\n[NWS Office Headers]\r\n[NWS Count]\r\n[States]\r\n"
                     "[States Count]\r\n[Email]\r\n[End]\r\n"));
}

}  // namespace

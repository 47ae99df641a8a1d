// galecrest.cfg: the start-up reader, the location window's display lines,
// and WriteSettings with its failures and a crash in the middle of it.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <functional>
#include <optional>

#include <signal.h>

#include "platform/message_box.h"
#include "platform/registry.h"
#include "shell/config_file.h"
#include "shell/reg_settings.h"
#include "support/in_place.h"
#include "support/test_env.h"
#include "support/wait.h"

using testing_support::readFile;
using testing_support::writeFile;
namespace cf = config_file;

namespace {

QByteArray Crlf(std::initializer_list<const char*> lines) {
  QByteArray out;
  for (const char* l : lines) out += QByteArray(l) + "\r\n";
  return out;
}

// A whole file as the program writes it, with a comment before the alarm
// section and two recipients.
QByteArray FullFile() {
  return Crlf({"comment before the alarm section",
               "[Alarm Configuration]",
               "Tornado Warnings,YES,YES,YES,NO,NO,NO,",
               "[Counties Selected]",
               "Cleveland,OK",
               "Tulsa,OK",
               "[County/Zone Codes]",
               "OKC027",
               "OKZ025",
               "OKC143",
               "[Marine Selected]",
               "Chesapeake Bay from Pooles Island to Sandy Point MD",
               "[Marine Zone Codes]",
               "ANZ531",
               "[NWS Office Headers]",
               "KOUN",
               "KTSA",
               "KLWX",
               "[NWS Count]",
               "1",
               "1",
               "1",
               "[States]",
               "OK",
               "MD",
               "[States Count]",
               "2",
               "1",
               "[Email]",
               "me@example.org,0,0,0,0,0",
               "pager@example.org,1,1,160,480,10",
               "[End]"});
}

class ConfigFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::setMessageHandler(
        [this](const QString& text, const QString& title, platform::MsgIcon) { messages << title + ": " + text; });
  }
  void TearDown() override { platform::setMessageHandler({}); }
  QString path() const { return cf::ConfigPath(); }
  QString temp() const { return cf::TempConfigPath(); }

  testing_support::ScopedProgramEnv env;
  platform::Registry registry{env.registryPath()};
  CRegSettings settings{"Galecrest", &registry};
  QStringList messages;
};

TEST_F(ConfigFileTest, StartupReaderFillsTheHiddenListsAndRecipients) {
  ASSERT_TRUE(writeFile(path(), FullFile()));
  cf::StartupConfig c;
  ASSERT_EQ(cf::ReadAtStartup(path(), &c), cf::ReadOutcome::Read);
  EXPECT_EQ(c.locations.countyCodes, QStringList({"OKC027", "OKZ025", "OKC143"}));
  EXPECT_EQ(c.locations.marineCodes, QStringList({"ANZ531"}));
  EXPECT_EQ(c.locations.offices, QStringList({"KOUN", "KTSA", "KLWX"}));
  EXPECT_EQ(c.locations.officeCounts, QStringList({"1", "1", "1"}));
  EXPECT_EQ(c.locations.states, QStringList({"OK", "MD"}));
  EXPECT_EQ(c.locations.stateCounts, QStringList({"2", "1"}));
  EXPECT_EQ(c.recipients, QStringList({"me@example.org,0,0,0,0,0", "pager@example.org,1,1,160,480,10"}));
  EXPECT_TRUE(c.hasEmailSection);

  const LocationDisplayLines display = cf::ReadDisplayLines(path());
  EXPECT_EQ(display.counties, QStringList({"Cleveland,OK", "Tulsa,OK"}));
  EXPECT_EQ(display.marine, QStringList({"Chesapeake Bay from Pooles Island to Sandy Point MD"}));
}

// What the writers could not rewrite is recognised as damaged, and nothing is read from it.
TEST_F(ConfigFileTest, ADamagedFileIsRecognised) {
  const QByteArray full = FullFile();
  QByteArray random;
  for (int i = 0; i < 4096; ++i) random += char((i * 7919 + 13) % 251);
  QByteArray withNul = full;
  withNul[full.indexOf("[States]") + 2] = '\0';
  const struct {
    const char* name;
    QByteArray bytes;
  } damaged[] = {
      {"empty", ""},
      {"random bytes", random},
      {"cut short before [Email]", full.left(full.indexOf("[Email]"))},
      {"a NUL byte", withNul},
      {"all NUL", QByteArray(full.size(), '\0')},
      {"[Email] only inside a line", QByteArray(full).replace("\r\n[Email]\r\n", "\r\nx[Email]\r\n")},
      {"[Counties Selected] only inside a line",
       QByteArray(full).replace("\r\n[Counties Selected]\r\n", "\r\nx [Counties Selected]\r\n")},
  };
  for (const auto& d : damaged) {
    ASSERT_TRUE(writeFile(path(), d.bytes));
    cf::StartupConfig got;
    got.recipients = {"left over"};
    EXPECT_EQ(cf::ReadAtStartup(path(), &got), cf::ReadOutcome::Damaged) << d.name;
    EXPECT_TRUE(got.recipients.isEmpty()) << d.name;
  }
  ASSERT_TRUE(writeFile(path(), FullFile()));
  EXPECT_FALSE(cf::IsDamaged(FullFile()));
  const QString aside = cf::SetDamagedFileAside(path());
  EXPECT_EQ(aside, path() + ".damaged");
  ASSERT_TRUE(writeFile(path(), "x"));
  EXPECT_EQ(cf::SetDamagedFileAside(path()), path() + ".damaged2");
  EXPECT_EQ(readFile(aside), FullFile());
  EXPECT_FALSE(QFile::exists(path()));
}

TEST_F(ConfigFileTest, StartupReaderEdgeCases) {
  const QByteArray head =
      Crlf({"[Alarm Configuration]", "[Counties Selected]", "[County/Zone Codes]", "OKC027", "[Marine Selected]",
            "[Marine Zone Codes]", "[NWS Office Headers]", "KOUN", "[NWS Count]", "1"});
  struct Case {
    const char* name;
    QByteArray tail;
    QStringList states, stateCounts, recipients, officeCounts;
    bool emailWindow;
  } cases[] = {
      // The file's last line is a recipient like any other: no "[End]" needed.
      {"no [End]",
       Crlf({"[States]", "OK", "[States Count]", "1", "[Email]", "a@x.org,0,0,0,0,0", "b@x.org,0,0,0,0,0"}),
       {"OK"},
       {"1"},
       {"a@x.org,0,0,0,0,0", "b@x.org,0,0,0,0,0"},
       {"1"},
       true},
      {"last line without a line end",
       Crlf({"[States]", "OK", "[States Count]", "1", "[Email]"}) + "c@x.org,0,0,0,0,0",
       {"OK"},
       {"1"},
       {"c@x.org,0,0,0,0,0"},
       {"1"},
       true},
      {"[Email] is the last line",
       Crlf({"[States]", "OK", "[States Count]", "1", "[Email]"}),
       {"OK"},
       {"1"},
       {},
       {"1"},
       false},
      {"[End] right after [Email]", Crlf({"[States]", "[States Count]", "[Email]", "[End]"}), {}, {}, {}, {"1"}, true},
      // A section line with a trailing blank is no section line: every later line
      // stays in the last section found.
      {"[States] with a blank",
       Crlf({"[States] ", "OK", "[States Count]", "1", "[Email]", "[End]"}),
       {},
       {},
       {},
       {"1", "[States] ", "OK", "[States Count]", "1", "[Email]", "[End]"},
       false},
      {"empty lines are entries",
       Crlf({"[States]", "", "[States Count]", "", "[Email]", "", "[End]"}),
       {""},
       {""},
       {""},
       {"1"},
       true},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(writeFile(path(), head + c.tail));
    cf::StartupConfig got;
    ASSERT_EQ(cf::ReadAtStartup(path(), &got), cf::ReadOutcome::Read) << c.name;
    EXPECT_EQ(got.locations.countyCodes, QStringList({"OKC027"})) << c.name;
    EXPECT_EQ(got.locations.offices, QStringList({"KOUN"})) << c.name;
    EXPECT_EQ(got.locations.officeCounts, c.officeCounts) << c.name;
    EXPECT_EQ(got.locations.states, c.states) << c.name;
    EXPECT_EQ(got.locations.stateCounts, c.stateCounts) << c.name;
    EXPECT_EQ(got.recipients, c.recipients) << c.name;
    EXPECT_EQ(got.hasEmailSection, c.emailWindow) << c.name;
  }

  // LF line ends read the same.
  QByteArray lf = FullFile();
  lf.replace("\r\n", "\n");
  ASSERT_TRUE(writeFile(path(), lf));
  cf::StartupConfig got;
  ASSERT_EQ(cf::ReadAtStartup(path(), &got), cf::ReadOutcome::Read);
  EXPECT_EQ(got.recipients.size(), 2);
  EXPECT_EQ(cf::ReadAtStartup(env.root() + "/missing.cfg", &got), cf::ReadOutcome::Unreadable);
}

TEST_F(ConfigFileTest, WriterKeepsTheHeadAndRewritesTheRest) {
  ASSERT_TRUE(writeFile(path(), FullFile()));
  cf::StartupConfig c;
  ASSERT_EQ(cf::ReadAtStartup(path(), &c), cf::ReadOutcome::Read);
  const LocationDisplayLines display = cf::ReadDisplayLines(path());
  ASSERT_TRUE(cf::WriteSettings(path(), temp(), c.locations, display, c.recipients, 3, settings));
  EXPECT_EQ(readFile(path()), FullFile()) << "reader then writer changes nothing";
  EXPECT_EQ(settings.GetSetting("Settings", "Marine", ""), "3");
  EXPECT_FALSE(QFile::exists(temp()));

  // Everything between "[Counties Selected]" and "[Email]" is the writer's
  // own: a stray line there goes, one before the alarm section stays.
  QByteArray stray = FullFile();
  stray.replace("[Marine Zone Codes]\r\n", "[Marine Zone Codes]\r\nstray line\r\n");
  stray.replace("[End]\r\n", "[End]\r\nafter the end\r\n");
  ASSERT_TRUE(writeFile(path(), stray));
  ASSERT_TRUE(cf::WriteSettings(path(), temp(), c.locations, display, c.recipients, 3, settings));
  EXPECT_EQ(readFile(path()), FullFile());
}

TEST_F(ConfigFileTest, WriterWithEmptyListsWritesBareSections) {
  ASSERT_TRUE(writeFile(path(), FullFile()));
  ASSERT_TRUE(cf::WriteSettings(path(), temp(), {}, {}, {}, 3, settings));
  EXPECT_EQ(readFile(path()),
            Crlf({"comment before the alarm section", "[Alarm Configuration]", "Tornado Warnings,YES,YES,YES,NO,NO,NO,",
                  "[Counties Selected]", "[County/Zone Codes]", "[Marine Selected]", "[Marine Zone Codes]",
                  "[NWS Office Headers]", "[NWS Count]", "[States]", "[States Count]", "[Email]", "[End]"}));

  // A head line holding "[Counties Selected]" after other text stays in the
  // head: only the whole line ends it.
  ASSERT_TRUE(writeFile(path(), Crlf({"x [Counties Selected]", "[Counties Selected]", "[Email]"})));
  ASSERT_TRUE(cf::WriteSettings(path(), temp(), {}, {}, {"r,0,0,0,0,0"}, 3, settings));
  EXPECT_TRUE(readFile(path()).startsWith("x [Counties Selected]\r\n[Counties Selected]\r\n[County/Zone Codes]\r\n"));
  EXPECT_TRUE(readFile(path()).endsWith("[Email]\r\nr,0,0,0,0,0\r\n[End]\r\n"));
  EXPECT_TRUE(messages.isEmpty());
}

// A section's name inside another line (a sound's path in the alarm
// section, a recipient's text) is no section line: a rewrite keeps the
// file as it was, and the next start reads every location and recipient.
TEST_F(ConfigFileTest, ASectionNameInsideALineIsNoSectionLine) {
  QByteArray file = FullFile();
  file.replace("Tornado Warnings,YES,YES,YES,NO,NO,NO,\r\n",
               "Tornado Warnings,YES,YES,YES,NO,NO,NO,/home/me/[Counties Selected]/siren.wav\r\n"
               "Severe T-Storm Warnings,YES,YES,YES,NO,NO,NO,/home/me/[Email]/[End]\r\n");
  file.replace("pager@example.org", "[States] pager@example.org");
  ASSERT_TRUE(writeFile(path(), file));
  cf::StartupConfig first;
  ASSERT_EQ(cf::ReadAtStartup(path(), &first), cf::ReadOutcome::Read);
  ASSERT_EQ(first.locations.countyCodes, QStringList({"OKC027", "OKZ025", "OKC143"}));
  ASSERT_EQ(first.recipients.size(), 2);
  ASSERT_TRUE(
      cf::WriteSettings(path(), temp(), first.locations, cf::ReadDisplayLines(path()), first.recipients, 3, settings));
  EXPECT_EQ(readFile(path()), file);
  cf::StartupConfig again;
  ASSERT_EQ(cf::ReadAtStartup(path(), &again), cf::ReadOutcome::Read);
  EXPECT_EQ(again.locations, first.locations);
  EXPECT_EQ(again.recipients, first.recipients);
  EXPECT_EQ(cf::ReadDisplayLines(path()).counties, QStringList({"Cleveland,OK", "Tulsa,OK"}));
  EXPECT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();
}

// A value that would read back as a section line, or as more than one
// line, would move every section after it at the next start: the save is
// refused with a message that names it, and the file stays as it was.
TEST_F(ConfigFileTest, AValueThatWouldReadBackAsASectionLineIsRefused) {
  ASSERT_TRUE(writeFile(path(), FullFile()));
  cf::StartupConfig c;
  ASSERT_EQ(cf::ReadAtStartup(path(), &c), cf::ReadOutcome::Read);
  const LocationDisplayLines display = cf::ReadDisplayLines(path());
  struct Case {
    const char* name;
    std::function<void(LocationSet&, LocationDisplayLines&, QStringList&)> change;
    const char* value;  // named in the message
  } const cases[] = {
      {"a recipient \"[End]\"", [](auto&, auto&, QStringList& r) { r << "[End]"; }, "[End]"},
      {"a recipient with a line break",
       [](auto&, auto&, QStringList& r) { r[0] = "me@example.org,0,0,0,0,0\r\n[States]"; }, "me@example.org"},
      {"a shown county \"[County/Zone Codes]\"",
       [](auto&, LocationDisplayLines& d, auto&) { d.counties << "[County/Zone Codes]"; }, "[County/Zone Codes]"},
      {"a marine line with a line feed", [](auto&, LocationDisplayLines& d, auto&) { d.marine[0] += "\nANZ530"; },
       "Chesapeake Bay"},
      {"an office \"[Email]\"", [](LocationSet& l, auto&, auto&) { l.offices[1] = "[Email]"; }, "[Email]"},
      {"a state \"[States Count]\"", [](LocationSet& l, auto&, auto&) { l.states << "[States Count]"; },
       "[States Count]"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    LocationSet locations = c.locations;
    LocationDisplayLines shown = display;
    QStringList recipients = c.recipients;
    k.change(locations, shown, recipients);
    messages.clear();
    EXPECT_FALSE(cf::WriteSettings(path(), temp(), locations, shown, recipients, 3, settings));
    EXPECT_EQ(readFile(path()), FullFile());
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith("Galecrest Error: ")) << messages[0].toStdString();
    EXPECT_TRUE(messages[0].contains(k.value)) << messages[0].toStdString();
  }
  // Blanks around a section's name make no section line, and a carriage
  // return alone ends no line: such values are kept.
  messages.clear();
  QStringList recipients = c.recipients;
  recipients << " [End]"
             << "[Email]\r";
  ASSERT_TRUE(cf::WriteSettings(path(), temp(), c.locations, display, recipients, 3, settings));
  cf::StartupConfig again;
  ASSERT_EQ(cf::ReadAtStartup(path(), &again), cf::ReadOutcome::Read);
  EXPECT_EQ(again.recipients, recipients);
  EXPECT_TRUE(messages.isEmpty());
}

TEST_F(ConfigFileTest, FailedWriteLeavesTheFileByteIdentical) {
  struct Case {
    const char* name;
    QByteArray content;  // empty: no file
    bool noWriteRight;   // the program folder without the right to write in it
  } cases[] = {
      {"no file", {}, false},
      {"no [Counties Selected]", Crlf({"[Alarm Configuration]", "[Email]", "[End]"}), false},
      {"[Counties Selected] only inside a line", Crlf({"x [Counties Selected]", "[Email]"}), false},
      {"no [Email]", Crlf({"[Counties Selected]", "[County/Zone Codes]", "[End]"}), false},
      {"temp.cfg cannot be written", FullFile(), true},
  };
  for (const Case& c : cases) {
    QFile::remove(path());
    QFile::remove(temp());
    if (!c.content.isEmpty()) {
      ASSERT_TRUE(writeFile(path(), c.content));
    }
    messages.clear();
    {
      // (As root, without the rights that override file modes meanwhile.)
      std::optional<testing_support::NoReadOverride> plainUser;
      if (c.noWriteRight) {
        ASSERT_TRUE(QFile::setPermissions(env.home(), QFile::ReadOwner | QFile::ExeOwner));
        plainUser.emplace();
        ASSERT_TRUE(plainUser->without());
      }
      EXPECT_FALSE(
          cf::WriteSettings(path(), temp(), LocationSet{{"KOUN"}, {"1"}, {"OK"}, {"1"}, {}, {}}, {}, {}, 3, settings))
          << c.name;
    }
    ASSERT_TRUE(QFile::setPermissions(env.home(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    EXPECT_EQ(readFile(path()), c.content) << c.name;
    EXPECT_FALSE(QFileInfo::exists(temp())) << c.name;
    EXPECT_EQ(settings.GetSetting("Settings", "Marine", ""), "3") << "saved on failure too: " << c.name;
    settings.DeleteSetting("Settings", "Marine");
    ASSERT_EQ(messages.size(), 1) << c.name;
    EXPECT_TRUE(
        messages[0].startsWith("Galecrest Error: You have either deleted, edited, or currently have open "
                               "GALECREST.CFG. Please do not touch this file under any circumstance"))
        << c.name;
  }
}

// A rewrite on a full disk says that the disk is full, not that the file
// was touched; the file stays byte for byte, and nothing stays at temp.cfg.
TEST_F(ConfigFileTest, AFullDiskIsSaidAsSuch) {
  testing_support::SmallDisk disk(env.home(), 64 * 1024);
  if (!disk.mounted()) GTEST_SKIP() << "no right to mount a small disk";
  ASSERT_TRUE(writeFile(path(), FullFile()));
  disk.Fill();
  EXPECT_FALSE(
      cf::WriteSettings(path(), temp(), LocationSet{{"KOUN"}, {"1"}, {"OK"}, {"1"}, {}, {}}, {}, {}, 3, settings));
  EXPECT_EQ(readFile(path()), FullFile());
  ASSERT_EQ(messages.size(), 1);
  EXPECT_EQ(messages[0], "Galecrest Error: " + cf::DiskFullMessage());
  EXPECT_FALSE(QFileInfo::exists(temp()));
}

// Another process rewrites the file over and over and is killed at random
// moments: the file is always one of the two contents, whole.
TEST_F(ConfigFileTest, CrashDuringARewriteLeavesAWholeFile) {
  ASSERT_TRUE(writeFile(path(), FullFile()));
  QByteArray contents[2];
  {
    // The two contents the probe writes in turn, made by a short run of it.
    for (int count : {1, 2}) {
      QProcess probe;
      probe.start(testing_support::binDir() + "/shell_probe", {"write-config-loop", QString::number(count)});
      ASSERT_TRUE(probe.waitForFinished(testing_support::kProgramDeadlineMs));
      ASSERT_EQ(probe.exitCode(), 0);
      contents[count - 1] = readFile(path());
    }
  }
  ASSERT_NE(contents[0], contents[1]);
  for (int round = 0; round < 12; ++round) {
    QProcess probe;
    probe.start(testing_support::binDir() + "/shell_probe", {"write-config-loop", "100000"});
    ASSERT_TRUE(probe.waitForStarted(testing_support::kProgramDeadlineMs));
    QThread::msleep(20 + 7 * round);
    ::kill(pid_t(probe.processId()), SIGKILL);
    probe.waitForFinished(testing_support::kProgramDeadlineMs);
    const QByteArray now = readFile(path());
    EXPECT_TRUE(now == contents[0] || now == contents[1]) << "round " << round << ": " << now.size() << " bytes";
  }
}

}  // namespace

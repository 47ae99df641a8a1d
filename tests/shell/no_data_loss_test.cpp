// The user's files under faults: a full disk leaves them as they were, and
// bytes that are not UTF-8 come back unchanged from every rewrite.
#include <gtest/gtest.h>

#include <QDir>

#include "platform/file_roads.h"
#include "platform/program_folder.h"
#include "platform/registry.h"
#include "platform/secret_store.h"
#include "shell/config_file.h"
#include "shell/jumpmarks.h"
#include "shell/log.h"
#include "shell/reg_settings.h"
#include "support/test_env.h"

using testing_support::FullDisk;
using testing_support::readFile;
using testing_support::writeFile;
namespace cf = config_file;

namespace {

// A secret service that is never there: passwords stay out of the way.
struct NoSecrets : platform::SecretStore {
  // Every call reports the store as unavailable, so no password read or write reaches a real
  // secret service.
  Result read(const QString&, QString*) override { return Result::Unavailable; }
  Result write(const QString&, const QString&) override { return Result::Unavailable; }
  Result remove(const QString&) override { return Result::Unavailable; }
};

class NoDataLossTest : public ::testing::Test {
 protected:
  // Each test starts with the shipped links file and configuration in the program folder.
  void SetUp() override { platform::installShippedData(QStringLiteral(GALECREST_SOURCE_DATA_DIR), env.home()); }
  QString Cfg() const { return cf::ConfigPath(); }
  testing_support::ScopedProgramEnv env;
  platform::Registry registry{env.registryPath()};
  NoSecrets secrets;
  CRegSettings settings{"Galecrest", &registry, &secrets};
};

TEST_F(NoDataLossTest, AFullDiskLeavesTheLinksTheConfigurationAndTheLogAsTheyWere) {
  // Makes sure the log exists and has content to compare after the full disk.
  LogEvent("Before", 5, "an entry written while the disk had room");
  Jumpmarks marks;
  ASSERT_TRUE(LoadJumpmarks(JumpmarksPath(), marks, settings));
  cf::StartupConfig config;
  ASSERT_EQ(cf::ReadAtStartup(Cfg(), &config), cf::ReadOutcome::Read);
  const QByteArray links = readFile(JumpmarksPath()), cfg = readFile(Cfg()), log = readFile(LogFilePath());
  // Each file is bigger than the 64 passed to FullDisk below.
  ASSERT_GT(links.size(), 64);
  ASSERT_GT(cfg.size(), 64);
  ASSERT_GT(log.size(), 64);

  // Every file gets a change, so each write below has new content to store.
  marks[0].Caption = "Changed while the disk was full";
  LocationSet more = config.locations;
  more.offices << "KOUN";
  more.officeCounts << "1";
  {
    // The disk stays full only until the end of this block; the checks after it run with room
    // again.
    FullDisk full(64);
    SaveJumpmarks(JumpmarksPath(), marks, settings);
    // LogOnly reports the failed write in the log instead of to the user; the call's false result
    // is the only sign it failed.
    EXPECT_FALSE(cf::WriteSettings(Cfg(), cf::TempConfigPath(), more, {}, {}, 0, settings, cf::FailureReport::LogOnly));
    LogEvent("During", 5, "an entry that finds no room");
  }
  EXPECT_EQ(readFile(JumpmarksPath()), links);
  EXPECT_EQ(readFile(Cfg()), cfg);
  EXPECT_EQ(readFile(LogFilePath()), log);
  // A failed rewrite leaves no aside copy behind for the log or the links.
  EXPECT_FALSE(QFile::exists(platform::asidePath(LogFilePath())));
  EXPECT_FALSE(QFile::exists(platform::asidePath(JumpmarksPath())));
}

// Lines of an older release or a hand edit that are not UTF-8 read as
// Latin-1 and are written back byte for byte.
TEST_F(NoDataLossTest, BytesThatAreNotUtf8SurviveTheRewrites) {
  QByteArray cfg = readFile(Cfg());
  // Adds two recipients and a comment line whose accented letters are single Latin-1 bytes, not
  // UTF-8.
  cfg.replace("[Email]\r\n", "[Email]\r\nJos\xe9@example.org,0,0,0,0,0\r\nna\xefve@example.org,1,0,0,0,0\r\n");
  cfg.prepend(
      "; r\xe9glages de Montr\xe9"
      "al\r\n");
  ASSERT_TRUE(writeFile(Cfg(), cfg));
  cf::StartupConfig config;
  ASSERT_EQ(cf::ReadAtStartup(Cfg(), &config), cf::ReadOutcome::Read);
  ASSERT_EQ(config.recipients.size(), 2);
  // The Latin-1 byte reads back as the accented letter.
  EXPECT_EQ(config.recipients[0], QString::fromUtf8("Jos\u00e9@example.org,0,0,0,0,0"));
  // Writes back what was read, unchanged; the file must then match the original byte for byte.
  ASSERT_TRUE(cf::WriteSettings(Cfg(), cf::TempConfigPath(), config.locations, cf::ReadDisplayLines(Cfg()),
                                config.recipients, 0, settings));
  EXPECT_EQ(readFile(Cfg()), cfg);

  QByteArray links = readFile(JumpmarksPath());
  // Replaces the first line of the links file, the first caption, with a Latin-1 one.
  links.replace(0, links.indexOf("\r\n"),
                "M\xe9t\xe9o Qu\xe9"
                "bec");
  ASSERT_TRUE(writeFile(JumpmarksPath(), links));
  Jumpmarks marks;
  ASSERT_TRUE(LoadJumpmarks(JumpmarksPath(), marks, settings));
  EXPECT_EQ(marks[0].Caption, QString::fromUtf8("M\u00e9t\u00e9o Qu\u00e9bec"));
  SaveJumpmarks(JumpmarksPath(), marks, settings);
  EXPECT_EQ(readFile(JumpmarksPath()), links);

  // A line the user changed is written in UTF-8.
  marks[0].Caption = QString::fromUtf8("M\u00e9t\u00e9o");
  // A caption set in code is stored as UTF-8, each accented letter two bytes, with a CR LF line
  // end.
  SaveJumpmarks(JumpmarksPath(), marks, settings);
  EXPECT_TRUE(readFile(JumpmarksPath()).startsWith("M\xc3\xa9t\xc3\xa9o\r\n"));
}

}  // namespace

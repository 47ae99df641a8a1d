// The program folder: its location, the first-start copy of the shipped
// files, and look-ups that ignore case.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include "platform/program_folder.h"
#include "support/test_env.h"

using testing_support::readFile;
using testing_support::writeFile;

namespace {

TEST(ProgramFolder, FollowsTheEnvironmentElseTheUsersDataFolder) {
  {
    // The outer braces end the scoped environment before the fallback is checked, so its home no
    // longer steers programFolder.
    testing_support::ScopedProgramEnv env;
    EXPECT_EQ(platform::programFolder(), env.home());
    EXPECT_EQ(platform::programPath("galecrest.log"), env.home() + "/galecrest.log");
  }
  // The current value is saved so it can be put back once the fallback has been checked with the
  // variable unset.
  const QByteArray old = qgetenv("GALECREST_HOME");
  qunsetenv("GALECREST_HOME");
  // With the variable gone, the folder falls back to the user's home plus .local/share/galecrest.
  EXPECT_EQ(platform::programFolder(), QDir::homePath() + "/.local/share/galecrest");
  if (!old.isEmpty()) qputenv("GALECREST_HOME", old);
}

TEST(ProgramFolder, InstallCopiesOnlyMissingFilesWithTheirFolders) {
  testing_support::ScopedProgramEnv env;
  const QString shipped = env.root() + "/shipped";
  QDir().mkpath(shipped + "/Audio");
  ASSERT_TRUE(writeFile(shipped + "/galecrest.ini", "catalogue"));
  ASSERT_TRUE(writeFile(shipped + "/Audio/warning.wav", "RIFF"));
  ASSERT_TRUE(writeFile(shipped + "/.gitkeep", ""));
  ASSERT_TRUE(writeFile(shipped + "/URLS.ini", "shipped links"));

  const QString target = env.root() + "/program";
  QDir().mkpath(target);
  // A file the user already has, so the test can prove the install leaves it alone rather than
  // overwriting it with the shipped copy.
  ASSERT_TRUE(writeFile(target + "/URLS.ini", "the user's links"));

  ASSERT_TRUE(platform::installShippedData(shipped, target));
  EXPECT_EQ(readFile(target + "/galecrest.ini"), "catalogue");
  // The Audio subfolder did not exist in the target; the install has to create it before copying
  // the file.
  EXPECT_EQ(readFile(target + "/Audio/warning.wav"), "RIFF");
  EXPECT_EQ(readFile(target + "/URLS.ini"), "the user's links");
  // .gitkeep is shipped but is expected not to be copied.
  EXPECT_FALSE(QFileInfo::exists(target + "/.gitkeep"));
}

TEST(ProgramFolder, FindsFilesIgnoringCaseComponentByComponent) {
  testing_support::ScopedProgramEnv env;
  const QString dir = env.home();
  QDir().mkpath(dir + "/Audio");
  ASSERT_TRUE(writeFile(dir + "/Audio/Warning.WAV", "x"));
  ASSERT_TRUE(writeFile(dir + "/galecrest.ini", "x"));

  EXPECT_EQ(platform::findFileNoCase(dir, "audio/warning.wav"), dir + "/Audio/Warning.WAV");
  // Backslashes count as separators, and each part of the path matches ignoring case.
  EXPECT_EQ(platform::findFileNoCase(dir, "AUDIO\\WARNING.wav"), dir + "/Audio/Warning.WAV");
  EXPECT_EQ(platform::findFileNoCase(dir, "GALECREST.INI"), dir + "/galecrest.ini");
  EXPECT_EQ(platform::findFileNoCase(dir, "galecrest.ini"), dir + "/galecrest.ini");
  // A missing file or a missing folder on the way both give an empty string, not a partial path.
  EXPECT_EQ(platform::findFileNoCase(dir, "Audio/missing.wav"), QString());
  EXPECT_EQ(platform::findFileNoCase(dir, "nofolder/warning.wav"), QString());
}

}  // namespace

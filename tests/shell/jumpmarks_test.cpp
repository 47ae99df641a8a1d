// URLS.ini: the 20 links, four lines each, with passwords in the secret service.
#include <gtest/gtest.h>

#include "platform/registry.h"
#include "platform/secret_store.h"
#include "shell/jumpmarks.h"
#include "shell/reg_settings.h"
#include "support/test_env.h"

using testing_support::readFile;
using testing_support::writeFile;

namespace {

class JumpmarksTest : public ::testing::Test {
 protected:
  // True only when writing a probe secret returns Ok. The callers remove the probe afterwards.
  bool HaveKeyring() {
    if (keychain.write("probe", "x") == platform::SecretStore::Result::Ok) return true;
    return false;
  }
  // The members depend on one another in declaration order: the registry takes its path from
  // `env`, and `settings` takes both the registry and the keychain.
  testing_support::ScopedProgramEnv env;
  platform::Registry registry{env.registryPath()};
  platform::KeychainSecretStore keychain{testing_support::testSecretService()};
  CRegSettings settings{"Galecrest", &registry, &keychain};
};

// Builds the records from `fromRecord` to 19, four CRLF lines each. `EightyLines(3)` gives 17
// records (68 lines), which fills out a file whose first three records are written by hand.
QByteArray EightyLines(int fromRecord = 0) {
  QByteArray out;
  for (int i = fromRecord; i < 20; ++i)
    out += QStringLiteral("Link %1\r\nhttps://example.org/%1\r\nU:\r\nP:\r\n").arg(i).toUtf8();
  return out;
}

TEST_F(JumpmarksTest, LoadTakesFourLinesARecordAndDropsThePrefixes) {
  // A field line shorter than two characters gives an empty value. A line without the prefix still
  // loses its first two characters.
  QByteArray file =
      "NWS\r\nhttps://www.weather.gov/\r\nU:spotter\r\nP:\r\n"  // 0
      "Short\r\nhttps://a.example/\r\nU\r\nP\r\n"               // 1: too short for a field
      "Bare\r\nhttps://b.example/\r\nname\r\nP:\r\n";           // 2: no prefix loses two characters
  file += EightyLines(3);
  // An 81st line after the 20 records is ignored, and the load still succeeds.
  file += "line 81\r\n";
  ASSERT_TRUE(writeFile(JumpmarksPath(), file));
  Jumpmarks marks;
  ASSERT_TRUE(LoadJumpmarks(JumpmarksPath(), marks, settings));
  EXPECT_EQ(marks[0], (Jumpmark{"NWS", "https://www.weather.gov/", "spotter", ""}));
  EXPECT_EQ(marks[1].UserName, "");
  // "name" minus its first two characters is "me".
  EXPECT_EQ(marks[2].UserName, "me");
  EXPECT_EQ(marks[19].Caption, "Link 19");
}

TEST_F(JumpmarksTest, AShortFileKeepsWhatWasRead) {
  // Five lines: one whole record and a lone caption. The load fails but keeps what it read, and
  // leaves the slots it never reached untouched.
  ASSERT_TRUE(writeFile(JumpmarksPath(), "First\r\nhttps://one.example/\r\nU:u\r\nP:\r\nSecond\r\n"));
  Jumpmarks marks;
  marks[5].Caption = "untouched";
  EXPECT_FALSE(LoadJumpmarks(JumpmarksPath(), marks, settings));
  EXPECT_EQ(marks[0].UserName, "u");
  EXPECT_EQ(marks[1].Caption, "Second");
  EXPECT_EQ(marks[1].URL, "");
  EXPECT_EQ(marks[5].Caption, "untouched");
  EXPECT_FALSE(LoadJumpmarks(env.root() + "/missing.ini", marks, settings));
}

TEST_F(JumpmarksTest, PasswordsStayOutOfTheFile) {
  // A missing secret service skips the test, unless GALECREST_TEST_KEYRING is set, in which case
  // the test fails.
  if (!HaveKeyring()) {
    if (qEnvironmentVariableIsSet("GALECREST_TEST_KEYRING")) FAIL() << "no secret service answered";
    GTEST_SKIP() << "no secret service on this machine";
  }
  keychain.remove("probe");
  Jumpmarks marks;
  for (int i = 0; i < 20; ++i) marks[i] = {QString("Site %1").arg(i), QString("https://s%1.example/").arg(i), "", ""};
  marks[3].UserName = "observer";
  marks[3].Password = "s3cret";
  SaveJumpmarks(JumpmarksPath(), marks, settings);

  const QByteArray file = readFile(JumpmarksPath());
  // 20 records × 4 lines = 80 CRLF lines. The password goes out as an empty "P:" line.
  EXPECT_EQ(file.count("\r\n"), 80);
  EXPECT_FALSE(file.contains("s3cret"));
  EXPECT_TRUE(file.contains("Site 3\r\nhttps://s3.example/\r\nU:observer\r\nP:\r\n"));
  // The registry holds no Password3 value either.
  EXPECT_FALSE(registry.queryValue("Software\\Kestrelon Inc\\Galecrest\\Jumpmarks", "Password3"));

  Jumpmarks loaded;
  ASSERT_TRUE(LoadJumpmarks(JumpmarksPath(), loaded, settings));
  // Equality covers every field, so the password must come back from the service.
  EXPECT_EQ(loaded, marks);

  // Clearing the password removes it from the service too.
  marks[3].Password.clear();
  SaveJumpmarks(JumpmarksPath(), marks, settings);
  ASSERT_TRUE(LoadJumpmarks(JumpmarksPath(), loaded, settings));
  EXPECT_EQ(loaded[3].Password, "");
}

TEST_F(JumpmarksTest, AnOlderFilesPasswordMovesToTheServiceAtTheNextSave) {
  if (!HaveKeyring()) {
    if (qEnvironmentVariableIsSet("GALECREST_TEST_KEYRING")) FAIL() << "no secret service answered";
    GTEST_SKIP() << "no secret service on this machine";
  }
  keychain.remove("probe");
  // An older file keeps the password in plain text on its P: line. Loading reads it, and the next
  // save moves it to the service.
  ASSERT_TRUE(writeFile(JumpmarksPath(), "Club\r\nhttps://club.example/\r\nU:me\r\nP:old-secret\r\n" + EightyLines(1)));
  Jumpmarks marks;
  ASSERT_TRUE(LoadJumpmarks(JumpmarksPath(), marks, settings));
  EXPECT_EQ(marks[0].Password, "old-secret");
  SaveJumpmarks(JumpmarksPath(), marks, settings);
  EXPECT_FALSE(readFile(JumpmarksPath()).contains("old-secret"));
  Jumpmarks again;
  ASSERT_TRUE(LoadJumpmarks(JumpmarksPath(), again, settings));
  EXPECT_EQ(again[0].Password, "old-secret");
  // Clearing and saving removes the secret from the service, so it does not linger between runs.
  marks[0].Password.clear();
  SaveJumpmarks(JumpmarksPath(), marks, settings);
}

// Lines of a hand edit or of another tool come back byte for byte when the
// program did not change them, whatever their bytes: Latin-1, broken
// UTF-8, a byte-order mark, UTF-8 whose text a Latin-1 line shares, and a
// user name whose line lacks its prefix (only the prefix is the program's).
TEST_F(JumpmarksTest, BytesNotEditedComeBackAsTheyWere) {
  // `written` holds the bytes expected on save. Empty means the same bytes as `read`.
  struct Line {
    QByteArray read;
    QByteArray written;  // empty: as read
  } const lines[] = {
      {"Caf\xe9", ""},                     // Latin-1
      {"https://a.example/caf\xe9", ""},   //
      {"U:Jos\xe9", ""},                   //
      {"P:", ""},                          //
      {"Caf\xc3\xa9", ""},                 // UTF-8, the same text as the Latin-1 caption
      {"https://b.example/\xff\xfe", ""},  //
      {"X:na\xefve", "U:na\xefve"},        // no prefix: it becomes the program's, the name stays
      {"P:", ""},                          //
      {"\xef\xbb\xbf"
       "Bulletins",
       ""},                              // a byte-order mark
      {"https://c.example/", ""},        //
      {"U:\xc3\xa9t\xc3\xa9", ""},       // UTF-8
      {"P:", ""},                        //
      {"\xed\xa0\x80 half a pair", ""},  // no UTF-8 at all
      {"https://d.example/", ""},        //
      {"U\xff\x80\x81", "U:\x80\x81"},   // the first two characters go, whatever they are
      {"P:", ""},                        //
  };
  // 16 lines make four records. `EightyLines(4)` then fills records 4 to 19.
  const qsizetype count = qsizetype(std::size(lines));
  QByteArray file;
  for (const Line& l : lines) file += l.read + "\r\n";
  file += EightyLines(4);
  ASSERT_TRUE(writeFile(JumpmarksPath(), file));
  Jumpmarks marks;
  ASSERT_TRUE(LoadJumpmarks(JumpmarksPath(), marks, settings));
  // The Latin-1 and UTF-8 captions decode to the same text, yet each must be written back with its
  // own bytes.
  EXPECT_EQ(marks[0].Caption, marks[1].Caption);
  // The byte-order mark is dropped from the caption, though the line keeps it on save.
  EXPECT_EQ(marks[2].Caption, "Bulletins");
  // Two saves in a row, then one with a change.
  for (int round = 0; round < 2; ++round) {
    SaveJumpmarks(JumpmarksPath(), marks, settings);
    // Splitting 80 CRLF lines on '\n' gives 81 pieces: 80 ending in '\r' and an empty last piece.
    const QList<QByteArray> written = readFile(JumpmarksPath()).split('\n');
    ASSERT_EQ(written.size(), 81);
    for (qsizetype i = 0; i < count; ++i)
      EXPECT_EQ(written[i], (lines[i].written.isEmpty() ? lines[i].read : lines[i].written) + "\r")
          << "round " << round << ", line " << i + 1;
    // Joining the remaining pieces, including the empty last one, rebuilds the trailing "\r\n".
    EXPECT_EQ(written.mid(count).join('\n'), EightyLines(4));
  }
  // Changing record 1's caption and record 0's user name rewrites only those two lines, in UTF-8.
  // Record 0's Latin-1 caption and the byte-order mark line stay as read.
  marks[1].Caption = QString::fromUtf8("Caf\u00e9 cr\u00e8me");
  marks[0].UserName = QString::fromUtf8("Jos\u00e9 M.");
  SaveJumpmarks(JumpmarksPath(), marks, settings);
  const QList<QByteArray> written = readFile(JumpmarksPath()).split('\n');
  EXPECT_EQ(written[0], "Caf\xe9\r");
  EXPECT_EQ(written[2], "U:Jos\xc3\xa9 M.\r") << "a changed line is written in UTF-8";
  EXPECT_EQ(written[4], "Caf\xc3\xa9 cr\xc3\xa8me\r");
  EXPECT_EQ(written[8],
            "\xef\xbb\xbf"
            "Bulletins\r");
}

TEST(ShippedLinks, TwentyLinksWithoutPasswords) {
  testing_support::ScopedProgramEnv env;
  platform::Registry registry(env.registryPath());
  // Built without a keychain, unlike the fixture's settings.
  CRegSettings settings("Galecrest", &registry);
  Jumpmarks marks;
  const QString shipped = QStringLiteral(GALECREST_SOURCE_DATA_DIR) + "/URLS.ini";
  ASSERT_TRUE(LoadJumpmarks(shipped, marks, settings));
  const QByteArray file = readFile(shipped);
  EXPECT_EQ(file.count("\r\n"), 80);
  for (const Jumpmark& m : marks) {
    EXPECT_FALSE(m.Caption.isEmpty());
    EXPECT_TRUE(m.URL.startsWith("https://")) << m.URL.toStdString();
    EXPECT_TRUE(m.UserName.isEmpty());
  }
  // Every one of the 20 records has an empty "P:" line.
  EXPECT_EQ(file.count("\r\nP:\r\n"), 20);
}

}  // namespace

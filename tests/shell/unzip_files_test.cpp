/*
 * Drives the archive extractor CGUnzipFiles against real zip archives built with libzip, some with
 * their bytes damaged on purpose, then compares everything left on disk, the result code and the
 * program log with what each case expects. Each test gets a fixture with a temporary program
 * folder that the log is read from, an archive path and an "area" folder holding the extract
 * folder, so stray writes beside or above it are caught. An extractor is set up through its
 * setters and then Unzip is called, usually with empty arguments so that the stored archive and
 * folder are used. Table-driven suites cover layouts and options, damaged archives, size caps,
 * passwords and the message text that the static GetLastMessage returns for the last extraction.
 */
#include "shell/unzip_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTime>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/message_box.h"
#include "platform/program_folder.h"
#include "support/test_env.h"

namespace {

using testing_support::readFile;
using testing_support::ScopedProgramEnv;
using testing_support::writeFile;

// Member times in local time, on even seconds (zip keeps DOS times).
const time_t kT0 = QDateTime(QDate(2024, 3, 1), QTime(12, 0, 0)).toSecsSinceEpoch();
// The exact prompt text that the password callback must receive, as checked in
// RightPasswordExtracts.
const QString kPrompt = QStringLiteral("Please Enter The Password!");

// One member to put in a test archive. buildZip turns each field into a libzip call, and a zero
// unixMode or ZIP_EM_NONE leaves libzip's own choice.
struct Member {
  std::string name;
  std::string data;
  bool dir = false;
  bool store = false;
  // Applied only to unencrypted members; buildZip explains why encrypted ones keep libzip's time.
  time_t mtime = kT0;
  uint32_t unixMode = 0;  // full st_mode with type bits; 0 = libzip's default
  uint16_t encryption = ZIP_EM_NONE;
  std::string password;
};

// A compressed file member with libzip's default method, the given bytes and a time that defaults
// to kT0.
Member file(std::string name, std::string data, time_t mtime = kT0) {
  Member m;
  m.name = std::move(name);
  m.data = std::move(data);
  m.mtime = mtime;
  return m;
}
// Like file, but kept uncompressed, so the member's bytes sit in the archive exactly as written.
// The damage cases rely on this to hit raw data at known offsets.
Member stored(std::string name, std::string data) {
  Member m = file(std::move(name), std::move(data));
  m.store = true;
  return m;
}
// A folder entry; its name is expected to end in "/", as every caller writes it.
Member dir(std::string name) {
  Member m;
  m.name = std::move(name);
  m.dir = true;
  return m;
}
// The data becomes the link target. It is the S_IFLNK type bits in the Unix attributes that mark
// the member as a symbolic link, and the time stays kT0.
Member link(std::string name, std::string target) {
  Member m = file(std::move(name), std::move(target));
  m.unixMode = S_IFLNK | 0777;
  return m;
}
// Uses the old PKWARE scheme unless a method is given; the password suite also passes AES-256.
Member encrypted(std::string name, std::string data, std::string password, uint16_t method = ZIP_EM_TRAD_PKWARE) {
  Member m = file(std::move(name), std::move(data));
  m.encryption = method;
  m.password = std::move(password);
  return m;
}
// Takes the member by value, so it can wrap a helper's result in place, as in withMode(file(...),
// mode).
Member withMode(Member m, uint32_t mode) {
  m.unixMode = mode;
  return m;
}

// Writes a zip archive with libzip's writing side.
void buildZip(const QString& path, const std::vector<Member>& members, const std::string& comment = {}) {
  if (members.empty()) {
    // libzip removes an archive without members on closing; an empty zip
    // is the end record alone.
    QByteArray end("PK\x05\x06", 4);
    // The 16 zero bytes after the signature are the disk numbers, entry counts, and directory size
    // and offset, all zero for no members. The comment length then follows, low byte first.
    end.append(16, '\0');
    end.append(char(comment.size() & 0xff)).append(char(comment.size() >> 8)).append(comment.data(), comment.size());
    ASSERT_TRUE(writeFile(path, end));
    return;
  }
  int err = 0;
  // ZIP_TRUNCATE starts from an empty archive even when one already exists at the path, which
  // matters for the password test that rebuilds in a loop.
  zip_t* za = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  ASSERT_NE(za, nullptr) << "zip_open " << err;
  for (const Member& m : members) {
    zip_int64_t idx;
    if (m.dir) {
      idx = zip_dir_add(za, m.name.c_str(), ZIP_FL_ENC_UTF_8);
    } else {
      // The last argument 0 tells libzip not to free the buffer. It reads m.data when the archive
      // is written, and `members` stays alive until this function returns.
      zip_source_t* src = zip_source_buffer(za, m.data.data(), m.data.size(), 0);
      ASSERT_NE(src, nullptr);
      idx = zip_file_add(za, m.name.c_str(), src, ZIP_FL_ENC_UTF_8);
    }
    // A failed ASSERT here returns only from buildZip, so the calling test goes on with whatever
    // archive exists. Any failure is still recorded.
    ASSERT_GE(idx, 0) << m.name << ": " << zip_strerror(za);
    if (m.store) {
      ASSERT_EQ(zip_set_file_compression(za, zip_uint64_t(idx), ZIP_CM_STORE, 0), 0);
    }
    if (m.unixMode) {
      // The Unix mode goes in the high 16 bits of the external attributes, the way zip tools on
      // Unix store it.
      ASSERT_EQ(zip_file_set_external_attributes(za, zip_uint64_t(idx), 0, ZIP_OPSYS_UNIX, m.unixMode << 16), 0);
    }
    if (m.encryption != ZIP_EM_NONE) {
      ASSERT_EQ(zip_file_set_encryption(za, zip_uint64_t(idx), m.encryption, m.password.c_str()), 0)
          << zip_strerror(za);
    }
    // libzip's writer derives the old PKWARE check byte from a time that a
    // changed member time no longer matches; encrypted members keep theirs.
    if (m.encryption == ZIP_EM_NONE) {
      ASSERT_EQ(zip_file_set_mtime(za, zip_uint64_t(idx), m.mtime, 0), 0);
    }
  }
  if (!comment.empty()) {
    ASSERT_EQ(zip_set_archive_comment(za, comment.data(), zip_uint16_t(comment.size())), 0);
  }
  // libzip writes the archive at zip_close, so a problem with a member's source or its encryption
  // shows up here.
  ASSERT_EQ(zip_close(za), 0) << zip_strerror(za);
}

// --- byte surgery on finished archives --------------------------------------

uint32_t get16(const QByteArray& b, qsizetype at) { return uint8_t(b[at]) | uint32_t(uint8_t(b[at + 1])) << 8; }
// Zip fields are little-endian, so get32 joins two 16-bit reads with the low half first.
uint32_t get32(const QByteArray& b, qsizetype at) { return get16(b, at) | get16(b, at + 2) << 16; }
// Writes v low byte first, the order get32 reads it back in.
void put32(QByteArray& b, qsizetype at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = char(v >> (8 * i));
}
// The search runs from the back because the end record closes the archive, followed only by the
// comment.
qsizetype endRecord(const QByteArray& b) { return b.lastIndexOf(QByteArray("PK\x05\x06", 4)); }
// Offset 16 of the end record holds where the central directory starts.
qsizetype centralDirectory(const QByteArray& b) { return qsizetype(get32(b, endRecord(b) + 16)); }
// Where the first member's data starts (its local header is at offset 0).
qsizetype firstMemberData(const QByteArray& b) { return 30 + get16(b, 26) + get16(b, 28); }

// Flips a few bytes in the middle of the first member's data.
QByteArray flipFirstMemberData(QByteArray b) {
  // The flip lands 40 bytes into the data, which leaves the local header intact and changes only
  // the member's data. XOR with 0x5A changes every one of the four bytes.
  const qsizetype at = firstMemberData(b) + 40;
  for (int i = 0; i < 4; ++i) b[at + i] = char(b[at + i] ^ 0x5A);
  return b;
}
// Removes the tail of the last member's data and moves the central
// directory up, as if the download lost bytes just before it.
QByteArray cutLastMemberData(QByteArray b, qsizetype bytes) {
  // The bytes just before the central directory are the tail of the last member's data. Removing
  // them shifts the directory up, so its offset in the end record is moved by the same amount,
  // while the member's recorded sizes still claim the old length. For example, MemberDataCutShort
  // removes 3000 bytes and the offset goes from cd to cd - 3000.
  const qsizetype cd = centralDirectory(b);
  b.remove(cd - bytes, bytes);
  put32(b, endRecord(b) + 16, uint32_t(cd - bytes));
  return b;
}

// --- looking at folders -------------------------------------------------------

// Everything below `root`, hidden files included: files map to their bytes,
// folders to "<dir>", links to "-> target".
std::map<QString, QByteArray> tree(const QString& root) {
  std::map<QString, QByteArray> out;
  // Hidden and System bring in dot files and broken links, so a stray file or a dangling link left
  // by the extraction still shows. Without FollowSymlinks the walk does not enter linked folders,
  // so such a link appears once, as its own entry.
  QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    const QFileInfo info = it.fileInfo();
    const QString rel = QDir(root).relativeFilePath(path);
    // The link test comes before isDir because isDir follows the link, which would list a linked
    // folder as a real one.
    if (info.isSymLink()) {
      char buf[4096];
      const ssize_t n = ::readlink(QFile::encodeName(path).constData(), buf, sizeof buf);
      // A failed readlink returns -1; that becomes an empty target instead of a negative length.
      out[rel] = "-> " + QByteArray(buf, n > 0 ? n : 0);
    } else if (info.isDir()) {
      // Folders get a trailing slash, so the expected maps tell a folder named "out/" apart from a
      // file named "out".
      out[rel + "/"] = "<dir>";
    } else {
      out[rel] = readFile(path);
    }
  }
  return out;
}

// Formats a tree one entry per line for failure messages.
std::string show(const std::map<QString, QByteArray>& t) {
  std::string s;
  for (const auto& [k, v] : t) s += "  " + k.toStdString() + " = " + v.toStdString() + "\n";
  return s;
}

// lstat reads the entry itself, not a link's target, so an extracted symbolic link's own time is
// checked. A missing path gives -1.
time_t mtimeOf(const QString& path) {
  struct stat st;
  return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mtime : -1;
}
// Sets both the access and the modification time to t without following a link.
void setMtime(const QString& path, time_t t) {
  const struct timespec times[2] = {{t, 0}, {t, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW), 0);
}
// Gives the mode of the entry itself, links included, or 0 when the path is missing.
mode_t modeOf(const QString& path) {
  struct stat st;
  return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode : 0;
}
// umask can only be read by setting it, so it is set to 0 and restored at once.
mode_t currentUmask() {
  const mode_t m = ::umask(0);
  ::umask(m);
  return m;
}

// The member's CRC as libzip reads it from the archive, or 0 when the archive or the index cannot
// be read. The listing test looks for it in hex.
uint32_t memberCrc(const QString& zip, zip_uint64_t index) {
  int err = 0;
  zip_t* za = zip_open(QFile::encodeName(zip).constData(), ZIP_RDONLY, &err);
  if (!za) return 0;
  zip_stat_t st;
  const uint32_t crc = zip_stat_index(za, index, 0, &st) == 0 ? st.crc : 0;
  zip_discard(za);
  return crc;
}

// True when libzip turns the password away at once.  The old PKWARE scheme
// checks a single byte, so one wrong password in 256 gets past that check.
bool passwordRejected(const QString& zip, zip_uint64_t index, const char* password) {
  int err = 0;
  zip_t* za = zip_open(QFile::encodeName(zip).constData(), ZIP_RDONLY, &err);
  if (!za) return false;
  zip_file_t* f = zip_fopen_index_encrypted(za, index, 0, password);
  // Only a wrong-password error counts as rejected; any other failure to open the member also
  // gives false.
  const bool rejected = !f && zip_error_code_zip(zip_get_error(za)) == ZIP_ER_WRONGPASSWD;
  if (f) zip_fclose(f);
  zip_discard(za);
  return rejected;
}

// The log the extraction writes, read from the temporary program folder that ScopedProgramEnv
// provides.
QString logText() { return QString::fromUtf8(readFile(platform::programPath(QStringLiteral("galecrest.log")))); }

// A temporary program folder, an archive location and an "area" folder that
// holds the extract folder (area/out), so that anything written beside or
// above the extract folder shows up in the area's tree.
class UnzipFixture : public ::testing::Test {
 protected:
  QString zipPath() const { return base_.path() + "/in/t.zip"; }
  QString area() const { return base_.path() + "/area"; }
  QString out() const { return area() + "/out"; }
  // Only the area folder is made, not the extract folder. The extractor must create out/ itself,
  // and tests that write nothing can check that it never appears.
  void SetUp() override {
    ASSERT_TRUE(base_.isValid());
    ASSERT_TRUE(QDir().mkpath(base_.path() + "/in"));
    ASSERT_TRUE(QDir().mkpath(area()));
  }
  // A fresh extractor with the archive and folder stored, so Unzip("", "") uses both.
  CGUnzipFiles unzipper() const {
    CGUnzipFiles u;
    u.SetZipFileName(zipPath());
    u.SetExtractDir(out());
    return u;
  }

  ScopedProgramEnv env_;
  QTemporaryDir base_;
};

// ============================================================================
// Options

TEST(UnzipOptions, DefaultsAreThoseOfTheProgram) {
  // The defaults of a fresh extractor before any setter runs. Message level 2 is the level that
  // prints no progress lines, as the message tests show.
  const CGUnzipFiles u;
  EXPECT_FALSE(u.ExtractOnlyNewer());
  EXPECT_FALSE(u.SpaceToUnderScore());
  EXPECT_FALSE(u.PromptOverwrite());
  EXPECT_EQ(u.MessageLevel(), 2);
  EXPECT_FALSE(u.WriteToStdOut());
  EXPECT_FALSE(u.TestZip());
  EXPECT_EQ(u.ExtractList(), 0);
  EXPECT_FALSE(u.ExtractNewer());
  EXPECT_FALSE(u.DisplayComment());
  EXPECT_TRUE(u.HonorDirectories());
  EXPECT_TRUE(u.OverWriteFiles());
  EXPECT_FALSE(u.ConvertCRtoCRLF());
  EXPECT_FALSE(u.Verbose());
  EXPECT_FALSE(u.CaseSensitive());
  EXPECT_EQ(u.Privilege(), 0);
  EXPECT_EQ(u.ZipFileName(), QString());
  EXPECT_EQ(u.ExtractDir(), QString());
}

TEST(UnzipOptions, BooleansReadBackWhatWasSet) {
  struct Flag {
    const char* name;
    // Getter and setter as member pointers, so one loop checks every flag.
    bool (CGUnzipFiles::*get)() const;
    void (CGUnzipFiles::*set)(bool);
  };
  const std::vector<Flag> flags = {
      {"ExtractOnlyNewer", &CGUnzipFiles::ExtractOnlyNewer, &CGUnzipFiles::SetExtractOnlyNewer},
      {"SpaceToUnderScore", &CGUnzipFiles::SpaceToUnderScore, &CGUnzipFiles::SetSpaceToUnderScore},
      {"PromptOverwrite", &CGUnzipFiles::PromptOverwrite, &CGUnzipFiles::SetPromptOverwrite},
      {"WriteToStdOut", &CGUnzipFiles::WriteToStdOut, &CGUnzipFiles::SetWriteToStdOut},
      {"TestZip", &CGUnzipFiles::TestZip, &CGUnzipFiles::SetTestZip},
      {"ExtractNewer", &CGUnzipFiles::ExtractNewer, &CGUnzipFiles::SetExtractNewer},
      {"DisplayComment", &CGUnzipFiles::DisplayComment, &CGUnzipFiles::SetDisplayComment},
      {"HonorDirectories", &CGUnzipFiles::HonorDirectories, &CGUnzipFiles::SetHonorDirectories},
      {"OverWriteFiles", &CGUnzipFiles::OverWriteFiles, &CGUnzipFiles::SetOverWriteFiles},
      {"ConvertCRtoCRLF", &CGUnzipFiles::ConvertCRtoCRLF, &CGUnzipFiles::SetConvertCRtoCRLF},
      {"Verbose", &CGUnzipFiles::Verbose, &CGUnzipFiles::SetVerbose},
      {"CaseSensitive", &CGUnzipFiles::CaseSensitive, &CGUnzipFiles::SetCaseSensitive},
  };
  for (const Flag& f : flags) {
    CGUnzipFiles u;
    // Setting true, false and true again catches a setter that can only set, and a getter stuck at
    // its default.
    for (bool v : {true, false, true}) {
      (u.*f.set)(v);
      EXPECT_EQ((u.*f.get)(), v) << f.name;
    }
  }
  CGUnzipFiles u;
  // The three numeric options read back what was stored, as long as the value fits in 16 bits.
  u.SetMessageLevel(0);
  u.SetExtractList(1);
  u.SetPrivilege(2);
  EXPECT_EQ(u.MessageLevel(), 0);
  EXPECT_EQ(u.ExtractList(), 1);
  EXPECT_EQ(u.Privilege(), 2);
}

using UnzipOptionsTest = UnzipFixture;

// An empty argument means the stored value. A non-empty one is used and also stored, as the
// getters show after each call.
TEST_F(UnzipOptionsTest, StoredPathsAreUsedAndNonEmptyArgumentsReplaceThem) {
  buildZip(zipPath(), {file("one.txt", "1")});
  const QString zip2 = base_.path() + "/in/second.zip";
  buildZip(zip2, {file("two.txt", "2")});
  const QString out2 = area() + "/out2";

  CGUnzipFiles u = unzipper();
  EXPECT_EQ(u.Unzip("", ""), unzip_result::Ok);
  EXPECT_EQ(readFile(out() + "/one.txt"), "1");

  EXPECT_EQ(u.Unzip(zip2, ""), unzip_result::Ok);  // new archive, same folder
  EXPECT_EQ(readFile(out() + "/two.txt"), "2");
  EXPECT_EQ(u.ZipFileName(), zip2);
  EXPECT_EQ(u.ExtractDir(), out());

  EXPECT_EQ(u.Unzip("", out2), unzip_result::Ok);  // kept archive, new folder
  EXPECT_EQ(readFile(out2 + "/two.txt"), "2");
  EXPECT_EQ(u.ExtractDir(), out2);
  EXPECT_EQ(u.ZipFileName(), zip2);
}

// A number that does not fit the engine's 16 bits stops the extraction with
// the installation message and result 10.
struct BadNumber {
  // The setter and value that go out of range, and the result Unzip must give.
  const char* name;
  void (CGUnzipFiles::*set)(int32_t);
  int32_t value;
  int32_t expected;
};

class UnzipNumberTest : public UnzipFixture, public ::testing::WithParamInterface<BadNumber> {};

TEST_P(UnzipNumberTest, OutsideSixteenBitsIsBadOptions) {
  const BadNumber& c = GetParam();
  buildZip(zipPath(), {file("a.txt", "A")});
  struct Shown {
    QString text, title;
    platform::MsgIcon icon;
  };
  std::vector<Shown> shown;
  // Message boxes go to this handler, which records each call, so the test can read the text,
  // title and icon without a window.
  platform::setMessageHandler([&](const QString& text, const QString& title, platform::MsgIcon icon) {
    shown.push_back({text, title, icon});
  });
  CGUnzipFiles u = unzipper();
  (u.*c.set)(c.value);
  const int32_t rc = u.Unzip("", "");
  // The handler is reset before any check can end the test, so later tests get the normal message
  // box back.
  platform::setMessageHandler({});

  EXPECT_EQ(rc, c.expected);
  if (c.expected == unzip_result::BadOptions) {
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text,
              "Cannot find unzip32.dll require by Galecrest. Please make sure that you have "
              "installed the software correctly.");
    EXPECT_EQ(shown[0].title, "Galecrest Error");
    EXPECT_EQ(shown[0].icon, platform::MsgIcon::Critical);
    // A bad option stops the run before anything is written.
    EXPECT_FALSE(QFile::exists(out() + "/a.txt"));
  } else {
    EXPECT_TRUE(shown.empty());
  }
}

// 32767 is the largest signed 16-bit value and passes. 32768 and -32769 lie just past each end,
// and 40000 and 65536 take the other two setters out of range.
INSTANTIATE_TEST_SUITE_P(UnzipNumbers, UnzipNumberTest,
                         ::testing::Values(BadNumber{"MessageLevelHigh", &CGUnzipFiles::SetMessageLevel, 32768, 10},
                                           BadNumber{"MessageLevelLow", &CGUnzipFiles::SetMessageLevel, -32769, 10},
                                           BadNumber{"ExtractList", &CGUnzipFiles::SetExtractList, 40000, 10},
                                           BadNumber{"Privilege", &CGUnzipFiles::SetPrivilege, 65536, 10},
                                           BadNumber{"LargestThatFits", &CGUnzipFiles::SetMessageLevel, 32767, 0}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// ============================================================================
// What lands on disk: one table of archives, options and prior contents.

struct Existing {
  QString path;  // below the area folder; a trailing "/" makes a folder
  QByteArray data;
  time_t mtime;
  QString linkTo;  // makes a symbolic link instead ("@AREA@" = the area folder)
};
// The time defaults to kT0, the same as the archive members' time.
Existing onDisk(const QString& path, const QByteArray& data = {}, time_t mtime = kT0) {
  return {path, data, mtime, {}};
}
// A link gets neither data nor a time; only its target is used.
Existing linkOnDisk(const QString& path, const QString& target) { return {path, {}, kT0, target}; }

// One layout case, run by WritesExactlyTheExpectedFiles.
struct LayoutCase {
  const char* name;
  std::vector<Member> members;  // "@AREA@" in a name = the area folder
  std::function<void(CGUnzipFiles&)> options;
  std::vector<Existing> existing;
  // Besides 0 for success, the table expects 1 where members are refused or the archive is empty,
  // and 82 when the only member is encrypted and no prompt is set.
  int32_t expected;
  std::map<QString, QByteArray> area;  // the whole area folder afterwards
  QStringList logHas;                  // empty: the extraction logs nothing
};

// One hour on either side of the member time, so each age case has one disk copy older and one
// newer than the archive's.
const time_t kOlder = kT0 - 3600;
const time_t kNewer = kT0 + 3600;

// d1/d2/ has no folder entry of its own, so keeping folders has to create it from deep.txt's path.
// emptydir/ checks that an empty folder entry still makes a folder.
std::vector<Member> nestedMembers() {
  return {file("top.txt", "top"), dir("d1/"), file("d1/d2/deep.txt", "deep"), file("d1/mid.txt", "mid"),
          dir("emptydir/")};
}

// absent.txt has no copy on disk. Extracting only newer creates it, while freshening, which
// touches only files already present, does not.
std::vector<Member> ageMembers() {
  return {file("older.txt", "archive"), file("newer.txt", "archive"), file("absent.txt", "archive")};
}
std::vector<Existing> ageExisting() {
  return {onDisk("out/older.txt", "disk", kOlder), onDisk("out/newer.txt", "disk", kNewer)};
}

// The table is built once on the first call and kept, so the parameters gtest holds stay valid.
const std::vector<LayoutCase>& layoutCases() {
  static const std::vector<LayoutCase> cases = {
      {"NestedFoldersHonored",
       nestedMembers(),
       {},
       {},
       0,
       {{"out/", "<dir>"},
        {"out/top.txt", "top"},
        {"out/d1/", "<dir>"},
        {"out/d1/d2/", "<dir>"},
        {"out/d1/d2/deep.txt", "deep"},
        {"out/d1/mid.txt", "mid"},
        {"out/emptydir/", "<dir>"}},
       {}},
      {"JunkPaths",
       nestedMembers(),
       [](CGUnzipFiles& u) { u.SetHonorDirectories(false); },
       {},
       0,
       {{"out/", "<dir>"}, {"out/top.txt", "top"}, {"out/deep.txt", "deep"}, {"out/mid.txt", "mid"}},
       {}},
      {"OverwriteOn",
       {file("a.txt", "new"), file("b.txt", "b")},
       {},
       {onDisk("out/a.txt", "old")},
       0,
       {{"out/", "<dir>"}, {"out/a.txt", "new"}, {"out/b.txt", "b"}},
       {}},
      {"OverwriteOffKeepsExisting",
       {file("a.txt", "new"), file("b.txt", "b")},
       [](CGUnzipFiles& u) { u.SetOverWriteFiles(false); },
       {onDisk("out/a.txt", "old")},
       0,
       {{"out/", "<dir>"}, {"out/a.txt", "old"}, {"out/b.txt", "b"}},
       {}},
      {"PromptOverwriteReplaces",
       {file("a.txt", "new")},
       [](CGUnzipFiles& u) {
         // With prompting on, turning overwrite off does not keep the old copy: the expected tree
         // shows it replaced.
         u.SetOverWriteFiles(false);
         u.SetPromptOverwrite(true);
       },
       {onDisk("out/a.txt", "old")},
       0,
       {{"out/", "<dir>"}, {"out/a.txt", "new"}},
       {}},
      {"ExtractOnlyNewer",
       ageMembers(),
       [](CGUnzipFiles& u) { u.SetExtractOnlyNewer(true); },
       ageExisting(),
       0,
       {{"out/", "<dir>"}, {"out/older.txt", "archive"}, {"out/newer.txt", "disk"}, {"out/absent.txt", "archive"}},
       {}},
      {"ExtractNewerFreshensOnly",
       ageMembers(),
       [](CGUnzipFiles& u) { u.SetExtractNewer(true); },
       ageExisting(),
       0,
       {{"out/", "<dir>"}, {"out/older.txt", "archive"}, {"out/newer.txt", "disk"}},
       {}},
      {"ExtractNewerWithoutOverwriteKeepsAll",
       ageMembers(),
       [](CGUnzipFiles& u) {
         // Freshening with overwrite off replaces neither the older nor the newer copy and does
         // not create absent.txt.
         u.SetExtractNewer(true);
         u.SetOverWriteFiles(false);
       },
       ageExisting(),
       0,
       {{"out/", "<dir>"}, {"out/older.txt", "disk"}, {"out/newer.txt", "disk"}},
       {}},
      {"SpaceToUnderScore",
       {file("my dir/a b.txt", "x")},
       [](CGUnzipFiles& u) { u.SetSpaceToUnderScore(true); },
       {},
       0,
       {{"out/", "<dir>"}, {"out/my_dir/", "<dir>"}, {"out/my_dir/a_b.txt", "x"}},
       {}},
      {"BlanksKeptByDefault",
       {file("my dir/a b.txt", "x")},
       {},
       {},
       0,
       {{"out/", "<dir>"}, {"out/my dir/", "<dir>"}, {"out/my dir/a b.txt", "x"}},
       {}},
      {"ConvertCRtoCRLF",
       {file("unix.txt", "one\ntwo\r\nthree\n"), file("nws.txt", "WWUS81\r\r\nTEXT\r\r\n"),
        file("bin.dat", std::string("a\0\nb\n", 5))},
       [](CGUnzipFiles& u) { u.SetConvertCRtoCRLF(true); },
       {},
       0,
       {{"out/", "<dir>"},
        {"out/unix.txt", "one\r\ntwo\r\nthree\r\n"},
        {"out/nws.txt", "WWUS81\r\r\nTEXT\r\r\n"},
        {"out/bin.dat", QByteArray("a\0\nb\n", 5)}},
       {}},
      {"LineEndsKeptByDefault",
       {file("unix.txt", "one\ntwo\n")},
       {},
       {},
       0,
       {{"out/", "<dir>"}, {"out/unix.txt", "one\ntwo\n"}},
       {}},
      {"TraversalNamesRefused",
       {file("../evil.txt", "e"), file("@AREA@/abs.txt", "e"), file("a/../../b.txt", "e"), file("..\\win.txt", "e"),
        file("sub\\..\\..\\win2.txt", "e"), file("C:/drive.txt", "e"), file("ok.txt", "ok"),
        file("sub/ok2.txt", "ok2")},
       {},
       {},
       1,
       {{"out/", "<dir>"}, {"out/ok.txt", "ok"}, {"out/sub/", "<dir>"}, {"out/sub/ok2.txt", "ok2"}},
       {"CodeModule:: VBUnzip --", "../evil.txt", "a/../../b.txt", "C:/drive.txt", "abs.txt"}},
      {"EmptyArchive", {}, {}, {}, 1, {}, {}},
      {"EncryptedOnlyUnattended",
       {encrypted("secret.txt", "s", "pw")},
       {},
       {},
       82,
       {{"out/", "<dir>"}},
       {"CodeModule:: VBUnzip --", "secret.txt"}},
      {"EncryptedMixedUnattended",
       {encrypted("secret.txt", "s", "pw"), file("plain.txt", "p")},
       {},
       {},
       1,
       {{"out/", "<dir>"}, {"out/plain.txt", "p"}},
       {"CodeModule:: VBUnzip --", "secret.txt"}},
      {"SymlinksInsideKept",
       {file("target.txt", "t"), dir("sub/"), link("inside", "target.txt"), link("sub/up", "../target.txt"),
        link("here", ".")},
       {},
       {},
       0,
       {{"out/", "<dir>"},
        {"out/target.txt", "t"},
        {"out/sub/", "<dir>"},
        {"out/inside", "-> target.txt"},
        {"out/sub/up", "-> ../target.txt"},
        {"out/here", "-> ."}},
       {}},
      {"SymlinksEscapingRefused",
       {file("target.txt", "t"), link("up", "../target.txt"), link("abs", "/etc/passwd"),
        link("sub/far", "../../outside"), link("here", "."), link("trick", "here/../../outside"),
        link("later/..", "x")},
       {},
       {},
       1,
       {{"out/", "<dir>"}, {"out/target.txt", "t"}, {"out/here", "-> ."}, {"out/sub/", "<dir>"}},
       {"CodeModule:: VBUnzip --", "\"up\"", "\"abs\"", "\"sub/far\"", "\"trick\"", "\"later/..\""}},
      {"SymlinkJunkedCannotClimb",
       {link("sub/up", "../x")},
       [](CGUnzipFiles& u) { u.SetHonorDirectories(false); },
       {},
       1,
       {{"out/", "<dir>"}},
       {"\"sub/up\""}},
      {"NoWritingThroughLinkedFolderOutside",
       {file("lnk/x.txt", "x"), file("fine.txt", "f")},
       {},
       {onDisk("elsewhere/"), linkOnDisk("out/lnk", "@AREA@/elsewhere")},
       1,
       {{"elsewhere/", "<dir>"}, {"out/", "<dir>"}, {"out/lnk", "-> @AREA@/elsewhere"}, {"out/fine.txt", "f"}},
       {"\"lnk/x.txt\""}},
      {"LinkedFileIsReplacedNotWrittenThrough",
       {file("f.txt", "new")},
       {},
       {onDisk("secret.txt", "secret"), linkOnDisk("out/f.txt", "@AREA@/secret.txt")},
       0,
       {{"secret.txt", "secret"}, {"out/", "<dir>"}, {"out/f.txt", "new"}},
       {}},
  };
  // The traversal, link and linked-folder cases check that nothing lands outside out/, because the
  // expected tree covers the whole area folder.
  return cases;
}

class UnzipLayoutTest : public UnzipFixture, public ::testing::WithParamInterface<LayoutCase> {
 protected:
  // "@AREA@" stands for this run's area folder, which is only known at run time. It is used in
  // member names, link targets, expected contents and log lines.
  QString fill(const QString& s) const { return QString(s).replace("@AREA@", area()); }
};

TEST_P(UnzipLayoutTest, WritesExactlyTheExpectedFiles) {
  const LayoutCase& c = GetParam();
  std::vector<Member> members = c.members;
  // Names are filled in before the archive is built, so an absolute member name points at the real
  // area folder.
  for (Member& m : members) m.name = fill(QString::fromStdString(m.name)).toStdString();
  buildZip(zipPath(), members);
  for (const Existing& e : c.existing) {
    const QString path = area() + "/" + e.path;
    // A trailing "/" asks for a folder only, with no data or time.
    if (e.path.endsWith('/')) {
      ASSERT_TRUE(QDir().mkpath(path));
      continue;
    }
    // The parent folders are made first because existing entries may sit several levels down.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    if (!e.linkTo.isEmpty()) {
      // symlink takes the target first, and the target need not exist.
      ASSERT_EQ(::symlink(QFile::encodeName(fill(e.linkTo)).constData(), QFile::encodeName(path).constData()), 0);
    } else {
      ASSERT_TRUE(writeFile(path, e.data));
      // The time is set after writing, since writing the file would replace it; the age cases
      // compare against it.
      setMtime(path, e.mtime);
    }
  }

  CGUnzipFiles u = unzipper();
  // An empty function means the extractor keeps its defaults.
  if (c.options) c.options(u);
  EXPECT_EQ(u.Unzip("", ""), c.expected);

  std::map<QString, QByteArray> expected;
  // Expected values go through fill too, so a link target written as "-> @AREA@/elsewhere" matches
  // the real path.
  for (const auto& [k, v] : c.area) expected[k] = fill(QString::fromUtf8(v)).toUtf8();
  const auto actual = tree(area());
  EXPECT_EQ(actual, expected) << "actual:\n" << show(actual) << "expected:\n" << show(expected);

  const QString log = logText();
  // When no log lines are expected, the log must not mention the extraction at all.
  if (c.logHas.isEmpty()) {
    EXPECT_FALSE(log.contains("VBUnzip")) << log.toStdString();
  }
  for (const QString& s : c.logHas) {
    EXPECT_TRUE(log.contains(fill(s))) << s.toStdString() << "\n" << log.toStdString();
  }
}

INSTANTIATE_TEST_SUITE_P(UnzipLayouts, UnzipLayoutTest, ::testing::ValuesIn(layoutCases()),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// Files carry their member's time. The link keeps kT0, the default that link() takes from file(),
// and mtimeOf reads the link itself.
TEST_F(UnzipOptionsTest, ExtractedFilesCarryTheMemberTime) {
  buildZip(zipPath(), {file("a.txt", "a", kOlder), file("d/b.txt", "b", kNewer), link("l", "a.txt")});
  CGUnzipFiles u = unzipper();
  ASSERT_EQ(u.Unzip("", ""), unzip_result::Ok);
  EXPECT_EQ(mtimeOf(out() + "/a.txt"), kOlder);
  EXPECT_EQ(mtimeOf(out() + "/d/b.txt"), kNewer);
  EXPECT_EQ(mtimeOf(out() + "/l"), kT0);
}

// Permission bits: default permissions at 0, the stored bits (without
// setuid, setgid, sticky) from 1 on.
class UnzipPrivilegeTest : public UnzipFixture, public ::testing::WithParamInterface<int> {};

// tool.sh carries setuid and setgid with 0750, and ro.txt the sticky bit with 0444. At level 0
// both get the default 0666 less the umask (0644 under umask 022); at 1 and 2 they keep their bits
// without the special ones.
TEST_P(UnzipPrivilegeTest, RestoresStoredBitsOnlyWhenAsked) {
  buildZip(zipPath(), {withMode(file("tool.sh", "#!/bin/sh\n"), S_IFREG | S_ISUID | S_ISGID | 0750),
                       withMode(file("ro.txt", "r"), S_IFREG | S_ISVTX | 0444)});
  CGUnzipFiles u = unzipper();
  u.SetPrivilege(GetParam());
  ASSERT_EQ(u.Unzip("", ""), unzip_result::Ok);
  // Derived at run time because the umask of the test process decides the default.
  const mode_t defaults = 0666 & ~currentUmask();
  // The mask 07777 drops the file-type bits, so only the permission and special bits are compared.
  const mode_t tool = modeOf(out() + "/tool.sh") & 07777;
  const mode_t ro = modeOf(out() + "/ro.txt") & 07777;
  if (GetParam() == 0) {
    EXPECT_EQ(tool, defaults);
    EXPECT_EQ(ro, defaults);
  } else {
    EXPECT_EQ(tool, mode_t(0750));
    EXPECT_EQ(ro, mode_t(0444));
  }
  // A read-only copy is replaced by the next extraction all the same.
  EXPECT_EQ(u.Unzip("", ""), unzip_result::Ok);
}

// Privilege levels 0, 1 and 2; a read-only copy from the first extraction has to be replaced by
// the second.
INSTANTIATE_TEST_SUITE_P(UnzipPrivileges, UnzipPrivilegeTest, ::testing::Values(0, 1, 2));

// ============================================================================
// Damaged and missing archives.  The member that fails must leave the
// previous good copy in place and no temporary file behind.

struct DamageCase {
  const char* name;
  // Whether the victim is stored uncompressed, whether it comes last in the archive, and whether
  // other.txt must still be extracted.
  bool victimStored;
  bool victimLast;
  std::function<void(const QString& zip)> damage;
  int32_t expected;
  bool otherExtracted;
};

// Reads the whole archive, passes it through f and writes the result back in place.
void rewrite(const QString& zip, const std::function<QByteArray(QByteArray)>& f) {
  ASSERT_TRUE(writeFile(zip, f(readFile(zip))));
}

// The codes expected here are 2 for data that fails its check, 51 for a member cut short, 3 when
// bytes are missing inside, and 9 when the archive cannot be opened at all. Cutting 10 bytes or
// half of the file damages the end record, so neither member is extracted. After 500 bytes are
// removed inside the stored victim, every later offset is wrong, and other.txt is lost too.
const std::vector<DamageCase>& damageCases() {
  static const std::vector<DamageCase> cases = {
      {"FlippedDeflatedData", false, false, [](const QString& z) { rewrite(z, flipFirstMemberData); }, 2, true},
      {"FlippedStoredData", true, false, [](const QString& z) { rewrite(z, flipFirstMemberData); }, 2, true},
      {"MemberDataCutShort", true, true,
       [](const QString& z) { rewrite(z, [](QByteArray b) { return cutLastMemberData(b, 3000); }); }, 51, true},
      {"TruncatedTail", false, false,
       [](const QString& z) { rewrite(z, [](QByteArray b) { return b.left(b.size() - 10); }); }, 9, false},
      {"TruncatedHalf", false, false,
       [](const QString& z) { rewrite(z, [](QByteArray b) { return b.left(b.size() / 2); }); }, 9, false},
      {"BytesMissingInside", true, false,
       [](const QString& z) { rewrite(z, [](QByteArray b) { return b.remove(firstMemberData(b) + 100, 500); }); }, 3,
       false},
      {"NotAZip", false, false, [](const QString& z) { ASSERT_TRUE(writeFile(z, "<html>502 Bad Gateway</html>")); }, 9,
       false},
      {"ZeroLength", false, false, [](const QString& z) { ASSERT_TRUE(writeFile(z, QByteArray())); }, 9, false},
      {"Missing", false, false, [](const QString& z) { ASSERT_TRUE(QFile::remove(z)); }, 9, false},
  };
  return cases;
}

// About 2000 lines, so the victim's data is long enough for the offsets the damage cases touch, up
// to a 3000-byte cut, to fall inside it.
std::string victimText() {
  std::string s;
  for (int i = 0; i < 2000; ++i) s += "line " + std::to_string(i * 7919 % 1000) + " of the product\n";
  return s;
}

class UnzipDamageTest : public UnzipFixture, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(UnzipDamageTest, FailsWithTheRightCodeAndKeepsTheOldCopy) {
  const DamageCase& c = GetParam();
  Member victim = c.victimStored ? stored("victim.txt", victimText()) : file("victim.txt", victimText());
  Member other = file("other.txt", "other");
  // A cut short member must come last, because cutLastMemberData removes the bytes just before the
  // central directory.
  buildZip(zipPath(), c.victimLast ? std::vector<Member>{other, victim} : std::vector<Member>{victim, other});
  c.damage(zipPath());
  ASSERT_TRUE(QDir().mkpath(out()));
  // The old copy is written after the damage and before the run. Any result other than this text
  // means the failed member overwrote it.
  ASSERT_TRUE(writeFile(out() + "/victim.txt", "GOOD OLD COPY"));

  CGUnzipFiles u = unzipper();
  EXPECT_EQ(u.Unzip("", ""), c.expected);

  // tree(out()) lists every entry, so a leftover temporary or partial file fails the comparison as
  // an extra key.
  std::map<QString, QByteArray> expected = {{"victim.txt", "GOOD OLD COPY"}};
  if (c.otherExtracted) expected["other.txt"] = "other";
  const auto actual = tree(out());
  EXPECT_EQ(actual, expected) << show(actual);
}

INSTANTIATE_TEST_SUITE_P(UnzipDamage, UnzipDamageTest, ::testing::ValuesIn(damageCases()),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(UnzipOptionsTest, FailureOfTheExtractionItselfIsLoggedAndNotSuccess) {
  buildZip(zipPath(), {file("a.txt", "a")});
  // A plain file where the extract folder belongs means the folder cannot be created, so the
  // extraction itself fails.
  ASSERT_TRUE(writeFile(out(), "a file where the folder should be"));
  CGUnzipFiles u = unzipper();
  EXPECT_EQ(u.Unzip("", ""), unzip_result::Error);
  const QString log = logText();
  EXPECT_TRUE(log.contains("VBUnzip")) << log.toStdString();
  EXPECT_TRUE(log.contains("CodeModule:: VBUnzip --")) << log.toStdString();
}

// ============================================================================
// The size cap counts what is actually decompressed.

using UnzipSizeCapTest = UnzipFixture;

TEST_F(UnzipSizeCapTest, StopsAtTheCapAndRemovesThePartialFile) {
  const std::string k(1000, 'k');
  buildZip(zipPath(), {file("a.txt", k), file("b.txt", k + k), file("c.txt", k)});
  struct Cap {
    int64_t bytes;
    int32_t expected;
    std::map<QString, QByteArray> files;
  };
  const QByteArray kb = QByteArray::fromStdString(k);
  for (const Cap& cap : {Cap{4000, 0, {{"a.txt", kb}, {"b.txt", kb + kb}, {"c.txt", kb}}},
                         Cap{3999, 2, {{"a.txt", kb}, {"b.txt", kb + kb}}}, Cap{2999, 2, {{"a.txt", kb}}}}) {
    // Each cap starts from an empty folder, so files from the previous round cannot satisfy the
    // comparison.
    QDir(out()).removeRecursively();
    CGUnzipFiles u = unzipper();
    u.SetMaxTotalBytes(cap.bytes);
    EXPECT_EQ(u.Unzip("", ""), cap.expected) << cap.bytes;
    EXPECT_EQ(tree(out()), cap.files) << cap.bytes << "\n" << show(tree(out()));
  }
  EXPECT_TRUE(logText().contains("CodeModule:: VBUnzip --"));
}

TEST_F(UnzipSizeCapTest, HeaderSizesAreNotTrusted) {
  buildZip(zipPath(), {file("bomb.txt", std::string(200000, 'z'))});
  // Both headers claim 10 bytes; the data inflates to 200000.
  rewrite(zipPath(), [](QByteArray b) {
    // Offset 22 of the first local header, which sits at 0, and offset 24 of the central entry
    // hold the uncompressed size. With both set to 10, only counting the inflated bytes can stop
    // this 200000-byte member at the 1000 cap.
    put32(b, 22, 10);
    put32(b, centralDirectory(b) + 24, 10);
    return b;
  });
  CGUnzipFiles u = unzipper();
  u.SetMaxTotalBytes(1000);
  EXPECT_EQ(u.Unzip("", ""), unzip_result::Error);
  // Not even a partial bomb.txt may remain.
  EXPECT_EQ(tree(out()), (std::map<QString, QByteArray>{}));
}

TEST_F(UnzipSizeCapTest, AppliesToOutputIntoTheMessageText) {
  buildZip(zipPath(), {file("a.txt", std::string(5000, 'a'))});
  CGUnzipFiles u = unzipper();
  u.SetWriteToStdOut(true);
  // One byte under the 5000 the member holds. Writing into the message text counts against the cap
  // just like writing to disk.
  u.SetMaxTotalBytes(4999);
  EXPECT_EQ(u.Unzip("", ""), unzip_result::Error);
  EXPECT_FALSE(CGUnzipFiles::GetLastMessage().contains("aaaa"));
}

// A central directory of many entries that all point at one member: small
// on disk, but every entry inflates the member again.  Testing the archive
// stops at the cap like extracting it does.
TEST_F(UnzipSizeCapTest, ManyEntriesOfOneMemberStopAtTheCapWhenTested) {
  // 1 MiB of one repeated byte compresses to very little, so 200 directory copies still make a
  // small archive.
  buildZip(zipPath(), {file("m.txt", std::string(1 << 20, 'z'))});
  rewrite(zipPath(), [](QByteArray b) {
    const qsizetype cd = centralDirectory(b);
    // A central entry is 46 fixed bytes plus the name, extra field and comment lengths found at
    // offsets 28, 30 and 32.
    const qsizetype entrySize = 46 + get16(b, cd + 28) + get16(b, cd + 30) + get16(b, cd + 32);
    const QByteArray entry = b.mid(cd, entrySize);
    QByteArray out = b.left(cd);
    for (int i = 0; i < 200; ++i) out += entry;
    QByteArray end = b.mid(endRecord(b), 22);
    const uint16_t n = 200;
    // Offsets 8 and 10 of the end record hold the entry counts for this disk and in total, and
    // offset 12 holds the directory size. The directory offset at 16 stays, because the directory
    // still starts at cd.
    for (int at : {8, 10}) end[at] = char(n & 0xff), end[at + 1] = char(n >> 8);
    put32(end, 12, uint32_t(entrySize * 200));
    return out + end;
  });
  // The archive is checked to be small before the run, so the test shows that the cap, not the
  // file size, stops it.
  ASSERT_LT(QFileInfo(zipPath()).size(), 300 * 1024);
  CGUnzipFiles u = unzipper();
  u.SetTestZip(true);
  // A 16 MiB cap stops the test run after about 16 of the 200 inflations of the 1 MiB member.
  u.SetMaxTotalBytes(16 << 20);
  EXPECT_EQ(u.Unzip("", ""), unzip_result::Error);
  EXPECT_TRUE(logText().contains("writes more than")) << logText().toStdString();
  EXPECT_EQ(tree(out()), (std::map<QString, QByteArray>{}));
}

// ============================================================================
// Passwords.

struct PromptLog {
  // Records each prompt call and answers through `answer`. prompt() captures `this`, so the
  // PromptLog must outlive every Unzip that uses the callback.
  struct Call {
    QString prompt, member;
  };
  std::vector<Call> calls;
  std::function<std::optional<QString>(const QString& member)> answer;

  CGUnzipFiles::PasswordPrompt prompt() {
    return [this](const QString& p, const QString& m) {
      calls.push_back({p, m});
      return answer(m);
    };
  }
};

class UnzipPasswordTest : public UnzipFixture, public ::testing::WithParamInterface<uint16_t> {
 protected:
  void SetUp() override {
    UnzipFixture::SetUp();
    // The test is skipped when libzip cannot write this encryption method; the 1 asks about
    // encrypting, not decrypting.
    if (!zip_encryption_method_supported(GetParam(), 1)) GTEST_SKIP() << "libzip lacks this encryption";
  }
};

TEST_P(UnzipPasswordTest, RightPasswordExtracts) {
  buildZip(zipPath(), {encrypted("one.txt", "first", "s3cret", GetParam()),
                       encrypted("two.txt", "second", "s3cret", GetParam()), file("plain.txt", "p")});
  PromptLog prompts;
  prompts.answer = [](const QString&) { return QStringLiteral("s3cret"); };
  CGUnzipFiles u = unzipper();
  u.SetPasswordPrompt(prompts.prompt());
  EXPECT_EQ(u.Unzip("", ""), unzip_result::Ok);
  EXPECT_EQ(readFile(out() + "/one.txt"), "first");
  EXPECT_EQ(readFile(out() + "/two.txt"), "second");
  // The password that opened one member is tried first on the next.
  ASSERT_EQ(prompts.calls.size(), 1u);
  EXPECT_EQ(prompts.calls[0].prompt, kPrompt);
  // The prompt names the member being opened; two.txt is opened with the remembered password
  // without a second call.
  EXPECT_EQ(prompts.calls[0].member, "one.txt");
}

TEST_P(UnzipPasswordTest, EachMemberMayHaveItsOwnPassword) {
  buildZip(zipPath(),
           {encrypted("one.txt", "first", "pw-one", GetParam()), encrypted("two.txt", "second", "pw-two", GetParam())});
  PromptLog prompts;
  prompts.answer = [](const QString& m) {
    return m == "one.txt" ? QStringLiteral("pw-one") : QStringLiteral("pw-two");
  };
  CGUnzipFiles u = unzipper();
  u.SetPasswordPrompt(prompts.prompt());
  EXPECT_EQ(u.Unzip("", ""), unzip_result::Ok);
  EXPECT_EQ(readFile(out() + "/one.txt"), "first");
  EXPECT_EQ(readFile(out() + "/two.txt"), "second");
  // The password remembered from one.txt fails on two.txt, so the user is asked once for each
  // member.
  EXPECT_EQ(prompts.calls.size(), 2u);
}

TEST_P(UnzipPasswordTest, WrongPasswordSkipsTheMember) {
  // With the old PKWARE scheme, about one wrong password in 256 gets past the check byte. The
  // archive is rebuilt, up to 20 times, until "wrong" is turned away at once, so the extraction
  // cannot write garbage data.
  for (int tries = 0; tries < 20; ++tries) {
    buildZip(zipPath(), {encrypted("one.txt", "first", "right", GetParam())});
    if (passwordRejected(zipPath(), 0, "wrong")) break;
  }
  ASSERT_TRUE(passwordRejected(zipPath(), 0, "wrong"));
  PromptLog prompts;
  prompts.answer = [](const QString&) { return QStringLiteral("wrong"); };
  CGUnzipFiles u = unzipper();
  u.SetPasswordPrompt(prompts.prompt());
  // A rejected password skips the member and gives BadPassword, and the empty tree shows nothing
  // was written for it.
  EXPECT_EQ(u.Unzip("", ""), unzip_result::BadPassword);
  EXPECT_EQ(tree(out()), (std::map<QString, QByteArray>{}));
}

TEST_P(UnzipPasswordTest, DecliningSkipsTheRestOfThisExtractionOnly) {
  buildZip(zipPath(),
           {encrypted("one.txt", "first", "pw", GetParam()), file("plain.txt", "p"),
            encrypted("two.txt", "second", "pw", GetParam()), encrypted("three.txt", "third", "pw", GetParam())});
  // Both an empty optional and an empty string count as declining.
  for (const std::optional<QString>& decline : {std::optional<QString>(), std::optional<QString>(QString())}) {
    QDir(out()).removeRecursively();
    PromptLog prompts;
    std::vector<std::optional<QString>> answers = {decline, QStringLiteral("pw")};
    // push_back runs before answer, so the first call sees a size of 1 and gets answers[0], the
    // decline. Every later call gets "pw".
    prompts.answer = [&](const QString&) { return answers[std::min(prompts.calls.size(), answers.size()) - 1]; };
    CGUnzipFiles u = unzipper();
    u.SetPasswordPrompt(prompts.prompt());

    // After the decline, two.txt and three.txt are skipped without asking, and only plain.txt is
    // extracted, giving Warning.
    EXPECT_EQ(u.Unzip("", ""), unzip_result::Warning);
    EXPECT_EQ(prompts.calls.size(), 1u);
    EXPECT_EQ(tree(out()), (std::map<QString, QByteArray>{{"plain.txt", "p"}}));

    // The next extraction asks again.
    EXPECT_EQ(u.Unzip("", ""), unzip_result::Ok);
    // The decline lasts for one extraction only; the next Unzip asks again and gets "pw".
    EXPECT_EQ(prompts.calls.size(), 2u);
    EXPECT_EQ(readFile(out() + "/three.txt"), "third");
  }
}

INSTANTIATE_TEST_SUITE_P(UnzipPasswords, UnzipPasswordTest,
                         ::testing::Values(uint16_t(ZIP_EM_TRAD_PKWARE), uint16_t(ZIP_EM_AES_256)),
                         [](const auto& param_info) {
                           return std::string(param_info.param == ZIP_EM_TRAD_PKWARE ? "Pkware" : "Aes256");
                         });

// ============================================================================
// The message text and the modes that write nothing.

using UnzipMessageTest = UnzipFixture;

// One folder entry, one compressed file and one stored file, giving one "creating", one
// "inflating" and one "extracting" line.
std::vector<Member> messageMembers() {
  return {dir("docs/"), file("docs/readme.txt", std::string(400, 'r')), stored("raw.bin", "RAWDATA")};
}

TEST_F(UnzipMessageTest, ProgressLinesFollowTheMessageLevel) {
  buildZip(zipPath(), messageMembers());
  struct Level {
    int level;
    bool archiveLine;
    bool progress;
  };
  // Level 0 adds the "Archive:" line to the progress lines, level 1 prints progress only, and
  // level 2 prints nothing.
  for (const Level& l : {Level{0, true, true}, Level{1, false, true}, Level{2, false, false}}) {
    CGUnzipFiles u = unzipper();
    u.SetMessageLevel(l.level);
    ASSERT_EQ(u.Unzip("", ""), unzip_result::Ok);
    const QString text = CGUnzipFiles::GetLastMessage();
    EXPECT_EQ(text.contains("Archive:  " + zipPath()), l.archiveLine) << l.level << text.toStdString();
    EXPECT_EQ(text.contains("   creating: " + out() + "/docs/"), l.progress) << l.level;
    EXPECT_EQ(text.contains("  inflating: " + out() + "/docs/readme.txt"), l.progress) << l.level;
    EXPECT_EQ(text.contains(" extracting: " + out() + "/raw.bin"), l.progress) << l.level;
    if (!l.progress) {
      // With no progress lines, the text must be entirely empty, not just free of those lines.
      EXPECT_TRUE(text.isEmpty()) << text.toStdString();
    }
  }
}

// The text is static and belongs to the program. It is cleared at the start of every extraction,
// whichever object runs it.
TEST_F(UnzipMessageTest, EveryExtractionStartsAFreshText) {
  buildZip(zipPath(), {file("a.txt", "a")});
  CGUnzipFiles chatty = unzipper();
  chatty.SetMessageLevel(0);
  ASSERT_EQ(chatty.Unzip("", ""), unzip_result::Ok);
  ASSERT_FALSE(CGUnzipFiles::GetLastMessage().isEmpty());
  CGUnzipFiles quiet = unzipper();  // another object: the text belongs to the program
  ASSERT_EQ(quiet.Unzip("", ""), unzip_result::Ok);
  EXPECT_TRUE(CGUnzipFiles::GetLastMessage().isEmpty());
}

// At level 1 the refused name and the skipped encrypted member are both printed, and the run ends
// in Warning.
TEST_F(UnzipMessageTest, RefusalsAndSkipsArePrintedAtLowLevels) {
  buildZip(zipPath(), {file("../evil.txt", "e"), encrypted("s.txt", "s", "pw"), file("ok.txt", "ok")});
  CGUnzipFiles u = unzipper();
  u.SetMessageLevel(1);
  EXPECT_EQ(u.Unzip("", ""), unzip_result::Warning);
  const QString text = CGUnzipFiles::GetLastMessage();
  EXPECT_TRUE(text.contains("../evil.txt")) << text.toStdString();
  EXPECT_TRUE(text.contains("s.txt")) << text.toStdString();
}

// "3 files" counts the folder entry too. Only verbose listing adds the method names and each
// member's CRC.
TEST_F(UnzipMessageTest, ListingShowsMembersAndWritesNothing) {
  buildZip(zipPath(), messageMembers());
  for (bool verbose : {false, true}) {
    CGUnzipFiles u = unzipper();
    u.SetExtractList(1);
    u.SetVerbose(verbose);
    EXPECT_EQ(u.Unzip("", ""), unzip_result::Ok);
    const QString text = CGUnzipFiles::GetLastMessage();
    EXPECT_TRUE(text.contains("Archive:  " + zipPath()));
    EXPECT_TRUE(text.contains("docs/readme.txt"));
    EXPECT_TRUE(text.contains("raw.bin"));
    EXPECT_TRUE(text.contains("400"));
    EXPECT_TRUE(text.contains("3 files"));
    EXPECT_TRUE(text.contains("03-01-2024 12:00"));
    EXPECT_EQ(text.contains("Stored"), verbose) << text.toStdString();
    EXPECT_EQ(text.contains("Defl:N"), verbose);
    // The CRC of member 1, docs/readme.txt, is written as 8 lower-case hex digits with leading
    // zeros.
    EXPECT_EQ(text.contains(QStringLiteral("%1").arg(memberCrc(zipPath(), 1), 8, 16, QLatin1Char('0'))), verbose);
    // Listing must not even create the extract folder.
    EXPECT_FALSE(QFileInfo::exists(out()));
  }
}

// Testing inflates and checks every member but writes nothing. A flipped byte turns the run into
// Error with a different summary line.
TEST_F(UnzipMessageTest, TestingChecksDataAndWritesNothing) {
  buildZip(zipPath(), {file("victim.txt", victimText()), file("other.txt", "o")});
  CGUnzipFiles u = unzipper();
  u.SetTestZip(true);
  EXPECT_EQ(u.Unzip("", ""), unzip_result::Ok);
  EXPECT_TRUE(CGUnzipFiles::GetLastMessage().contains("No errors detected in compressed data of " + zipPath()));

  rewrite(zipPath(), flipFirstMemberData);
  EXPECT_EQ(u.Unzip("", ""), unzip_result::Error);
  EXPECT_TRUE(CGUnzipFiles::GetLastMessage().contains("At least one error was detected in " + zipPath()));
  EXPECT_FALSE(QFileInfo::exists(out()));
}

TEST_F(UnzipMessageTest, StandardOutputGoesIntoTheText) {
  buildZip(zipPath(), {file("a.txt", "alpha\n"), dir("d/"), file("d/b.txt", "beta\n"), file("lf.txt", "\nlost")});
  CGUnzipFiles u = unzipper();
  u.SetWriteToStdOut(true);
  EXPECT_EQ(u.Unzip("", ""), unzip_result::Ok);
  // A printed text that starts with a line feed is stored as CR LF alone.
  EXPECT_EQ(CGUnzipFiles::GetLastMessage(), "alpha\nbeta\n\r\n");
  EXPECT_FALSE(QFileInfo::exists(out()));

  // With conversion on, each line feed becomes CR LF and lf.txt's text appears whole.
  u.SetConvertCRtoCRLF(true);
  EXPECT_EQ(u.Unzip("", ""), unzip_result::Ok);
  EXPECT_EQ(CGUnzipFiles::GetLastMessage(), "alpha\r\nbeta\r\n\r\nlost");
}

// An archive with no members gives Warning when extracting, listing, testing and printing, and no
// mode creates the extract folder.
TEST_F(UnzipMessageTest, EmptyArchiveIsAWarningInEveryMode) {
  buildZip(zipPath(), {});
  const std::vector<std::function<void(CGUnzipFiles&)>> modes = {
      [](CGUnzipFiles&) {}, [](CGUnzipFiles& u) { u.SetExtractList(1); }, [](CGUnzipFiles& u) { u.SetTestZip(true); },
      [](CGUnzipFiles& u) { u.SetWriteToStdOut(true); }};
  for (const auto& mode : modes) {
    CGUnzipFiles u = unzipper();
    mode(u);
    EXPECT_EQ(u.Unzip("", ""), unzip_result::Warning);
  }
  EXPECT_FALSE(QFileInfo::exists(out()));
}

// The archive comment is printed only when asked for. Extraction goes on either way, and in
// listing mode the comment follows the "Archive:" line directly.
TEST_F(UnzipMessageTest, ArchiveCommentShownOnlyWhenAsked) {
  buildZip(zipPath(), {file("a.txt", "a")}, "Issued by the NWS office");
  for (bool show : {false, true}) {
    CGUnzipFiles u = unzipper();
    u.SetDisplayComment(show);
    EXPECT_EQ(u.Unzip("", ""), unzip_result::Ok);
    EXPECT_EQ(CGUnzipFiles::GetLastMessage().contains("Issued by the NWS office"), show);
    EXPECT_EQ(readFile(out() + "/a.txt"), "a");
  }
  CGUnzipFiles lister = unzipper();
  lister.SetExtractList(1);
  lister.SetDisplayComment(true);
  EXPECT_EQ(lister.Unzip("", ""), unzip_result::Ok);
  const QString text = CGUnzipFiles::GetLastMessage();
  EXPECT_TRUE(text.startsWith("Archive:  " + zipPath() + "\nIssued by the NWS office\n")) << text.toStdString();
}

}  // namespace

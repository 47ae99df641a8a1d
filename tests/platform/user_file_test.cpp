// A file of the user's that the program writes back on its own: written
// only once it was read or found missing, never over one that is there but
// could not be read, with the words that say why.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <optional>

#include "platform/file_roads.h"
#include "platform/user_file.h"
#include "support/in_place.h"
#include "support/test_env.h"

namespace {

using testing_support::InPlaceOfFile;
using testing_support::readFile;
using testing_support::UnreadableFile;
using testing_support::writeFile;

// Each case puts one kind of entry at the path, then drives a fresh UserFile in this order: a
// Write before any Read is refused, then Read runs, then the failure and its texts are checked,
// and finally Write succeeds only when the case has no reason.
TEST(UserFile, WrittenOnlyWhenItWasReadOrMissing) {
  testing_support::ScopedProgramEnv env;
  const QString path = env.root() + "/URLS.ini";
  // The same bytes go into the plain file and the unreadable ones, so the Plain case can compare
  // what Read returns byte for byte.
  const QByteArray held = "Caption\r\nhttps://example.org/\r\nU:\r\nP:\r\n";
  enum Kind { Missing, Plain, NoRight, TooLarge, Pipe, Folder };
  const struct {
    const char* what;
    Kind kind;
    platform::ReadFailure failure;
    const char* why;  // what the program says of it; none: it is written
  } cases[] = {
      {"missing", Missing, platform::ReadFailure::Missing, nullptr},
      {"plain", Plain, platform::ReadFailure::None, nullptr},
      {"no right", NoRight, platform::ReadFailure::NoRight, "no right to read it"},
      {"too large", TooLarge, platform::ReadFailure::TooLarge, "too large"},
      {"a pipe", Pipe, platform::ReadFailure::NotAFile, "not a file"},
      {"a folder", Folder, platform::ReadFailure::NotAFile, "not a file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Both removals run each round because the previous case may have left either a file or a
    // folder at the path.
    QFile::remove(path);
    QDir(path).removeRecursively();
    // These are optionals so each helper lasts for one round only and is dropped at the end of the
    // loop body, also after the continue.
    std::optional<UnreadableFile> unreadable;
    std::optional<InPlaceOfFile> pipe;
    switch (c.kind) {
      case Missing:
        break;
      case Plain:
        ASSERT_TRUE(writeFile(path, held));
        break;
      case NoRight:
        unreadable.emplace(path, UnreadableFile::NoRight, held);
        ASSERT_TRUE(unreadable->made());
        break;
      case TooLarge:
        unreadable.emplace(path, UnreadableFile::TooLarge, held);
        ASSERT_TRUE(unreadable->made());
        break;
      case Pipe:
        pipe.emplace(path, InPlaceOfFile::NamedPipe);
        ASSERT_TRUE(pipe->made());
        break;
      case Folder:
        // The folder gets a child so the later check can tell that a refused Write did not take
        // the folder away.
        ASSERT_TRUE(QDir().mkpath(path + "/inner"));
        break;
    }

    platform::UserFile file(path);
    EXPECT_EQ(file.Name(), "URLS.ini");
    QString why;
    // Before any Read, writing is refused even for an existing file, and the reason names only the
    // file.
    EXPECT_FALSE(file.MayWrite()) << "not read yet";
    EXPECT_FALSE(file.Write("before\r\n", &why));
    EXPECT_EQ(why, "URLS.ini has not been read");

    // Only Plain yields bytes; Missing yields none yet still permits writing later.
    const std::optional<QByteArray> bytes = file.Read();
    EXPECT_EQ(bytes.has_value(), c.kind == Plain);
    if (c.kind == Plain) {
      EXPECT_EQ(*bytes, held);
    }
    EXPECT_EQ(file.Failure(), c.failure);
    EXPECT_EQ(file.MayWrite(), c.why == nullptr);
    // For example, "too large" gives "URLS.ini cannot be read (too large)"; Missing and Plain give
    // an empty string.
    const QString unread = c.why ? QString("URLS.ini cannot be read (%1)").arg(c.why) : QString();
    EXPECT_EQ(file.CannotReadText(), unread);
    EXPECT_EQ(file.NotSavedText("the links"), c.why ? unread + ": the links are not saved into it" : QString());

    // Cleared so the reason left by the first refused Write cannot satisfy the later comparison.
    why.clear();
    const bool written = file.Write("written\r\n", &why);
    EXPECT_EQ(written, c.why == nullptr);
    if (written) {
      EXPECT_EQ(readFile(path), "written\r\n");
      EXPECT_FALSE(QFile::exists(platform::asidePath(path)));
      continue;
    }
    EXPECT_EQ(why, unread);
    EXPECT_FALSE(QFile::exists(platform::asidePath(path)));
    if (unreadable) {
      EXPECT_TRUE(unreadable->Unchanged()) << "written over";
    }
    if (pipe) {
      EXPECT_FALSE(pipe->WaitedOn()) << "the pipe was opened";
      EXPECT_TRUE(pipe->Intact()) << "written over";
    }
    if (c.kind == Folder) {
      EXPECT_TRUE(QFileInfo(path + "/inner").isDir()) << "the folder was taken away";
    }
  }
}

// A file read again after it was mended is written from then on, and one
// that could be read but now cannot is no longer written.
TEST(UserFile, EachReadingDecidesAgain) {
  testing_support::ScopedProgramEnv env;
  const QString path = env.root() + "/bookmarks.ini";
  // A folder at the path makes the first Read fail as not a file.
  ASSERT_TRUE(QDir().mkpath(path));
  platform::UserFile file(path);
  EXPECT_FALSE(file.Read().has_value());
  EXPECT_FALSE(file.MayWrite());
  // A second Read on the same object replaces the earlier failure with Missing, which permits
  // Write.
  ASSERT_TRUE(QDir(path).removeRecursively());
  EXPECT_FALSE(file.Read().has_value());
  EXPECT_EQ(file.Failure(), platform::ReadFailure::Missing);
  EXPECT_TRUE(file.Write("A;\r\n"));
  // The written file is swapped for a folder, so the next Read withdraws permission and Write must
  // leave the folder standing.
  ASSERT_TRUE(QFile::remove(path));
  ASSERT_TRUE(QDir().mkpath(path));
  EXPECT_FALSE(file.Read().has_value());
  EXPECT_EQ(file.CannotReadText(), "bookmarks.ini cannot be read (not a file)");
  EXPECT_FALSE(file.Write("B;\r\n"));
  EXPECT_TRUE(QFileInfo(path).isDir());
}

}  // namespace

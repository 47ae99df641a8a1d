// The real program, driven as a user does (the click driver), while
// another program holds its settings store as a database browser does:
// reading it, which holds off every write, or with a write lock, which
// holds off reads too.  The settings window answers within a second, its
// "Save and Exit" returns at once and the user is told what is not saved
// yet and why; the setting is in the store once the other program lets go.
// The start goes on: a store it can read but not write keeps the new
// version until it can take it; one it cannot read is waited for with a
// word.
#include <gtest/gtest.h>

#include <QRegularExpression>

#include "platform/registry.h"
#include "shell/reg_settings.h"
#include "support/driven_program.h"
#include "support/store_holder.h"
#include "support/test_env.h"
#include "support/wait.h"

using testing_support::DrivenProgram;
using testing_support::kProgramDeadlineMs;
using testing_support::StoreHolder;
using testing_support::WaitUntil;

namespace {

// Under this, the window's opening and its save waited on the other program
// not at all: with room for a busy machine, and below what a wait for the
// other program's lock took a value (15 s).
constexpr long long kHeldOffMs = 10000;

// The program's servers answer nothing: the settings are all that matters here.
const QString kNoServer = QStringLiteral("http://127.0.0.1:9");

// A driver's time in milliseconds ("... in 12 ms ...", "... after 12 ms"); -1 without one.
long long Ms(const QByteArray& line) {
  const QRegularExpressionMatch m = QRegularExpression(QStringLiteral(" (\\d+) ms")).match(QString::fromUtf8(line));
  return m.hasMatch() ? m.captured(1).toLongLong() : -1;
}

// What another connection finds in the store (once the other program let go).
QString Stored(const QString& path, const char* name) {
  platform::Registry store(path);
  return CRegSettings(QStringLiteral("Galecrest"), &store).GetSetting(QStringLiteral("Settings"), name, "(none)");
}

class StoreProgram : public ::testing::TestWithParam<StoreHolder::Kind> {
 protected:
  void End(DrivenProgram& driven) {
    driven.program.terminate();
    ASSERT_TRUE(driven.program.waitForFinished(kProgramDeadlineMs));
    EXPECT_EQ(driven.program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(driven.program.exitCode(), 0);
  }
};

TEST_P(StoreProgram, TheSettingsWindowAnswersAndItsSaveIsWrittenOnceTheOtherLetsGo) {
  DrivenProgram driven(kNoServer, {{QStringLiteral("Time"), QStringLiteral("7")}});
  driven.program.start();
  ASSERT_TRUE(driven.WaitToAnnounce("Galecrest is running")) << driven.Said().toStdString();
  // The window saved once before, so that the store holds all its values.
  ASSERT_TRUE(driven.Drive("options open"));
  ASSERT_TRUE(driven.Drive("options save"));
  StoreHolder other(driven.RegistryPath(), GetParam(), 60000);
  ASSERT_TRUE(other.holding());

  const std::optional<QByteArray> opened = driven.Drive("options open");
  ASSERT_TRUE(opened && opened->contains("options opened in")) << driven.Said().toStdString();
  EXPECT_LT(Ms(*opened), kHeldOffMs) << opened->toStdString();
  EXPECT_TRUE(opened->endsWith("warnings every 7")) << opened->toStdString();
  const std::optional<QByteArray> ticked = driven.Drive("options tick chkSPCLocal");
  ASSERT_TRUE(ticked && ticked->endsWith("ticked chkSPCLocal")) << driven.Said().toStdString();
  const std::optional<QByteArray> saved = driven.Drive("options save");
  ASSERT_TRUE(saved && saved->contains("Save and Exit returned after")) << driven.Said().toStdString();
  EXPECT_LT(Ms(*saved), kHeldOffMs) << saved->toStdString();

  // The one setting the user changed, named as the window shows it.
  const std::optional<QByteArray> status = driven.Drive("status");
  ASSERT_TRUE(status);
  EXPECT_TRUE(status->contains("Setting not saved yet: \"Alarm/Display only Storm Prediction Center weather "
                               "watches\" of Galecrest Program Settings (the settings store is in use by another "
                               "program)"))
      << status->toStdString();
  EXPECT_TRUE(driven.Log().contains("the settings store is in use by another program")) << driven.Log().toStdString();

  other.LetGo();
  EXPECT_FALSE(other.LetGoByDeadline()) << "the program waited on the other program";
  EXPECT_TRUE(WaitUntil([&] { return Stored(driven.RegistryPath(), "SPCLocal") == "1"; }, kProgramDeadlineMs));
  std::optional<QByteArray> after;
  EXPECT_TRUE(WaitUntil(
      [&] {
        after = driven.Drive("status");
        return after && !after->contains("not saved");
      },
      kProgramDeadlineMs))
      << (after ? after->toStdString() : std::string());
  End(driven);
}

TEST_P(StoreProgram, TheStartGoesOn) {
  // The first start of this version: it writes the version.
  DrivenProgram driven(kNoServer, {{QStringLiteral("Version"), QStringLiteral("4100")}});
  StoreHolder other(driven.RegistryPath(), GetParam(), kProgramDeadlineMs);
  ASSERT_TRUE(other.holding());
  driven.program.start();
  if (GetParam() == StoreHolder::Writing) {
    // The settings cannot be read: the start waits for them, saying so.
    ASSERT_TRUE(driven.WaitToSay("Galecrest is waiting: the settings store is in use by another program"))
        << driven.Said().toStdString();
    EXPECT_FALSE(driven.WaitToAnnounce("Galecrest is starting", 0));
    other.LetGo();
    ASSERT_TRUE(driven.WaitToAnnounce("Galecrest is running")) << driven.Said().toStdString();
    EXPECT_TRUE(driven.Log().contains("The start waited")) << driven.Log().toStdString();
  } else {
    // The settings are read; the version waits for the store, said.
    ASSERT_TRUE(driven.WaitToAnnounce("Galecrest is running")) << driven.Said().toStdString();
    const QByteArray word =
        "Setting not saved yet: \"Version that last ran\" (the settings store is in use by another program)";
    EXPECT_TRUE(driven.Said().contains(word)) << driven.Said().toStdString();
    const std::optional<QByteArray> status = driven.Drive("status");
    ASSERT_TRUE(status);
    EXPECT_TRUE(status->contains(word)) << status->toStdString();
    other.LetGo();
  }
  EXPECT_FALSE(other.LetGoByDeadline());
  EXPECT_FALSE(driven.Said().contains("message shown: ")) << driven.Said().toStdString();
  EXPECT_TRUE(WaitUntil([&] { return Stored(driven.RegistryPath(), "Version") == "4200"; }, kProgramDeadlineMs))
      << Stored(driven.RegistryPath(), "Version").toStdString();
  End(driven);
}

// The start waits for a store another program holds with a write lock
// for long: the user ends it there, from the start's window (its Quit
// button, Escape, its close as the window manager closes it).
TEST(StoreWait, TheUserEndsTheStartsWaitFromItsWindow) {
  for (const char* how : {"splash quit", "splash escape", "splash close"}) {
    SCOPED_TRACE(how);
    DrivenProgram driven(kNoServer, {});
    StoreHolder other(driven.RegistryPath(), StoreHolder::Writing, 200000);
    ASSERT_TRUE(other.holding());
    driven.program.start();
    ASSERT_TRUE(driven.WaitToSay("Galecrest is waiting: the settings store is in use by another program"))
        << driven.Said().toStdString();
    const std::optional<QByteArray> done = driven.Drive(how);
    ASSERT_TRUE(done && !done->contains("no start window")) << driven.Said().toStdString();
    ASSERT_TRUE(driven.program.waitForFinished(kProgramDeadlineMs)) << "still waiting";
    EXPECT_EQ(driven.program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(driven.program.exitCode(), 0);
    EXPECT_FALSE(driven.WaitToAnnounce("Galecrest is starting", 0));
    EXPECT_FALSE(other.LetGoByDeadline());
  }
}

// Another program holds the store from a save of the settings window to
// the program's end: the exit could not save the setting, and the next
// start says so in its new log and once in a note, which names each
// setting, until the user has closed it; never on its status line.
TEST(StoreWait, WhatTheExitCouldNotSaveIsSaidAtTheNextStart) {
  DrivenProgram driven(kNoServer, {});
  driven.program.start();
  ASSERT_TRUE(driven.WaitToAnnounce("Galecrest is running")) << driven.Said().toStdString();
  ASSERT_TRUE(driven.Drive("options open"));
  ASSERT_TRUE(driven.Drive("options save"));
  {
    StoreHolder other(driven.RegistryPath(), StoreHolder::Reading, kProgramDeadlineMs);
    ASSERT_TRUE(other.holding());
    ASSERT_TRUE(driven.Drive("options open"));
    ASSERT_TRUE(driven.Drive("options tick chkSPCLocal"));
    ASSERT_TRUE(driven.Drive("options save"));
    driven.program.terminate();
    ASSERT_TRUE(driven.program.waitForFinished(kProgramDeadlineMs));
    EXPECT_FALSE(other.LetGoByDeadline());
  }
  EXPECT_EQ(Stored(driven.RegistryPath(), "SPCLocal"), "0");

  driven.program.start();
  ASSERT_TRUE(driven.WaitToAnnounce("Galecrest is running")) << driven.Said().toStdString();
  // The window's setting, and the four of the main window's panels the exit saves.
  const QByteArray lead =
      "Settings not saved when Galecrest last ended: \"Alarm/Display only Storm Prediction Center weather watches\" "
      "of Galecrest Program Settings; \"Location 1: Choose a State or Province\", ";
  const QByteArray end =
      "Now Choose A Location\" of Galecrest (the settings store is in use by another program); they keep the values "
      "stored before. Please set them again.";
  ASSERT_TRUE(driven.WaitToSay("message shown: " + lead)) << driven.Said().toStdString();
  EXPECT_TRUE(driven.Said().contains(end)) << driven.Said().toStdString();
  EXPECT_TRUE(driven.Log().contains(lead) && driven.Log().contains(end)) << driven.Log().toStdString();
  const std::optional<QByteArray> status = driven.Drive("status");
  ASSERT_TRUE(status);
  EXPECT_FALSE(status->contains("not saved")) << status->toStdString();
  // Read, it is done with.
  ASSERT_EQ(driven.Drive("answer"), QByteArray("click driver: answered the message"));
  const std::optional<QByteArray> boxes = driven.Drive("boxes");
  EXPECT_EQ(boxes, QByteArray("click driver: 0 message boxes open"));
  driven.program.terminate();
  ASSERT_TRUE(driven.program.waitForFinished(kProgramDeadlineMs));
}

std::string KindName(const ::testing::TestParamInfo<StoreHolder::Kind>& kind) {
  return kind.param == StoreHolder::Reading ? "Reading" : "WriteLocked";
}

INSTANTIATE_TEST_SUITE_P(Held, StoreProgram, ::testing::Values(StoreHolder::Reading, StoreHolder::Writing), KindName);

}  // namespace

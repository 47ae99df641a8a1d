// The holds of the main window's frame: runs that overlap each take the
// parts they need; a part comes back only with its last holder, each hold
// gives back once, the caption goes back to the progress of a run still
// under way (or to the program's own when none says any), the start's
// timers wait for the runs that hold them, and on the program's way out the
// frame stays as it is.
#include <gtest/gtest.h>

#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "shell/frame_hold.h"
#include "shell/program_state.h"
#include "shell/tasks.h"

namespace {

class RecordingFrame : public SilentFrame {
 public:
  void SetCaption(const QString& caption) override { calls << "caption " + caption; }
  void RestoreCaption() override { calls << "caption restored"; }
  void SetTrayImage(MainImage image, const std::optional<QString>&) override {
    calls << QString("tray %1").arg(int(image));
  }
  void SetMainTimerEnabled(bool on) override { calls << QString("main timer ") + (on ? "on" : "off"); }
  void SetNationalTimerEnabled(bool on) override { calls << QString("national timer ") + (on ? "on" : "off"); }
  void SetTropicalTimerEnabled(bool on) override { calls << QString("tropical timer ") + (on ? "on" : "off"); }
  void SetCommandEnabled(Command c, bool on) override {
    calls << QString("command %1 ").arg(int(c)) + (on ? "on" : "off");
  }
  QStringList Take() { return std::exchange(calls, {}); }
  QStringList calls;
};

MainImage Warnings() { return MainImage::WarningsActive; }

class FrameHoldTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gExiting = false;
    RunningTasks::Instance().Reset();
    SetFrame(&frame);
  }
  void TearDown() override {
    SetFrame(nullptr);
    gExiting = false;
  }
  RecordingFrame frame;
};

// A check that gave its frame back before its bookmarks, a run started
// then that holds the main and the tropical timer, and the check's end: the
// main timer and the busy picture stay the run's until it ends.
TEST_F(FrameHoldTest, APartComesBackWithItsLastHolderAndEachHoldGivesBackOnce) {
  const QString update = QString("command %1 ").arg(int(Command::ManualUpdate));
  auto check =
      std::make_unique<FrameHold>(FramePart::MainTimer | FramePart::Update | FramePart::BusyPicture, &Warnings);
  EXPECT_EQ(frame.Take(), QStringList({"main timer off", update + "off", "tray 3"}));
  check->GiveBack();
  EXPECT_EQ(frame.Take(), QStringList({"tray 1", update + "on", "main timer on"}));
  auto tropical =
      std::make_unique<FrameHold>(FramePart::MainTimer | FramePart::TropicalTimer | FramePart::BusyPicture, &Warnings);
  frame.Take();
  check.reset();  // the check's end
  EXPECT_EQ(frame.Take(), QStringList()) << "given back once, before";
  EXPECT_TRUE(FramePartHeld(FramePart::MainTimer));
  ShowIdleTrayPicture(MainImage::NoWarnings);  // a rebuild, or the pictures' end
  EXPECT_EQ(frame.Take(), QStringList()) << "the busy picture stays";
  tropical->GiveBack(FramePart::TropicalTimer);
  tropical->GiveBack();
  EXPECT_EQ(frame.Take(), QStringList({"tropical timer on", "tray 1", "main timer on"}));
  tropical.reset();
  EXPECT_EQ(frame.Take(), QStringList());
  ShowIdleTrayPicture(MainImage::NoWarnings);
  EXPECT_EQ(frame.Take(), QStringList({"tray 2"}));

  // Two holders at once: the first to end leaves the part taken.
  {
    FrameHold first(FramePart::MainTimer), second(FramePart::MainTimer);
    first.GiveBack();
    EXPECT_EQ(frame.Take(), QStringList({"main timer off", "main timer off"}));
  }
  EXPECT_EQ(frame.Take(), QStringList({"main timer on"}));
}

TEST_F(FrameHoldTest, TheCaptionGoesBackToTheProgressOfARunStillUnderWay) {
  auto check = std::make_unique<FrameHold>(FramePart::Caption);
  FrameHold tropical(FramePart::Caption);
  tropical.SetLastCaption(" Galecrest");
  check->SetCaption("check 10%");
  tropical.SetCaption("tropical bundle");
  check->SetCaption("check 50%");
  frame.Take();
  check.reset();
  EXPECT_EQ(frame.Take(), QStringList({"caption tropical bundle"}));
  tropical.GiveBack();
  EXPECT_EQ(frame.Take(), QStringList({"caption  Galecrest"})) << "the last holder's own last caption";
  FrameHold alone(FramePart::Caption);
  alone.GiveBack();
  EXPECT_EQ(frame.Take(), QStringList({"caption restored"}));

  // A check that has said no progress yet, and a national run that ends
  // meanwhile: its "100% Done" goes with it.  A picture's request that
  // timed out shows the program's caption only where no run says its
  // progress.
  FrameHold waiting(FramePart::Caption);
  auto national = std::make_unique<FrameHold>(FramePart::Caption);
  national->SetCaption("national 100%");
  frame.Take();
  ShowProgramCaption();
  EXPECT_EQ(frame.Take(), QStringList({"caption national 100%"}));
  national.reset();
  EXPECT_EQ(frame.Take(), QStringList({"caption restored"}));
  ShowProgramCaption();
  EXPECT_EQ(frame.Take(), QStringList({"caption restored"}));
}

// The start turns the timers on through the holds: one that a run holds
// (the first check's main timer) starts with the run's end.
TEST_F(FrameHoldTest, TheStartsTimersWaitForTheRunsThatHoldThem) {
  auto check = std::make_unique<FrameHold>(FramePart::MainTimer);
  frame.Take();
  StartTimers(FramePart::MainTimer | FramePart::NationalTimer | FramePart::TropicalTimer);
  EXPECT_EQ(frame.Take(), QStringList({"national timer on", "tropical timer on"}));
  check.reset();
  EXPECT_EQ(frame.Take(), QStringList({"main timer on"}));
}

// On the program's way out a hold leaves the frame as it is; a hold of a
// frame that is gone gives nothing to the one that took its place.
TEST_F(FrameHoldTest, TheExitAndANewFrameGetNothingBack) {
  for (const char* end : {"exit", "the session's end", "told"}) {
    SCOPED_TRACE(end);
    bool told = false;
    {
      FrameHold held(FramePart::MainTimer, {},
                     QByteArray(end) == "told" ? std::function<bool()>([&] { return told; }) : std::function<bool()>());
      if (QByteArray(end) == "exit") gExiting = true;
      if (QByteArray(end) == "the session's end") RunningTasks::Instance().StopAll();
      told = true;
      frame.Take();
    }
    EXPECT_EQ(frame.Take(), QStringList());
    gExiting = false;
    RunningTasks::Instance().Reset();
    SetFrame(&frame);  // (the next case starts with nothing held)
  }

  auto old = std::make_unique<FrameHold>(FramePart::MainTimer | FramePart::Caption);
  RecordingFrame next;
  SetFrame(&next);
  old->SetCaption("a run of the frame before");
  old.reset();
  EXPECT_EQ(next.Take(), QStringList());
  EXPECT_FALSE(FramePartHeld(FramePart::MainTimer));
}

}  // namespace

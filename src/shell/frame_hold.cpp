/*
 * Counts, in one process-wide Holds record, how many live FrameHold objects hold each part of the
 * main frame. Each take switches the part off, and the part comes back only when its count falls
 * to zero. Each hold records the generation in force when it was taken. ForgetFrameHolds clears
 * the counts and moves the generation on, so holds from before give nothing back to the new frame.
 * Caption holders leave their texts in a list, newest last, which GiveBack and ShowProgramCaption
 * read to choose the caption to show.
 */
#include "frame_hold.h"

#include <algorithm>
#include <array>
#include <vector>

#include "shell/commands.h"
#include "shell/program_state.h"

namespace {

// Taken in this order (the timers first, so that nothing starts the run
// again while it takes the rest), given back in the other.
constexpr std::array kTakeOrder = {
    FramePart::MainTimer,        FramePart::NationalTimer, FramePart::RetrieveNational, FramePart::TropicalTimer,
    FramePart::RetrieveTropical, FramePart::Update,        FramePart::Remove,           FramePart::PrintSummary,
    FramePart::BusyPicture,      FramePart::Caption,
};
// The caption and tray picture come back first, then the commands, and the timers, taken first,
// come back last.
constexpr std::array kGiveOrder = {
    FramePart::Caption,       FramePart::BusyPicture,      FramePart::Update,        FramePart::Remove,
    FramePart::PrintSummary,  FramePart::MainTimer,        FramePart::NationalTimer, FramePart::RetrieveNational,
    FramePart::TropicalTimer, FramePart::RetrieveTropical,
};

// The position of the part's single bit, used as its index in Holds::count. MainTimer (1) is slot
// 0, and Caption (512) shifts nine times down to slot 9.
int Slot(FramePart part) {
  int slot = 0;
  for (unsigned bits = unsigned(part); bits > 1; bits >>= 1) ++slot;
  return slot;
}

// The holds of the frame in force.
struct Holds {
  quint64 generation = 1;
  // One counter per part: kTakeOrder lists all ten parts, which covers slots 0 to 9.
  std::array<int, kTakeOrder.size()> count{};
  // The holders of the caption that set one, the newest last.
  struct Caption {
    const FrameHold* hold;
    QString text;
  };
  std::vector<Caption> captions;
};

Holds& Current() {
  static Holds holds;
  return holds;
}

void Enable(MainFrame& frame, FramePart part, bool on) {
  switch (part) {
    case FramePart::MainTimer:
      frame.SetMainTimerEnabled(on);
      break;
    case FramePart::NationalTimer:
      frame.SetNationalTimerEnabled(on);
      break;
    case FramePart::TropicalTimer:
      frame.SetTropicalTimerEnabled(on);
      break;
    case FramePart::Update:
      frame.SetCommandEnabled(Command::ManualUpdate, on);
      break;
    case FramePart::Remove:
      frame.SetCommandEnabled(Command::RemoveWarning, on);
      break;
    case FramePart::PrintSummary:
      frame.SetCommandEnabled(Command::PrintSummary, on);
      break;
    case FramePart::RetrieveNational:
      frame.SetCommandEnabled(Command::RetrieveNational, on);
      break;
    case FramePart::RetrieveTropical:
      frame.SetCommandEnabled(Command::RetrieveTropical, on);
      break;
    case FramePart::BusyPicture:
    case FramePart::Caption:
      break;  // (their own ways)
  }
}

}  // namespace

// The frame is switched off on every take, not only the first, so a part another run already holds
// simply stays off.
FrameHold::FrameHold(FrameParts parts, std::function<MainImage()> idlePicture, std::function<bool()> leaveAsItIs)
    : frame_(&Frame()),
      generation_(Current().generation),
      held_(parts),
      idlePicture_(std::move(idlePicture)),
      leaveAsItIs_(std::move(leaveAsItIs)) {
  Holds& holds = Current();
  for (FramePart part : kTakeOrder) {
    if (!held_.testFlag(part)) continue;
    ++holds.count[size_t(Slot(part))];
    if (part == FramePart::BusyPicture)
      frame_->SetTrayImage(MainImage::CheckRunning);
    else
      Enable(*frame_, part, false);
  }
}

// A hold that has given back all its parts does nothing here. Otherwise leaveAsItIs_ (or
// ProgramEnding when none was given) can skip the give-back, which leaves the counts raised.
FrameHold::~FrameHold() {
  if (held_ == FrameParts()) return;
  if (leaveAsItIs_ ? leaveAsItIs_() : ProgramEnding()) return;
  GiveBack();
}

void FrameHold::SetCaption(const QString& caption) {
  Holds& holds = Current();
  if (generation_ != holds.generation) return;  // the frame it was taken from is gone
  // A caption holder keeps a single entry, moved to newest on each set. A hold without Caption
  // still shows its text but leaves nothing for later restoring.
  if (held_.testFlag(FramePart::Caption)) {
    std::erase_if(holds.captions, [this](const Holds::Caption& c) { return c.hold == this; });
    holds.captions.push_back({this, caption});
  }
  frame_->SetCaption(caption);
}

void FrameHold::SetLastCaption(const QString& caption) {
  lastCaption_ = caption;
  lastCaptionSet_ = true;
}

void FrameHold::GiveBack() { GiveBack(held_); }

void FrameHold::GiveBack(FrameParts parts) {
  Holds& holds = Current();
  // held_ is cleared before the generation check, so a repeat call, or the destructor after a full
  // GiveBack, finds nothing left to give.
  const FrameParts giving = parts & held_;
  held_ &= ~giving;
  // Taken from a frame that is gone: nothing of it to give back.
  if (generation_ != holds.generation) return;
  for (FramePart part : kGiveOrder) {
    if (!giving.testFlag(part)) continue;
    const bool last = --holds.count[size_t(Slot(part))] == 0;
    if (part == FramePart::Caption) {
      std::erase_if(holds.captions, [this](const Holds::Caption& c) { return c.hold == this; });
      // Say holds A and B hold the caption and B set its text last. When B gives back, its entry
      // goes and the count is not yet zero, so A's text shows again. When neither set one, the
      // program's own caption returns.
      if (last && lastCaptionSet_)
        frame_->SetCaption(lastCaption_);
      else if (last || holds.captions.empty())
        frame_->RestoreCaption();  // (the runs still under way have set none)
      else
        frame_->SetCaption(holds.captions.back().text);  // the progress of a run still under way
    } else if (part == FramePart::BusyPicture) {
      // Only the last BusyPicture holder sets the idle picture, from its own idlePicture_ or else
      // NoWarnings.
      if (last) frame_->SetTrayImage(idlePicture_ ? idlePicture_() : MainImage::NoWarnings);
    } else if (last) {
      Enable(*frame_, part, true);
    }
  }
}

bool FramePartHeld(FramePart part) { return Current().count[size_t(Slot(part))] > 0; }

void StartTimers(FrameParts timers) {
  for (FramePart part : {FramePart::MainTimer, FramePart::NationalTimer, FramePart::TropicalTimer})
    if (timers.testFlag(part) && !FramePartHeld(part)) Enable(Frame(), part, true);
}

void ShowProgramCaption() {
  const Holds& holds = Current();
  if (holds.captions.empty())
    Frame().RestoreCaption();
  else
    Frame().SetCaption(holds.captions.back().text);
}

void ShowIdleTrayPicture(MainImage picture) {
  if (!FramePartHeld(FramePart::BusyPicture)) Frame().SetTrayImage(picture);
}

// Replacing the whole record clears the counts and captions. The next generation is taken first
// because Holds() would reset it to 1.
void ForgetFrameHolds() {
  Holds& holds = Current();
  const quint64 next = holds.generation + 1;
  holds = Holds();
  holds.generation = next;
}

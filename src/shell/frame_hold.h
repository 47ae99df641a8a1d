#pragma once
// What a run takes of the main window's frame while it runs, and gives
// back when it ends: the main, national and tropical timers, the commands
// that must not start it again, the busy tray picture and the caption that
// shows its progress.  Runs overlap (a tropical run started while a check
// ends, a check started while a national run downloads), so each part is
// counted: it comes back (its timer started, its command enabled, the
// warnings picture in the tray, the caption of the program) only when the
// last run that holds it gives it back.  While runs hold the caption, it
// says the progress of the newest that set one, or the program's own when
// none has.  A hold gives back each of its parts once, when asked or at
// its end, whichever comes first; on the program's way out it leaves the
// frame as it is.

#include <QFlags>
#include <QString>
#include <functional>

#include "shell/main_frame.h"

enum class FramePart {
  MainTimer = 1 << 0,
  NationalTimer = 1 << 1,
  TropicalTimer = 1 << 2,
  Update = 1 << 3,            // "Manual Bulletin Update": the button and its menu items
  Remove = 1 << 4,            // Remove, of the warnings grid
  PrintSummary = 1 << 5,      // the printed summary of the warnings
  RetrieveNational = 1 << 6,  // "Retrieve National Bulletins"
  RetrieveTropical = 1 << 7,  // "Retrieve Tropical Bulletins"
  BusyPicture = 1 << 8,       // the tray's picture of a run under way
  Caption = 1 << 9,           // the main window's caption, which says the run's progress
};
Q_DECLARE_FLAGS(FrameParts, FramePart)
Q_DECLARE_OPERATORS_FOR_FLAGS(FrameParts)

class FrameHold {
 public:
  // Takes the parts from the frame in force: the timers stop, the commands
  // are disabled, the tray shows the busy picture.  idlePicture: the tray's
  // picture once no run shows the busy one (the warnings picture).
  // leaveAsItIs: asked at the hold's end; when it says so, nothing is given
  // back (by default: the program is on its way out).
  explicit FrameHold(FrameParts parts, std::function<MainImage()> idlePicture = {},
                     std::function<bool()> leaveAsItIs = {});
  ~FrameHold();
  FrameHold(const FrameHold&) = delete;
  FrameHold& operator=(const FrameHold&) = delete;

  // The run's caption: shown now, and again when a run that set its own
  // caption later gives the caption back while this hold still has it.
  void SetCaption(const QString& caption);
  // The caption shown when this hold is the last to give the caption back
  // (by default the program's own, with its version).
  void SetLastCaption(const QString& caption);
  // Gives back those of the parts this hold still holds.
  void GiveBack(FrameParts parts);
  // Gives back every part it still holds.
  void GiveBack();

 private:
  MainFrame* frame_;
  quint64 generation_;
  FrameParts held_;
  std::function<MainImage()> idlePicture_;
  std::function<bool()> leaveAsItIs_;
  QString lastCaption_;
  bool lastCaptionSet_ = false;
};

// Whether a run holds the part now.
bool FramePartHeld(FramePart part);
// Starts the timers among the parts, each at once unless a run holds it
// now: that one starts when its last holder gives it back.
void StartTimers(FrameParts timers);
// The program's own caption, where no run says its progress: while runs
// hold the caption, the newest progress one of them set stays.
void ShowProgramCaption();
// The tray's picture of the warnings, shown at once unless a run shows the
// busy picture (whose last holder then shows its own idle picture).
void ShowIdleTrayPicture(MainImage picture);
// A new frame is installed: the holds taken from the one before give
// nothing back to it, and nothing is held of the new one.
void ForgetFrameHolds();

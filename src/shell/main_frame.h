#pragma once
// What the program's parts do to the main window: its status line, the
// "Last Updated" panel, the tray picture and tip, the enabled state of its
// commands, the taskbar flash.  The main window installs itself as the
// frame; until then (and in headless runs) a silent stand-in answers.

#include <QString>
#include <QStringList>
#include <array>
#include <optional>
#include <vector>

#include "shell/commands.h"

// The main window's pictures, addressed by position from 1 as the program
// always has: three tray pictures, then the pictures of the about, safety
// and viewer windows.
enum class MainImage {
  WarningsActive = 1,  // tray: warnings are active
  NoWarnings = 2,      // tray: no warnings
  CheckRunning = 3,    // tray: a check is running
  Flood = 4,
  Hurricane = 5,
  Program = 6,  // the program's own picture (About window, settings dialog)
  Lightning = 7,
  Tornado = 8,
  // Weather pictures of the current-conditions panels.
  Flurries = 14,
  RainSnow = 28,
  Showers = 29,
  Sleet = 30,
  Smoke = 31,
  ThunderstormHail = 35,
  BlowingSnow = 37,
  // The moon's phases: 38 new, 39 to 49 waxing, 50 full, 51 to 61 waning.
  MoonNew = 38,
  MoonFull = 50,
  MoonLast = 61,
  Thundersnow = 62,
  NotAvailable = 64,
  ClearNight = 65,
  Sunny = 66,
  FairDay = 67,
  PartlyCloudyDay = 68,
  MostlyCloudyDay = 69,
  FairNight = 70,
  MostlyCloudyNight = 71,
  Rain = 73,
  Thunderstorm = 74,
  FogDay = 75,
  FogNight = 76,
  SnowDay = 77,
  SunnyHot = 78,
  Haze = 79,
  CloudyDay = 80,
  CloudyNight = 81,
  SnowNight = 82,
  FreezingRain = 83,
};

// Failures that stay on the status line once said: a warning check that
// failed (until a later check succeeds), an alert mail or page that failed
// (until a later mailing goes through whole, or a save of the e-mail
// settings no longer sends to its recipients), a national or tropical run
// that failed (until a later run of the same cycle completes), and a file
// of the user's links or bookmarks that is there but cannot be read (for
// the run: it is never written over), a product of Text Data retrieved
// but not kept (until a retrieval keeps a product again), a bookmark
// pass that failed or was stopped (until a later pass goes to its end), and
// settings that the settings store has not taken yet (until it has), or
// that another program changed in it before it took them (until they are
// saved again).
enum class StandingFailure { WarningCheck, Mail, National, Tropical, Links, Bookmarks, NotKept, BookmarkPass, Settings };
inline constexpr int kStandingFailures = int(StandingFailure::Settings) + 1;  // (the last one)

// What the status line says: the newest text of any owner, and beside
// it the standing failures, the newest first, until their owners end them.
// A routine text said after a failure shows in front of it; one said
// before the newest failure waits behind the failures until they end.
class StatusLineText {
 public:
  struct Part {
    std::optional<StandingFailure> owner;  // none: the routine text
    QString text;
  };
  void SetStatus(const QString& text);
  void SetFailure(StandingFailure which, const QString& text);
  // As SetFailure, but a routine text that shows first keeps its place in
  // front of the failure.
  void SetFailureBehindStatus(StandingFailure which, const QString& text);
  // The parts in the order the line shows them.
  std::vector<Part> Parts() const;
  bool HasFailure() const;
  // The line as the window shows it, each failure named by its owner
  // ("Warning check: ", "National products: ", "Tropical products: "; a
  // failed mailing's text, a file's name and a product not kept their
  // own), the parts joined
  // by " | ".
  QString Text() const;
  static QString OwnerLabel(StandingFailure which);

 private:
  QString routine_;
  quint64 routineOrder_ = 0;
  std::array<QString, kStandingFailures> failures_;
  std::array<quint64, kStandingFailures> failureOrder_{};
  quint64 said_ = 0;  // how many texts were said so far
};

class MainFrame {
 public:
  virtual ~MainFrame() = default;
  // The status line's routine text.  While a standing failure is said, it
  // waits behind that failure and shows once the failure has ended.
  virtual void SetStatus(const QString& text) = 0;
  // Says a standing failure, or ends it with an empty text.
  virtual void SetFailure(StandingFailure which, const QString& text) {
    (void)which;
    if (!text.isEmpty()) SetStatus(text);
  }
  // As SetFailure, but the routine text that shows first stays in front of
  // the failure: a failure that must not hide a later word (a bookmark pass
  // that failed after a later warning check said what it found).
  virtual void SetFailureBehindStatus(StandingFailure which, const QString& text) { SetFailure(which, text); }
  virtual void SetLastUpdated(const QString& text) = 0;
  // The tray picture; the tip changes only when one is given.
  virtual void SetTrayImage(MainImage image, const std::optional<QString>& tip = std::nullopt) = 0;
  // The tray icon's tip alone.
  virtual void SetTrayTip(const QString& tip) { (void)tip; }
  // The main window's caption (progress of a check), and its own caption back.
  virtual void SetCaption(const QString& caption) = 0;
  virtual void RestoreCaption() = 0;
  virtual bool IsMinimized() const = 0;
  // Shows the "Bulletins" tab.
  virtual void ShowBulletins() = 0;
  // Holds the main timer (false: a warning check holds it while it runs,
  // and it does not tick), or gives it back (true: it ticks when its tick
  // is due, at once when that passed while it was held; a timer not yet
  // started starts).
  virtual void SetMainTimerEnabled(bool enabled) = 0;
  // The same for the national and the tropical timer (their cycles hold
  // their own while they run).
  virtual void SetNationalTimerEnabled(bool enabled) { (void)enabled; }
  virtual void SetTropicalTimerEnabled(bool enabled) { (void)enabled; }
  // Enables or disables a command's menu items and buttons for the time
  // being (a command without a handler stays greyed whatever this says).
  virtual void SetCommandEnabled(Command command, bool enabled) = 0;
  // Starts flashing the taskbar entry until the window is activated.
  virtual void StartFlashing() = 0;
  // The Bookmarks menu's items, one per bookmark in order.
  virtual void SetBookmarkCaptions(const QStringList& captions) = 0;
  // A national or tropical product item ("mnuWWPub" ...) or submenu
  // ("mnuWWBox", "mnuSPCOutlook") of the main window's menus.
  virtual void SetMenuItemEnabled(const QString& name, bool enabled) {
    (void)name;
    (void)enabled;
  }
  // The national storm reports of the "Storm Reports" tab (rtfSTADTS), as plain text.
  virtual void ShowNationalStormReportText(const QString& text) { (void)text; }
  // The note that says which settings the last run's end could not save,
  // and that they need setting again: the main window shows it once, and an
  // empty text takes it away (those settings are saved now).
  virtual void SetLostSettingsNote(const QString& text) { (void)text; }
};

// A frame that shows nothing: the stand-in of headless runs.
class SilentFrame : public MainFrame {
 public:
  void SetStatus(const QString&) override {}
  void SetLastUpdated(const QString&) override {}
  void SetTrayImage(MainImage, const std::optional<QString>&) override {}
  void SetCaption(const QString&) override {}
  void RestoreCaption() override {}
  bool IsMinimized() const override { return false; }
  void ShowBulletins() override {}
  void SetMainTimerEnabled(bool) override {}
  void SetCommandEnabled(Command, bool) override {}
  void StartFlashing() override {}
  void SetBookmarkCaptions(const QStringList&) override {}
};

// The frame in force.
MainFrame& Frame();
// The main window installs itself; nullptr restores the silent stand-in.
void SetFrame(MainFrame* frame);

#pragma once
// The start-up sequence: Main (one running copy, the version, the
// first-run wizard, the splash and its initialisation), then, three
// seconds later, the ordered start-up.  The windows and the other parts of
// the program are reached through StartupHost (the polling timers through
// the frame), so the order can be checked without them.

#include <QString>

#include <functional>

#include "platform/file_roads.h"
#include "platform/registry.h"
#include "shell/config_file.h"

class CRegSettings;
namespace setting {
struct Key;
}

class StartupHost {
 public:
  virtual ~StartupHost() = default;
  // Main.  Takes the program folder's one-copy lock.
  enum class SingleCopy { Acquired, OtherCopyRunning, FolderNotWritable, LockUnavailable };
  virtual SingleCopy AcquireSingleCopy() = 0;
  // LockUnavailable: why, naming the lock file ("<path>: <why>"), and what
  // kept the lock from being taken.
  virtual QString LockFailure() const { return QString(); }
  virtual platform::FileLock::Trouble LockTrouble() const { return platform::FileLock::Trouble::Folder; }
  virtual void InstallShippedData() = 0;
  virtual void CreateSplash() = 0;
  // The start-up reader of galecrest.cfg.
  virtual config_file::ReadOutcome LoadConfiguration() = 0;
  // Why it could not be read, when LoadConfiguration said Unreadable (None: not known).
  virtual platform::ReadFailure ConfigurationReadFailure() const { return platform::ReadFailure::None; }
  virtual void SetFlashInterval() = 0;
  virtual void SelectPrinter(const QString& deviceName) = 0;
  virtual void ShowMessage(const QString& text, const QString& title) = 0;
  // Modal; false when the user declined.
  virtual bool RunFirstRunWizard() = 0;
  virtual void ShowOwner(const QString& name) = 0;
  // Another program holds the settings store so that the start cannot read
  // its settings: says word where the user sees it (the splash, standard
  // error) and waits, as long as it takes, until ready() says the store
  // answers; false when the program is to end meanwhile (a termination
  // signal).  The stand-in asks ready() until it answers.
  virtual bool WaitForSettingsStore(const QString& word, const std::function<bool()>& ready) {
    (void)word;
    while (!ready()) {
    }
    return true;
  }
  // Says a word of the settings store where the user sees it during the
  // start (the splash, standard error): settings it has not taken yet.
  virtual void SaySettingsStore(const QString& word) { (void)word; }
  virtual void ProcessEvents() = 0;
  virtual void ShowSplash() = 0;
  // The ordered start-up.
  virtual void HideSplash() = 0;
  // Loads the program settings into their globals; returns whether a first
  // check is wanted at start-up and the window mode chosen.
  struct ProgramSettings {
    bool checkAtStartup = false;
    bool minimised = false;
    bool tray = false;
  };
  virtual ProgramSettings LoadProgramSettings() = 0;
  virtual void InitMainWindow() = 0;
  virtual void ShowMainWindow() = 0;
  virtual void OpenRapidcast() = 0;
  virtual void OpenMap() = 0;
  virtual void ShowOneTimeMessage(const QString& text, const setting::Key& key) = 0;
  virtual bool PanelHasLocation(int panel) = 0;
  virtual void RefreshPanel(int panel) = 0;
  virtual void ApplyWindowMode(bool minimised, bool tray) = 0;
  // Calls next from the event loop once the windows shown have painted (at
  // once when none is on the screen); the reload of the stored warnings,
  // which with a full store takes a while, waits for it.
  virtual void WhenWindowsPainted(std::function<void()> next) { next(); }
  virtual void LoadWarnings() = 0;
  // The stored national and tropical products kept from the last run.
  virtual void LoadStoredProducts() = 0;
  virtual void GetWarnings() = 0;
  virtual void OpenEmwinAndStart() = 0;
  virtual void UnloadSplash() = 0;
};

// Map image upload on (the value "WWAFTP" reads as 1).
extern bool gMapUploadEnabled;

// What the program's writers leave behind when they are cut short: the
// files written aside (a kill or a crash between a write and its rename),
// the configuration's scratch file, and the work files that a failed write
// (a full disk) left empty.  Nothing reads them as data.  Swept at start,
// once this copy owns the program folder and before anything writes into
// it; the EMWIN store sweeps its own staging folders when it starts.
void SweepLeftovers();

class StartupSequence {
 public:
  StartupSequence(StartupHost& host, CRegSettings& settings) : host_(host), settings_(settings) {}

  // The program's version as major x 1000 + minor x 100 + revision (4200).
  static int VersionNumber();

  enum class Outcome { Continue, EndSilently, End };
  // Main: Continue when the splash is shown and the ordered start-up is due
  // in three seconds; End when the program must end (registry refused,
  // wizard declined, unreadable configuration); EndSilently for a second copy.
  Outcome Main();
  // The splash's single tick.  Its steps up to the window mode run at once;
  // the reload of the stored warnings and the steps after it once the
  // windows shown have painted; then the polling timers start, through the
  // frame's holds (a timer that a run holds then, such as the first
  // check's main timer, starts when the run gives it back); then done.
  // Once the exit road has begun
  // (while a step waited in a box, or before the windows painted) no
  // further step runs, the timers do not start and done is not called.
  void OrderedStartup(std::function<void()> done = {});

  // The configuration error: the settings file cannot be opened or written for good (why, and SQLite's words).
  static QString RegistryErrorText(const QString& storePath, platform::StoreTrouble trouble, const QString& detail);
  // What the start says while another program holds the settings store.
  static QString StoreInUseText(const QString& storePath);
  static QString CorruptConfigurationText();
  // What is said of a galecrest.cfg that cannot be read, with why.
  static QString UnreadableConfigurationText(platform::ReadFailure failure);
  static QString FolderNotWritableText(const QString& folder);
  // failure names the lock file and why ("<path>: <why>"); the advice
  // follows what kept the lock from being taken.
  static QString LockUnavailableText(const QString& failure,
                                     platform::FileLock::Trouble trouble = platform::FileLock::Trouble::Folder);

 private:
  void SplashInitialisation();
  void AfterPaint(bool checkAtStartup);
  void Finish();
  config_file::ReadOutcome configuration_ = config_file::ReadOutcome::Read;
  qint64 storeWaitMs_ = 0;  // how long the start waited for the settings store
  StartupHost& host_;
  CRegSettings& settings_;
};

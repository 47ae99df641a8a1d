#pragma once
// The main window's close box and exit road: the close box only hides the
// window; Exit waits (a 100 ms timer) until no transfer is busy, then saves
// the panel choices, the data source and the links, removes the tray icon,
// purges the hourly products, rewrites galecrest.cfg, unloads every other
// window and ends the program.  A system shutdown or log-off enters at the
// query-unload.

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "shell/config_file.h"

class CRegSettings;

enum class UnloadMode {
  CloseBox,        // the user closed the window
  Program,         // the program unloads its window (the exit road)
  SystemShutdown,  // the session ends (log-off, SIGTERM)
};

class ShutdownRoad {
 public:
  // What the road does to the window and the rest of the program.
  class Actions {
   public:
    virtual ~Actions() = default;
    virtual void HideWindow() = 0;
    virtual void ReleaseHotSpots() = 0;
    virtual void StopPollingTimers() = 0;
    virtual void SetStatus(const QString& text) = 0;
    virtual void StartShutdownTimer() = 0;
    virtual void StopShutdownTimer() = 0;
    // The texts of the two current-conditions panels: region 0, location 0,
    // region 1, location 1; nullopt when the panels were never loaded.
    virtual std::optional<QStringList> PanelTexts() = 0;
    // Rewrites URLS.ini when the links were loaded.
    virtual void SaveLinks() = 0;
    virtual void RemoveTrayIcon() = 0;
    virtual void WriteSettings(config_file::FailureReport report) = 0;
    // The alarm window, then the e-mail window, then every other window, newest first.
    virtual void UnloadOtherWindows() = 0;
    virtual void ReleaseSettings() = 0;
    virtual void EndProgram() = 0;
  };

  ShutdownRoad(Actions& actions, CRegSettings& settings) : actions_(actions), settings_(settings) {}

  // Saves of the stores that live on while their windows are hidden (the
  // alarm settings, the e-mail settings), in the order added: the final
  // unload runs them after the configuration file is written and before
  // the other windows close.
  static void AddUnloadSave(std::function<void()> save);
  static void RunUnloadSaves();
  static void ForgetUnloadSaves();  // for tests

  // The Exit commands: both flags and the shutdown timer.
  void RequestExit();
  // The shutdown timer's tick: once every transfer is idle, unload the window.
  void ShutdownTick();
  // Every attempt to close or unload the window; true when the unload may go on.
  bool QueryUnload(UnloadMode mode);
  // The final unload: configuration, other windows, end.
  void Unload();
  // The program unloads its main window: query-unload, then unload when it passes.
  void UnloadMainWindow(UnloadMode mode = UnloadMode::Program);

  // Any transfer or task of the program busy.
  static bool AnyTransferBusy();
  // Asks every task to stop and cancels every transfer.
  static void CancelTransfers();

 private:
  void Purge();
  bool sessionEnding_ = false;
  Actions& actions_;
  CRegSettings& settings_;
};

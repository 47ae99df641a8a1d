#include "shutdown_road.h"

#include <vector>

#include <QDir>
#include <QStringList>

#include "platform/message_box.h"
#include "platform/program_folder.h"
#include "shell/config_file.h"
#include "shell/neighbours.h"
#include "shell/program_settings.h"
#include "shell/program_state.h"
#include "shell/reg_settings.h"
#include "shell/settings_schema.h"
#include "shell/tasks.h"

bool ShutdownRoad::AnyTransferBusy() {
  Neighbours& s = Services();
  return s.warnings->WarningTransfer().StillExecuting() || s.national->NationalTransfer().StillExecuting() ||
         s.national->NationalPictureTransfer().StillExecuting() || s.national->TropicalTransfer().StillExecuting() ||
         s.conditions->ConditionsTransfer().StillExecuting() || s.library->LibraryTransfer().StillExecuting() ||
         RunningTasks::Instance().Busy();
}

void ShutdownRoad::CancelTransfers() {
  RunningTasks::Instance().StopAll();
  Neighbours& s = Services();
  s.warnings->WarningTransfer().Cancel();
  s.national->NationalPictureTransfer().Cancel();
  s.national->NationalTransfer().Cancel();
  s.national->TropicalTransfer().Cancel();
  s.conditions->ConditionsTransfer().Cancel();
  s.library->LibraryTransfer().Cancel();
}

void ShutdownRoad::RequestExit() {
  gExiting = true;
  RequestStop();
  // Every running task is asked to stop and its download cancelled; the
  // shutdown timer then waits until the tasks have ended.
  actions_.SetStatus(QStringLiteral("Closing connections..."));
  CancelTransfers();
  actions_.StartShutdownTimer();
}

void ShutdownRoad::ShutdownTick() {
  if (AnyTransferBusy()) return;
  actions_.SetStatus(QStringLiteral("Closing connections..."));
  actions_.StopShutdownTimer();
  UnloadMainWindow(UnloadMode::Program);
}

bool ShutdownRoad::QueryUnload(UnloadMode mode) {
  if (mode == UnloadMode::CloseBox) {
    actions_.HideWindow();
    return false;
  }
  if (mode == UnloadMode::SystemShutdown) sessionEnding_ = true;
  actions_.ReleaseHotSpots();
  actions_.StopPollingTimers();
  RequestStop();
  // The end has begun: no task starts any more, and whatever a box held
  // up (the start-up's later steps) finds the program closing when the box
  // lets it go on.
  RunningTasks::Instance().StopAll();
  if (AnyTransferBusy()) {
    actions_.StartShutdownTimer();
    actions_.SetStatus(QStringLiteral("Closing connections..."));
    CancelTransfers();
    return false;
  }
  // Only what this run loaded is saved: an exit during the splash leaves the
  // panel choices, the data source and the links as they were.
  // One write; what the store cannot take is kept and tried again before the end.
  {
    SettingsBatch batch(settings_);
    if (const std::optional<QStringList> panels = actions_.PanelTexts()) {
      setting::Save(settings_, setting::SWRState, panels->value(0));
      setting::Save(settings_, setting::SWRLoc, panels->value(1));
      setting::Save(settings_, setting::SWRState2, panels->value(2));
      setting::Save(settings_, setting::SWRLoc2, panels->value(3));
    }
    if (Options().loaded) setting::Save(settings_, setting::Server, QString::number(int(Options().dataSource)));
  }
  actions_.SetStatus(QStringLiteral("Writing configuration files..."));
  actions_.SaveLinks();
  actions_.SetStatus(QStringLiteral("Done"));
  actions_.RemoveTrayIcon();
  Purge();
  return true;
}

void ShutdownRoad::Purge() {
  const struct {
    const char* folder;
    const char* pattern;
  } purges[] = {{"national", "*.gif"}, {"hourly", "*.TXT"}};
  for (const auto& p : purges) {
    QDir dir(platform::programPath(QLatin1String(p.folder)));
    // Names match without regard to case, as the program's files always did.
    for (const QString& f : dir.entryList({QLatin1String(p.pattern)}, QDir::Files)) dir.remove(f);
  }
}

namespace {
std::vector<std::function<void()>>& UnloadSaves() {
  static std::vector<std::function<void()>> saves;
  return saves;
}
}  // namespace

void ShutdownRoad::AddUnloadSave(std::function<void()> save) { UnloadSaves().push_back(std::move(save)); }

void ShutdownRoad::ForgetUnloadSaves() { UnloadSaves().clear(); }

void ShutdownRoad::RunUnloadSaves() {
  for (const auto& save : UnloadSaves()) save();
}

void ShutdownRoad::Unload() {
  // When the session ends nobody may be there to click a message away.
  actions_.WriteSettings(sessionEnding_ ? config_file::FailureReport::LogOnly : config_file::FailureReport::MessageBox);
  RunUnloadSaves();
  actions_.UnloadOtherWindows();
  // What the settings store has not taken yet (another program holds it, a
  // full disk) is tried once more; what it still cannot take is logged.
  // What the log cannot take either (a full disk) only a box can tell, but
  // not when the session ends: nobody may be there to click it away.
  const QString notLogged = settings_.SaveUnsavedAtExit();
  if (!notLogged.isEmpty() && !sessionEnding_)
    platform::showMessage(notLogged, QStringLiteral("Galecrest Error"), platform::MsgIcon::Critical);
  actions_.ReleaseSettings();
  actions_.EndProgram();
}

void ShutdownRoad::UnloadMainWindow(UnloadMode mode) {
  if (QueryUnload(mode)) Unload();
}

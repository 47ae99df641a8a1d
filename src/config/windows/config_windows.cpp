/*
 * Installs the Setup-menu commands that bring up the alarm window, on its local grid or on its
 * national grid, and the location window; each does nothing while gSettings is null.
 */
#include "config_windows.h"

#include "config/alarm_table.h"
#include "config/windows/alarm_window.h"
#include "config/windows/location_window.h"
#include "shell/commands.h"
#include "shell/windows/app.h"

namespace {
// The window is shown and raised first; for the national command the national grid is then chosen,
// even on a window that was already open.
void ShowAlarmWindow(bool national) {
  if (!gSettings) return;
  AlarmWindow& window = AlarmWindow::Open(*gSettings);
  window.show();
  window.raise();
  window.activateWindow();
  if (national) window.ShowGrid(kNationalGrid);
}
}  // namespace

void InstallConfigurationWindows() {
  CommandTable::Instance().Install(Command::AlarmSettings, [](int) { ShowAlarmWindow(false); });
  CommandTable::Instance().Install(Command::NationalConfig, [](int) { ShowAlarmWindow(true); });
  CommandTable::Instance().Install(Command::LocationSetup, [](int) {
    if (!gSettings) return;
    LocationWindow& window = LocationWindow::Instance(*gSettings);
    window.show();
    window.raise();
    window.activateWindow();
  });
}

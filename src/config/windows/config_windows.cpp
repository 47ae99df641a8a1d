#include "config_windows.h"

#include "config/windows/location_window.h"
#include "shell/commands.h"
#include "shell/windows/app.h"

void InstallConfigurationWindows() {
  CommandTable::Instance().Install(Command::LocationSetup, [](int) {
    if (!gSettings) return;
    LocationWindow& window = LocationWindow::Instance(*gSettings);
    window.show();
    window.raise();
    window.activateWindow();
  });
}

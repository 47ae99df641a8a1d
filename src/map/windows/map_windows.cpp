#include "map_windows.h"

#include "map/windows/map_window.h"
#include "map/windows/save_window.h"
#include "shell/commands.h"
#include "shell/main_frame.h"
#include "shell/program_state.h"

void PublishingWindows::OpenMap() {
  Frame().SetCommandEnabled(Command::OpenMap, false);
  if (MapWindow* open = MapWindowIfOpen()) {
    open->TrayActivated(QSystemTrayIcon::Trigger);
    return;
  }
  if (!gSettings) return;
  MapWindow::SetUploadSetup([] {
    if (!gSettings) return;
    SaveWindow& save = SaveWindow::Load(*gSettings);
    save.show();
    save.raise();
    save.activateWindow();
  });
  auto* window = new MapWindow(*gSettings);
  window->LoadTrayIcon();
  window->InitForm();
  if (window->isMinimized() && window->HasTrayIcon()) return;  // it lives on as the tray icon
  window->show();
}

#include "emwin_windows.h"

#include <QSystemTrayIcon>

#include "emwin/windows/ingest_setup_dialog.h"
#include "emwin/windows/ingest_window.h"

void EmwinWindows::OpenAndStart() {
  EmwinWindow& window = LoadedEmwinWindow();
  window.LoadTrayIcon();
  // Without a tray the window is the only way back to the ingest.
  if (!window.HasTrayIcon() && !window.isVisible()) window.show();
  window.StartClick();
}

void EmwinWindows::Open() {
  EmwinWindow& window = LoadedEmwinWindow();
  window.show();
  window.raise();
  window.LoadTrayIcon();
}

void EmwinWindows::OpenSetup() { EmwinSetupDialog::Open(); }

/*
 * Connects the rest of the program to the map window and the Rapidcast summary window. The
 * constructor hooks application exit so that both windows close even while hidden in the tray.
 * OpenMap and OpenRapidcast either bring back the window already open or build a new one, load its
 * tray icon, and show it unless it starts minimised with an icon to live in. The query methods
 * read the summary window's controls as they stand, and give an empty text or false when that
 * window is not loaded.
 */
#include "map_windows.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QRadioButton>

#include "map/windows/map_window.h"
#include "map/windows/rapidcast_window.h"
#include "map/windows/save_window.h"
#include "platform/windows/window_size.h"
#include "shell/commands.h"
#include "shell/main_frame.h"
#include "shell/program_state.h"

// Without an application object no exit hook is made, and CloseAtExit runs only when called
// directly.
PublishingWindows::PublishingWindows() {
  if (QCoreApplication* app = QCoreApplication::instance())
    quit_ = QObject::connect(app, &QCoreApplication::aboutToQuit, [] { CloseAtExit(); });
}

PublishingWindows::~PublishingWindows() { QObject::disconnect(quit_); }

// close() goes through each window's closeEvent, so the closing steps that save its settings run
// even for a window hidden in the tray.
void PublishingWindows::CloseAtExit() {
  if (RapidcastWindow* rapidcast = RapidcastWindow::IfLoaded()) rapidcast->close();
  if (MapWindow* map = MapWindowIfOpen()) map->close();
}

void PublishingWindows::OpenMap() {
  // The Map command is disabled first, before the early returns, so it is also disabled when an
  // open map window is only brought back.
  Frame().SetCommandEnabled(Command::OpenMap, false);
  if (MapWindow* open = MapWindowIfOpen()) {
    open->TrayActivated(QSystemTrayIcon::Trigger);
    return;
  }
  if (!gSettings) return;
  // The opener is installed again for each new map window, and it reads gSettings when it is
  // invoked rather than when it is installed.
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
  // A window that InitForm left minimised stays hidden only when a tray icon exists; without one
  // it is shown, so it can be reached.
  if (window->isMinimized() && window->HasTrayIcon()) return;  // it lives on as the tray icon
  window->show();
}

// Both tests are needed: the flag is set only at the end of LoadSteps, while the instance exists
// from construction until closing begins.
bool PublishingWindows::RapidcastLoaded() const { return gRapidcastLoaded && RapidcastWindow::IfLoaded(); }

QString PublishingWindows::SummaryIntervalText() const {
  RapidcastWindow* window = RapidcastWindow::IfLoaded();
  return window ? window->txtTimer->text() : QString();
}

bool PublishingWindows::LocalCopyChosen() const {
  RapidcastWindow* window = RapidcastWindow::IfLoaded();
  return window && window->optXMIT[0]->isChecked();
}

void PublishingWindows::GenSum() {
  if (RapidcastWindow* window = RapidcastWindow::IfLoaded()) window->GenSum();
}

void PublishingWindows::OpenRapidcast() {
  if (RapidcastWindow* open = RapidcastWindow::IfLoaded()) {
    open->TrayActivated(QSystemTrayIcon::Trigger);
    return;
  }
  if (!gSettings) return;
  RapidcastWindow& window = RapidcastWindow::Load(*gSettings);
  window.LoadTrayIcon();
  if (window.isMinimized() && window.HasTrayIcon()) return;  // it lives on as the tray icon
  // Only a newly built window is placed over the main window; one that is brought back from the
  // tray keeps its place.
  PlaceOverMainWindow(&window);
  window.show();
}

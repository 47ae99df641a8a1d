/*
 * Starts the program: sets up the application, the settings store and message boxes, reads the
 * startup configuration and the program settings, and creates the data folders. It then shows the
 * main window and starts its polling before running the event loop. A log-off request, SIGTERM and
 * SIGHUP each lead into the main window's unload in system-shutdown mode. The signals pass through
 * a socket pair, so the handler only writes a byte and the event loop does the work.
 */
#include "app.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QSessionManager>
#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/message_box.h"
#include "platform/program_folder.h"
#include "shell/config_file.h"
#include "shell/main_window.h"
#include "shell/program_settings.h"
#include "shell/program_state.h"
#include "shell/reg_settings.h"

CRegSettings* gSettings = nullptr;

namespace {

void ShowMessageBox(const QString& text, const QString& title, platform::MsgIcon icon) {
  QMessageBox::Icon qtIcon = QMessageBox::Information;
  // MsgIcon::NoIcon has no case here and keeps the Information icon.
  switch (icon) {
    case platform::MsgIcon::Information: qtIcon = QMessageBox::Information; break;
    case platform::MsgIcon::Exclamation: qtIcon = QMessageBox::Warning; break;
    case platform::MsgIcon::Critical: qtIcon = QMessageBox::Critical; break;
    case platform::MsgIcon::Question: qtIcon = QMessageBox::Question; break;
  }
  QMessageBox box(qtIcon, title, text, QMessageBox::Ok);
  box.setWindowFlag(Qt::WindowStaysOnTopHint);
  box.exec();
}

// SIGTERM and SIGHUP reach the event loop through a socket pair.
int gSignalPipe[2] = {-1, -1};
void OnSignal(int) {
  const char c = 1;
  // Only write() is called here, as a signal handler may do; the byte's value carries nothing.
  [[maybe_unused]] ssize_t n = ::write(gSignalPipe[1], &c, 1);
}

}  // namespace

static void WatchSessionEnd(MainWindow& window) {
  // The session ending (log-off) and a termination signal enter the exit road.
  QObject::connect(qApp, &QGuiApplication::commitDataRequest, &window,
                   [&window](QSessionManager&) { window.Road().UnloadMainWindow(UnloadMode::SystemShutdown); });
  // The pair and the handlers are set up once per process, while gSignalPipe[0] is still -1.
  if (gSignalPipe[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM, 0, gSignalPipe) == 0) {
    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGHUP, &sa, nullptr);
  }
  auto* notifier = new QSocketNotifier(gSignalPipe[0], QSocketNotifier::Read, &window);
  QObject::connect(notifier, &QSocketNotifier::activated, &window, [&window] {
    char c;
    // The byte is read off so that the notifier does not fire again for the same signal.
    [[maybe_unused]] ssize_t n = ::read(gSignalPipe[0], &c, 1);
    window.Road().UnloadMainWindow(UnloadMode::SystemShutdown);
  });
}

int RunGalecrest(QApplication& app) {
  app.setApplicationName(QStringLiteral("Galecrest"));
  app.setApplicationVersion(QStringLiteral("%1.%2.%3").arg(kVersionMajor).arg(kVersionMinor).arg(kVersionRevision));
  // Closing the last window does not end the event loop.
  app.setQuitOnLastWindowClosed(false);
  platform::setMessageHandler(ShowMessageBox);

  CRegSettings settings;
  settings.SetCompany(QStringLiteral("Kestrelon Inc"));
  settings.SetAppName(QStringLiteral("Galecrest"));
  // The pointer is to this local store and is reset after the loop, before the store goes out of
  // scope.
  gSettings = &settings;

  platform::installShippedData();
  config_file::StartupConfig config;
  config_file::ReadAtStartup(config_file::ConfigPath(), &config);
  gLocationSet = config.locations;
  gEmailRecipients = config.recipients;

  ProgramSettingsForm programSettings;
  programSettings.Load(settings);
  for (const char* folder : {"Incoming", "temp", "archive", "bookmarks"})
    QDir().mkpath(platform::programPath(QLatin1String(folder)));

  MainWindow window(settings);
  window.InitForm();
  window.show();
  window.ApplyStartupMode(programSettings.windowMode == WindowMode::Minimized, gStartInTray);
  Services().warnings->LoadWarnings();
  // The polling timers start only now that the program settings are loaded.
  window.Scheduler().Start();
  WatchSessionEnd(window);

  const int rc = app.exec();
  gSettings = nullptr;
  return rc;
}

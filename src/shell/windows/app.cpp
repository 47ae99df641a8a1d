#include "app.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QLabel>
#include <QPrinterInfo>
#include <QSessionManager>
#include <QSocketNotifier>
#include <QTimer>

#include <sys/socket.h>
#include <unistd.h>
#include <csignal>
#include <cstdio>
#include <functional>
#include <memory>

#include "platform/file_roads.h"
#include "platform/message_box.h"
#include "platform/program_folder.h"
#include "platform/windows/dialogs.h"
#include "shell/commands.h"
#include "shell/config_file.h"
#include "shell/menu_commands.h"
#include "shell/program_exit.h"
#include "shell/program_settings.h"
#include "shell/program_state.h"
#include "shell/reg_settings.h"
#include "shell/startup.h"
#include "shell/tasks.h"
#include "shell/windows/first_paint.h"
#include "shell/windows/main_window.h"
#include "shell/windows/open_message.h"
#include "shell/windows/running_copy.h"
#include "shell/windows/settings_dialog.h"
#include "shell/windows/setup_wizard.h"
#include "shell/windows/splash.h"
#include "version.h"

namespace {

// SIGTERM and SIGHUP reach the event loop through a socket pair.
int gSignalPipe[2] = {-1, -1};
void OnSignal(int) {
  const char c = 1;
  [[maybe_unused]] ssize_t n = ::write(gSignalPipe[1], &c, 1);
}

// What a termination signal does: the main window's exit road once the
// start has got that far (WatchSessionEnd).
std::function<void()>& OnTermination() {
  static std::function<void()> road;
  return road;
}
// A signal came before the exit road was there.
bool gTerminatedAtStart = false;

// From the program's first step on.  Before the main window (a message of
// the start or the first-run wizard waiting for its click) the signal ends
// the box's wait, and the start ends as it does after such a box, or
// before the splash's tick: nothing loaded, nothing saved.
void WatchTermination(QObject* owner) {
  if (gSignalPipe[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM, 0, gSignalPipe) == 0) {
    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGHUP, &sa, nullptr);
  }
  if (gSignalPipe[0] < 0) return;
  auto* notifier = new QSocketNotifier(gSignalPipe[0], QSocketNotifier::Read, owner);
  QObject::connect(notifier, &QSocketNotifier::activated, owner, [] {
    char c;
    [[maybe_unused]] ssize_t n = ::read(gSignalPipe[0], &c, 1);
    if (OnTermination()) {
      OnTermination()();
      return;
    }
    gTerminatedAtStart = true;
    QCoreApplication::exit(0);  // the box's own event loop ends
  });
}

void WatchSessionEnd(MainWindow& window) {
  // The session ending (log-off) and a termination signal enter the exit road.
  QObject::connect(qApp, &QGuiApplication::commitDataRequest, &window,
                   [&window](QSessionManager&) { window.Road().UnloadMainWindow(UnloadMode::SystemShutdown); });
  OnTermination() = [&window] { window.Road().UnloadMainWindow(UnloadMode::SystemShutdown); };
}

void Announce(const char* line) {
  std::fprintf(stdout, "%s\n", line);
  std::fflush(stdout);
}

// The shell's own commands of the Help menu.
void InstallShellCommands() {
  CommandTable& commands = CommandTable::Instance();
  commands.Install(Command::ViewLog, [](int) { ViewLogFile(); });
  commands.Install(Command::WhatsNew, [](int) { ViewWhatsNew(); });
  commands.Install(Command::HelpFile, [](int) { OpenHelpPage(); });
  commands.Install(Command::CheckUpdate, [](int) { CheckForProgramUpdate(); });
  commands.Install(Command::ProgramSettings, [](int) {
    if (!gSettings) return;
    ProgramSettingsDialog& dialog = ProgramSettingsDialog::Open(*gSettings, MainWindow::Instance());
    dialog.show();
    dialog.raise();
    dialog.activateWindow();
  });
}

// The start-up's windows and calls.
class ProgramHost : public StartupHost {
 public:
  explicit ProgramHost(CRegSettings& settings) : settings_(settings) {}

  MainWindow& Window() {
    if (!window_) {
      window_ = std::make_unique<MainWindow>(settings_, CommandTable::Instance());
      window_->unloadOtherWindows = [this] { UnloadOtherWindows(); };
    }
    return *window_;
  }

  SingleCopy AcquireSingleCopy() override {
    if (!QDir().mkpath(platform::programFolder())) return SingleCopy::FolderNotWritable;
    lock_ = std::make_unique<platform::FileLock>(platform::programPath(QStringLiteral("galecrest.lock")),
                                                 platform::FileLock::Wait::DontBlock);
    if (lock_->locked()) {
      // A second start will ask this copy to come to the front.
      runningCopy_ = std::make_unique<RunningCopyListener>([this] { BringToFront(); });
      runningCopy_->Listen();
      return SingleCopy::Acquired;
    }
    if (lock_->unavailable()) return SingleCopy::LockUnavailable;
    // The running copy comes to the front; this one ends silently all the same.
    AskRunningCopyToFront();
    return SingleCopy::OtherCopyRunning;
  }
  QString LockFailure() const override { return lock_ ? lock_->failure() : QString(); }
  platform::FileLock::Trouble LockTrouble() const override {
    return lock_ ? lock_->trouble() : platform::FileLock::Trouble::Folder;
  }
  void InstallShippedData() override { platform::installShippedData(); }
  void CreateSplash() override {
    if (!splash_) splash_ = std::make_unique<SplashWindow>();
  }
  config_file::ReadOutcome LoadConfiguration() override {
    config_file::StartupConfig config;
    const config_file::ReadOutcome outcome =
        config_file::ReadAtStartup(config_file::ConfigPath(), &config, &configurationFailure_);
    if (outcome != config_file::ReadOutcome::Read) return outcome;
    gLocationSet = config.locations;
    gEmailRecipients = config.recipients;
    return outcome;
  }
  platform::ReadFailure ConfigurationReadFailure() const override { return configurationFailure_; }
  void SetFlashInterval() override { Window().Scheduler().FlashTimer().setInterval(QApplication::cursorFlashTime()); }
  void SelectPrinter(const QString& deviceName) override {
    gPrinterName =
        QPrinterInfo::availablePrinterNames().contains(deviceName) ? deviceName : QPrinterInfo::defaultPrinterName();
  }
  void ShowMessage(const QString& text, const QString& title) override {
    // The start's critical words end the program: a terminal it was started from reads them too.
    std::fprintf(stderr, "%s: %s\n", title.toLocal8Bit().constData(),
                 QString(text).replace(QLatin1String("\r\n"), QLatin1String("\n")).toLocal8Bit().constData());
    std::fflush(stderr);
    platform::showMessage(text, title, platform::MsgIcon::Critical);
  }
  bool RunFirstRunWizard() override {
    SetupWizard wizard(settings_, [this](const QString& name) {
      if (splash_) ShowOwner(name);
    });
    return wizard.Run();
  }
  void ShowOwner(const QString& name) override {
    if (splash_) splash_->SetOwner(name);
  }
  bool WaitForSettingsStore(const QString& word, const std::function<bool()>& ready) override {
    std::fprintf(stderr, "%s\n", word.toLocal8Bit().constData());
    std::fflush(stderr);
    CreateSplash();
    // The start's own loop (the first-run wizard has one too): the splash
    // paints, and a termination signal ends it, and so does the user there.
    QEventLoop loop;
    bool quit = false;
    splash_->SetWaiting(word, [&] {
      quit = true;
      loop.quit();
    });
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
      if (ready()) loop.quit();
    });
    poll.start(250);
    if (!ready()) loop.exec();
    splash_->EndWaiting();
    if (quit) {
      std::fprintf(stderr, "Galecrest ends: the user ended the start while it waited for the settings store.\n");
      std::fflush(stderr);
    }
    return !gTerminatedAtStart && !quit;
  }
  void SaySettingsStore(const QString& word) override {
    std::fprintf(stderr, "%s\n", word.toLocal8Bit().constData());
    std::fflush(stderr);
    CreateSplash();
    splash_->SetStoreWord(word);
  }
  void ProcessEvents() override { QCoreApplication::processEvents(); }
  void ShowSplash() override {
    if (!splash_) return;
    splash_->LoadPicture();
    splash_->show();
  }
  void HideSplash() override {
    if (splash_) splash_->hide();
  }
  ProgramSettings LoadProgramSettings() override {
    programSettings_ = std::make_unique<ProgramSettingsForm>();
    programSettings_->Load(settings_);
    return {programSettings_->chkStartup == 1, programSettings_->windowMode == WindowMode::Minimized,
            programSettings_->windowMode == WindowMode::Tray};
  }
  void InitMainWindow() override { Window().InitForm(); }
  void ShowMainWindow() override {
    Window().show();
    mainWindowShown_ = true;
  }
  void OpenRapidcast() override { Services().publishing->OpenRapidcast(); }
  void OpenMap() override {
    Window().SetCommandEnabled(Command::OpenMap, false);
    Services().publishing->OpenMap();
  }
  void ShowOneTimeMessage(const QString& text, const setting::Key& key) override {
    OpenMessageWindow::Instance(settings_).ShowNote(text, key);
  }
  bool PanelHasLocation(int panel) override { return Window().PanelHasLocation(panel); }
  void RefreshPanel(int panel) override { Services().conditions->RefreshPanel(panel); }
  void ApplyWindowMode(bool minimised, bool tray) override { Window().ApplyStartupMode(minimised, tray); }
  void WhenWindowsPainted(std::function<void()> next) override { WhenPainted(&Window(), std::move(next)); }
  void LoadWarnings() override { Services().warnings->LoadWarnings(); }
  void LoadStoredProducts() override { Services().national->LoadStoredProducts(); }
  void GetWarnings() override { Services().warnings->GetWarnings(); }
  void OpenEmwinAndStart() override { Services().emwin->OpenAndStart(); }
  void UnloadSplash() override {
    splash_.reset();
    programSettings_.reset();
  }

 private:
  // The main window once the start-up has shown it; the splash before.
  void BringToFront() {
    if (mainWindowShown_ && window_) {
      window_->BringToFront();
    } else if (splash_ && splash_->isVisible()) {
      splash_->raise();
      splash_->activateWindow();
    }
  }
  // Every other window, the most recently opened first.
  void UnloadOtherWindows() {
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (auto it = windows.rbegin(); it != windows.rend(); ++it)
      if (*it != window_.get() && (*it)->isWindow() && !(*it)->isHidden()) (*it)->close();
  }

  CRegSettings& settings_;
  std::unique_ptr<platform::FileLock> lock_;
  std::unique_ptr<RunningCopyListener> runningCopy_;
  bool mainWindowShown_ = false;
  std::unique_ptr<SplashWindow> splash_;
  platform::ReadFailure configurationFailure_ = platform::ReadFailure::None;  // why galecrest.cfg was not read
  std::unique_ptr<ProgramSettingsForm> programSettings_;
  std::unique_ptr<MainWindow> window_;
};

}  // namespace

int RunGalecrest(QApplication& app) {
  app.setApplicationName(QStringLiteral("Galecrest"));
  app.setApplicationVersion(QStringLiteral("%1.%2.%3").arg(kVersionMajor).arg(kVersionMinor).arg(kVersionRevision));
  app.setQuitOnLastWindowClosed(false);
  WatchTermination(&app);
  platform::installDesktopDialogs();
  InstallShellCommands();

  CRegSettings settings;
  settings.SetCompany(QStringLiteral("Kestrelon Inc"));
  settings.SetAppName(QStringLiteral("Galecrest"));
  gSettings = &settings;

  ProgramHost host(settings);
  StartupSequence startup(host, settings);
  switch (startup.Main()) {
    case StartupSequence::Outcome::EndSilently:
      return 0;
    case StartupSequence::Outcome::End:
      gSettings = nullptr;
      return 0;
    case StartupSequence::Outcome::Continue:
      break;
  }
  if (gTerminatedAtStart) {
    gSettings = nullptr;
    return 0;
  }
  WatchSessionEnd(host.Window());
  // Code below the main window that must end the program (a computer east
  // of UTC) takes the exit road, as the Exit command does.
  SetMainWindowUnloader([&host] { host.Window().RequestExit(); });
  // Two lines on standard output tell scripts (and the tests) how far the start has come.
  Announce("Galecrest is starting");
  QTimer::singleShot(3000, &app, [&startup] { startup.OrderedStartup([] { Announce("Galecrest is running"); }); });
  const int rc = app.exec();
  OnTermination() = {};
  SetMainWindowUnloader({});
  gSettings = nullptr;
  return rc;
}

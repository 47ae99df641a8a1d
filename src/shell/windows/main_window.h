#pragma once
// frmMain: the program's frame.  Six tabs, the status bar, the menu bar,
// the tray icon, the polling timers and the exit road; the work behind them
// is done by plain classes and by the other parts' commands (CommandTable),
// which the window runs and greys while they have no handler.  Its controls
// are its own: other code changes the window through the few methods below
// and the MainFrame interface; tests find controls by their object names.

#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QTimer>
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "shell/commands.h"
#include "shell/frame_hold.h"
#include "shell/main_frame.h"
#include "shell/program_settings.h"
#include "shell/scheduler.h"
#include "shell/shutdown_road.h"

class CRegSettings;
class QAbstractButton;
class QCheckBox;
class QAction;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class QTableView;
class QTabWidget;
class QTextEdit;

// The controls of the "Bulletins" tab and the local storm-report box that
// the warnings grid drives; the warnings windows install a hook that takes
// them over when the main window is built.
struct BulletinsTab {
  QMainWindow* window = nullptr;
  QTableView* grid = nullptr;            // WarningGrid
  QLabel* titles = nullptr;              // the column titles above it
  QPushButton* remove = nullptr;         // cmdRemove
  QPushButton* map = nullptr;            // cmdMap
  QTextEdit* stormReports = nullptr;     // rtfLSR
  QTextEdit* nationalReports = nullptr;  // rtfSTADTS
};
void SetBulletinsTabHook(std::function<void(BulletinsTab&)> hook);

// The controls of the "Text Data" tab that the product library drives.
struct TextDataTab {
  QMainWindow* window = nullptr;
  QTabWidget* tabs = nullptr;  // SSTab1 (the tab is index 3)
  QLineEdit* txtRequest = nullptr;
  QTextEdit* rtfEMWIN = nullptr;
  QCheckBox* chkAccum = nullptr;
  QPushButton* cmdPrevious = nullptr;
  QPushButton* cmdNext = nullptr;
  QPushButton* cmdLatest = nullptr;
  QPushButton* cmdClear = nullptr;
  QPushButton* cmdPrint = nullptr;
  QFrame* CurrentBox = nullptr;
  QLabel* lblCurrent = nullptr;
  QLabel* lblVersion = nullptr;
};
void SetTextDataTabHook(std::function<void(TextDataTab&)> hook);

// The controls of the "Graphical Data" tab, the news buttons and the main
// window (its hot-spot tables), handed to the part that drives them.
class MainWindow;
struct GraphicalTab {
  MainWindow* window = nullptr;
  QLabel* imgRad = nullptr;                                      // 341 x 225 pixels drawn inside its border
  QLabel* imgSat = nullptr;                                      // 266 x 152 pixels drawn inside its border
  QList<QRadioButton*> optRadType, optRadLoop, optSat, optLoop;  // each button's "Tag" property holds its code
  QLabel* lblLoop = nullptr;
  QComboBox* cmbLoop = nullptr;
  QLineEdit* txtCityStateZip = nullptr;
  std::vector<QPushButton*>* cmdNews = nullptr;
};
void SetGraphicalTabHook(std::function<void(GraphicalTab&)> hook);

// The controls of one current-conditions panel ("Current Conditions" tab)
// that the current-conditions part draws.
struct ConditionsPanelControls {
  QGroupBox* frameObs = nullptr;
  QComboBox* cmbSWRState = nullptr;
  QComboBox* cmbSWRLoc = nullptr;
  QPushButton* cmdHWR = nullptr;
  QPushButton* cmdMETAR = nullptr;
  QLabel* lblWeather = nullptr;
  QLabel* lblTemp = nullptr;
  QLabel* lblDewpoint = nullptr;
  QLabel* lblRH = nullptr;
  QLabel* lblWind = nullptr;
  QLabel* lblPressure = nullptr;
  QLabel* lblRemarks = nullptr;
  QLabel* lblSunrise = nullptr;
  QLabel* lblSunset = nullptr;
  QLabel* lblMoonrise = nullptr;
  QLabel* lblMoonset = nullptr;
  QLabel* imgWxGraphic = nullptr;
  QLabel* imgMoon = nullptr;
};
struct ConditionsTab {
  QMainWindow* window = nullptr;
  ConditionsPanelControls panels[2];
};
void SetConditionsTabHook(std::function<void(ConditionsTab&)> hook);

class MainWindow : public QMainWindow, public MainFrame, private ShutdownRoad::Actions {
 public:
  MainWindow(CRegSettings& settings, CommandTable& commands, QWidget* parent = nullptr);
  ~MainWindow() override;

  // Prepares the window before it is first shown; every step runs on its
  // own and a step that fails is logged.  Returns the steps that failed.
  QStringList InitForm();
  void LoadTrayIcon();
  bool HasTray() const;

  // MainFrame.
  void SetStatus(const QString& text) override;
  void SetFailure(StandingFailure which, const QString& text) override;
  void SetFailureBehindStatus(StandingFailure which, const QString& text) override;
  void SetLastUpdated(const QString& text) override;
  void SetTrayImage(MainImage image, const std::optional<QString>& tip = std::nullopt) override;
  void SetTrayTip(const QString& tip) override;
  void SetCaption(const QString& caption) override;
  void RestoreCaption() override;
  bool IsMinimized() const override { return isMinimized(); }
  void ShowBulletins() override;
  void SetMainTimerEnabled(bool enabled) override;
  void SetCommandEnabled(Command command, bool enabled) override;
  void StartFlashing() override;

  QString Status() const;
  QString TrayTip() const { return trayTip_; }
  // The tray's picture last set.
  MainImage TrayImage() const { return trayImage_; }

  // Rewrites galecrest.cfg from the locations and recipients (the location
  // window's display lines when it is open, else those of the file).
  void WriteSettings(config_file::FailureReport report = config_file::FailureReport::MessageBox) override;

  // The Exit commands.
  void RequestExit();
  // Shows the window in the normal state on its first tab.
  void ShowOnFirstTab();
  // A second start of the program: the window comes back from the tray or
  // the taskbar (maximised stays maximised), in front of the others.
  void BringToFront();
  // Window mode at start-up: minimised, or in the tray (minimised when there is no tray).
  void ApplyStartupMode(bool minimised, bool tray);
  // The national storm reports on the "Storm Reports" tab.
  void ShowNationalStormReports();
  // Rebuilds the bookmark items of the Bookmarks menu.
  void SetBookmarkCaptions(const QStringList& captions) override;
  void SetNationalTimerEnabled(bool enabled) override;
  void SetMenuItemEnabled(const QString& name, bool enabled) override;
  void ShowNationalStormReportText(const QString& text) override;
  // Which settings the last run's end could not save: said once, in a note
  // that waits for no click, until the user closes it or those settings are
  // saved (an empty text).
  void SetLostSettingsNote(const QString& text) override;
  bool MenuItemEnabled(const QString& name) const;
  void SetTropicalTimerEnabled(bool enabled) override;
  // A current-conditions panel has a location chosen.
  bool PanelHasLocation(int panel) const;
  // The data source changed: the pointer back to the arrow, the conditions
  // panels usable again, the version buttons of the Text Data tab shown for
  // the EMWIN standalone source only.
  void ApplyDataSource(DataSource source);
  // The program's main window, when there is one.
  static MainWindow* Instance();

  // Hot-spot tables of the radar and satellite pictures, read by InitForm.
  const std::vector<QStringList>& SatelliteRegions() const { return satelliteRegions_; }
  const std::vector<QStringList>& RadarSites() const { return radarSites_; }

  PollingScheduler& Scheduler() { return scheduler_; }
  ShutdownRoad& Road() { return road_; }

  // What the exit road does for the windows of other parts (newest first).
  std::function<void()> unloadOtherWindows;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildTabs();
  void BuildGraphicalTab();
  void BuildLinksTab();
  void BuildMenus();
  QAction* AddAction(QMenu* menu, const char* name, const QString& caption, QKeySequence key = {});
  void Bind(QAction* action, Command command, int index = 0);
  void Bind(QAbstractButton* button, Command command, int index = 0);
  void UpdateEnabled(Command command);
  void ArrangeTabs();
  void TrayActivated(QSystemTrayIcon::ActivationReason reason);
  void HoldDownloadsWhileOffline(bool offline);
  void FillLocations(int panel);
  void BuildConditionsTab();
  void SetLogging(bool verbose);
  void ShowStatusLine();
  void FitStatusLine();
  bool IsNormalState() const;  // neither maximised, minimised nor full screen

  // ShutdownRoad::Actions
  void HideWindow() override;
  void ReleaseHotSpots() override;
  void StopPollingTimers() override;
  void StartShutdownTimer() override;
  void StopShutdownTimer() override;
  std::optional<QStringList> PanelTexts() override;
  void SaveLinks() override;
  void RemoveTrayIcon() override;
  void UnloadOtherWindows() override;
  void ReleaseSettings() override;
  void EndProgram() override;

  CRegSettings& settings_;
  CommandTable& commands_;
  PollingScheduler scheduler_;
  ShutdownRoad road_;
  QTimer tmrShutdown_;
  QSystemTrayIcon* tray_ = nullptr;
  QString trayTip_;
  MainImage trayImage_ = MainImage::Program;
  // While the computer is offline: Update and the national and tropical
  // downloads, held as a run holds them.
  std::unique_ptr<FrameHold> offline_;
  bool ending_ = false;
  // What InitForm loaded, and so what the exit road may save (the links
  // not when URLS.ini is there but could not be read).
  bool panelsLoaded_ = false;

  // Which widgets and actions give each command, and whether the program
  // has them enabled for the time being.
  std::multimap<Command, QObject*> bound_;
  std::array<bool, kCommandCount> stateEnabled_{};

  QTabWidget* SSTab1 = nullptr;
  QLabel* bulletinsTitles_ = nullptr;
  TextDataTab textTab_;
  GraphicalTab graphicalTab_;
  std::function<void()> copyViewer_;
  QPushButton* cmdRemove_ = nullptr;
  QPushButton* cmdMap_ = nullptr;
  QLabel* statusPanel1_ = nullptr;
  int statusExtra_ = 0;        // what the window grew by for the status line's lines beyond one
  StatusLineText statusLine_;  // what the status line says
  QPointer<QWidget> lostSettingsNote_;
  bool lostSettingsSaid_ = false;
  QLabel* statusPanel2_ = nullptr;
  QFrame* line1_ = nullptr;
  QFrame* line2_ = nullptr;
  QTableView* WarningGrid = nullptr;
  QRadioButton* optStormReports[2] = {nullptr, nullptr};
  QTextEdit* rtfLSR = nullptr;
  QTextEdit* rtfSTADTS = nullptr;
  QComboBox* cmbSWRState[2] = {nullptr, nullptr};
  QComboBox* cmbSWRLoc[2] = {nullptr, nullptr};
  ConditionsTab conditionsTab_;
  QLineEdit* txtCityStateZip = nullptr;
  QPushButton* cmdBookmark = nullptr;
  QComboBox* cmbLoop = nullptr;
  std::vector<QPushButton*> cmdJumpmark;
  std::vector<QPushButton*> cmdNews;
  QMenu* mnuBookmarkS = nullptr;
  QMenu* mnuTray = nullptr;
  std::vector<QAction*> mnuBookmark;
  QAction* mnuSPCSevere = nullptr;
  QAction* mnuLogNormal = nullptr;
  QAction* mnuLogVerbose = nullptr;
  std::vector<QStringList> satelliteRegions_;
  std::vector<QStringList> radarSites_;
};

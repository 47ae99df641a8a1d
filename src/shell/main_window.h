#pragma once
// frmMain: the program's frame.  Six tabs, the status bar, the menu bar,
// the tray icon, the polling timers and the exit road; the work behind them
// is done by plain classes and by the other subsystems' services.

#include <QMainWindow>
#include <QSystemTrayIcon>
#include <QTimer>
#include <functional>
#include <map>
#include <vector>

#include "shell/image_catalogue.h"
#include "shell/scheduler.h"
#include "shell/shutdown_road.h"

class CRegSettings;
class QAction;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class QTableWidget;
class QTabWidget;
class QTextEdit;

// The 59 regions of the current-conditions panels, in list order.
const QStringList& ConditionsRegions();

class MainWindow : public QMainWindow, private ShutdownRoad::Actions {
 public:
  explicit MainWindow(CRegSettings& settings, QWidget* parent = nullptr);
  ~MainWindow() override;

  // Prepares the window before it is first shown; every step runs on its
  // own and a step that fails is logged.  Returns the steps that failed.
  QStringList InitForm();
  void LoadTrayIcon();
  bool HasTray() const;

  void SetStatus(const QString& text) override;
  QString Status() const;
  void SetLastUpdated(const QString& text);
  void SetTrayImage(MainImage image, const QString& tip);
  QString TrayTip() const { return trayTip_; }

  // Rewrites galecrest.cfg from the locations and recipients (the location
  // window's display lines when it is open, else those of the file).
  void WriteSettings() override;

  // The Exit commands.
  void RequestExit();
  // Shows the window in the normal state on its first tab.
  void ShowOnFirstTab();
  // Window mode at start-up: minimised, or in the tray (minimised when there is no tray).
  void ApplyStartupMode(bool minimised, bool tray);

  PollingScheduler& Scheduler() { return scheduler_; }
  ShutdownRoad& Road() { return road_; }

  // Controls that other parts of the program use.
  QTabWidget* SSTab1 = nullptr;
  QTableWidget* WarningGrid = nullptr;
  QPushButton* cmdUpdate = nullptr;
  QPushButton* cmdRemove = nullptr;
  QPushButton* cmdMap = nullptr;
  QRadioButton* optStormReports[2] = {nullptr, nullptr};
  QTextEdit* rtfLSR = nullptr;
  QTextEdit* rtfSTADTS = nullptr;
  QComboBox* cmbSWRState[2] = {nullptr, nullptr};
  QComboBox* cmbSWRLoc[2] = {nullptr, nullptr};
  QPushButton* cmdHWR[2] = {nullptr, nullptr};
  QTextEdit* rtfViewer = nullptr;
  QLineEdit* txtCityStateZip = nullptr;
  QPushButton* cmdBookmark = nullptr;
  QPushButton* cmdRefresh = nullptr;
  QPushButton* cmdPrevious = nullptr;
  QPushButton* cmdNext = nullptr;
  QPushButton* cmdLatest = nullptr;
  QLabel* imgRad = nullptr;
  QLabel* imgSat = nullptr;
  QComboBox* cmbLoop = nullptr;
  std::vector<QPushButton*> cmdJumpmark;
  std::vector<QPushButton*> cmdLinkChange;

  // Menu items, by their names.
  QAction* Menu(const QString& name) const;
  QMenu* mnuBookmarkS = nullptr;
  QMenu* mnuTray = nullptr;
  std::vector<QAction*> mnuBookmark;

  // Commands of menu items that open windows of other parts; the program
  // fills them when it is put together.
  std::map<QString, std::function<void()>> commands;

  // Hot-spot tables of the radar and satellite pictures.
  std::vector<QStringList> SatelliteRegions;
  std::vector<QStringList> RadarSites;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildTabs();
  void BuildMenus();
  void BuildTray();
  void ArrangeTabs();
  void Run(const QString& command);
  void TrayActivated(QSystemTrayIcon::ActivationReason reason);

  // ShutdownRoad::Actions
  void HideWindow() override;
  void ReleaseHotSpots() override;
  void StopPollingTimers() override;
  void StartShutdownTimer() override;
  void StopShutdownTimer() override;
  QStringList PanelTexts() override;
  void SaveLinks() override;
  void RemoveTrayIcon() override;
  void UnloadOtherWindows() override;
  void ReleaseSettings() override;
  void EndProgram() override;

  CRegSettings& settings_;
  PollingScheduler scheduler_;
  ShutdownRoad road_;
  QTimer tmrShutdown_;
  QSystemTrayIcon* tray_ = nullptr;
  QString trayTip_;
  QLabel* statusPanel1_ = nullptr;
  QLabel* statusPanel2_ = nullptr;
  QFrame* line1_ = nullptr;
  QFrame* line2_ = nullptr;
  std::map<QString, QAction*> actions_;
  bool ending_ = false;
};

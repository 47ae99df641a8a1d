#pragma once
// frmRapidcast, "Rapidcast Summary Web Plug-in": the summary's settings,
// the current summary scrolling, the buttons that build it now and open
// the summary and the log, a tray icon with its menu, and the summary's
// FTP upload.  While it is loaded the main timer builds the summary on its
// schedule.  One window; closing it ends it.

#include <QMainWindow>
#include <QSystemTrayIcon>
#include <atomic>
#include <memory>

#include "map/rapidcast_summary.h"

class CRegSettings;
class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class QScrollBar;

// True from the end of the window's loading until the start of its closing.
extern bool gRapidcastLoaded;

class RapidcastWindow : public QMainWindow, public RapidcastView {
 public:
  // The window, loaded (with its load steps) when it is not.
  static RapidcastWindow& Load(CRegSettings& settings);
  static RapidcastWindow* IfLoaded();
  ~RapidcastWindow() override;

  // Loads the window if needed and adds its tray icon (once).
  void LoadTrayIcon();
  bool HasTrayIcon() const { return tray_ != nullptr; }
  void TrayActivated(QSystemTrayIcon::ActivationReason reason);
  // Builds and publishes the summary now, unless a run is under way.
  void GenSum();
  bool Running() const { return running_; }

  // RapidcastView
  RapidcastOptions Options() const override;
  void SetStatusText(int panel, const QString& text) override;
  void EnableGenerate(bool enabled) override;
  void SetScrollText(const QString& text) override;
  void StopScroll() override;
  void StartScroll() override;
  void ResetMousePointer() override;
  QCoro::Task<> UploadFile() override;

  QString StatusText(int panel) const;
  void ViewLog();      // cmdLog
  void ViewSummary();  // cmdViewSummary
  void ShowHelp();     // mnuHelp

  QRadioButton* optSummary[2];
  QRadioButton* optXMIT[2];
  QLineEdit *txtLead, *txtNoWarn, *txtEnd, *txtLocalDir, *txtFTP, *txtFTPPort, *txtUsername, *txtPassword,
      *txtRemoteDir, *txtTimer;
  QLabel *lblLocalDir, *lblFTP, *lblUsername, *lblPassword, *lblRemoteDir;
  QCheckBox *chkPassive, *chkAuto;
  QScrollBar* VScroll1;  // the minutes spinner: up raises, 1 to 60
  QPushButton *cmdGenSum, *cmdViewSummary, *cmdLog;
  QWidget* SummaryScroll;
  QMenu* mnuTray;
  QAction *mnuMin, *mnuGen, *mnuExit, *mnuMaximize, *mnuClose, *mnuHelp;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  explicit RapidcastWindow(CRegSettings& settings);
  void Build();
  void LoadSteps();
  void ClosingSteps();
  void optXMIT_Click(int index);
  static QCoro::Task<> Run(RapidcastWindow* window);

  CRegSettings& settings_;
  RapidcastSummary summary_{*this};
  QSystemTrayIcon* tray_ = nullptr;
  QLabel *panel1_, *panel2_;
  bool running_ = false;
  bool closed_ = false;
  // Ends a running upload: the exit road or the window's close.
  std::shared_ptr<std::atomic<bool>> cancel_ = std::make_shared<std::atomic<bool>>(false);
};

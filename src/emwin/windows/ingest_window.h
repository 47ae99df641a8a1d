#pragma once
// frmEMWIN, "Galecrest EMWIN Ingestor": the view over the EMWIN ingest.
// Start and Stop, the block counters, the current block, the status bar,
// the recently stored products (a click opens one), today's block
// statistics, the settings dialog and the product browser, and its own
// tray icon.  Closing it closes the ports and removes the icon; the next
// use builds a new window.

#include <QMainWindow>
#include <QSystemTrayIcon>

#include "emwin/ingest.h"

class QLabel;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QPlainTextEdit;
class QPushButton;

// picStatus: white, the text centred in dark blue, and a dark-blue bar
// over the first fraction of the width with the text white under it.
class StatusBox : public QWidget {
 public:
  StatusBox();
  void Draw(double fraction, const QString& text);
  double Fraction() const { return fraction_; }
  QString Text() const { return text_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  double fraction_ = 0;
  QString text_;
};

class EmwinWindow : public QMainWindow, public IngestView {
 public:
  // Form_Load: the settings, the window mode, the store folders.
  EmwinWindow();
  ~EmwinWindow() override;

  EmwinIngest& Ingest() { return ingest_; }

  void LoadTrayIcon();
  bool HasTrayIcon() const { return tray_ != nullptr; }
  void StartClick();  // cmdStart_Click
  void StopClick();   // cmdStop_Click
  // A click on an entry of the recent list.
  void OpenEntry(const QString& entry);
  void ResetErrorRate();                                         // mnuResetError_Click
  void ViewStatusMessage();                                      // mnuStatus_Click
  void OpenSetup();                                              // mnuSetup_Click
  void OpenBrowser();                                            // cmdBrowse_Click
  void TrayActivated(QSystemTrayIcon::ActivationReason reason);  // the tray's clicks

  // The window-mode choice, kept by the settings dialog's option buttons.
  bool TrayMode() const;

  QPushButton* cmdStart;
  QPushButton* cmdStop;
  QPushButton* cmdBrowse;
  QListWidget* listNewProds;
  QPlainTextEdit* Text1;
  StatusBox* picStatus;
  QLabel* lblTotal;
  QLabel* lblBad;
  QLabel* lblGood;
  QMenu* mnuTray;

  // IngestView.
  void UpdateStatus(double fraction, const QString& text) override;
  void ShowCounters(const QString& total, const QString& bad, const QString& good) override;
  void ShowBlock(const QString& text) override;
  void ProductStored(const QString& name) override;
  int RecentCount() const override;
  void RemoveRecentAt(int index) override;
  void StopIngest(const QString& message) override;
  void SetStartStop(bool startEnabled, bool stopEnabled) override;
  void PortFailed(const QString& message) override;
  void NoMailServer() override;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void Build();
  void RemoveTrayIcon();

  EmwinIngest ingest_;
  QSystemTrayIcon* tray_ = nullptr;
};

// The window in this run, built on first use; null after it closed.
EmwinWindow* EmwinWindowIfLoaded();
EmwinWindow& LoadedEmwinWindow();

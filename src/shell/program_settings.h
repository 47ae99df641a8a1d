#pragma once
// The program settings: the values of the program settings dialog, kept in
// the section "Settings" of the settings store.  Loading the dialog (at
// start-up, hidden, and each time the user opens it) reads every value into
// its control and from there into the program-wide globals below.
// ProgramSettingsForm is that load and the controls' state; the dialog's
// window binds to it.

#include <QString>
#include <functional>
#include <optional>

class CRegSettings;

// Data source: 0 Internet servers, 1 EMWIN standalone, 2 EMWIN Internet/LAN.
extern int gServerIndex;
extern int gCheckInterval;  // warning check interval, minutes
extern int gSPCInterval;    // national products interval, minutes
extern int gTPCInterval;    // tropical products interval, minutes
extern int gCrawlSpeed;     // crawler scroll timer interval, milliseconds
extern int gCrawlTime;      // minutes a crawler window stays open
extern bool gStartInTray;
extern bool gSPCLocalOnly;
extern bool gUseProxy;
extern QString gProxyServer;
extern QString gProxyPort;
// The EMWIN store folders; loaded by the main window's initialisation.
extern QString gEMWINTextDir;
extern QString gEMWINGraphicsDir;
// The program settings have been loaded in this run (their globals hold the stored values).
extern bool gProgramSettingsLoaded;

// Rounds a number's text to a whole number, a half to the even neighbour;
// false when the text is no number.
bool RoundedNumber(const QString& text, long long* value);

// A numeric text box mirrored both ways with its spinner.  Setting the text
// moves the spinner and the global; a text that is no number or whose
// number lies outside the spinner's range is replaced by the reset value.
// A valid text stays as typed (1.4 stays while the spinner holds 1).
class SpinnerBox {
 public:
  SpinnerBox(int min, int max, QString resetText, int* global)
      : min_(min), max_(max), value_(min), reset_(std::move(resetText)), global_(global) {}
  void SetText(const QString& text);
  void SetSpinner(int value);
  QString Text() const { return text_; }
  int Spinner() const { return value_; }
  int Min() const { return min_; }
  int Max() const { return max_; }

 private:
  int min_, max_, value_;
  QString text_;
  QString reset_;
  int* global_;
};

// The window-mode option buttons: choosing one clears the others; clearing
// the chosen one leaves none chosen.
enum class WindowMode { None, Maximized, Minimized, Tray };

class ProgramSettingsForm {
 public:
  ProgramSettingsForm();

  // Reactions of the controls that reach beyond the dialog; the window
  // (or a test) installs them.  The data-source reaction gets the new
  // source and whether the dialog is visible.
  std::function<void(int source, bool visible)> onDataSourceChange;
  std::function<void(bool enabled)> onStartWithSystemChange;

  // Reads every setting in its order into the controls and the globals.
  // "URL" of an older release is migrated to the data source and deleted.
  void Load(CRegSettings& settings);

  // The data-source list: its position is the data source.
  void SelectDataSource(int source, bool visible);
  void SetSPCLocal(int value);
  void SetWinStartup(int value);
  void SetWindowMode(WindowMode mode, bool chosen);
  void SetProxyCheck(int value);

  // Controls.
  int dataSource = -1;  // no selection until loaded
  int chkSPCLocal = 0;
  int chkWinStartup = 0;
  int chkStartup = 0;
  int chkCurrCondInet = 0;
  int chkProxy = 0;
  WindowMode windowMode = WindowMode::Maximized;
  QString txtEMWINText;
  QString txtEMWINGraphics;
  QString txtProxy;
  QString txtProxyPort;
  bool proxyBoxesEnabled = false;
  SpinnerBox txtTimer{1, 60, QStringLiteral("15"), &gCheckInterval};
  SpinnerBox txtSPCTime{1, 60, QStringLiteral("15"), &gSPCInterval};
  SpinnerBox txtTPCTime{1, 60, QStringLiteral("15"), &gTPCInterval};
  SpinnerBox txtCrawlerSpeed{1, 1000, QStringLiteral("50"), &gCrawlSpeed};
  // The crawler lifetime box has no mirror of its own; the spinner writes into it.
  QString txtCrawlerTime;
  int vsbScrollTime = 0;
  void SetScrollTimeSpinner(int value);

  static const QStringList& DataSourceItems();

  // "Save and Exit": the three intervals must be numbers of at least 1
  // (else the message, and nothing is written); then every setting in its
  // order and the globals the save sets.  nullopt when saved.
  std::optional<QString> Save(CRegSettings& settings);
};

// The settings dialog's crawler test: the warnings windows install what
// opens a test crawler (caption, text).
void SetTestCrawlerOpener(std::function<void(const QString& caption, const QString& text)> opener);
void OpenTestCrawler();

#pragma once
// The program settings: the values of the program settings dialog, kept in
// the section "Settings" of the settings store.  Loading the dialog (at
// start-up, hidden, and each time the user opens it) reads every value into
// its control and from there into the settings in force (Options()).
// ProgramSettingsForm is that load and the controls' state; the dialog's
// window binds to it.

#include <QObject>
#include <QString>
#include <functional>
#include <optional>

class CRegSettings;

// Where the program takes its products from; the setting "Server" stores the number.
enum class DataSource {
  Internet = 0,       // the Internet product servers
  EmwinReceiver = 1,  // "EMWIN Standalone": the EMWIN receiver of this computer and its store
  EmwinNetwork = 2,   // "EMWIN Internet/LAN": an EMWIN store on a local or network drive
};

// The program settings in force.
struct ProgramOptions {
  DataSource dataSource = DataSource::Internet;
  int checkInterval = 0;  // warning check interval, minutes
  int spcInterval = 0;    // national products interval, minutes
  int tpcInterval = 0;    // tropical products interval, minutes
  int crawlSpeed = 0;     // crawler scroll timer interval, milliseconds
  int crawlTime = 0;      // minutes a crawler window stays open
  bool startInTray = false;
  bool spcLocalOnly = false;
  bool useProxy = false;
  QString proxyServer;
  QString proxyPort;
  // The proxy server the transfers use: none unless the proxy is on.
  QString ProxyServerInUse() const { return useProxy ? proxyServer : QString(); }
  // The EMWIN store: its folders, each ending in a separator, and the
  // versions of each product it keeps.  Loaded by the main window's
  // initialisation (LoadEmwinStore).
  QString emwinTextDir;
  QString emwinGraphicsDir;
  int emwinVersions = 1;
  // The program settings have been loaded in this run (the values above hold the stored ones).
  bool loaded = false;
};

// The settings in force, read-only.  Only this part writes them: the form's
// load, its save and the controls of the dialog that act at once, the EMWIN
// store's load and save below, and the receiver's switch of the data source.
const ProgramOptions& Options();

// Tests only: the settings in force, to set up a case without a load.
ProgramOptions& OptionsForTests();

// The EMWIN store's settings read into the settings in force; false when
// the stored number of versions is no number (the number in force stays).
bool LoadEmwinStore(CRegSettings& settings);
// The EMWIN ingest set-up's save: its folders and number of versions take effect.
void UseEmwinStore(const QString& textDir, const QString& graphicsDir, int versions);
// The receiver's switch: the EMWIN receiver takes over as data source while
// data flows, and gives way to the Internet servers when the set-up says so.
// The exit saves the source in force.
void SwitchDataSource(DataSource source);

// Tells each change of the data source in force, whoever makes it (the
// settings' load, the dialog's list, the receiver's switch), as it is made.
class DataSourceChanges : public QObject {
  Q_OBJECT

 signals:
  void Changed(DataSource source);
};
DataSourceChanges& DataSourceWatch();

// Rounds a number's text to a whole number, a half to the even neighbour;
// false when the text is no number.
bool RoundedNumber(const QString& text, long long* value);

// A numeric text box mirrored both ways with its spinner.  Setting the text
// moves the spinner and the value it mirrors (global); a text that is no
// number or whose number lies outside the spinner's range is replaced by the
// reset value.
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
  std::function<void(DataSource source, bool visible)> onDataSourceChange;
  std::function<void(bool enabled)> onStartWithSystemChange;

  // Reads every setting in its order into the controls and the settings in
  // force.  "URL" of an older release is migrated to the data source and deleted.
  void Load(CRegSettings& settings);

  // The data-source list: its position is the data source, which is in force at once.
  void SelectDataSource(DataSource source, bool visible);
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
  // The interval boxes act on the settings in force at once.
  SpinnerBox txtTimer;
  SpinnerBox txtSPCTime;
  SpinnerBox txtTPCTime;
  SpinnerBox txtCrawlerSpeed;
  // The crawler lifetime box has no mirror of its own; the spinner writes into it.
  QString txtCrawlerTime;
  int vsbScrollTime = 0;
  void SetScrollTimeSpinner(int value);

  static const QStringList& DataSourceItems();

  // "Save and Exit": the three intervals must be numbers of at least 1
  // (else the message, and nothing is written); then every setting in its
  // order and the settings in force the save sets.  nullopt when saved.
  std::optional<QString> Save(CRegSettings& settings);
};

// The settings dialog's crawler test: the warnings windows install what
// opens a test crawler (caption, text).
void SetTestCrawlerOpener(std::function<void(const QString& caption, const QString& text)> opener);
void OpenTestCrawler();

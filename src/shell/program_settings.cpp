/*
 * Keeps the program's one set of settings in force and fills it from the settings store through
 * the dialog's controls. Load reads each stored text into a control; the control (a SpinnerBox, a
 * check value or an option button) turns it into a number in range and writes that into the shared
 * ProgramOptions. Save writes the controls back in the same order and updates the options the save
 * sets. Every change of the data source goes through PutDataSource, so DataSourceWatch hears it
 * whether the load, the list or the receiver made it.
 */
#include "program_settings.h"

#include <QStringList>

#include <cmath>

#include "platform/program_folder.h"
#include "shell/reg_settings.h"
#include "shell/settings_schema.h"

namespace {

// The settings in force; this file alone changes them.
ProgramOptions& Writable() {
  // A function-local static: one instance for the whole program, built on the first call.
  static ProgramOptions options;
  return options;
}

// The data source in force, told when it changes.
void PutDataSource(DataSource source) {
  // An unchanged source emits nothing, so listeners hear only real changes.
  if (Writable().dataSource == source) return;
  Writable().dataSource = source;
  emit DataSourceWatch().Changed(source);
}

// A folder as the settings in force hold it: ending in "/" (or a backslash), so that
// a name can be added to it.
QString FolderWithSeparator(QString folder) {
  // "C:/emwin" becomes "C:/emwin/"; "C:\emwin\" is kept as it is.
  if (!folder.endsWith(QLatin1Char('/')) && !folder.endsWith(QLatin1Char('\\'))) folder += QLatin1Char('/');
  return folder;
}

// A check box's stored value: 0, 1 or 2 (greyed); anything else reads as 0.
int CheckValue(const QString& text) {
  long long v = 0;
  // Goes through RoundedNumber, so "1.4" reads as 1, while "2.6" rounds to 3 and falls back to 0.
  if (!RoundedNumber(text, &v) || v < 0 || v > 2) return 0;
  return int(v);
}
}  // namespace

const ProgramOptions& Options() { return Writable(); }
ProgramOptions& OptionsForTests() { return Writable(); }

bool LoadEmwinStore(CRegSettings& settings) {
  ProgramOptions& options = Writable();
  options.emwinTextDir = FolderWithSeparator(setting::Get(settings, setting::EMWINTextDir));
  options.emwinGraphicsDir = FolderWithSeparator(setting::Get(settings, setting::EMWINGraphicsDir));
  bool ok = false;
  // toInt takes only whole numbers: "2" is used, but "2.0" or "abc" keeps the count in force. The
  // folders above are set either way.
  const int versions = setting::Get(settings, setting::EMWINVersions).toInt(&ok);
  if (ok) options.emwinVersions = versions;
  return ok;
}

void UseEmwinStore(const QString& textDir, const QString& graphicsDir, int versions) {
  ProgramOptions& options = Writable();
  options.emwinVersions = versions;
  options.emwinTextDir = FolderWithSeparator(textDir);
  options.emwinGraphicsDir = FolderWithSeparator(graphicsDir);
}

void SwitchDataSource(DataSource source) { PutDataSource(source); }

DataSourceChanges& DataSourceWatch() {
  static DataSourceChanges watch;
  return watch;
}

bool RoundedNumber(const QString& text, long long* value) {
  bool ok = false;
  const double d = text.trimmed().toDouble(&ok);
  if (!ok || !std::isfinite(d)) return false;
  const double r = std::nearbyint(d);  // the default rounding mode: halves to even
  // The bound keeps the cast below within long long's range, so the conversion is defined.
  if (r < -9.0e18 || r > 9.0e18) return false;
  *value = static_cast<long long>(r);
  return true;
}

void SpinnerBox::SetText(const QString& text) {
  text_ = text;
  long long n = 0;
  // With txtTimer (1 to 60, reset "15"), "1.4" keeps its text and holds 1, while "75" is replaced
  // by "15", which sets 15.
  if (RoundedNumber(text, &n) && n >= min_ && n <= max_) {
    value_ = int(n);
    if (global_) *global_ = value_;
    return;
  }
  // No number, or out of range: the reset value takes its place (valid, so this nests once).
  SetText(reset_);
}

void SpinnerBox::SetSpinner(int value) {
  // txtTimer given 0 holds 1 and shows "1"; the text is always rewritten from the clamped number.
  value_ = std::clamp(value, min_, max_);
  text_ = QString::number(value_);
  if (global_) *global_ = value_;
}

ProgramSettingsForm::ProgramSettingsForm()
    : txtTimer(1, 60, QStringLiteral("15"), &Writable().checkInterval),
      txtSPCTime(1, 60, QStringLiteral("15"), &Writable().spcInterval),
      txtTPCTime(1, 60, QStringLiteral("15"), &Writable().tpcInterval),
      txtCrawlerSpeed(1, 1000, QStringLiteral("50"), &Writable().crawlSpeed) {
  // Start as no-ops; the calls below still test them, because an empty function may be assigned
  // later.
  onStartWithSystemChange = [](bool) {};
  onDataSourceChange = [](DataSource, bool) {};
}

const QStringList& ProgramSettingsForm::DataSourceItems() {
  static const QStringList items = {QStringLiteral("Internet Servers (Default)"), QStringLiteral("EMWIN Standalone"),
                                    QStringLiteral("EMWIN Internet/LAN Connection")};
  return items;
}

void ProgramSettingsForm::SelectDataSource(DataSource source, bool visible) {
  // The source comes into force first, even when the list already shows it. The reaction fires
  // only when the list position moves; the list starts at -1, so the first load always fires it.
  PutDataSource(source);
  if (int(source) == dataSource) return;
  dataSource = int(source);
  if (onDataSourceChange) onDataSourceChange(source, visible);
}

void ProgramSettingsForm::SetSPCLocal(int value) {
  chkSPCLocal = value;
  // A greyed box (2) counts as on here.
  Writable().spcLocalOnly = value != 0;
}

void ProgramSettingsForm::SetWinStartup(int value) {
  // The box starts at 0, so loading a stored 0 gives no reaction.
  if (value == chkWinStartup) return;
  chkWinStartup = value;
  if (onStartWithSystemChange) onStartWithSystemChange(value != 0);
}

void ProgramSettingsForm::SetWindowMode(WindowMode mode, bool chosen) {
  if (chosen) {
    windowMode = mode;
    // Only choosing a mode sets startInTray; clearing Tray leaves it as it was, which is why Load
    // sets it again afterwards.
    Writable().startInTray = mode == WindowMode::Tray;
  } else if (windowMode == mode) {
    windowMode = WindowMode::None;
  }
}

void ProgramSettingsForm::SetProxyCheck(int value) {
  chkProxy = value;
  // A greyed box (2) enables the proxy boxes, but only a ticked one (1) turns the proxy on.
  proxyBoxesEnabled = value != 0;
  Writable().useProxy = value == 1;
}

void ProgramSettingsForm::SetScrollTimeSpinner(int value) {
  value = std::clamp(value, 0, 120);
  // An unchanged value returns before writing crawlTime, so Load sets options.crawlTime itself
  // before calling this.
  if (value == vsbScrollTime) return;
  vsbScrollTime = value;
  txtCrawlerTime = QString::number(value);
  Writable().crawlTime = value;
}

void ProgramSettingsForm::Load(CRegSettings& settings) {
  ProgramOptions& options = Writable();
  auto get = [&](const setting::Key& key) { return setting::Get(settings, key); };

  // The data source, migrating "URL" of an older release (0-2 Internet, 3 and 4 the EMWIN sources).
  // A value outside 0 to 2 falls back to the Internet servers.
  long long n = 0;
  long long source = 0;
  const QString url = get(setting::URL);
  // URL "99" means the source is already stored under "Server". URL "4" gives source 2, URL "1"
  // gives max(0, -1) = 0, and a missing URL gives 0. Each of these deletes "URL".
  if (RoundedNumber(url, &n) && n == 99) {
    if (!RoundedNumber(get(setting::Server), &source)) source = 0;
  } else {
    source = RoundedNumber(url, &n) ? std::max(0LL, n - 2) : 0;
    setting::Delete(settings, setting::URL);
  }
  // A Server value such as 5 falls back to the Internet servers.
  if (source < 0 || source > 2) source = 0;
  SelectDataSource(DataSource(source), false);

  SetSPCLocal(CheckValue(get(setting::SPCLocal)));
  txtTimer.SetText(get(setting::Time));
  options.checkInterval = txtTimer.Spinner();
  SetWinStartup(CheckValue(get(setting::WinStartup)));
  chkStartup = CheckValue(get(setting::Startup));
  chkCurrCondInet = CheckValue(get(setting::CurrCondInet));

  // Option buttons stored as "True"/"False"; any other text leaves the button as it is.
  auto option = [&](const setting::Key& key, WindowMode mode) {
    const QString v = get(key);
    if (v.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
      SetWindowMode(mode, true);
    else if (v.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
      SetWindowMode(mode, false);
  };
  // Applied in this order, so with two stored as "True", Sys beats Max and Max beats Min.
  option(setting::Min, WindowMode::Minimized);
  option(setting::Max, WindowMode::Maximized);
  option(setting::Sys, WindowMode::Tray);
  // Brings startInTray back in line after a "False" has cleared the Tray button.
  options.startInTray = windowMode == WindowMode::Tray;

  txtEMWINText = get(setting::EMWINTextDir);
  txtEMWINGraphics = get(setting::EMWINGraphicsDir);

  txtTPCTime.SetText(get(setting::TPCTIME));
  options.tpcInterval = txtTPCTime.Spinner();
  txtSPCTime.SetText(get(setting::SPCTIME));
  options.spcInterval = txtSPCTime.Spinner();
  txtCrawlerSpeed.SetText(get(setting::CrawlSpeed));
  options.crawlSpeed = txtCrawlerSpeed.Spinner();

  // The lifetime has no reset of its own: a value the box cannot hold keeps the default.
  txtCrawlerTime = get(setting::CrawlTime);
  // A stored "130" or "abc" gives way to the default's text and number.
  if (!RoundedNumber(txtCrawlerTime, &n) || n < 0 || n > 120) {
    txtCrawlerTime = setting::CrawlTime.Default();
    n = txtCrawlerTime.toInt();
  }
  options.crawlTime = int(n);
  SetScrollTimeSpinner(options.crawlTime);

  SetProxyCheck(CheckValue(get(setting::ProxyCheck)));
  txtProxy = get(setting::ProxyServer);
  options.proxyServer = txtProxy;
  txtProxyPort = get(setting::ProxyPort);
  options.proxyPort = txtProxyPort;
  // Set last, after every value above is in place.
  options.loaded = true;
}

namespace {
std::function<void(const QString&, const QString&)>& TestCrawlerOpener() {
  static std::function<void(const QString&, const QString&)> opener;
  return opener;
}
}  // namespace

void SetTestCrawlerOpener(std::function<void(const QString& caption, const QString& text)> opener) {
  TestCrawlerOpener() = std::move(opener);
}

void OpenTestCrawler() {
  // With no opener installed, the test does nothing.
  if (TestCrawlerOpener())
    TestCrawlerOpener()(QStringLiteral("Galecrest Warning Crawler Test"),
                        QStringLiteral("This is a test of the Galecrest Warning Crawler. If this were an actual "
                                       "warning...you would see the actual text of the warning scroll here"));
}

std::optional<QString> ProgramSettingsForm::Save(CRegSettings& settings) {
  // Tests the raw number, not the rounded one: "0.6" is refused even though its spinner holds 1.
  auto atLeastOne = [](const QString& text) {
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    return ok && v >= 1;
  };
  if (!atLeastOne(txtTimer.Text())) return QStringLiteral("Warning Update Time must be 1 minute or greater");
  if (!atLeastOne(txtSPCTime.Text())) return QStringLiteral("National Update Time must be 1 minute or greater");
  if (!atLeastOne(txtTPCTime.Text())) return QStringLiteral("Tropical Update Time must be 1 minute or greater");

  ProgramOptions& options = Writable();
  // One write: what the store cannot take now it keeps, and says.
  SettingsBatch batch(settings);
  auto save = [&](const setting::Key& key, const QString& value) { setting::Save(settings, key, value); };
  auto option = [](bool chosen) { return chosen ? QStringLiteral("True") : QStringLiteral("False"); };
  // Stores the source in force, which the receiver's switch may have changed, not the list
  // position.
  save(setting::Server, QString::number(int(options.dataSource)));
  save(setting::SPCLocal, QString::number(chkSPCLocal));
  save(setting::Time, txtTimer.Text());
  options.checkInterval = txtTimer.Spinner();
  save(setting::Startup, QString::number(chkStartup));
  save(setting::WinStartup, QString::number(chkWinStartup));
  save(setting::CurrCondInet, QString::number(chkCurrCondInet));
  save(setting::Min, option(windowMode == WindowMode::Minimized));
  save(setting::Max, option(windowMode == WindowMode::Maximized));
  save(setting::Sys, option(windowMode == WindowMode::Tray));
  save(setting::EMWINTextDir, txtEMWINText);
  // The folder is stored as typed; only the copy in force gets the separator.
  options.emwinTextDir = FolderWithSeparator(txtEMWINText);
  save(setting::EMWINGraphicsDir, txtEMWINGraphics);
  options.emwinGraphicsDir = FolderWithSeparator(txtEMWINGraphics);
  save(setting::SPCTIME, txtSPCTime.Text());
  save(setting::TPCTIME, txtTPCTime.Text());
  save(setting::CrawlSpeed, txtCrawlerSpeed.Text());
  // The lifetime box has no check of its own: a text the load could not use
  // gives way to the spinner's value.
  long long lifetime = 0;
  // For example, "130" is replaced by the spinner's value, and that text is what gets stored.
  if (!RoundedNumber(txtCrawlerTime, &lifetime) || lifetime < 0 || lifetime > 120) {
    lifetime = vsbScrollTime;
    txtCrawlerTime = QString::number(lifetime);
  }
  save(setting::CrawlTime, txtCrawlerTime);
  options.crawlTime = int(lifetime);
  save(setting::ProxyCheck, QString::number(chkProxy));
  // Only a ticked box (1) turns the proxy on; a greyed one (2) does not.
  options.useProxy = chkProxy == 1;
  save(setting::ProxyServer, txtProxy);
  options.proxyServer = txtProxy;
  save(setting::ProxyPort, txtProxyPort);
  options.proxyPort = txtProxyPort;
  return std::nullopt;
}

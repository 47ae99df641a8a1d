#include "program_settings.h"

#include <QStringList>

#include <cmath>

#include "platform/program_folder.h"
#include "shell/reg_settings.h"
#include "shell/settings_schema.h"

int gServerIndex = 0;
int gCheckInterval = 0;
int gSPCInterval = 0;
int gTPCInterval = 0;
int gCrawlSpeed = 0;
int gCrawlTime = 0;
bool gStartInTray = false;
bool gSPCLocalOnly = false;
bool gUseProxy = false;
QString gProxyServer;
QString gProxyPort;
QString gEMWINTextDir;
QString gEMWINGraphicsDir;
bool gProgramSettingsLoaded = false;

namespace {

// A check box's stored value: 0, 1 or 2 (greyed); anything else reads as 0.
int CheckValue(const QString& text) {
  long long v = 0;
  if (!RoundedNumber(text, &v) || v < 0 || v > 2) return 0;
  return int(v);
}
}  // namespace

bool RoundedNumber(const QString& text, long long* value) {
  bool ok = false;
  const double d = text.trimmed().toDouble(&ok);
  if (!ok || !std::isfinite(d)) return false;
  const double r = std::nearbyint(d);  // the default rounding mode: halves to even
  if (r < -9.0e18 || r > 9.0e18) return false;
  *value = static_cast<long long>(r);
  return true;
}

void SpinnerBox::SetText(const QString& text) {
  text_ = text;
  long long n = 0;
  if (RoundedNumber(text, &n) && n >= min_ && n <= max_) {
    value_ = int(n);
    if (global_) *global_ = value_;
    return;
  }
  // No number, or out of range: the reset value takes its place (valid, so this nests once).
  SetText(reset_);
}

void SpinnerBox::SetSpinner(int value) {
  value_ = std::clamp(value, min_, max_);
  text_ = QString::number(value_);
  if (global_) *global_ = value_;
}

ProgramSettingsForm::ProgramSettingsForm() {
  onStartWithSystemChange = [](bool) {};
  onDataSourceChange = [](int, bool) {};
}

const QStringList& ProgramSettingsForm::DataSourceItems() {
  static const QStringList items = {QStringLiteral("Internet Servers (Default)"), QStringLiteral("EMWIN Standalone"),
                                    QStringLiteral("EMWIN Internet/LAN Connection")};
  return items;
}

void ProgramSettingsForm::SelectDataSource(int source, bool visible) {
  gServerIndex = source;
  if (source == dataSource) return;
  dataSource = source;
  if (onDataSourceChange) onDataSourceChange(source, visible);
}

void ProgramSettingsForm::SetSPCLocal(int value) {
  chkSPCLocal = value;
  gSPCLocalOnly = value != 0;
}

void ProgramSettingsForm::SetWinStartup(int value) {
  if (value == chkWinStartup) return;
  chkWinStartup = value;
  if (onStartWithSystemChange) onStartWithSystemChange(value != 0);
}

void ProgramSettingsForm::SetWindowMode(WindowMode mode, bool chosen) {
  if (chosen) {
    windowMode = mode;
    gStartInTray = mode == WindowMode::Tray;
  } else if (windowMode == mode) {
    windowMode = WindowMode::None;
  }
}

void ProgramSettingsForm::SetProxyCheck(int value) {
  chkProxy = value;
  proxyBoxesEnabled = value != 0;
  gUseProxy = value == 1;
}

void ProgramSettingsForm::SetScrollTimeSpinner(int value) {
  value = std::clamp(value, 0, 120);
  if (value == vsbScrollTime) return;
  vsbScrollTime = value;
  txtCrawlerTime = QString::number(value);
  gCrawlTime = value;
}

void ProgramSettingsForm::Load(CRegSettings& settings) {
  auto get = [&](const setting::Key& key) { return setting::Get(settings, key); };

  // The data source, migrating "URL" of an older release (0-2 Internet, 3 and 4 the EMWIN sources).
  // A value outside 0 to 2 falls back to the Internet servers.
  long long n = 0;
  long long source = 0;
  const QString url = get(setting::URL);
  if (RoundedNumber(url, &n) && n == 99) {
    if (!RoundedNumber(get(setting::Server), &source)) source = 0;
  } else {
    source = RoundedNumber(url, &n) ? std::max(0LL, n - 2) : 0;
    setting::Delete(settings, setting::URL);
  }
  if (source < 0 || source > 2) source = 0;
  SelectDataSource(int(source), false);

  SetSPCLocal(CheckValue(get(setting::SPCLocal)));
  txtTimer.SetText(get(setting::Time));
  gCheckInterval = txtTimer.Spinner();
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
  option(setting::Min, WindowMode::Minimized);
  option(setting::Max, WindowMode::Maximized);
  option(setting::Sys, WindowMode::Tray);
  gStartInTray = windowMode == WindowMode::Tray;

  txtEMWINText = get(setting::EMWINTextDir);
  txtEMWINGraphics = get(setting::EMWINGraphicsDir);

  txtTPCTime.SetText(get(setting::TPCTIME));
  gTPCInterval = txtTPCTime.Spinner();
  txtSPCTime.SetText(get(setting::SPCTIME));
  gSPCInterval = txtSPCTime.Spinner();
  txtCrawlerSpeed.SetText(get(setting::CrawlSpeed));
  gCrawlSpeed = txtCrawlerSpeed.Spinner();

  // The lifetime has no reset of its own: a value the box cannot hold keeps the default.
  txtCrawlerTime = get(setting::CrawlTime);
  if (!RoundedNumber(txtCrawlerTime, &n) || n < 0 || n > 120) {
    txtCrawlerTime = setting::CrawlTime.Default();
    n = txtCrawlerTime.toInt();
  }
  gCrawlTime = int(n);
  SetScrollTimeSpinner(gCrawlTime);

  SetProxyCheck(CheckValue(get(setting::ProxyCheck)));
  txtProxy = get(setting::ProxyServer);
  gProxyServer = txtProxy;
  txtProxyPort = get(setting::ProxyPort);
  gProxyPort = txtProxyPort;
  gProgramSettingsLoaded = true;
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
  if (TestCrawlerOpener())
    TestCrawlerOpener()(QStringLiteral("Galecrest Warning Crawler Test"),
                        QStringLiteral("This is a test of the Galecrest Warning Crawler. If this were an actual "
                                       "warning...you would see the actual text of the warning scroll here"));
}

std::optional<QString> ProgramSettingsForm::Save(CRegSettings& settings) {
  auto atLeastOne = [](const QString& text) {
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    return ok && v >= 1;
  };
  if (!atLeastOne(txtTimer.Text())) return QStringLiteral("Warning Update Time must be 1 minute or greater");
  if (!atLeastOne(txtSPCTime.Text())) return QStringLiteral("National Update Time must be 1 minute or greater");
  if (!atLeastOne(txtTPCTime.Text())) return QStringLiteral("Tropical Update Time must be 1 minute or greater");

  auto save = [&](const setting::Key& key, const QString& value) { setting::Save(settings, key, value); };
  auto option = [](bool chosen) { return chosen ? QStringLiteral("True") : QStringLiteral("False"); };
  save(setting::Server, QString::number(gServerIndex));
  save(setting::SPCLocal, QString::number(chkSPCLocal));
  save(setting::Time, txtTimer.Text());
  gCheckInterval = txtTimer.Spinner();
  save(setting::Startup, QString::number(chkStartup));
  save(setting::WinStartup, QString::number(chkWinStartup));
  save(setting::CurrCondInet, QString::number(chkCurrCondInet));
  save(setting::Min, option(windowMode == WindowMode::Minimized));
  save(setting::Max, option(windowMode == WindowMode::Maximized));
  save(setting::Sys, option(windowMode == WindowMode::Tray));
  save(setting::EMWINTextDir, txtEMWINText);
  gEMWINTextDir = txtEMWINText;
  save(setting::EMWINGraphicsDir, txtEMWINGraphics);
  gEMWINGraphicsDir = txtEMWINGraphics;
  save(setting::SPCTIME, txtSPCTime.Text());
  save(setting::TPCTIME, txtTPCTime.Text());
  save(setting::CrawlSpeed, txtCrawlerSpeed.Text());
  // The lifetime box has no check of its own: a text the load could not use
  // gives way to the spinner's value.
  long long lifetime = 0;
  if (!RoundedNumber(txtCrawlerTime, &lifetime) || lifetime < 0 || lifetime > 120) {
    lifetime = vsbScrollTime;
    txtCrawlerTime = QString::number(lifetime);
  }
  save(setting::CrawlTime, txtCrawlerTime);
  gCrawlTime = int(lifetime);
  save(setting::ProxyCheck, QString::number(chkProxy));
  gUseProxy = chkProxy == 1;
  save(setting::ProxyServer, txtProxy);
  gProxyServer = txtProxy;
  save(setting::ProxyPort, txtProxyPort);
  gProxyPort = txtProxyPort;
  return std::nullopt;
}

/*
 * Backs the ingest set-up form. Load fills the control fields from the settings store in a fixed
 * order, the Set methods apply the click rules of the switch-over boxes, and Save checks the
 * folders and the versions before it writes every field back in one SettingsBatch. The two
 * switch-over boxes exclude each other, and the backup port lists are enabled only while backup
 * switch-over is ticked. When a check fails, Save returns its message and writes nothing.
 */
#include "ingest_setup.h"

#include <QDir>
#include <QRegularExpression>
#include <QSerialPortInfo>

#include "shell/reg_settings.h"
#include "shell/settings_schema.h"

namespace {

// Options are stored as "True" or "False", the text that Load compares against.
QString TrueFalse(bool value) { return value ? QStringLiteral("True") : QStringLiteral("False"); }
// Check boxes are stored as the number "0" or "1".
QString Check(int value) { return QString::number(value); }

// The separator is added only once: "/data/text" becomes "/data/text/", and "/data/text/" stays.
QString WithSeparator(QString folder) {
  if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
  return folder;
}

}  // namespace

// The numbers 1 to 8 that PortDevice maps come first. Then each system device path is added unless
// it is already listed.
QStringList IngestSetupForm::PortItems() {
  QStringList items;
  for (int n = 1; n <= 8; ++n) items << QString::number(n);
  for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
    if (!items.contains(info.systemLocation())) items << info.systemLocation();
  return items;
}

const QStringList& IngestSetupForm::BaudItems() {
  static const QStringList items{QStringLiteral("1200"), QStringLiteral("2400"), QStringLiteral("9600"),
                                 QStringLiteral("19200")};
  return items;
}

// One or two digits after trimming, then the range check: "5" gives 5, " 20 " gives 20, and "0"
// and "21" give nullopt. "3.5", "-1" and "100" fail the pattern.
std::optional<int> VersionsNumber(const QString& text) {
  static const QRegularExpression whole(QStringLiteral("^[0-9]{1,2}$"));
  if (!whole.match(text.trimmed()).hasMatch()) return std::nullopt;
  const int n = text.trimmed().toInt();
  if (n < IngestSetupForm::kMinVersions || n > IngestSetupForm::kMaxVersions) return std::nullopt;
  return n;
}

// A switch-over stored as 1 runs its click rule. If both are 1, the Internet rule runs second, so
// it ends ticked with backup cleared and its lists disabled.
void IngestSetupForm::Load(const CRegSettings& settings) {
  cmbCommPort = setting::Get(settings, setting::EMWINPort);
  cmbBaud = setting::Get(settings, setting::EMWINBaud);
  cmbBkupComm = setting::Get(settings, setting::EMWINBackupPort);
  cmbBkupBaud = setting::Get(settings, setting::EMWINBackupBaud);
  if (setting::Get(settings, setting::EMWINSwitchover).toInt() == 1) SetSwitchOver(1);
  if (setting::Get(settings, setting::EMWINInternetSwitchover).toInt() == 1) SetInternetSwitch(1);
  txtVersions = setting::Get(settings, setting::EMWINVersions);
  txtTextDir = setting::Get(settings, setting::EMWINTextDir);
  txtGraphicsDir = setting::Get(settings, setting::EMWINGraphicsDir);
  txtDataLossEmail = setting::Get(settings, setting::EMWINDataLossEmail);
  chkDataLoss = setting::Get(settings, setting::EMWINDataLossCheck).toInt() == 1 ? 1 : 0;
  // The option buttons in their order: choosing one clears the others.
  auto option = [&](const setting::Key& key, bool& chosen) {
    const bool value = setting::Get(settings, key) == QLatin1String("True");
    if (value) optMin = optMax = optSys = false;
    chosen = value;
  };
  option(setting::EMWINMin, optMin);
  option(setting::EMWINMax, optMax);
  option(setting::EMWINSys, optSys);
  chkAuto = setting::Get(settings, setting::EMWINAuto).toInt() == 1 ? 1 : 0;
}

// Ticking enables the backup lists and unticks the Internet box. Unticking only disables the
// lists.
void IngestSetupForm::SetSwitchOver(int value) {
  chkSwitchOver = value ? 1 : 0;
  if (chkSwitchOver) {
    backupListsEnabled = true;
    chkInternetSwitch = 0;
  } else {
    backupListsEnabled = false;
  }
}

// Unticking leaves the backup box and lists as they were.
void IngestSetupForm::SetInternetSwitch(int value) {
  chkInternetSwitch = value ? 1 : 0;
  if (chkInternetSwitch) {
    chkSwitchOver = 0;
    backupListsEnabled = false;
  }
}

// Out-of-range values are clamped: 25 gives 20, and 0 gives 1.
void IngestSetupForm::SetSpinner(int value) {
  vscroll = std::clamp(value, kMinVersions, kMaxVersions);
  txtVersions = QString::number(vscroll);
}

std::optional<QString> IngestSetupForm::Save(CRegSettings& settings) {
  // An empty box names no folder: with its separator it would be the root of the file system.
  if (txtTextDir.trimmed().isEmpty() || txtGraphicsDir.trimmed().isEmpty())
    return QStringLiteral("The EMWIN Text Directory Does Not Exist. Please create it.");
  // The separator is added before the existence check, and the amended texts are what get saved.
  txtTextDir = WithSeparator(txtTextDir);
  txtGraphicsDir = WithSeparator(txtGraphicsDir);
  if (!QDir(txtTextDir).exists() || !QDir(txtGraphicsDir).exists())
    return QStringLiteral("The EMWIN Text Directory Does Not Exist. Please create it.");
  // The store keeps a whole number of versions.
  if (!VersionsNumber(txtVersions))
    return QStringLiteral("The number of versions to keep of each product must be a whole number from 1 to 20.");
  // One write: what the store cannot take now it keeps, and says.
  SettingsBatch batch(settings);
  setting::Save(settings, setting::EMWINBaud, cmbBaud);
  setting::Save(settings, setting::EMWINPort, cmbCommPort);
  setting::Save(settings, setting::EMWINTextDir, txtTextDir);
  setting::Save(settings, setting::EMWINGraphicsDir, txtGraphicsDir);
  setting::Save(settings, setting::EMWINVersions, txtVersions);
  setting::Save(settings, setting::EMWINMax, TrueFalse(optMax));
  setting::Save(settings, setting::EMWINMin, TrueFalse(optMin));
  setting::Save(settings, setting::EMWINSys, TrueFalse(optSys));
  setting::Save(settings, setting::EMWINAuto, Check(chkAuto));
  setting::Save(settings, setting::EMWINDataLossCheck, Check(chkDataLoss));
  setting::Save(settings, setting::EMWINDataLossEmail, txtDataLossEmail);
  setting::Save(settings, setting::EMWINBackupBaud, cmbBkupBaud);
  setting::Save(settings, setting::EMWINBackupPort, cmbBkupComm);
  setting::Save(settings, setting::EMWINSwitchover, Check(chkSwitchOver));
  setting::Save(settings, setting::EMWINInternetSwitchover, Check(chkInternetSwitch));
  return std::nullopt;
}

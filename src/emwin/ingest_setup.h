#pragma once
// The ingest settings (frmEMWINSetup) without its window: the controls'
// values, their loading in order, the switch-over boxes that exclude each
// other, the versions spinner, and "Save && Exit" with its folder check and
// its order of writing.

#include <QString>
#include <QStringList>
#include <optional>

class CRegSettings;

class IngestSetupForm {
 public:
  // The port lists: the legacy numbers "1" to "8", then the serial
  // devices the system has.  The baud lists.
  static QStringList PortItems();
  static const QStringList& BaudItems();

  // Reads every setting in its order; a switch-over box loaded ticked runs its rule.
  void Load(const CRegSettings& settings);

  // The switch-over boxes' click rules.
  void SetSwitchOver(int value);
  void SetInternetSwitch(int value);
  // The spinner's change writes its value into the versions box.
  void SetSpinner(int value);

  // The message that stops "Save && Exit" (nothing written), or nullopt
  // when every setting has been saved.  The folders gain a trailing "/".
  std::optional<QString> Save(CRegSettings& settings);

  // Controls.
  QString cmbCommPort, cmbBaud, cmbBkupComm, cmbBkupBaud;
  int chkSwitchOver = 0;
  int chkInternetSwitch = 0;
  bool backupListsEnabled = true;  // their state in the design
  QString txtVersions;
  int vscroll = 1;  // VScroll1: 1 to 20
  QString txtTextDir, txtGraphicsDir;
  QString txtDataLossEmail;
  int chkDataLoss = 0;
  bool optMin = false, optMax = false, optSys = false;
  int chkAuto = 0;

  static constexpr int kMinVersions = 1;
  static constexpr int kMaxVersions = 20;
};

// A versions text the store can keep: a whole number 1 to 20.
std::optional<int> VersionsNumber(const QString& text);

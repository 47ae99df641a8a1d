#pragma once
// frmEMWINSetup, "EMWIN Standalone Ingestor Settings": the view of an
// IngestSetupForm.  One dialog, modeless; "Save && Exit" writes the
// settings, hands them to the ingest window, the program settings and the
// store's globals, and closes it (the next opening loads a new one).

#include <QDialog>

#include "emwin/ingest_setup.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;
class QScrollBar;

class EmwinSetupDialog : public QDialog {
 public:
  // The open dialog, or a new one; shown.
  static EmwinSetupDialog& Open();
  static EmwinSetupDialog* Loaded();

  IngestSetupForm& Form() { return form_; }
  // cmdExit_Click.
  void SaveAndExit();

  ~EmwinSetupDialog() override;

  QComboBox* cmbCommPort;
  QComboBox* cmbBaud;
  QComboBox* cmbBkupComm;
  QComboBox* cmbBkupBaud;
  QCheckBox* chkDataLoss;
  QLineEdit* txtDataLossEmail;
  QCheckBox* chkSwitchOver;
  QCheckBox* chkInternetSwitch;
  QLineEdit* txtTextDir;
  QLineEdit* txtGraphicsDir;
  QLineEdit* txtVersions;
  QScrollBar* VScroll1;
  QRadioButton* optSys;
  QRadioButton* optMin;
  QRadioButton* optMax;
  QCheckBox* chkAuto;

 private:
  EmwinSetupDialog();
  void Build();
  void Show();
  void closeEvent(QCloseEvent* event) override;

  IngestSetupForm form_;
  bool showing_ = false;
};

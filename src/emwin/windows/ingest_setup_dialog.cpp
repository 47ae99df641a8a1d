/*
 * Keeps one non-modal settings dialog for the EMWIN ingest, edited through an IngestSetupForm that
 * holds every value the widgets show. Build creates the widgets and connects each one so a user
 * change writes into the form. Show copies the form back into every widget, with showing_ set so
 * those writes do not echo back into the form. SaveAndExit has the form save itself into the
 * global settings, then passes the folders, ports and version count on to the settings dialog, the
 * ingest window and the store before closing.
 */
#include "ingest_setup_dialog.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include "emwin/windows/ingest_window.h"
#include "platform/message_box.h"
#include "shell/program_settings.h"
#include "shell/program_state.h"
#include "shell/reg_settings.h"
#include "shell/windows/settings_dialog.h"

namespace {

// The one open dialog, or null; cleared when it closes or is destroyed, so the next Open builds a
// fresh one.
EmwinSetupDialog* gDialog = nullptr;

// Sets the object name and returns the same pointer, so a widget can be created, named and stored
// in one expression.
template <typename T>
T* Named(T* widget, const QString& name) {
  widget->setObjectName(name);
  return widget;
}

QComboBox* List(const QString& name, const QStringList& items) {
  auto* combo = Named(new QComboBox, name);
  combo->setEditable(true);  // saved as typed
  combo->addItems(items);
  return combo;
}

}  // namespace

// Repeated calls reuse the live dialog and only bring it to the front; its form is loaded from the
// settings only when it is created.
EmwinSetupDialog& EmwinSetupDialog::Open() {
  if (!gDialog) gDialog = new EmwinSetupDialog;
  gDialog->show();
  gDialog->raise();
  return *gDialog;
}

EmwinSetupDialog* EmwinSetupDialog::Loaded() { return gDialog; }

// The widgets are built and connected before the form is loaded, so Show must run with showing_
// set; the values are pushed to the widgets only after Load.
EmwinSetupDialog::EmwinSetupDialog() : QDialog(nullptr) {
  setObjectName(QStringLiteral("frmEMWINSetup"));
  setWindowTitle(QStringLiteral("EMWIN Standalone Ingestor Settings"));
  // Qt deletes the dialog after it closes; the destructor and closeEvent clear gDialog so it never
  // points at a deleted dialog.
  setAttribute(Qt::WA_DeleteOnClose);
  setModal(false);
  Build();
  if (gSettings) form_.Load(*gSettings);
  Show();
}

EmwinSetupDialog::~EmwinSetupDialog() {
  if (gDialog == this) gDialog = nullptr;
}

void EmwinSetupDialog::Build() {
  auto* top = new QVBoxLayout(this);
  auto* ports = new QGridLayout;
  cmbCommPort = List(QStringLiteral("cmbCommPort"), IngestSetupForm::PortItems());
  cmbBaud = List(QStringLiteral("cmbBaud"), IngestSetupForm::BaudItems());
  cmbBkupComm = List(QStringLiteral("cmbBkupComm"), IngestSetupForm::PortItems());
  cmbBkupBaud = List(QStringLiteral("cmbBkupBaud"), IngestSetupForm::BaudItems());
  ports->addWidget(new QLabel(QStringLiteral("Comm Port")), 0, 0);
  ports->addWidget(cmbCommPort, 0, 1);
  ports->addWidget(new QLabel(QStringLiteral("Baud Rate")), 0, 2);
  ports->addWidget(cmbBaud, 0, 3);
  chkSwitchOver = Named(new QCheckBox(QStringLiteral("Auto-Switchover?")), QStringLiteral("chkSwitchOver"));
  chkSwitchOver->setToolTip(QStringLiteral(
      "For those operating a dual ingest system, Galecrest can automatically switchover on signal loss"));
  ports->addWidget(chkSwitchOver, 1, 0, 1, 4);
  ports->addWidget(new QLabel(QStringLiteral("Backup Comm Port")), 2, 0);
  ports->addWidget(cmbBkupComm, 2, 1);
  ports->addWidget(new QLabel(QStringLiteral("Backup Baud Rate")), 2, 2);
  ports->addWidget(cmbBkupBaud, 2, 3);
  chkInternetSwitch =
      Named(new QCheckBox(QStringLiteral("Use Internet Feed During Signal Loss")), QStringLiteral("chkInternetSwitch"));
  ports->addWidget(chkInternetSwitch, 3, 0, 1, 4);
  top->addLayout(ports);

  auto* loss = new QGroupBox(QStringLiteral("Data Loss Alert"));
  auto* ll = new QGridLayout(loss);
  chkDataLoss = Named(new QCheckBox(QStringLiteral("Send email/page after 5 minutes")), QStringLiteral("chkDataLoss"));
  txtDataLossEmail = Named(new QLineEdit, QStringLiteral("txtDataLossEmail"));
  ll->addWidget(chkDataLoss, 0, 0, 1, 2);
  ll->addWidget(new QLabel(QStringLiteral("E-mail/Pager/Cell-Phone Address:")), 1, 0);
  ll->addWidget(txtDataLossEmail, 1, 1);
  top->addWidget(loss);

  auto* folders = new QGroupBox(QStringLiteral("EMWIN Incoming Data Directories"));
  auto* fl = new QGridLayout(folders);
  txtTextDir = Named(new QLineEdit, QStringLiteral("txtTextDir"));
  txtGraphicsDir = Named(new QLineEdit, QStringLiteral("txtGraphicsDir"));
  fl->addWidget(new QLabel(QStringLiteral("Text Directory")), 0, 0);
  fl->addWidget(txtTextDir, 0, 1);
  fl->addWidget(new QLabel(QStringLiteral("Graphics Directory")), 1, 0);
  fl->addWidget(txtGraphicsDir, 1, 1);
  top->addWidget(folders);

  auto* versions = new QHBoxLayout;
  versions->addWidget(new QLabel(QStringLiteral("Number of versions to keep of each product")));
  txtVersions = Named(new QLineEdit, QStringLiteral("txtVersions"));
  txtVersions->setValidator(
      new QIntValidator(IngestSetupForm::kMinVersions, IngestSetupForm::kMaxVersions, txtVersions));
  txtVersions->setMaximumWidth(48);
  VScroll1 = Named(new QScrollBar(Qt::Vertical), QStringLiteral("VScroll1"));
  // The top end is 20, so the up arrow raises the number: the bar holds
  // the number negated (its top is its minimum).
  VScroll1->setRange(-IngestSetupForm::kMaxVersions, -IngestSetupForm::kMinVersions);
  VScroll1->setSingleStep(1);
  VScroll1->setPageStep(1);
  VScroll1->setFixedHeight(txtVersions->sizeHint().height());
  versions->addWidget(txtVersions);
  versions->addWidget(VScroll1);
  versions->addStretch(1);
  top->addLayout(versions);

  auto* display = new QGroupBox(QStringLiteral("Display Options"));
  auto* dl = new QVBoxLayout(display);
  optSys = Named(new QRadioButton(QStringLiteral("System Tray Icon")), QStringLiteral("optSys"));
  optMin = Named(new QRadioButton(QStringLiteral("Minimize on Startup")), QStringLiteral("optMin"));
  optMax = Named(new QRadioButton(QStringLiteral("Maximize on Startup")), QStringLiteral("optMax"));
  dl->addWidget(optSys);
  dl->addWidget(optMin);
  dl->addWidget(optMax);
  top->addWidget(display);
  chkAuto =
      Named(new QCheckBox(QStringLiteral("Auto-run EMWIN Ingestor on Program Start-up?")), QStringLiteral("chkAuto"));
  top->addWidget(chkAuto);
  auto* exit = Named(new QPushButton(QStringLiteral("Save && Exit")), QStringLiteral("cmdExit"));
  top->addWidget(exit, 0, Qt::AlignRight);

  // Binds a combo box to the form field given by the member pointer: typed or chosen text is
  // stored whenever the change did not come from Show.
  auto text = [this](QComboBox* combo, QString IngestSetupForm::*member) {
    connect(combo, &QComboBox::currentTextChanged, this, [this, member](const QString& t) {
      if (!showing_) form_.*member = t;
    });
  };
  text(cmbCommPort, &IngestSetupForm::cmbCommPort);
  text(cmbBaud, &IngestSetupForm::cmbBaud);
  text(cmbBkupComm, &IngestSetupForm::cmbBkupComm);
  text(cmbBkupBaud, &IngestSetupForm::cmbBkupBaud);
  auto line = [this](QLineEdit* box, QString IngestSetupForm::*member) {
    connect(box, &QLineEdit::textChanged, this, [this, member](const QString& t) {
      if (!showing_) form_.*member = t;
    });
  };
  line(txtDataLossEmail, &IngestSetupForm::txtDataLossEmail);
  line(txtTextDir, &IngestSetupForm::txtTextDir);
  line(txtGraphicsDir, &IngestSetupForm::txtGraphicsDir);
  line(txtVersions, &IngestSetupForm::txtVersions);
  // clicked fires only on a user click, not on setChecked, so Show's own updates never reach here.
  // The form setter may change other values, such as backupListsEnabled, so the whole form is
  // shown again.
  connect(chkSwitchOver, &QCheckBox::clicked, this, [this](bool on) {
    form_.SetSwitchOver(on ? 1 : 0);
    Show();
  });
  connect(chkInternetSwitch, &QCheckBox::clicked, this, [this](bool on) {
    form_.SetInternetSwitch(on ? 1 : 0);
    Show();
  });
  connect(chkDataLoss, &QCheckBox::toggled, this, [this](bool on) {
    if (!showing_) form_.chkDataLoss = on ? 1 : 0;
  });
  connect(chkAuto, &QCheckBox::toggled, this, [this](bool on) {
    if (!showing_) form_.chkAuto = on ? 1 : 0;
  });
  // Each toggle of any option stores all three states, since a switch fires one toggle for the
  // button unchecked and another for the one checked.
  for (QRadioButton* option : {optSys, optMin, optMax}) {
    connect(option, &QRadioButton::toggled, this, [this] {
      if (showing_) return;
      form_.optSys = optSys->isChecked();
      form_.optMin = optMin->isChecked();
      form_.optMax = optMax->isChecked();
    });
  }
  // The bar holds the number negated: a value of -5 gives SetSpinner(5). Show then writes the
  // form's number back into the text box and the bar.
  connect(VScroll1, &QScrollBar::valueChanged, this, [this](int value) {
    if (showing_) return;
    form_.SetSpinner(-value);
    Show();
  });
  connect(exit, &QPushButton::clicked, this, [this] { SaveAndExit(); });
}

// Sets every widget from the form; signals raised while showing_ is true are ignored by the
// handlers Build connected.
void EmwinSetupDialog::Show() {
  showing_ = true;
  cmbCommPort->setEditText(form_.cmbCommPort);
  cmbBaud->setEditText(form_.cmbBaud);
  cmbBkupComm->setEditText(form_.cmbBkupComm);
  cmbBkupBaud->setEditText(form_.cmbBkupBaud);
  chkSwitchOver->setChecked(form_.chkSwitchOver == 1);
  chkInternetSwitch->setChecked(form_.chkInternetSwitch == 1);
  cmbBkupComm->setEnabled(form_.backupListsEnabled);
  cmbBkupBaud->setEnabled(form_.backupListsEnabled);
  // Text is set only when it differs, so a box that already shows the form's value is left
  // untouched.
  if (txtVersions->text() != form_.txtVersions) txtVersions->setText(form_.txtVersions);
  VScroll1->setValue(-form_.vscroll);
  if (txtTextDir->text() != form_.txtTextDir) txtTextDir->setText(form_.txtTextDir);
  if (txtGraphicsDir->text() != form_.txtGraphicsDir) txtGraphicsDir->setText(form_.txtGraphicsDir);
  if (txtDataLossEmail->text() != form_.txtDataLossEmail) txtDataLossEmail->setText(form_.txtDataLossEmail);
  chkDataLoss->setChecked(form_.chkDataLoss == 1);
  // With auto-exclusive on, Qt ignores unchecking the checked button, so exclusivity is switched
  // off while the three saved states are set as they are, then switched on again.
  for (QRadioButton* r : {optSys, optMin, optMax}) r->setAutoExclusive(false);
  optSys->setChecked(form_.optSys);
  optMin->setChecked(form_.optMin);
  optMax->setChecked(form_.optMax);
  for (QRadioButton* r : {optSys, optMin, optMax}) r->setAutoExclusive(true);
  chkAuto->setChecked(form_.chkAuto == 1);
  showing_ = false;
}

void EmwinSetupDialog::SaveAndExit() {
  if (!gSettings) return;
  // The form may adjust its values while saving, so Show runs before the outcome is checked and
  // the widgets match what was kept.
  const std::optional<QString> refused = form_.Save(*gSettings);
  Show();
  // A refused save leaves the dialog open with its values for the user to correct.
  if (refused) {
    platform::showMessage(*refused, QStringLiteral("Galecrest Error"), platform::MsgIcon::Critical);
    return;
  }
  // The program settings take the folders; loading them reloads the globals.
  if (ProgramSettingsDialog* settings = ProgramSettingsDialog::Loaded()) {
    settings->SetEMWINFolders(form_.txtTextDir, form_.txtGraphicsDir);
  } else {
    ProgramSettingsForm reloaded;
    reloaded.Load(*gSettings);
  }
  // The ingest window's port settings take effect at its next Start or switch-over.
  if (EmwinWindow* window = EmwinWindowIfLoaded()) {
    // Only the stored settings change here; a port in use is not reopened.
    IngestSettings& s = window->Ingest().Settings();
    s.primaryPort = form_.cmbCommPort;
    s.primaryBaud = form_.cmbBaud;
    s.backupPort = form_.cmbBkupComm;
    s.backupBaud = form_.cmbBkupBaud;
    s.switchToBackup = form_.chkSwitchOver;
    s.switchToInternet = form_.chkInternetSwitch;
  }
  // The store is pointed at the new folders and version count at once, for the products stored
  // from now on.
  UseEmwinStore(form_.txtTextDir, form_.txtGraphicsDir, *VersionsNumber(form_.txtVersions));
  close();
}

// gDialog is cleared as the close happens, before the deferred deletion, so an Open that runs in
// between creates a new dialog.
void EmwinSetupDialog::closeEvent(QCloseEvent* event) {
  if (gDialog == this) gDialog = nullptr;
  QDialog::closeEvent(event);
}

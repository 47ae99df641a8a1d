/*
 * Builds the modeless settings dialog as a view over a ProgramSettingsForm that holds every value.
 * Each control's handler writes into the form and, where the form may derive other values, calls
 * Show to copy the whole form back into the controls. showing_ is set during Show so the handlers
 * ignore those echoed changes. A data source picked in the combo box goes through the form, which
 * calls back DataSourceChanged to cancel transfers and set up the main window again. A file-level
 * pointer tracks the one dialog, and closing or destroying it clears the pointer.
 */
#include "settings_dialog.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include "platform/message_box.h"
#include "shell/autostart.h"
#include "shell/neighbours.h"
#include "shell/reg_settings.h"
#include "shell/settings_schema.h"
#include "shell/windows/image_catalogue.h"
#include "shell/windows/main_window.h"

namespace {

// The single dialog: Open creates it, and closeEvent and the destructor clear it, so Loaded
// returns null once the dialog is closing.
ProgramSettingsDialog* gDialog = nullptr;

// Sets the object name and returns the same widget, so a control can be created, named and stored
// in one expression.
template <typename T>
T* Named(T* widget, const QString& name) {
  widget->setObjectName(name);
  return widget;
}

// The program file the start-at-login entry runs: "galecrest" in the program's own folder.
QString ProgramFile() { return QCoreApplication::applicationDirPath() + QStringLiteral("/galecrest"); }

}  // namespace

// Reuses the open dialog when there is one; settings and main take effect only on the call that
// creates it.
ProgramSettingsDialog& ProgramSettingsDialog::Open(CRegSettings& settings, MainWindow* main) {
  if (!gDialog) gDialog = new ProgramSettingsDialog(settings, main);
  return *gDialog;
}

ProgramSettingsDialog* ProgramSettingsDialog::Loaded() { return gDialog; }

ProgramSettingsDialog::ProgramSettingsDialog(CRegSettings& settings, MainWindow* main)
    : QDialog(nullptr), settings_(settings), main_(main), sourceInForce_(Options().dataSource) {
  setObjectName(QStringLiteral("frmDisplayOptions"));
  setWindowTitle(QStringLiteral("Galecrest Program Settings"));
  // With WA_DeleteOnClose, close() destroys the dialog, and the next Open builds a fresh one.
  setAttribute(Qt::WA_DeleteOnClose);
  setModal(false);
  // The form reports a source change through DataSourceChanged and a start-at-login change by
  // updating the login entry for ProgramFile().
  form_.onDataSourceChange = [this](DataSource source, bool visible) { DataSourceChanged(source, visible); };
  form_.onStartWithSystemChange = [](bool on) { SetStartWithSystem(on, ProgramFile()); };
  // The controls exist before Load, and Show then copies the loaded values into them.
  Build();
  form_.Load(settings_);
  Show();
}

// Clears the pointer as well when the dialog is deleted without a close event.
ProgramSettingsDialog::~ProgramSettingsDialog() {
  if (gDialog == this) gDialog = nullptr;
}

void ProgramSettingsDialog::Build() {
  auto* top = new QVBoxLayout(this);
  auto* head = new QHBoxLayout;
  auto* image = Named(new QLabel, QStringLiteral("Image1"));
  image->setPixmap(MainImageIcon(MainImage::Program).pixmap(32, 32));
  head->addWidget(image);
  head->addWidget(new QLabel(QStringLiteral("Choose a Server or EMWIN Stream")));
  cmbURL1 = Named(new QComboBox, QStringLiteral("cmbURL1"));
  cmbURL1->addItems(ProgramSettingsForm::DataSourceItems());
  head->addWidget(cmbURL1, 1);
  top->addLayout(head);

  // The interval rows and their replacement in the EMWIN sources.
  frameTimer = Named(new QGroupBox, QStringLiteral("frameTimer"));
  auto* timers = new QGridLayout(frameTimer);
  // Adds one row to the given grid (label, text box, vertical scroll bar, unit) and records box,
  // bar and form field as a Mirror for the two-way wiring below.
  auto addMirror = [&](int row, const QString& label, const char* box, const char* spinner, SpinnerBox* form,
                       QGridLayout* grid, const QString& unit) {
    auto* edit = Named(new QLineEdit, QLatin1String(box));
    edit->setMaximumWidth(60);
    auto* bar = Named(new QScrollBar(Qt::Vertical), QLatin1String(spinner));
    // The bar takes the form field's own Min..Max range; inverted controls and appearance make
    // upward movement raise the value, like a spin box.
    bar->setRange(form->Min(), form->Max());
    bar->setInvertedControls(true);
    bar->setInvertedAppearance(true);
    // Matched to the box's height so the bar sits beside it as a spinner.
    bar->setFixedHeight(edit->sizeHint().height());
    grid->addWidget(new QLabel(label), row, 0);
    grid->addWidget(edit, row, 1);
    grid->addWidget(bar, row, 2);
    grid->addWidget(new QLabel(unit), row, 3);
    mirrors_.push_back({edit, bar, form});
  };
  // These three rows go in frameTimer, which Show hides for every source but the Internet.
  addMirror(0, QStringLiteral(" Check for new warnings every"), "txtTimer", "vsbTime", &form_.txtTimer, timers,
            QStringLiteral("Minute(s)"));
  addMirror(1, QStringLiteral("Check for new national products every"), "txtSPCTime", "vsbSPCTime", &form_.txtSPCTime,
            timers, QStringLiteral("Minute(s)"));
  addMirror(2, QStringLiteral("Check for new tropical products every"), "txtTPCTime", "vsbTPCTime", &form_.txtTPCTime,
            timers, QStringLiteral("Minute(s)"));
  top->addWidget(frameTimer);
  lblData = Named(new QLabel(QStringLiteral("Data Will Be Checked Continuously")), QStringLiteral("lblData"));
  top->addWidget(lblData);

  auto* crawler = new QGridLayout;
  // The crawler speed row reuses addMirror in its own grid, so it is mirrored like the others but
  // stays visible for every source.
  addMirror(0, QStringLiteral(" Speed of warning scroller/crawler"), "txtCrawlerSpeed", "vsbCrawler",
            &form_.txtCrawlerSpeed, crawler, QStringLiteral("(Less is faster)"));
  auto* test = Named(new QPushButton(QStringLiteral("Test")), QStringLiteral("cmdCrawler"));
  crawler->addWidget(test, 0, 4);
  txtCrawlerTime = Named(new QLineEdit, QStringLiteral("txtCrawlerTime"));
  txtCrawlerTime->setMaximumWidth(60);
  vsbScrollTime = Named(new QScrollBar(Qt::Vertical), QStringLiteral("vsbScrollTime"));
  // The scroll-time bar is not a Mirror: its 0..120 range is fixed here, and its box and bar get
  // their own handlers below.
  vsbScrollTime->setRange(0, 120);
  vsbScrollTime->setInvertedControls(true);
  vsbScrollTime->setInvertedAppearance(true);
  vsbScrollTime->setFixedHeight(txtCrawlerTime->sizeHint().height());
  crawler->addWidget(new QLabel(QStringLiteral(" Keep scroller/crawler active for")), 1, 0);
  crawler->addWidget(txtCrawlerTime, 1, 1);
  crawler->addWidget(vsbScrollTime, 1, 2);
  crawler->addWidget(new QLabel(QStringLiteral("minute(s)")), 1, 3);
  top->addLayout(crawler);

  auto* display = Named(new QGroupBox(QStringLiteral("Display Options")), QStringLiteral("fraDisplay"));
  auto* dl = new QVBoxLayout(display);
  optMax = Named(new QRadioButton(QStringLiteral("Maximize Window on Startup")), QStringLiteral("optMax"));
  optMin = Named(new QRadioButton(QStringLiteral("Minimize Window on Startup")), QStringLiteral("optMin"));
  optSys = Named(new QRadioButton(QStringLiteral("System Tray on Startup")), QStringLiteral("optSys"));
  for (QRadioButton* r : {optMax, optMin, optSys}) dl->addWidget(r);
  top->addWidget(display);

  chkWinStartup =
      Named(new QCheckBox(QStringLiteral("Load Galecrest at Windows Startup")), QStringLiteral("chkWinStartup"));
  chkSPCLocal = Named(new QCheckBox(QStringLiteral(" Alarm/Display only Storm Prediction Center weather   watches and "
                                                   "discussions affecting your local region.")),
                      QStringLiteral("chkSPCLocal"));
  chkStartup = Named(new QCheckBox(QStringLiteral("Auto-download warnings on Startup")), QStringLiteral("chkStartup"));
  for (QCheckBox* c : {chkWinStartup, chkSPCLocal, chkStartup}) top->addWidget(c);

  fEMWIN = Named(new QGroupBox(QStringLiteral("EMWIN Settings")), QStringLiteral("fEMWIN"));
  auto* el = new QGridLayout(fEMWIN);
  chkCurrCondInet =
      Named(new QCheckBox(QStringLiteral("Use Internet to retrieve current conditions (EMWIN users only)")),
            QStringLiteral("chkCurrCondInet"));
  el->addWidget(chkCurrCondInet, 0, 0, 1, 2);
  txtEMWINText = Named(new QLineEdit, QStringLiteral("txtEMWINText"));
  txtEMWINGraphics = Named(new QLineEdit, QStringLiteral("txtEMWINGraphics"));
  el->addWidget(new QLabel(QStringLiteral("EMWIN Text Data Directory:")), 1, 0);
  el->addWidget(txtEMWINText, 1, 1);
  el->addWidget(new QLabel(QStringLiteral("EMWIN Graphics Data Directory:")), 2, 0);
  el->addWidget(txtEMWINGraphics, 2, 1);
  // The dialog filters events on both folder boxes, so a click on either can offer the ingest
  // setup through ClickFolderBox.
  txtEMWINText->installEventFilter(this);
  txtEMWINGraphics->installEventFilter(this);
  top->addWidget(fEMWIN);

  auto* proxy = Named(new QGroupBox(QStringLiteral("Proxy Settings")), QStringLiteral("fraProxy"));
  auto* pl = new QGridLayout(proxy);
  chkProxy = Named(new QCheckBox(QStringLiteral("Use a proxy server?")), QStringLiteral("chkProxy"));
  pl->addWidget(chkProxy, 0, 0, 1, 2);
  pl->addWidget(new QLabel(QStringLiteral("Proxy                                 Port")), 1, 0, 1, 2);
  txtProxy = Named(new QLineEdit, QStringLiteral("txtProxy"));
  txtProxyPort = Named(new QLineEdit, QStringLiteral("txtProxyPort"));
  txtProxyPort->setMaximumWidth(80);
  pl->addWidget(txtProxy, 2, 0);
  pl->addWidget(txtProxyPort, 2, 1);
  top->addWidget(proxy);

  auto* exit = Named(new QPushButton(QStringLiteral("Save and Exit")), QStringLiteral("cmdDisplayExit"));
  top->addWidget(exit);

  // The controls act on the form (and through it on the program) at once.
  for (const Mirror& m : mirrors_) {
    SpinnerBox* form = m.form;
    connect(m.box, &QLineEdit::textChanged, this, [this, form](const QString& text) {
      // Ignores the changes Show makes, which would otherwise feed back into the form.
      if (showing_) return;
      form->SetText(text);
      Show();
    });
    connect(m.spinner, &QScrollBar::valueChanged, this, [this, form](int value) {
      if (showing_) return;
      form->SetSpinner(value);
      Show();
    });
  }
  connect(txtCrawlerTime, &QLineEdit::textChanged, this, [this](const QString& text) {
    if (!showing_) form_.txtCrawlerTime = text;  // no reaction of its own until the save
  });
  connect(vsbScrollTime, &QScrollBar::valueChanged, this, [this](int value) {
    if (showing_) return;
    // Show follows so the controls display whatever the form now holds after the spinner moved.
    form_.SetScrollTimeSpinner(value);
    Show();
  });
  auto mode = [this](QRadioButton* button, WindowMode m) {
    // Only the button being switched on acts, so a change of mode reaches the form once rather
    // than once per button.
    connect(button, &QRadioButton::toggled, this, [this, m](bool on) {
      if (!showing_ && on) form_.SetWindowMode(m, true);
    });
  };
  mode(optMax, WindowMode::Maximized);
  mode(optMin, WindowMode::Minimized);
  mode(optSys, WindowMode::Tray);
  connect(chkWinStartup, &QCheckBox::toggled, this, [this](bool on) {
    // Check boxes are kept in the form as 1 or 0.
    if (!showing_) form_.SetWinStartup(on ? 1 : 0);
  });
  connect(chkSPCLocal, &QCheckBox::toggled, this, [this](bool on) {
    if (!showing_) form_.SetSPCLocal(on ? 1 : 0);
  });
  connect(chkStartup, &QCheckBox::toggled, this, [this](bool on) {
    if (!showing_) form_.chkStartup = on ? 1 : 0;
  });
  connect(chkCurrCondInet, &QCheckBox::toggled, this, [this](bool on) {
    if (!showing_) form_.chkCurrCondInet = on ? 1 : 0;
  });
  connect(chkProxy, &QCheckBox::toggled, this, [this](bool on) {
    if (showing_) return;
    // Show follows because the proxy check decides whether the proxy boxes are enabled.
    form_.SetProxyCheck(on ? 1 : 0);
    Show();
  });
  connect(txtProxy, &QLineEdit::textChanged, this, [this](const QString& t) {
    if (!showing_) form_.txtProxy = t;
  });
  connect(txtProxyPort, &QLineEdit::textChanged, this, [this](const QString& t) {
    if (!showing_) form_.txtProxyPort = t;
  });
  connect(txtEMWINText, &QLineEdit::textChanged, this, [this](const QString& t) {
    if (!showing_) form_.txtEMWINText = t;
  });
  connect(txtEMWINGraphics, &QLineEdit::textChanged, this, [this](const QString& t) {
    if (!showing_) form_.txtEMWINGraphics = t;
  });
  // activated fires only on a user's pick, not when Show sets the index, so showing the form never
  // counts as a choice.
  connect(cmbURL1, qOverload<int>(&QComboBox::activated), this, [this](int index) { ChooseDataSource(index); });
  connect(test, &QPushButton::clicked, this, [this] { TestCrawler(); });
  connect(exit, &QPushButton::clicked, this, [this] { SaveAndExit(); });
}

// Copies the whole form into the controls. showing_ stays true so every signal these setters raise
// is ignored, and it must be reset at the end or the dialog stops reacting to the user.
void ProgramSettingsDialog::Show() {
  showing_ = true;
  // A negative source leaves the combo box as it is.
  if (form_.dataSource >= 0) cmbURL1->setCurrentIndex(form_.dataSource);
  for (const Mirror& m : mirrors_) {
    // Text is set only when it differs, because setText would move the caret of the box being
    // typed in.
    if (m.box->text() != m.form->Text()) m.box->setText(m.form->Text());
    m.spinner->setValue(m.form->Spinner());
  }
  if (txtCrawlerTime->text() != form_.txtCrawlerTime) txtCrawlerTime->setText(form_.txtCrawlerTime);
  vsbScrollTime->setValue(form_.vsbScrollTime);
  // Exclusivity is turned off while the three buttons are set, since an exclusive group cannot
  // clear its checked button; if no mode matches, all three end unchecked before exclusivity
  // returns.
  optMax->setAutoExclusive(false);
  optMin->setAutoExclusive(false);
  optSys->setAutoExclusive(false);
  optMax->setChecked(form_.windowMode == WindowMode::Maximized);
  optMin->setChecked(form_.windowMode == WindowMode::Minimized);
  optSys->setChecked(form_.windowMode == WindowMode::Tray);
  for (QRadioButton* r : {optMax, optMin, optSys}) r->setAutoExclusive(true);
  chkWinStartup->setChecked(form_.chkWinStartup == 1);
  // chkSPCLocal counts any nonzero value as ticked; the other boxes need exactly 1.
  chkSPCLocal->setChecked(form_.chkSPCLocal != 0);
  chkStartup->setChecked(form_.chkStartup == 1);
  chkCurrCondInet->setChecked(form_.chkCurrCondInet == 1);
  chkProxy->setChecked(form_.chkProxy == 1);
  txtProxy->setEnabled(form_.proxyBoxesEnabled);
  txtProxyPort->setEnabled(form_.proxyBoxesEnabled);
  if (txtProxy->text() != form_.txtProxy) txtProxy->setText(form_.txtProxy);
  if (txtProxyPort->text() != form_.txtProxyPort) txtProxyPort->setText(form_.txtProxyPort);
  if (txtEMWINText->text() != form_.txtEMWINText) txtEMWINText->setText(form_.txtEMWINText);
  if (txtEMWINGraphics->text() != form_.txtEMWINGraphics) txtEMWINGraphics->setText(form_.txtEMWINGraphics);
  // What each data source shows.
  const DataSource source = DataSource(form_.dataSource);
  // isHidden reads the group's own state, which holds even before the dialog is on screen.
  const bool emwinBefore = !fEMWIN->isHidden();
  fEMWIN->setVisible(source == DataSource::EmwinReceiver || source == DataSource::EmwinNetwork);
  // With the receiver the folders come from the ingest setup, so the boxes are read-only; with the
  // network source they are typed in.
  txtEMWINText->setReadOnly(source == DataSource::EmwinReceiver);
  txtEMWINGraphics->setReadOnly(source == DataSource::EmwinReceiver);
  // Other sources show the note that data is checked continuously in place of the interval rows.
  frameTimer->setVisible(source == DataSource::Internet);
  lblData->setVisible(source != DataSource::Internet);
  // The dialog takes the size of what it shows now: back to the Internet
  // servers it loses the room the EMWIN folders took.
  if (emwinBefore != !fEMWIN->isHidden() && isVisible()) {
    layout()->activate();
    adjustSize();
  }
  showing_ = false;
}

// The form handles the choice; the dialog's visibility is passed on with it.
void ProgramSettingsDialog::ChooseDataSource(int source) { form_.SelectDataSource(DataSource(source), isVisible()); }

void ProgramSettingsDialog::DataSourceChanged(DataSource source, bool visible) {
  // Downloads are cancelled and the windows set up again only when the
  // program's data source really changes (opening the dialog changes nothing).
  if (source != sourceInForce_) {
    sourceInForce_ = source;
    Neighbours& services = Services();
    // All five transfers are cancelled before the main window takes the new source.
    services.warnings->WarningTransfer().Cancel();
    services.conditions->ConditionsTransfer().Cancel();
    services.library->LibraryTransfer().Cancel();
    services.national->NationalTransfer().Cancel();
    services.national->TropicalTransfer().Cancel();
    // main_ may be null; the transfers are cancelled regardless.
    if (main_) main_->ApplyDataSource(source);
  }
  // Runs on every call, whether or not the source changed.
  Services().library->SetBrowserInternetVisible(source != DataSource::Internet);
  const QString title = QStringLiteral("Galecrest Important Information");
  // Yes stores 1 under EMWINMessage and opens the ingestor with its setup, No opens only the
  // ingestor, Cancel does neither; nothing is asked while visible is false.
  if (visible && source == DataSource::EmwinReceiver) {
    const platform::Answer answer = platform::askChoice(
        QStringLiteral("You have chosen to use the Galecrest EMWIN Ingestor. This is a standalone plug-in, \r\n"
                       "used to receive data through a serial port connected to an EMWIN satellite dish, \r\n"
                       "scanner or other EMWIN receiver.\r\nWould you like to run the EMWIN Ingest Setup?"),
        title, platform::Buttons::YesNoCancel, platform::MsgIcon::Question);
    if (answer == platform::Answer::Yes) {
      setting::Save(settings_, setting::EMWINMessage, QStringLiteral("1"));
      Services().emwin->Open();
      Services().emwin->OpenSetup();
    } else if (answer == platform::Answer::No) {
      Services().emwin->Open();
    }
  } else if (visible && source == DataSource::EmwinNetwork) {
    platform::showMessage(QStringLiteral("Please provide the incoming EMWIN data directories in the boxes that now "
                                         "appear.\r\nThis option allows you to run Galecrest off data being stored on "
                                         "a local or LAN hard drive."),
                          title, platform::MsgIcon::Information);
  }
  // cmbURL1 is null until Build has run, so a call before the controls exist only acts on the
  // program.
  if (cmbURL1) Show();
}

void ProgramSettingsDialog::ClickFolderBox() {
  // Only the receiver source asks, since with the network source the boxes are typed in directly.
  if (DataSource(form_.dataSource) != DataSource::EmwinReceiver) return;
  const platform::Answer answer = platform::askChoice(
      QStringLiteral("Please use the Galecrest EMWIN Ingestor to setup your incoming data directories. They will be "
                     "stored here as well. Click OK to load the EMWIN Ingestor Setup menu."),
      QStringLiteral("Galecrest Message"), platform::Buttons::OkCancel, platform::MsgIcon::Information);
  if (answer == platform::Answer::Ok) Services().emwin->OpenSetup();
}

bool ProgramSettingsDialog::eventFilter(QObject* watched, QEvent* event) {
  if ((watched == txtEMWINText || watched == txtEMWINGraphics) && event->type() == QEvent::MouseButtonRelease)
    ClickFolderBox();
  // The event is passed on, so the box still handles the click itself.
  return QDialog::eventFilter(watched, event);
}

// Writes the form first and then shows it, so the boxes change while showing_ keeps their own
// handlers out.
void ProgramSettingsDialog::SetEMWINFolders(const QString& text, const QString& graphics) {
  form_.txtEMWINText = text;
  form_.txtEMWINGraphics = graphics;
  Show();
}

void ProgramSettingsDialog::TestCrawler() { OpenTestCrawler(); }

void ProgramSettingsDialog::closeEvent(QCloseEvent* event) {
  // The dialog goes away (unloaded); the next opening loads a new one.
  if (gDialog == this) gDialog = nullptr;
  QDialog::closeEvent(event);
}

void ProgramSettingsDialog::SaveAndExit() {
  // Save returns a message when it refuses a value; the dialog then stays open for a correction
  // and closes only on success.
  if (const std::optional<QString> refused = form_.Save(settings_)) {
    platform::showMessage(*refused, QStringLiteral("Galecrest Error"), platform::MsgIcon::Critical);
    return;
  }
  close();
}

/*
 * Rapidcast summary window: a form for the summary's texts, the choice between a local folder and
 * FTP, the interval, and an optional text scroller, plus a tray icon. Only one instance exists at
 * a time, held in gRapidcast. Load builds the widgets and then fills them from settings in
 * LoadSteps, and ClosingSteps writes them back exactly once, whether it is reached through close
 * or through destruction. Generation runs as the Run coroutine: it registers with RunningTasks,
 * routes stop requests to the cancel flag, and delays the deletion of a window that was closed
 * during the run until that run ends. The remaining methods read the form as it stands or update
 * the status panels, the scroller and the cursor.
 */
#include "rapidcast_window.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMetaObject>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QUrl>
#include <QVBoxLayout>

#include "map/rapidcast_upload.h"
#include "platform/clock.h"
#include "platform/message_box.h"
#include "platform/open_external.h"
#include "platform/program_folder.h"
#include "platform/system_info.h"
#include "shell/reg_settings.h"
#include "shell/settings_schema.h"
#include "shell/system_routines.h"
#include "shell/tasks.h"
#include "tickerbox/windows/tickerbox.h"
#include "warnings/warning_lists.h"

// Set at the end of LoadSteps and cleared at the start of ClosingSteps, so it is true only while a
// fully loaded window remains open.
bool gRapidcastLoaded = false;

namespace {

// Cleared in ClosingSteps and in the destructor, so IfLoaded returns null as soon as closing
// begins, even while deletion waits for a run to finish.
RapidcastWindow* gRapidcast = nullptr;

// The scroller is null when the ticker control could not be created, and every property set is
// then skipped.
void SetScroller(QWidget* scroller, const char* name, const QVariant& value) {
  if (scroller) scroller->setProperty(name, value);
}

// Check boxes are stored as "1" or "0", and LoadSteps ticks a box only when the stored value reads
// as 1.
QString Tick(bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); }

void Bold(QLabel* label, bool bold) {
  QFont f = label->font();
  f.setBold(bold);
  label->setFont(f);
}

}  // namespace

// Builds the window only on the first call, and later calls return the same window and ignore
// their settings argument. LoadSteps runs after construction is complete.
RapidcastWindow& RapidcastWindow::Load(CRegSettings& settings) {
  if (!gRapidcast) {
    gRapidcast = new RapidcastWindow(settings);
    gRapidcast->LoadSteps();
  }
  return *gRapidcast;
}

RapidcastWindow* RapidcastWindow::IfLoaded() { return gRapidcast; }

RapidcastWindow::RapidcastWindow(CRegSettings& settings) : settings_(settings) {
  setObjectName(QStringLiteral("frmRapidcast"));
  setWindowTitle(QStringLiteral("Rapidcast Summary Web Plug-in"));
  Build();
}

// A window destroyed without being closed still saves its settings, and closed_ prevents a second
// save after closeEvent.
RapidcastWindow::~RapidcastWindow() {
  if (!closed_) ClosingSteps();
  if (gRapidcast == this) gRapidcast = nullptr;
}

// Creates and wires the widgets only; they hold no stored values until LoadSteps. The tray menu is
// attached to nothing until LoadTrayIcon.
void RapidcastWindow::Build() {
  auto* file = menuBar()->addMenu(QStringLiteral("&File"));
  file->setObjectName(QStringLiteral("mnuFile"));
  mnuMin = file->addAction(QStringLiteral("Minimize on Startup?"));
  mnuMin->setObjectName(QStringLiteral("mnuMin"));
  mnuMin->setCheckable(true);
  file->addSeparator();
  mnuGen = file->addAction(QStringLiteral("&Generate Summary Message..."));
  mnuGen->setObjectName(QStringLiteral("mnuGen"));
  mnuExit = file->addAction(QStringLiteral("E&xit"));
  mnuExit->setObjectName(QStringLiteral("mnuExit"));
  mnuHelp = menuBar()->addAction(QStringLiteral("&Help"));
  mnuHelp->setObjectName(QStringLiteral("mnuHelp"));
  mnuTray = new QMenu(QStringLiteral("Tray"), this);
  mnuTray->setObjectName(QStringLiteral("mnuTray"));
  mnuMaximize = mnuTray->addAction(QStringLiteral("Maximize Rapidcast Applet"));
  mnuMaximize->setObjectName(QStringLiteral("mnuMaximize"));
  mnuTray->setDefaultAction(mnuMaximize);
  mnuTray->addSeparator();
  mnuClose = mnuTray->addAction(QStringLiteral("Close Rapidcast Applet"));
  mnuClose->setObjectName(QStringLiteral("mnuClose"));

  auto* central = new QWidget;
  auto* page = new QVBoxLayout(central);
  auto text = [](const char* name) {
    auto* box = new QLineEdit;
    box->setObjectName(QLatin1String(name));
    return box;
  };
  auto label = [](const char* name, const QString& caption) {
    auto* l = new QLabel(caption);
    if (name) l->setObjectName(QLatin1String(name));
    return l;
  };

  auto* form = new QGroupBox(QStringLiteral("Summary"));
  auto* formGrid = new QGridLayout(form);
  optSummary[0] = new QRadioButton(QStringLiteral("Upload Condensed Watch/Warning Summary"));
  optSummary[0]->setObjectName(QStringLiteral("optSummary0"));
  optSummary[1] = new QRadioButton(QStringLiteral("Upload Actual Weather Bulletins"));
  optSummary[1]->setObjectName(QStringLiteral("optSummary1"));
  optSummary[1]->setToolTip(QStringLiteral("For use with vertical web crawler only."));
  txtLead = text("txtLead");
  txtNoWarn = text("txtNoWarn");
  txtEnd = text("txtEnd");
  formGrid->addWidget(optSummary[0], 0, 0, 1, 2);
  formGrid->addWidget(optSummary[1], 1, 0, 1, 2);
  formGrid->addWidget(label(nullptr, QStringLiteral("Lead-in:")), 2, 0);
  formGrid->addWidget(txtLead, 2, 1);
  formGrid->addWidget(label(nullptr, QStringLiteral("Default Message:")), 3, 0);
  formGrid->addWidget(txtNoWarn, 3, 1);
  formGrid->addWidget(label(nullptr, QStringLiteral("Closing:")), 4, 0);
  formGrid->addWidget(txtEnd, 4, 1);
  page->addWidget(form);

  auto* transmit = new QGroupBox(QStringLiteral("Transmission"));
  auto* tGrid = new QGridLayout(transmit);
  optXMIT[0] = new QRadioButton(QStringLiteral("Store Summary to Local Drive"));
  optXMIT[0]->setObjectName(QStringLiteral("optXMIT0"));
  optXMIT[0]->setToolTip(QStringLiteral("If you are running Galecrest on your Web Server, then click here"));
  optXMIT[1] = new QRadioButton(QStringLiteral("FTP Summary to Server"));
  optXMIT[1]->setObjectName(QStringLiteral("optXMIT1"));
  optXMIT[1]->setToolTip(QStringLiteral("Click here to have Galecrest upload the summary to your Web Server"));
  txtLocalDir = text("txtLocalDir");
  // Lets eventFilter add a trailing slash to the folder when the box loses focus.
  txtLocalDir->installEventFilter(this);
  lblLocalDir = label("lblLocalDir", QStringLiteral("Local Directory"));
  txtFTP = text("txtFTP");
  txtFTP->setToolTip(QStringLiteral("Enter your FTP server name or IP address"));
  lblFTP = label("lblFTP", QStringLiteral("FTP Server"));
  txtFTPPort = text("txtFTPPort");
  txtFTPPort->setFixedWidth(50);
  txtUsername = text("txtUsername");
  lblUsername = label("lblUsername", QStringLiteral("Username"));
  txtPassword = text("txtPassword");
  txtPassword->setEchoMode(QLineEdit::Password);
  lblPassword = label("lblPassword", QStringLiteral("Password"));
  txtRemoteDir = text("txtRemoteDir");
  txtRemoteDir->setToolTip(QStringLiteral("Leave blank to store in your defauly log-in directory"));
  lblRemoteDir = label("lblRemoteDir", QStringLiteral("Remote Directory"));
  chkPassive = new QCheckBox(QStringLiteral("Passive Transfer?"));
  chkPassive->setObjectName(QStringLiteral("chkPassive"));
  tGrid->addWidget(optXMIT[0], 0, 0, 1, 2);
  tGrid->addWidget(lblLocalDir, 1, 0);
  tGrid->addWidget(txtLocalDir, 1, 1, 1, 3);
  tGrid->addWidget(optXMIT[1], 2, 0, 1, 2);
  tGrid->addWidget(lblFTP, 3, 0);
  auto* server = new QHBoxLayout;
  server->addWidget(label(nullptr, QStringLiteral("ftp://")));
  server->addWidget(txtFTP, 1);
  server->addWidget(label(nullptr, QStringLiteral("Port")));
  server->addWidget(txtFTPPort);
  tGrid->addLayout(server, 3, 1, 1, 3);
  tGrid->addWidget(lblUsername, 4, 0);
  tGrid->addWidget(txtUsername, 4, 1);
  tGrid->addWidget(lblPassword, 4, 2);
  tGrid->addWidget(txtPassword, 4, 3);
  tGrid->addWidget(lblRemoteDir, 5, 0);
  tGrid->addWidget(txtRemoteDir, 5, 1);
  tGrid->addWidget(chkPassive, 5, 2, 1, 2);
  page->addWidget(transmit);

  auto* schedule = new QHBoxLayout;
  schedule->addWidget(label(nullptr, QStringLiteral("Generate Summary Every")));
  txtTimer = text("txtTimer");
  txtTimer->setFixedWidth(36);
  VScroll1 = new QScrollBar(Qt::Vertical);
  VScroll1->setObjectName(QStringLiteral("VScroll1"));
  // Shown as -60 (top) to -1 (bottom), so that the top end and the up arrow mean 60.
  VScroll1->setRange(-60, -1);
  VScroll1->setSingleStep(1);
  VScroll1->setPageStep(1);
  // The signal connections are made later in Build, so this initial value does not reach txtTimer;
  // the box stays empty until LoadSteps sets its text.
  VScroll1->setValue(-5);
  VScroll1->setFixedHeight(30);
  schedule->addWidget(txtTimer);
  schedule->setSpacing(2);
  schedule->addWidget(VScroll1);
  schedule->addWidget(label(nullptr, QStringLiteral("Minutes")));
  schedule->addStretch(1);
  chkAuto = new QCheckBox(QStringLiteral("Load Rapidcast Plug-in at startup"));
  chkAuto->setObjectName(QStringLiteral("chkAuto"));
  schedule->addWidget(chkAuto);
  page->addLayout(schedule);

  auto* buttons = new QHBoxLayout;
  cmdGenSum = new QPushButton(QStringLiteral("Create Summary"));
  cmdGenSum->setObjectName(QStringLiteral("cmdGenSum"));
  cmdGenSum->setToolTip(QStringLiteral("Click to MANUALLY generate a new summary message"));
  cmdViewSummary = new QPushButton(QStringLiteral("View Current Watch/Warning/Advisory Summary"));
  cmdViewSummary->setObjectName(QStringLiteral("cmdViewSummary"));
  cmdLog = new QPushButton(QStringLiteral("View Log File"));
  cmdLog->setObjectName(QStringLiteral("cmdLog"));
  buttons->addWidget(cmdGenSum);
  buttons->addWidget(cmdViewSummary);
  buttons->addWidget(cmdLog);
  page->addLayout(buttons);

  // The factory may return null, and the window then has no scroller row; SetScrollText,
  // StartScroll and StopScroll all check for this.
  SummaryScroll = tickerbox_create_control("TKBTxtScrll.tkbTextScroll", central);
  if (SummaryScroll) {
    SummaryScroll->setObjectName(QStringLiteral("SummaryScroll"));
    SummaryScroll->setFixedHeight(44);
    SetScroller(SummaryScroll, "Text", QStringLiteral("This is a test of the Galecrest Summary Scroller..."));
    SetScroller(SummaryScroll, "BackColor", quint32(0x0000FF));  // red
    SetScroller(SummaryScroll, "FontColor", quint32(0xFFFFFF));
    SetScroller(SummaryScroll, "ShadowColor", quint32(0));
    SetScroller(SummaryScroll, "ShadowSize", short(3));
    SetScroller(SummaryScroll, "ShadowDirection", 4);
    SetScroller(SummaryScroll, "ScrollDirection", 2);
    SetScroller(SummaryScroll, "ScrollSpeed", 50);
    SetScroller(SummaryScroll, "ScrollRepeatCount", 1000.0f);
    SetScroller(SummaryScroll, "TextAlign", 3);
    SetScroller(SummaryScroll, "WordWrap", false);
    SetScroller(SummaryScroll, "BackStyle", 1);
    SetScroller(SummaryScroll, "BorderStyle", 1);
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPointSizeF(21.75);
    SetScroller(SummaryScroll, "Font", font);
    page->addWidget(SummaryScroll);
  }
  setCentralWidget(central);

  panel1_ = new QLabel;
  panel1_->setObjectName(QStringLiteral("StatusBar1Panel1"));
  panel2_ = new QLabel;
  panel2_->setObjectName(QStringLiteral("StatusBar1Panel2"));
  statusBar()->addWidget(panel1_, 1);
  statusBar()->addPermanentWidget(panel2_);
  panel2_->setMinimumWidth(190);
  setMinimumWidth(640);

  // The connections are made only after every widget exists, so no handler runs against a
  // half-built form.
  connect(cmdGenSum, &QPushButton::clicked, this, [this] { GenSum(); });
  connect(mnuGen, &QAction::triggered, this, [this] { GenSum(); });
  connect(mnuExit, &QAction::triggered, this, [this] { close(); });
  connect(mnuClose, &QAction::triggered, this, [this] { close(); });
  connect(mnuMaximize, &QAction::triggered, this, [this] { TrayActivated(QSystemTrayIcon::Trigger); });
  connect(mnuHelp, &QAction::triggered, this, [this] { ShowHelp(); });
  connect(optXMIT[0], &QRadioButton::clicked, this, [this] { optXMIT_Click(0); });
  connect(optXMIT[1], &QRadioButton::clicked, this, [this] { optXMIT_Click(1); });
  // Text to spinner, for example: "12" moves the bar to -12, while "0", "75" or "abc" leave it
  // where it is. The signal blocker stops the bar's valueChanged handler from rewriting the text
  // the user is typing, such as turning " 7" into "7".
  connect(txtTimer, &QLineEdit::textChanged, this, [this](const QString& t) {
    bool ok = false;
    const int minutes = t.trimmed().toInt(&ok);
    // The box takes any text; the spinner follows whole numbers it can hold.
    if (!ok || minutes < 1 || minutes > 60) return;
    const QSignalBlocker quiet(VScroll1);
    VScroll1->setValue(-minutes);
  });
  // Spinner to text: a bar value of -12 writes "12" and replaces whatever was typed in the box.
  connect(VScroll1, &QScrollBar::valueChanged, this, [this](int value) { txtTimer->setText(QString::number(-value)); });
  connect(cmdLog, &QPushButton::clicked, this, [this] { ViewLog(); });
  connect(cmdViewSummary, &QPushButton::clicked, this, [this] { ViewSummary(); });
}

void RapidcastWindow::LoadSteps() {
  // Only a value that reads as 0 selects the local drive, and an empty or non-numeric value also
  // reads as 0. For example, "" means local and "1" means FTP.
  const bool local = setting::Get(settings_, setting::RapidcastIndex).trimmed().toInt() == 0;
  optXMIT[0]->setChecked(local);
  optXMIT[1]->setChecked(!local);
  // setChecked does not emit clicked, so the enabled and bold states are set by calling the click
  // handler directly.
  optXMIT_Click(local ? 0 : 1);
  // As with the index, an empty or non-numeric value reads as 0 and selects the condensed summary.
  const bool condensed = setting::Get(settings_, setting::RapidcastSummary).trimmed().toInt() == 0;
  optSummary[0]->setChecked(condensed);
  optSummary[1]->setChecked(!condensed);
  txtLead->setText(setting::Get(settings_, setting::RapidcastLead));
  txtEnd->setText(setting::Get(settings_, setting::RapidcastEnd));
  txtNoWarn->setText(setting::Get(settings_, setting::RapidcastDefault));
  // Read with an explicit default so that a missing value becomes the program folder, cleaned and
  // ending in '/'.
  txtLocalDir->setText(settings_.GetSetting(QLatin1String(setting::RapidcastLocalDir.section),
                                            QLatin1String(setting::RapidcastLocalDir.name),
                                            QDir::cleanPath(platform::programFolder()) + QLatin1Char('/')));
  txtFTP->setText(setting::Get(settings_, setting::RapidcastFTP));
  txtFTPPort->setText(setting::Get(settings_, setting::RapidcastFTPPort));
  txtUsername->setText(setting::Get(settings_, setting::RapidcastUsername));
  txtPassword->setText(setting::Get(settings_, setting::RapidcastPwd));
  txtRemoteDir->setText(setting::Get(settings_, setting::RapidcastRemoteDir));
  // Setting this text fires textChanged, so the spinner moves to the stored minutes when they fall
  // within 1 to 60.
  txtTimer->setText(setting::Get(settings_, setting::RapidcastTime));
  // Only a value that reads as 1 ticks the box. The tray choice is saved as "True" or "False" and
  // so is read with IsTrue.
  chkAuto->setChecked(setting::Get(settings_, setting::RapidcastAuto).trimmed().toInt() == 1);
  mnuMin->setChecked(setting::IsTrue(settings_, setting::RapidcastTray));
  chkPassive->setChecked(setting::Get(settings_, setting::RapidcastPassive).trimmed().toInt() == 1);
  // Long texts show from their beginning.
  for (QLineEdit* box : {txtLead, txtEnd, txtNoWarn, txtLocalDir, txtRemoteDir}) box->setCursorPosition(0);
  StartScroll();
  // When opened through OpenRapidcast no tray icon exists yet, so changeEvent does not hide the
  // window here. OpenRapidcast decides after LoadTrayIcon whether to leave it hidden.
  if (mnuMin->isChecked()) setWindowState(Qt::WindowMinimized);
  gRapidcastLoaded = true;
}

// closed_ is set first so that closeEvent and the destructor do not repeat these steps. The saves
// run between the batch's creation and its End.
void RapidcastWindow::ClosingSteps() {
  closed_ = true;
  gRapidcastLoaded = false;
  SettingsBatch batch(settings_);
  setting::Save(settings_, setting::RapidcastIndex,
                optXMIT[0]->isChecked() ? QStringLiteral("0") : QStringLiteral("1"));
  setting::Save(settings_, setting::RapidcastSummary,
                optSummary[0]->isChecked() ? QStringLiteral("0") : QStringLiteral("1"));
  setting::Save(settings_, setting::RapidcastLead, txtLead->text());
  setting::Save(settings_, setting::RapidcastEnd, txtEnd->text());
  setting::Save(settings_, setting::RapidcastDefault, txtNoWarn->text());
  setting::Save(settings_, setting::RapidcastLocalDir, txtLocalDir->text());
  setting::Save(settings_, setting::RapidcastFTP, txtFTP->text());
  setting::Save(settings_, setting::RapidcastFTPPort, txtFTPPort->text());
  setting::Save(settings_, setting::RapidcastUsername, txtUsername->text());
  setting::Save(settings_, setting::RapidcastPwd, txtPassword->text());
  setting::Save(settings_, setting::RapidcastRemoteDir, txtRemoteDir->text());
  setting::Save(settings_, setting::RapidcastTime, txtTimer->text());
  setting::Save(settings_, setting::RapidcastAuto, Tick(chkAuto->isChecked()));
  setting::Save(settings_, setting::RapidcastTray,
                mnuMin->isChecked() ? QStringLiteral("True") : QStringLiteral("False"));
  setting::Save(settings_, setting::RapidcastPassive, Tick(chkPassive->isChecked()));
  batch.End();
  // Removes the tray icon, so a window hidden in the tray leaves nothing behind once it is closed.
  delete tray_;
  tray_ = nullptr;
  StopScroll();
  // A running upload ends; the window goes once its run has.
  *cancel_ = true;
  // With the pointer cleared, OpenRapidcast builds a fresh window even while this one still waits
  // for its run to end before it is deleted.
  if (gRapidcast == this) gRapidcast = nullptr;
}

void RapidcastWindow::closeEvent(QCloseEvent* event) {
  if (!closed_) ClosingSteps();
  event->accept();
  hide();
  // A window with a run in progress is only hidden here, and Run deletes it after generation
  // returns.
  if (!running_) deleteLater();
}

void RapidcastWindow::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  // Minimised into the tray, where there is one to come back from.
  if (event->type() == QEvent::WindowStateChange && isMinimized() && tray_)
    QMetaObject::invokeMethod(
        this,
        [this] {
          if (isMinimized()) hide();
        },
        Qt::QueuedConnection);
}

bool RapidcastWindow::eventFilter(QObject* watched, QEvent* event) {
  // Adds a slash when the box loses focus: for example, "C:/web" becomes "C:/web/".
  if (watched == txtLocalDir && event->type() == QEvent::FocusOut && !txtLocalDir->text().endsWith(QLatin1Char('/')))
    txtLocalDir->setText(txtLocalDir->text() + QLatin1Char('/'));
  return QMainWindow::eventFilter(watched, event);
}

// Index 1 is FTP: its boxes are enabled and their labels bold, and the local folder gets the
// opposite. The port box and the passive check are left alone.
void RapidcastWindow::optXMIT_Click(int index) {
  const bool ftp = index == 1;
  for (QLineEdit* box : {txtFTP, txtUsername, txtPassword, txtRemoteDir}) box->setEnabled(ftp);
  for (QLabel* l : {lblFTP, lblUsername, lblPassword, lblRemoteDir}) Bold(l, ftp);
  txtLocalDir->setEnabled(!ftp);
  Bold(lblLocalDir, !ftp);
}

void RapidcastWindow::LoadTrayIcon() {
  // A second call does nothing. With no tray available tray_ stays null, so minimising does not
  // hide the window and OpenRapidcast shows it.
  if (tray_ || !QSystemTrayIcon::isSystemTrayAvailable()) return;
  tray_ = new QSystemTrayIcon(windowIcon(), this);
  tray_->setToolTip(QStringLiteral(" Rapidcast Applet "));
  tray_->setContextMenu(mnuTray);
  connect(tray_, &QSystemTrayIcon::activated, this, &RapidcastWindow::TrayActivated);
  tray_->show();
}

void RapidcastWindow::TrayActivated(QSystemTrayIcon::ActivationReason reason) {
  // Context clicks are ignored here because the tray's menu handles them. Only the minimised flag
  // is cleared, so a maximised state is kept.
  if (reason != QSystemTrayIcon::Trigger && reason != QSystemTrayIcon::DoubleClick) return;
  setWindowState(windowState() & ~Qt::WindowMinimized);
  show();
  raise();
  activateWindow();
}

void RapidcastWindow::GenSum() {
  // Allows one run at a time, and a closed window never starts one.
  if (running_ || closed_) return;
  Run(this);
}

QCoro::Task<> RapidcastWindow::Run(RapidcastWindow* window) {
  // When RunningTasks refuses a ticket, the run ends before running_ is set. The ticket is held
  // until the coroutine finishes.
  std::optional<RunningTasks::Ticket> ticket = RunningTasks::Instance().Begin(QStringLiteral("Rapidcast"));
  if (!ticket) co_return;
  window->running_ = true;
  *window->cancel_ = false;
  const QMetaObject::Connection stop = QObject::connect(&RunningTasks::Instance(), &RunningTasks::stopRequested, window,
                                                        [cancel = window->cancel_] { *cancel = true; });
  co_await window->summary_.GenSum(ActiveWarningList);
  QObject::disconnect(stop);
  window->running_ = false;
  // A window closed during the run goes now.
  if (window->closed_) window->deleteLater();
}

// A snapshot of the form as it stands, not of the saved settings, taken each time it is called.
RapidcastOptions RapidcastWindow::Options() const {
  RapidcastOptions o;
  o.condensed = optSummary[0]->isChecked();
  o.lead = txtLead->text();
  o.noWarnings = txtNoWarn->text();
  o.closing = txtEnd->text();
  o.localFolder = optXMIT[0]->isChecked();
  o.localDir = txtLocalDir->text();
  return o;
}

// Panel 1 is the stretching left panel, and any other number means the fixed right panel.
void RapidcastWindow::SetStatusText(int panel, const QString& text) { (panel == 1 ? panel1_ : panel2_)->setText(text); }
QString RapidcastWindow::StatusText(int panel) const { return (panel == 1 ? panel1_ : panel2_)->text(); }

void RapidcastWindow::EnableGenerate(bool enabled) {
  cmdGenSum->setEnabled(enabled);
  mnuGen->setEnabled(enabled);
}

void RapidcastWindow::SetScrollText(const QString& text) { SetScroller(SummaryScroll, "Text", text); }
void RapidcastWindow::StopScroll() {
  if (SummaryScroll) QMetaObject::invokeMethod(SummaryScroll, "StopScroll");
}
void RapidcastWindow::StartScroll() {
  if (SummaryScroll) QMetaObject::invokeMethod(SummaryScroll, "StartScroll");
}
void RapidcastWindow::ResetMousePointer() { unsetCursor(); }

QCoro::Task<> RapidcastWindow::UploadFile() {
  // Without a connection only the status changes: nothing is uploaded and nothing is logged.
  if (!GetConnectionState()) {
    SetStatusText(1, QStringLiteral("No Internet Connection!"));
    co_return;
  }
  setCursor(Qt::WaitCursor);
  SetStatusText(1, QStringLiteral("Connecting to server..."));
  bool numeric = false;
  // The port must read as a whole number. For example, "21" is accepted, while "" or "21a" throws
  // fault 13 ("Type mismatch").
  const int port = txtFTPPort->text().trimmed().toInt(&numeric);
  if (!numeric) throw RapidcastFault{13, QStringLiteral("Type mismatch")};
  platform::FtpAccount account;
  account.host = txtFTP->text().trimmed();
  account.port = port;
  account.user = txtUsername->text();
  account.password = txtPassword->text();
  account.passive = chkPassive->isChecked();
  // The untrimmed server text is kept for the log entry.
  const QString server = txtFTP->text();
  const platform::FtpResult result =
      co_await PutSummaryFile(account, txtRemoteDir->text(), SummaryFile(), cancel_, this,
                              [this] { SetStatusText(1, QStringLiteral("Uploading File...")); });
  // The cursor is reset after the transfer returns, whether it succeeded or failed.
  ResetMousePointer();
  if (result.ok()) {
    SetStatusText(1, QStringLiteral("Done."));
    co_return;
  }
  SetStatusText(1, QStringLiteral("There was an error uploading."));
  // On failure the server's reply is stored and one log line is added with the local time, the
  // error text and the server. The login session is passed as 0 when the login did not succeed.
  platform::setLastResponseInfo(result.reply);
  AppendRapidcastLog(SummaryUploadLogEntry(platform::clock().nowLocal(), InternetErrorText(result.code), server,
                                           result.loggedIn ? result.session : 0, result.session));
}

// Opens the log with the system's default viewer, and shows a message when the log is missing or
// no viewer opens it.
void RapidcastWindow::ViewLog() {
  const QString path = platform::programPath(QStringLiteral("rapidcast.log"));
  // The log is written by the first upload that fails: until then there is nothing to view.
  if (!QFile::exists(path))
    platform::showMessage(QStringLiteral("The log file ") + QDir::toNativeSeparators(path) +
                              QStringLiteral(" does not exist yet. Galecrest writes it when an upload fails."),
                          QStringLiteral("Galecrest"), platform::MsgIcon::NoIcon);
  else if (!platform::openExternal(QUrl::fromLocalFile(path)))
    platform::showMessage(QStringLiteral("Galecrest could not find a default viewer to load the log file."),
                          QStringLiteral("Galecrest"), platform::MsgIcon::NoIcon);
}

void RapidcastWindow::ViewSummary() {
  // The same file that UploadFile sends; a missing file or the lack of a viewer is reported in a
  // message box.
  const QString path = SummaryFile();
  if (!QFile::exists(path))
    platform::showMessage(QStringLiteral("A summary file does not yet exist."), QStringLiteral("Galecrest Error"),
                          platform::MsgIcon::NoIcon);
  else if (!platform::openExternal(QUrl::fromLocalFile(path)))
    platform::showMessage(QStringLiteral("Galecrest could not find a default viewer to load the summary file ") +
                              QDir::toNativeSeparators(path) + QLatin1Char('.'),
                          QStringLiteral("Galecrest"), platform::MsgIcon::NoIcon);
}

void RapidcastWindow::ShowHelp() {
  platform::showMessage(
      QStringLiteral("This plug-in allows you to create a summary message of all the") +
          QStringLiteral(" watches, warnings, and advisories that Galecrest has received for your area.") +
          QStringLiteral(" This summary message can then be saved to your hard drive, or uploaded to your") +
          QStringLiteral(" web server to use with the Rapidcast Java Applet. The plug-in must be loaded") +
          QStringLiteral(" for Galecrest to generate and/or upload the summary messages. If you are FTPing") +
          QStringLiteral(" the data to your webserver, PLEASE make sure that the remote directory is correct (they are "
                         "case sensitive).") +
          QStringLiteral(" For example, if you normally have to change directories to public_html after logging in,") +
          QStringLiteral(" then /public_html should be entered in the remote directory box."),
      QStringLiteral("Galecrest Help Message"), platform::MsgIcon::Information);
}

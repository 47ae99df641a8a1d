/*
 * Builds and drives the ingest window, a main window that owns an EmwinIngest and serves as its
 * IngestView, with menus, buttons, counters, a recent-products list, a block text box and a
 * painted status box. One window exists at a time: LoadedEmwinWindow builds it on demand, and
 * because of WA_DeleteOnClose any close ends in the destructor, which clears the pointer. The
 * constructor loads the ingest settings, makes the store folders and decides whether to start
 * minimised. Minimising in tray mode hides the window once a tray icon exists, and the tray menu
 * or a tray click restores it.
 */
#include "ingest_window.h"

#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include "emwin/windows/ingest_setup_dialog.h"
#include "library/graphic_product.h"
#include "library/product_retrieval.h"
#include "platform/message_box.h"
#include "platform/open_external.h"
#include "platform/program_folder.h"
#include "shell/commands.h"
#include "shell/program_settings.h"
#include "shell/program_state.h"
#include "shell/reg_settings.h"
#include "shell/settings_schema.h"
#include "shell/windows/gradient.h"

namespace {

// The one window of this run; LoadedEmwinWindow sets it and the destructor clears it, but only
// when it still points at that window.
EmwinWindow* gWindow = nullptr;

// Returns the widget it names, so a widget can be created and named in one expression.
template <typename T>
T* Named(T* widget, const QString& name) {
  widget->setObjectName(name);
  return widget;
}

QAction* AddItem(QMenu* menu, const char* name, const QString& caption) {
  QAction* action = menu->addAction(caption);
  action->setObjectName(QLatin1String(name));
  return action;
}

// The monospace style hint lets Qt fall back to another fixed-pitch face where Courier New is not
// installed.
QFont Courier() {
  QFont font(QStringLiteral("Courier New"));
  font.setStyleHint(QFont::Monospace);
  return font;
}

// The product opened from the recent list; the version shown is the newest.
QCoro::Task<> OpenTextProduct(QString id) {
  co_await GetProduct(id, QString(), true, true);
  gVersionIndex = 0;
  Viewer().SetVersionLabel(QString());
}

QCoro::Task<> OpenGraphicProduct(QString name) { co_await ShowGraphicProduct(name, QString()); }

}  // namespace

StatusBox::StatusBox() {
  setObjectName(QStringLiteral("picStatus"));
  setMinimumHeight(22);
  setAutoFillBackground(false);
}

// Only stores the values and schedules a repaint; paintEvent does the drawing from the stored
// fraction and text.
void StatusBox::Draw(double fraction, const QString& text) {
  fraction_ = fraction;
  text_ = text;
  update();
}

void StatusBox::paintEvent(QPaintEvent*) {
  const QColor darkBlue(0, 0, 128);
  QPainter painter(this);
  painter.fillRect(rect(), Qt::white);
  QRect textRect = painter.fontMetrics().boundingRect(text_);
  // The text is centred one pixel above the middle, and both drawings use this same rectangle.
  textRect.moveCenter(QPoint(width() / 2, height() / 2 - 1));
  painter.setPen(darkBlue);
  painter.drawText(textRect, Qt::AlignCenter, text_);
  // A fraction of zero or less draws no bar; a fraction above 1 is clamped below, so the bar never
  // runs past the full width.
  if (fraction_ <= 0) return;
  // The bar is drawn inverting: dark blue over white, white over the text.
  const QRect bar(0, 0, int(width() * std::min(fraction_, 1.0)), height());
  painter.fillRect(bar, darkBlue);
  // Clipping to the bar keeps the white redraw inside it. For example, with width 200 and fraction
  // 0.25 the bar is 50 px wide, and only the text left of x=50 turns white.
  painter.setClipRect(bar);
  painter.setPen(Qt::white);
  painter.drawText(textRect, Qt::AlignCenter, text_);
}

EmwinWindow* EmwinWindowIfLoaded() { return gWindow; }

EmwinWindow& LoadedEmwinWindow() {
  // After a close the destructor nulls gWindow, so the next call builds a fresh window.
  if (!gWindow) gWindow = new EmwinWindow;
  return *gWindow;
}

// The window passes itself to the ingest as the view that receives its reports.
EmwinWindow::EmwinWindow() : ingest_(this) {
  setObjectName(QStringLiteral("frmEMWIN"));
  setWindowTitle(QStringLiteral("Galecrest EMWIN Ingestor"));
  setAttribute(Qt::WA_DeleteOnClose);
  Build();
  // Without program settings the ingest keeps its own defaults.
  if (gSettings) ingest_.Settings() = IngestSettings::Load(*gSettings);
  // mkpath creates any missing parents and leaves existing folders alone, so a repeat run or the
  // order of the list does no harm.
  for (const char* folder :
       {"EMWINIngest", "EMWINIngest/track", "EMWINIngest/Text", "EMWINIngest/Graphics", "EMWINIngest/track/temp"})
    QDir().mkpath(platform::programPath(QLatin1String(folder)));
  PaintGradient(centralWidget());
  // An open settings dialog's option buttons win over the stored settings, and a stored value
  // counts only when its text is exactly True.
  bool minimised = false;
  if (EmwinSetupDialog* dialog = EmwinSetupDialog::Loaded())
    minimised = dialog->Form().optMin || dialog->Form().optSys;
  else if (gSettings)
    minimised = setting::Get(*gSettings, setting::EMWINMin) == QLatin1String("True") ||
                setting::Get(*gSettings, setting::EMWINSys) == QLatin1String("True");
  if (minimised) setWindowState(Qt::WindowMinimized);
}

EmwinWindow::~EmwinWindow() {
  RemoveTrayIcon();
  // The view is detached before Close, so nothing Close reports reaches a window that is being
  // destroyed.
  ingest_.SetView(nullptr);
  ingest_.Close();
  if (gWindow == this) gWindow = nullptr;
}

void EmwinWindow::Build() {
  auto* file = Named(menuBar()->addMenu(QStringLiteral("&File")), QStringLiteral("mnuFile"));
  connect(AddItem(file, "mnuResetError", QStringLiteral("Reset Error Rate")), &QAction::triggered, this,
          [this] { ResetErrorRate(); });
  connect(AddItem(file, "mnuStatus", QStringLiteral("View Today's Status Message")), &QAction::triggered, this,
          [this] { ViewStatusMessage(); });
  file->addSeparator();
  connect(AddItem(file, "mnuExit", QStringLiteral("&Close")), &QAction::triggered, this, [this] { close(); });
  auto* setup = Named(menuBar()->addMenu(QStringLiteral("&Setup")), QStringLiteral("mnuSetupMenu"));
  connect(AddItem(setup, "mnuSetup", QStringLiteral("EMWIN Ingest Settings...")), &QAction::triggered, this,
          [this] { OpenSetup(); });
  auto* view = Named(menuBar()->addMenu(QStringLiteral("View")), QStringLiteral("mnuView"));
  connect(AddItem(view, "mnuMinimize", QStringLiteral("Minimize To Taskbar")), &QAction::triggered, this,
          [this] { showMinimized(); });
  connect(AddItem(view, "mnuSystray", QStringLiteral("Minimize to System Tray")), &QAction::triggered, this,
          [this] { hide(); });
  // The tray's pop-up menu; not on the menu bar.
  mnuTray = Named(new QMenu(QStringLiteral("Tray"), this), QStringLiteral("mnuTray"));
  QAction* maximize = AddItem(mnuTray, "mnuMaximize", QStringLiteral("Maximize EMWIN Ingestor"));
  // Passing Trigger gets through TrayActivated's reason filter, so this item restores the window
  // just as a tray click does.
  connect(maximize, &QAction::triggered, this, [this] { TrayActivated(QSystemTrayIcon::Trigger); });
  mnuTray->setDefaultAction(maximize);
  connect(AddItem(mnuTray, "mnuClose", QStringLiteral("Close EMWIN Ingestor")), &QAction::triggered, this,
          [this] { close(); });

  auto* central = new QWidget;
  QPalette palette = central->palette();
  palette.setColor(QPalette::WindowText, Qt::white);
  central->setPalette(palette);
  auto* top = new QVBoxLayout(central);
  auto* row = new QHBoxLayout;
  auto* left = new QVBoxLayout;
  cmdStart = Named(new QPushButton(QStringLiteral("Start EMWIN Ingest")), QStringLiteral("cmdStart"));
  cmdStop = Named(new QPushButton(QStringLiteral("Stop Ingest")), QStringLiteral("cmdStop"));
  cmdBrowse = Named(new QPushButton(QStringLiteral("EMWIN Browser...")), QStringLiteral("cmdBrowse"));
  // Stop starts out disabled; the ingest changes both buttons later through SetStartStop.
  cmdStop->setEnabled(false);
  connect(cmdStart, &QPushButton::clicked, this, [this] { StartClick(); });
  connect(cmdStop, &QPushButton::clicked, this, [this] { StopClick(); });
  connect(cmdBrowse, &QPushButton::clicked, this, [this] { OpenBrowser(); });
  left->addWidget(cmdStart);
  left->addWidget(cmdStop);
  left->addWidget(cmdBrowse);
  auto* counters = new QGridLayout;
  lblTotal = Named(new QLabel(QStringLiteral("0")), QStringLiteral("lblTotal"));
  lblBad = Named(new QLabel(QStringLiteral("0")), QStringLiteral("lblBad"));
  lblGood = Named(new QLabel(QStringLiteral("100%")), QStringLiteral("lblGood"));
  counters->addWidget(new QLabel(QStringLiteral("Total Blocks:")), 0, 0);
  counters->addWidget(lblTotal, 0, 1);
  counters->addWidget(new QLabel(QStringLiteral("# Bad:")), 1, 0);
  counters->addWidget(lblBad, 1, 1);
  counters->addWidget(new QLabel(QStringLiteral("Data Quality:")), 2, 0);
  counters->addWidget(lblGood, 2, 1);
  left->addSpacing(12);
  left->addLayout(counters);
  left->addStretch(1);
  row->addLayout(left);
  auto* right = new QVBoxLayout;
  right->addWidget(new QLabel(QStringLiteral("Recent Products (Click to View)")));
  listNewProds = Named(new QListWidget, QStringLiteral("listNewProds"));
  listNewProds->setFont(Courier());
  // The clicked entry's text alone decides what opens; see OpenEntry.
  connect(listNewProds, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { OpenEntry(item->text()); });
  right->addWidget(listNewProds);
  row->addLayout(right, 1);
  top->addLayout(row, 1);
  Text1 = Named(new QPlainTextEdit, QStringLiteral("Text1"));
  Text1->setReadOnly(true);
  Text1->setFont(Courier());
  Text1->setLineWrapMode(QPlainTextEdit::NoWrap);
  top->addWidget(Text1, 1);
  // StatusBox names itself in its constructor, so it skips Named.
  picStatus = new StatusBox;
  top->addWidget(picStatus);
  setCentralWidget(central);
  resize(640, 520);
}

void EmwinWindow::LoadTrayIcon() {
  // Only a desktop with a notification area shows the icon.
  if (tray_ || !QSystemTrayIcon::isSystemTrayAvailable()) return;
  // Because tray_ is checked first, repeated calls leave the one existing icon in place.
  tray_ = new QSystemTrayIcon(windowIcon(), this);
  tray_->setToolTip(QStringLiteral(" EMWIN Ingestor "));
  tray_->setContextMenu(mnuTray);
  connect(tray_, &QSystemTrayIcon::activated, this, &EmwinWindow::TrayActivated);
  tray_->show();
}

void EmwinWindow::RemoveTrayIcon() {
  if (!tray_) return;
  tray_->hide();
  delete tray_;
  tray_ = nullptr;
}

void EmwinWindow::TrayActivated(QSystemTrayIcon::ActivationReason reason) {
  if (reason != QSystemTrayIcon::Trigger && reason != QSystemTrayIcon::DoubleClick) return;
  // Clears only the minimised and maximised bits and keeps any others, so the window comes back at
  // its normal size.
  setWindowState(windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized));
  show();
  raise();
  activateWindow();
}

bool EmwinWindow::TrayMode() const {
  // As in the constructor, an open dialog's choice wins over the stored setting.
  if (EmwinSetupDialog* dialog = EmwinSetupDialog::Loaded()) return dialog->Form().optSys;
  return gSettings && setting::Get(*gSettings, setting::EMWINSys) == QLatin1String("True");
}

void EmwinWindow::StartClick() { ingest_.Start(); }
void EmwinWindow::StopClick() { ingest_.Stop(); }

void EmwinWindow::OpenEntry(const QString& entry) {
  // An entry needs a name, a separator and a three-letter kind. For example, "ABCDEFGH.TXT" gives
  // kind "TXT" and id "ABCDEFGH"; the kind is upper-cased, so "gif" also matches. Any other kind
  // does nothing.
  if (entry.size() < 4) return;
  const QString kind = entry.right(3).toUpper();
  if (kind == QLatin1String("TXT")) {
    OpenTextProduct(entry.left(entry.size() - 4));
  } else if (kind == QLatin1String("GIF") || kind == QLatin1String("JPG")) {
    OpenGraphicProduct(entry);
  } else if (kind == QLatin1String("HTM")) {
    // The entry is appended to emwinTextDir with no separator added between them.
    platform::openExternal(QUrl::fromLocalFile(Options().emwinTextDir + entry));
  }
}

void EmwinWindow::ResetErrorRate() { ingest_.Reader().ResetCounters(); }

void EmwinWindow::ViewStatusMessage() {
  // If today's statistics file is absent, the user sees a message; otherwise it opens in the
  // desktop's default viewer.
  const QString file = PacketReader::StatisticsFile();
  if (!QFile::exists(file)) {
    platform::showMessage(QStringLiteral("A log file does not yet exist for today."),
                          QStringLiteral("Galecrest Message"), platform::MsgIcon::Information);
    return;
  }
  if (!platform::openExternal(QUrl::fromLocalFile(file)))
    platform::showMessage(QStringLiteral("Galecrest could not find a default viewer to load the log file."),
                          QStringLiteral("Galecrest Error"), platform::MsgIcon::Information);
}

void EmwinWindow::OpenSetup() { EmwinSetupDialog::Open(); }

void EmwinWindow::OpenBrowser() { CommandTable::Instance().Run(Command::OpenBrowser); }

void EmwinWindow::UpdateStatus(double fraction, const QString& text) { picStatus->Draw(fraction, text); }

void EmwinWindow::ShowCounters(const QString& total, const QString& bad, const QString& good) {
  lblTotal->setText(total);
  lblBad->setText(bad);
  lblGood->setText(good);
}

void EmwinWindow::ShowBlock(const QString& text) {
  // As a text box shows it: up to the first NUL.
  const qsizetype nul = text.indexOf(QChar(0));
  // For example, "AB\0CD" shows as "AB".
  Text1->setPlainText(nul < 0 ? text : text.left(nul));
}

// The newest entry goes to the top; the ingest trims the list through RecentCount and
// RemoveRecentAt.
void EmwinWindow::ProductStored(const QString& name) { listNewProds->insertItem(0, name); }

int EmwinWindow::RecentCount() const { return listNewProds->count(); }

void EmwinWindow::RemoveRecentAt(int index) { delete listNewProds->takeItem(index); }

void EmwinWindow::StopIngest(const QString& message) {
  // Only shows the message, and shows it modelessly, so the caller is not held while it stays
  // open.
  platform::showMessageModeless(message, QStringLiteral("Galecrest Error"), platform::MsgIcon::Critical);
}

void EmwinWindow::SetStartStop(bool startEnabled, bool stopEnabled) {
  cmdStart->setEnabled(startEnabled);
  cmdStop->setEnabled(stopEnabled);
}

void EmwinWindow::PortFailed(const QString& message) {
  platform::showMessageModeless(message, QStringLiteral("Galecrest Error"), platform::MsgIcon::Critical);
  // After the error the settings dialog opens, so the port can be changed there.
  OpenSetup();
}

void EmwinWindow::NoMailServer() {
  platform::showMessageModeless(QStringLiteral("Please setup your outgoing mail server"),
                                QStringLiteral("Galecrest Error"), platform::MsgIcon::Critical);
}

void EmwinWindow::closeEvent(QCloseEvent* event) {
  // Any way of closing: the ports close and the tray icon goes.
  ingest_.Close();
  RemoveTrayIcon();
  QMainWindow::closeEvent(event);
}

void EmwinWindow::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  // The gradient is repainted to fit the new size.
  PaintGradient(centralWidget());
}

void EmwinWindow::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  // Only a state change that leaves the window minimised goes on.
  if (event->type() != QEvent::WindowStateChange || !isMinimized()) return;
  // Into the tray only where there is one to bring it back from.
  if (TrayMode() && tray_)
    QTimer::singleShot(0, this, [this] {
      if (isMinimized()) hide();
    });
}

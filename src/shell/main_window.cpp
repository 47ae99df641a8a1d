/*
 * Builds the main window and connects it to the rest of the program. Its six tabs, menus, status
 * panels and tray icon are created once in the constructor. Menu actions are kept in actions_ by
 * object name and found through Menu(). Commands that belong to other parts are started by name
 * through Run(). InitForm then fills the controls from the settings and files, one guarded step at
 * a time. Closing is handed to road_: the window refuses its own close until EndProgram sets
 * ending_, and the exit road calls back into the actions at the end of the file.
 */
#include "main_window.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QMenu>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextEdit>
#include <QVBoxLayout>

#include <exception>

#include "platform/program_folder.h"
#include "platform/system_info.h"
#include "shell/config_file.h"
#include "shell/hot_spots.h"
#include "shell/jumpmarks.h"
#include "shell/log.h"
#include "shell/program_settings.h"
#include "shell/program_state.h"
#include "shell/reg_settings.h"
#include "shell/system_routines.h"
#include "shell/app.h"

namespace {

// The tab control's designed size and place, in pixels (8 px is 120 twips).
constexpr int kTabWidth = 780;
// The tab control is placed by hand rather than by a layout. ArrangeTabs moves it later, but never
// resizes it.
constexpr int kTabHeight = 540;
constexpr int kTabTop = 8;

}  // namespace

// The region names shown in both Current Conditions "State/Region" boxes, in the order shown. Step
// 5 of InitForm loads them.
const QStringList& ConditionsRegions() {
  static const QStringList regions = {
      "Alabama", "Arizona", "Arkansas", "California - Northern/Central", "California - Southern", "Caribbean",
      "Colorado", "Connecticut", "Delaware", "Florida", "Georgia", "Hawaii", "Idaho", "Illinois", "Indiana", "Iowa",
      "Kansas", "Kentucky", "Louisiana", "Maine", "Maryland", "Massachusetts", "Mexico", "Michigan", "Minnesota",
      "Mississippi", "Missouri", "Montana", "Nebraska", "Nevada", "New Hampshire", "New Jersey", "New Mexico",
      "New York - Upstate/Western", "New York - NYC Metro/Long Island", "North Carolina", "North Dakota", "Ohio",
      "Oklahoma", "Ontario", "Oregon", "Pennsylvania", "Puerto Rico/Virgin Islands", "Quebec", "Rhode Island",
      "Saskatchewan", "South Carolina", "South Dakota", "Tennessee", "Texas - Northern", "Texas - Central/Southern",
      "Texas - Western", "Utah", "Vermont", "Virginia/DC", "Washington", "West Virginia", "Wisconsin", "Wyoming"};
  return regions;
}

// scheduler_ gets three callbacks: one for status text, one to enable or disable the update
// commands, and one for the taskbar alert. It also gets a way to read the connection state.
MainWindow::MainWindow(CRegSettings& settings, QWidget* parent)
    : QMainWindow(parent),
      settings_(settings),
      scheduler_(
          PollingScheduler::Window{
              [this](const QString& t) { SetStatus(t); },
              [this](bool on) {
                // These callbacks use widgets that BuildTabs and BuildMenus create later in the
                // constructor body, so the scheduler must not call them before the constructor has
                // finished. The Update button and both download menu items are switched together.
                cmdUpdate->setEnabled(on);
                Menu("mnuDownloadNtl")->setEnabled(on);
                Menu("mnuDownloadTropical")->setEnabled(on);
              },
              [this] { QApplication::alert(this, 0); }},
          [] { return GetConnectionState(); }, this),
      road_(*this, settings) {
  setObjectName(QStringLiteral("frmMain"));
  setWindowIcon(MainImageIcon(MainImage::Program));
  // A 100 ms tick that drives road_'s shutdown. It runs only between StartShutdownTimer and
  // StopShutdownTimer.
  tmrShutdown_.setInterval(100);
  connect(&tmrShutdown_, &QTimer::timeout, this, [this] { road_.ShutdownTick(); });
  BuildTabs();
  // The menus are built after the tabs because several menu handlers reach widgets of the tabs.
  BuildMenus();
  statusPanel1_ = new QLabel(this);
  statusPanel2_ = new QLabel(QStringLiteral("Last Updated: "), this);
  statusBar()->addWidget(statusPanel1_, 1);
  statusBar()->addPermanentWidget(statusPanel2_);
  // The height is the tab control plus its 8 px top offset, plus the menu bar and status bar
  // heights, so the 780 by 540 tab area fits exactly.
  resize(kTabWidth, kTabHeight + kTabTop + menuBar()->sizeHint().height() + statusBar()->sizeHint().height());
}

MainWindow::~MainWindow() = default;

void MainWindow::BuildTabs() {
  auto* surface = new QWidget(this);
  setCentralWidget(surface);
  // Two 2 px lines at y 0 and y 3 above the tabs. ArrangeTabs stretches them to the surface width.
  line1_ = new QFrame(surface);
  line1_->setFrameShape(QFrame::HLine);
  line1_->setGeometry(0, 0, kTabWidth, 2);
  line2_ = new QFrame(surface);
  line2_->setFrameShape(QFrame::HLine);
  line2_->setGeometry(0, 3, kTabWidth, 2);
  SSTab1 = new QTabWidget(surface);
  SSTab1->setObjectName(QStringLiteral("SSTab1"));
  SSTab1->setGeometry(0, kTabTop, kTabWidth, kTabHeight);

  // Bulletins: the warnings grid and its buttons.
  auto* bulletins = new QWidget;
  auto* bl = new QVBoxLayout(bulletins);
  // The grid starts with no rows; the warnings part fills it. Whole rows are selected, and editing
  // is turned off.
  WarningGrid = new QTableWidget(0, 4, bulletins);
  WarningGrid->setObjectName(QStringLiteral("WarningGrid"));
  WarningGrid->setHorizontalHeaderLabels({"Warning", "Expires", "State", "Area"});
  WarningGrid->horizontalHeader()->setStretchLastSection(true);
  WarningGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
  WarningGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // The filter lets the Delete key remove the selected warning (see eventFilter).
  WarningGrid->installEventFilter(this);
  bl->addWidget(WarningGrid);
  auto* buttons = new QHBoxLayout;
  cmdUpdate = new QPushButton(QStringLiteral("Update"));
  cmdRemove = new QPushButton(QStringLiteral("Remove"));
  cmdMap = new QPushButton(QStringLiteral("Map"));
  // Remove starts disabled until something else enables it.
  cmdRemove->setEnabled(false);
  for (QPushButton* b : {cmdUpdate, cmdRemove, cmdMap}) buttons->addWidget(b);
  buttons->addStretch();
  bl->addLayout(buttons);
  connect(cmdUpdate, &QPushButton::clicked, this, [] { Services().warnings->GetWarnings(); });
  connect(cmdRemove, &QPushButton::clicked, this, [] { Services().warnings->RemoveSelectedWarning(); });
  connect(cmdMap, &QPushButton::clicked, this, [this] { Run(QStringLiteral("mnuMap")); });
  SSTab1->addTab(bulletins, QStringLiteral("Bulletins"));

  // Storm Reports: local and national reports, one shown at a time.
  auto* reports = new QWidget;
  auto* rl = new QVBoxLayout(reports);
  auto* choice = new QHBoxLayout;
  // Both radio buttons share a parent, so Qt makes them exclusive; one toggled signal therefore
  // covers both.
  optStormReports[0] = new QRadioButton(QStringLiteral("Local Storm Reports"));
  optStormReports[1] = new QRadioButton(QStringLiteral("National Storm Reports"));
  optStormReports[0]->setChecked(true);
  choice->addWidget(optStormReports[0]);
  choice->addWidget(optStormReports[1]);
  choice->addStretch();
  rl->addLayout(choice);
  rtfLSR = new QTextEdit;
  rtfSTADTS = new QTextEdit;
  for (QTextEdit* t : {rtfLSR, rtfSTADTS}) {
    t->setReadOnly(true);
    t->setFontFamily(QStringLiteral("Monospace"));
    rl->addWidget(t);
  }
  // The local reports box shows first; the national one stays hidden until its radio button is
  // chosen.
  rtfSTADTS->hide();
  // Each box's pop-up menu holds "&Copy": its selected text onto the clipboard.
  const struct {
    QTextEdit* box;
    const char* menu;
    const char* item;
  } popups[] = {{rtfLSR, "mnuLSREdit", "mnuLSRCopy"}, {rtfSTADTS, "mnuSTADTSEdit", "mnuSTADTSCopy"}};
  for (const auto& p : popups) {
    auto* menu = new QMenu(QStringLiteral("&Edit"), this);
    menu->setObjectName(QLatin1String(p.menu));
    QAction* copy = menu->addAction(QStringLiteral("&Copy"));
    copy->setObjectName(QLatin1String(p.item));
    actions_[QLatin1String(p.item)] = copy;
    QTextEdit* box = p.box;
    connect(copy, &QAction::triggered, this, [box] {
      QClipboard* clipboard = QGuiApplication::clipboard();
      // Clearing first means an empty selection leaves an empty clipboard rather than the old
      // contents.
      clipboard->clear();
      // QTextCursor::selectedText marks line breaks with U+2029. They are turned into '\n' so the
      // copied text has ordinary line breaks.
      clipboard->setText(box->textCursor().selectedText().replace(QChar(0x2029), QLatin1Char('\n')));
    });
    box->setContextMenuPolicy(Qt::CustomContextMenu);
    // For a scroll area the requested position is given in viewport coordinates, so it is mapped
    // through the viewport to place the menu.
    connect(box, &QWidget::customContextMenuRequested, this,
            [box, menu](const QPoint& at) { menu->popup(box->viewport()->mapToGlobal(at)); });
  }
  connect(optStormReports[0], &QRadioButton::toggled, this, [this](bool local) {
    rtfLSR->setVisible(local);
    rtfSTADTS->setVisible(!local);
  });
  SSTab1->addTab(reports, QStringLiteral("Storm Reports"));

  // Current Conditions: two panels.
  auto* conditions = new QWidget;
  auto* cl = new QHBoxLayout(conditions);
  // Index 0 is "Location 1" and index 1 is "Location 2", in all three arrays.
  for (int i = 0; i < 2; ++i) {
    auto* box = new QGroupBox(i == 0 ? QStringLiteral("Location 1") : QStringLiteral("Location 2"));
    auto* g = new QGridLayout(box);
    cmbSWRState[i] = new QComboBox;
    cmbSWRState[i]->setEditable(true);
    cmbSWRLoc[i] = new QComboBox;
    cmbSWRLoc[i]->setEditable(true);
    cmdHWR[i] = new QPushButton(QStringLiteral("Refresh"));
    cmdHWR[i]->setStyleSheet(QStringLiteral("background-color: #00ffff"));
    g->addWidget(new QLabel(QStringLiteral("State/Region")), 0, 0);
    g->addWidget(cmbSWRState[i], 0, 1);
    g->addWidget(new QLabel(QStringLiteral("Location")), 1, 0);
    g->addWidget(cmbSWRLoc[i], 1, 1);
    g->addWidget(cmdHWR[i], 2, 1);
    g->setRowStretch(3, 1);
    connect(cmdHWR[i], &QPushButton::clicked, this, [i] { Services().conditions->RefreshPanel(i); });
    // Picking a region replaces the location list with that region's locations and selects the
    // first one, if there is any.
    connect(cmbSWRState[i], &QComboBox::activated, this, [this, i] {
      cmbSWRLoc[i]->clear();
      cmbSWRLoc[i]->addItems(Services().conditions->LocationsOfRegion(i, cmbSWRState[i]->currentText()));
      if (cmbSWRLoc[i]->count() > 0) cmbSWRLoc[i]->setCurrentIndex(0);
    });
    cl->addWidget(box);
  }
  SSTab1->addTab(conditions, QStringLiteral("Current Conditions"));

  // Text Data: the product viewer.
  auto* text = new QWidget;
  auto* tl = new QVBoxLayout(text);
  auto* tools = new QHBoxLayout;
  cmdBookmark = new QPushButton(QStringLiteral("Bookmark"));
  cmdBookmark->setToolTip(QStringLiteral("Click to Add Product to Bookmarks"));
  cmdRefresh = new QPushButton(QStringLiteral("Refresh"));
  cmdPrevious = new QPushButton(QStringLiteral("Previous"));
  cmdNext = new QPushButton(QStringLiteral("Next"));
  cmdLatest = new QPushButton(QStringLiteral("Latest"));
  for (QPushButton* b : {cmdBookmark, cmdRefresh, cmdPrevious, cmdNext, cmdLatest}) tools->addWidget(b);
  // Previous, Next and Latest are visible only when gServerIndex is 1 at the time the window is
  // built.
  for (QPushButton* b : {cmdPrevious, cmdNext, cmdLatest}) b->setVisible(gServerIndex == 1);
  tools->addStretch();
  txtCityStateZip = new QLineEdit;
  tools->addWidget(new QLabel(QStringLiteral("City, State or ZIP")));
  tools->addWidget(txtCityStateZip);
  tl->addLayout(tools);
  rtfViewer = new QTextEdit;
  rtfViewer->setReadOnly(true);
  rtfViewer->setFontFamily(QStringLiteral("Monospace"));
  tl->addWidget(rtfViewer);
  SSTab1->addTab(text, QStringLiteral("Text Data"));

  // Graphical Data: radar and satellite pictures.
  auto* graphics = new QWidget;
  auto* gl = new QGridLayout(graphics);
  imgRad = new QLabel;
  imgSat = new QLabel;
  for (QLabel* l : {imgRad, imgSat}) {
    l->setMinimumSize(360, 240);
    l->setFrameShape(QFrame::Panel);
    l->setAlignment(Qt::AlignCenter);
  }
  imgRad->setText(QStringLiteral("Radar"));
  imgSat->setText(QStringLiteral("Satellite"));
  cmbLoop = new QComboBox;
  // The items run "1 Hour", "2 Hours" … "12 Hours"; index n is n+1 hours.
  for (int h = 1; h <= 12; ++h) cmbLoop->addItem(h == 1 ? QStringLiteral("1 Hour") : QStringLiteral("%1 Hours").arg(h));
  gl->addWidget(imgRad, 0, 0);
  gl->addWidget(imgSat, 0, 1);
  gl->addWidget(cmbLoop, 1, 1, Qt::AlignRight);
  SSTab1->addTab(graphics, QStringLiteral("Graphical Data"));

  // Jumpmarks/News: the 20 link buttons, each with its "!" editor button.
  auto* links = new QWidget;
  auto* ll = new QGridLayout(links);
  // Twenty links in a 10-row grid: links 0–9 use columns 0 and 1, links 10–19 use columns 2 and 3.
  // For example, link 13 is on row 3, with its button in column 2 and its "!" in column 3.
  for (int i = 0; i < kJumpmarkCount; ++i) {
    auto* link = new QPushButton;
    auto* change = new QPushButton(QStringLiteral("!"));
    change->setFixedWidth(24);
    ll->addWidget(link, i % 10, (i / 10) * 2);
    ll->addWidget(change, i % 10, (i / 10) * 2 + 1);
    cmdJumpmark.push_back(link);
    cmdLinkChange.push_back(change);
    // Each button starts a command named by its index, such as "cmdJumpmark13" or
    // "cmdLinkChange13". Nothing happens if no command of that name is registered.
    connect(link, &QPushButton::clicked, this, [this, i] { Run(QStringLiteral("cmdJumpmark%1").arg(i)); });
    connect(change, &QPushButton::clicked, this, [this, i] { Run(QStringLiteral("cmdLinkChange%1").arg(i)); });
  }
  SSTab1->addTab(links, QStringLiteral("Jumpmarks/News"));
}

void MainWindow::BuildMenus() {
  struct Item {
    const char* menu;
    const char* name;
    const char* caption;
    QKeySequence key;
  };
  // Menus appear in the order their first item is met, and items appear in table order within each
  // menu.
  const Item items[] = {
      {"&File", "mnuDownload", "Manual Bulletin &Update", QKeySequence(Qt::Key_F1)},
      {"&File", "mnuStop", "&Stop Bulletin Update", QKeySequence(Qt::Key_F5)},
      {"&File", "mnuRequest", "Open Text &Browser...", QKeySequence(Qt::CTRL | Qt::Key_B)},
      {"&File", "mnuExit", "E&xit", QKeySequence(Qt::Key_F4)},
      {"&Edit", "mnuSearch", "Find...", QKeySequence(Qt::CTRL | Qt::Key_F)},
      {"&Setup", "mnuOptLocal", "Location Setup...", QKeySequence(Qt::CTRL | Qt::Key_L)},
      {"&Setup", "mnuOptAlarm", "Configuration/Alarm Settings...", QKeySequence(Qt::CTRL | Qt::Key_A)},
      {"&Setup", "mnuDisplay", "Display/Server Options...", QKeySequence(Qt::CTRL | Qt::Key_D)},
      {"&National", "mnuDownloadNtl", "Retrieve National Bulletins", QKeySequence(Qt::Key_F2)},
      {"&National", "mnuNationalConfig", "National Configuration...", QKeySequence(Qt::CTRL | Qt::Key_N)},
      {"&National", "mnuSPCSevere", "Today's US Storm Reports (Text)", QKeySequence()},
      {"&Tropical", "mnuDownloadTropical", "Retrieve Tropical Bulletins", QKeySequence(Qt::Key_F3)},
      {"&Tropical", "mnuTropicalConfig", "Tropical Configuration...", QKeySequence(Qt::CTRL | Qt::Key_T)},
      {"&Bookmarks", "mnuBookmarkAdd", "Add to Bookmarks", QKeySequence()},
      {"&Bookmarks", "mnuBookmarkEdit", "Modify Bookmarks...", QKeySequence()},
      {"&Plug-ins", "mnuEMWIN2", "EMWIN Ingestor...", QKeySequence()},
      {"&Plug-ins", "mnuRapidcast", "Rapidcast Java Web Plug-in...", QKeySequence()},
      {"&Help", "mnuGlossary", "Galecrest Weather &Glossary", QKeySequence()},
      {"&Help", "mnuSafety", "Severe Weather Safety Tips", QKeySequence()},
      {"&Help", "mnuHelpFile", "Galecrest Program Help...", QKeySequence(Qt::Key_F12)},
      {"&Help", "mnuViewLog", "View Galecrest Log File", QKeySequence()},
      {"&Help", "mnuWhatsnew", "What's New?", QKeySequence()},
      {"&Help", "mnuAbout", "About Galecrest...", QKeySequence()},
      {"&Help", "mnuChkUpdate", "Check For Program Update...", QKeySequence()},
  };
  std::map<QString, QMenu*> menus;
  for (const Item& item : items) {
    // The reference lets the first item of a menu name create that menu in place.
    QMenu*& menu = menus[QLatin1String(item.menu)];
    if (!menu) menu = menuBar()->addMenu(QString::fromLatin1(item.menu));
    // The Logging submenu is put in just before the help file item, so it sits between "Severe
    // Weather Safety Tips" and "Galecrest Program Help...".
    if (QLatin1String(item.name) == QLatin1String("mnuHelpFile")) {
      // The logging level sits in a submenu before the help file.
      QMenu* logging = menu->addMenu(QStringLiteral("Logging"));
      for (const char* n : {"mnuLogNormal", "mnuLogVerbose"}) {
        QAction* a = logging->addAction(QLatin1String(n) == QLatin1String("mnuLogNormal") ? QStringLiteral("Normal")
                                                                                           : QStringLiteral("Verbose"));
        a->setObjectName(QLatin1String(n));
        a->setCheckable(true);
        actions_[QLatin1String(n)] = a;
      }
    }
    // The Bookmarks menu is remembered, and a separator follows "Modify Bookmarks..." so that step
    // 14 of InitForm adds the bookmark items below it.
    if (QLatin1String(item.name) == QLatin1String("mnuBookmarkEdit")) mnuBookmarkS = menu;
    QAction* a = menu->addAction(QString::fromLatin1(item.caption));
    a->setObjectName(QLatin1String(item.name));
    a->setShortcut(item.key);
    actions_[QLatin1String(item.name)] = a;
    if (QLatin1String(item.name) == QLatin1String("mnuBookmarkEdit")) menu->addSeparator();
  }
  // The Edit menu is hidden; its shortcut still works.
  menus[QStringLiteral("&Edit")]->menuAction()->setVisible(false);
  // Adding mnuSearch to the window itself lets Ctrl+F reach it while its own menu is hidden.
  addAction(Menu(QStringLiteral("mnuSearch")));
  Menu(QStringLiteral("mnuSPCSevere"))->setEnabled(false);
  // This matches gVerboseLog, which is false at every start.
  Menu(QStringLiteral("mnuLogNormal"))->setChecked(true);

  // The commands the shell owns.
  auto on = [this](const char* name, std::function<void()> f) {
    connect(Menu(QLatin1String(name)), &QAction::triggered, this, [f = std::move(f)] { f(); });
  };
  on("mnuDownload", [] { Services().warnings->GetWarnings(); });
  // Only sets the flag; the running update is what reads it.
  on("mnuStop", [] { gStopRequested = true; });
  on("mnuExit", [this] { RequestExit(); });
  on("mnuDownloadNtl", [] { Services().national->SPCDL(); });
  on("mnuDownloadTropical", [] { Services().national->TPCDL(); });
  on("mnuSPCSevere", [this] {
    // Tab index 1 is Storm Reports. Checking the national button fires the toggle that shows the
    // national box and hides the local one.
    SSTab1->setCurrentIndex(1);
    optStormReports[1]->setChecked(true);
  });
  // The two logging items are kept exclusive by hand; each one also sets gVerboseLog.
  on("mnuLogNormal", [this] {
    gVerboseLog = false;
    Menu("mnuLogNormal")->setChecked(true);
    Menu("mnuLogVerbose")->setChecked(false);
  });
  on("mnuLogVerbose", [this] {
    gVerboseLog = true;
    Menu("mnuLogNormal")->setChecked(false);
    Menu("mnuLogVerbose")->setChecked(true);
  });
  // The rest open windows of other parts of the program.
  for (const char* name : {"mnuRequest", "mnuSearch", "mnuOptLocal", "mnuOptAlarm", "mnuDisplay", "mnuNationalConfig",
                           "mnuTropicalConfig", "mnuBookmarkAdd", "mnuBookmarkEdit", "mnuEMWIN2", "mnuRapidcast",
                           "mnuGlossary", "mnuSafety", "mnuHelpFile", "mnuViewLog", "mnuWhatsnew", "mnuAbout",
                           "mnuChkUpdate"}) {
    // These items are passed to Run under their own object names.
    const QString n = QLatin1String(name);
    connect(Menu(n), &QAction::triggered, this, [this, n] { Run(n); });
  }

  // The tray menu.
  mnuTray = new QMenu(QStringLiteral("&Tray "), this);
  QAction* update = mnuTray->addAction(QStringLiteral("Update Warnings"));
  update->setObjectName(QStringLiteral("mnuUpdate"));
  mnuTray->addSeparator();
  QAction* maximize = mnuTray->addAction(QStringLiteral("Maximize"));
  maximize->setObjectName(QStringLiteral("mnuMaximize"));
  mnuTray->addSeparator();
  QAction* close = mnuTray->addAction(QStringLiteral("Exit Galecrest"));
  close->setObjectName(QStringLiteral("mnuMainClose"));
  // The default action (Maximize) is shown in bold in the tray menu.
  mnuTray->setDefaultAction(maximize);
  actions_[QStringLiteral("mnuUpdate")] = update;
  actions_[QStringLiteral("mnuMaximize")] = maximize;
  actions_[QStringLiteral("mnuMainClose")] = close;
  connect(update, &QAction::triggered, this, [] { Services().warnings->GetWarnings(); });
  // Opens the window on the Bulletins tab, neither minimised nor maximised.
  connect(maximize, &QAction::triggered, this, [this] { ShowOnFirstTab(); });
  connect(close, &QAction::triggered, this, [this] { RequestExit(); });
}

// Returns nullptr for a name that was never registered. The callers in this file dereference the
// result at once, so they rely on the name being registered.
QAction* MainWindow::Menu(const QString& name) const {
  auto it = actions_.find(name);
  return it == actions_.end() ? nullptr : it->second;
}

void MainWindow::Run(const QString& command) {
  auto it = commands.find(command);
  // An unknown name, or a command registered with an empty function, does nothing.
  if (it != commands.end() && it->second) it->second();
}

QStringList MainWindow::InitForm() {
  QStringList failed;
  // Every step runs, whatever happened to the earlier ones. A step that returns false or throws
  // adds its name to failed and logs an error entry numbered 1. For example, step 12 failing adds
  // "links" and logs "Step 12 (links) failed".
  auto step = [&failed](int number, const char* what, const std::function<bool()>& body) {
    bool ok = false;
    QString why;
    try {
      ok = body();
    } catch (const std::exception& e) {
      why = QString::fromLocal8Bit(e.what());
    }
    if (!ok) {
      failed << QString::fromLatin1(what);
      LogEvent(QStringLiteral("InitForm"), 1,
               QStringLiteral("Step %1 (%2) failed").arg(number).arg(QLatin1String(what)) +
                   (why.isEmpty() ? QString() : QStringLiteral(": ") + why));
    }
  };
  const QString section = QStringLiteral("Settings");

  step(1, "caption", [this] {
    setWindowTitle(QStringLiteral(" Galecrest V%1.%2").arg(kVersionMajor).arg(kVersionMinor));
    return true;
  });
  step(2, "bring to front", [this] {
    raise();
    return true;
  });
  step(3, "first tab", [this] {
    SSTab1->setCurrentIndex(0);
    // The tab control is made 8 px narrower than the window; a 780 px window gives 772 px.
    SSTab1->resize(width() - kTabTop, SSTab1->height());
    return true;
  });
  step(4, "product server", [] {
    gServerURLs[0] = PrimaryProductFolder();
    return true;
  });
  step(5, "regions", [this] {
    // Both state boxes get the same list of regions.
    for (QComboBox* box : cmbSWRState) box->addItems(ConditionsRegions());
    return true;
  });
  step(6, "tray icon", [this] {
    LoadTrayIcon();
    return true;
  });
  step(7, "status", [this] {
    SetStatus(QStringLiteral("Status: OK"));
    return true;
  });
  for (int panel = 0; panel < 2; ++panel) {
    // Panel 0 is steps 8 and 9 only by its index: panel 0 is step 8, panel 1 is step 9. Panel 0
    // reads "SWRState" and "SWRLoc"; panel 1 reads "SWRState2" and "SWRLoc2". The region defaults
    // to "Alabama".
    step(8 + panel, "current-conditions panel", [&, panel] {
      const QString suffix = panel == 0 ? QString() : QStringLiteral("2");
      cmbSWRState[panel]->setCurrentText(settings_.GetSetting(section, QStringLiteral("SWRState") + suffix,
                                                              QStringLiteral("Alabama")));
      // The list is refilled before the saved location is applied; doing it the other way round
      // would clear the saved choice.
      cmbSWRLoc[panel]->clear();
      cmbSWRLoc[panel]->addItems(Services().conditions->LocationsOfRegion(panel, cmbSWRState[panel]->currentText()));
      if (cmbSWRLoc[panel]->count() > 0) cmbSWRLoc[panel]->setCurrentIndex(0);
      // Without a saved location the region's first location stays chosen.
      const QString location = settings_.GetSetting(section, QStringLiteral("SWRLoc") + suffix, QString());
      if (!location.isEmpty()) cmbSWRLoc[panel]->setCurrentText(location);
      return true;
    });
  }
  // The folders are always read. The step fails only when EMWINVersions is not a number, and then
  // gEMWINVersions keeps its previous value.
  step(10, "EMWIN folders", [&] {
    gEMWINTextDir = settings_.GetSetting(section, QStringLiteral("EMWINTextDir"), DefaultEMWINTextDir());
    gEMWINGraphicsDir = settings_.GetSetting(section, QStringLiteral("EMWINGraphicsDir"), DefaultEMWINGraphicsDir());
    bool ok = false;
    const int versions = settings_.GetSetting(section, QStringLiteral("EMWINVersions"), QStringLiteral("1")).toInt(&ok);
    if (ok) gEMWINVersions = versions;
    return ok;
  });
  step(11, "forecast look-up", [&] {
    txtCityStateZip->setText(settings_.GetSetting(section, QStringLiteral("CityStZip"), QStringLiteral("New York, NY")));
    return true;
  });
  step(12, "links", [this] {
    const bool whole = LoadJumpmarks(JumpmarksPath(), gJumpmarks, settings_);
    // The captions are shown even when the load stopped early; links that were not reached keep
    // their earlier contents. The step then fails, through whole.
    for (int i = 0; i < kJumpmarkCount; ++i) cmdJumpmark[size_t(i)]->setText(gJumpmarks[size_t(i)].Caption);
    return whole;
  });
  step(13, "bookmark commands", [this] {
    // The bookmark commands start disabled until a product is shown.
    Menu(QStringLiteral("mnuBookmarkAdd"))->setEnabled(false);
    cmdBookmark->setEnabled(false);
    cmdRefresh->setEnabled(false);
    return true;
  });
  step(14, "bookmark menu", [this] {
    // The previous bookmark items are deleted first, so running the step again gives no
    // duplicates.
    for (QAction* a : mnuBookmark) delete a;
    mnuBookmark.clear();
    const QStringList captions = Services().library->BookmarkMenuCaptions();
    for (int i = 0; i < captions.size(); ++i) {
      QAction* a = mnuBookmarkS->addAction(captions[i]);
      a->setObjectName(QStringLiteral("mnuBookmark%1").arg(i));
      // Each item starts "mnuBookmark" followed by its position, through Run.
      connect(a, &QAction::triggered, this, [this, i] { Run(QStringLiteral("mnuBookmark%1").arg(i)); });
      mnuBookmark.push_back(a);
    }
    return true;
  });
  step(15, "satellite hot spots", [this] {
    auto rows = ReadSatelliteRegions(platform::programPath(QStringLiteral("satsites.txt")));
    // When satsites.txt cannot be read, 26 rows of four empty fields take its place, and the step
    // fails.
    SatelliteRegions = rows.value_or(std::vector<QStringList>(26, QStringList{"", "", "", ""}));
    return rows.has_value();
  });
  step(16, "radar hot spots", [this] {
    auto rows = ReadRadarSites(platform::programPath(QStringLiteral("nationalsites.txt")));
    // When nationalsites.txt cannot be read, there are no radar sites and the step fails.
    RadarSites = rows.value_or(std::vector<QStringList>());
    return rows.has_value();
  });
  step(17, "loop length", [this] {
    // Index 2 is "3 Hours".
    cmbLoop->setCurrentIndex(2);
    return true;
  });
  return failed;
}

void MainWindow::LoadTrayIcon() {
  // The tip is recorded even when there is no system tray, and then no icon is made.
  trayTip_ = QStringLiteral(" Status:OK ");
  if (!QSystemTrayIcon::isSystemTrayAvailable()) return;
  // The icon is created once and reused on later calls.
  if (!tray_) {
    tray_ = new QSystemTrayIcon(this);
    tray_->setContextMenu(mnuTray);
    connect(tray_, &QSystemTrayIcon::activated, this, &MainWindow::TrayActivated);
  }
  tray_->setIcon(windowIcon());
  tray_->setToolTip(trayTip_);
  tray_->show();
}

// True only when an icon was created and is currently shown; RemoveTrayIcon makes this false.
bool MainWindow::HasTray() const { return tray_ && tray_->isVisible(); }

void MainWindow::TrayActivated(QSystemTrayIcon::ActivationReason reason) {
  switch (reason) {
    // A double click also switches to the Bulletins tab, then restores the window like a single
    // click.
    case QSystemTrayIcon::DoubleClick:
      SSTab1->setCurrentIndex(0);
      [[fallthrough]];
    case QSystemTrayIcon::Trigger:
      setWindowState(windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized));
      show();
      raise();
      activateWindow();
      break;
    // Other activations are ignored; the context menu comes from setContextMenu.
    default:
      break;
  }
}

void MainWindow::SetTrayImage(MainImage image, const QString& tip) {
  // The tip is kept even without a tray icon.
  trayTip_ = tip;
  if (tray_) {
    tray_->setIcon(MainImageIcon(image));
    tray_->setToolTip(tip);
  }
}

void MainWindow::SetStatus(const QString& text) { statusPanel1_->setText(text); }
QString MainWindow::Status() const { return statusPanel1_->text(); }
void MainWindow::SetLastUpdated(const QString& text) { statusPanel2_->setText(text); }

void MainWindow::WriteSettings() {
  // The display lines are read back from the configuration file so that they are written again
  // unchanged alongside the current locations.
  const LocationDisplayLines display = config_file::ReadDisplayLines(config_file::ConfigPath());
  const int marine = settings_.GetSetting(QStringLiteral("Settings"), QStringLiteral("Marine"), QStringLiteral("0")).toInt();
  // "Status: OK" is shown only when the configuration file was written.
  if (config_file::WriteSettings(config_file::ConfigPath(), config_file::TempConfigPath(), gLocationSet, display,
                                 gEmailRecipients, marine, settings_))
    SetStatus(QStringLiteral("Status: OK"));
}

void MainWindow::RequestExit() { road_.RequestExit(); }

void MainWindow::ShowOnFirstTab() {
  setWindowState(windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized));
  SSTab1->setCurrentIndex(0);
  show();
  raise();
  activateWindow();
}

void MainWindow::ApplyStartupMode(bool minimised, bool tray) {
  // The window is hidden to the tray only if a tray icon is really showing.
  if (tray && HasTray()) {
    hide();
  } else if (minimised || tray) {
    // Without a tray the window could never come back once hidden: it starts minimised instead.
    showMinimized();
  }
}

void MainWindow::closeEvent(QCloseEvent* event) {
  if (ending_) {
    event->accept();
    return;
  }
  // The close box never closes the window by itself; the exit road decides. Only after EndProgram
  // has set ending_ is a close accepted.
  event->ignore();
  road_.QueryUnload(UnloadMode::CloseBox);
}

void MainWindow::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  if (event->type() == QEvent::WindowStateChange) {
    // Minimising while start-in-tray is chosen and a tray icon is showing hides the window to the
    // tray.
    if (isMinimized() && gStartInTray && HasTray()) hide();
    ArrangeTabs();
  } else if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
    // Activation stops the taskbar flash and repaints the warnings grid.
    scheduler_.FlashTimer().stop();
    WarningGrid->viewport()->update();
  }
}

void MainWindow::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  ArrangeTabs();
}

void MainWindow::ArrangeTabs() {
  // Guards calls that arrive before BuildTabs has made the tab control.
  if (!SSTab1 || !centralWidget()) return;
  const QSize area = centralWidget()->size();
  line1_->resize(area.width(), line1_->height());
  line2_->resize(area.width(), line2_->height());
  if (isMaximized()) {
    // Centred, keeping its size.
    SSTab1->move(area.width() / 2 - SSTab1->width() / 2, area.height() / 2 - SSTab1->height() / 2);
    scheduler_.FlashTimer().stop();
  } else if (!isMinimized()) {
    // Otherwise the tab control returns to its designed place below the lines. A minimised window
    // is left as it is.
    SSTab1->move(0, kTabTop);
    scheduler_.FlashTimer().stop();
  }
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  // The Delete key on the grid is consumed, so the grid itself never sees it.
  if (watched == WarningGrid && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
    Services().warnings->RemoveSelectedWarning();
    return true;
  }
  return QMainWindow::eventFilter(watched, event);
}

// The exit road's actions.

void MainWindow::HideWindow() {
  // A window hidden without a tray icon could not be brought back, so it is minimised instead.
  if (HasTray())
    hide();
  else
    showMinimized();  // without a tray a hidden window could never come back
}

void MainWindow::ReleaseHotSpots() {
  SatelliteRegions.clear();
  RadarSites.clear();
}

void MainWindow::StopPollingTimers() {
  scheduler_.MainTimer().stop();
  scheduler_.NationalTimer().stop();
  scheduler_.TropicalTimer().stop();
}

void MainWindow::StartShutdownTimer() { tmrShutdown_.start(); }
void MainWindow::StopShutdownTimer() { tmrShutdown_.stop(); }

// The texts in order: state 1, location 1, state 2, location 2.
QStringList MainWindow::PanelTexts() {
  return {cmbSWRState[0]->currentText(), cmbSWRLoc[0]->currentText(), cmbSWRState[1]->currentText(),
          cmbSWRLoc[1]->currentText()};
}

// The result is not used: SaveJumpmarks logs its own failure, and it leaves alone a URLS.ini that
// exists but cannot be read.
void MainWindow::SaveLinks() { SaveJumpmarks(JumpmarksPath(), gJumpmarks, settings_); }

void MainWindow::RemoveTrayIcon() {
  if (tray_) tray_->hide();
}

// Passed on by name; this does nothing if no command is registered under that name.
void MainWindow::UnloadOtherWindows() { Run(QStringLiteral("UnloadOtherWindows")); }

void MainWindow::ReleaseSettings() { Run(QStringLiteral("ReleaseSettings")); }

void MainWindow::EndProgram() {
  // Set before close() so that closeEvent accepts this close instead of handing it back to the
  // exit road.
  ending_ = true;
  close();
  QCoreApplication::quit();
}

/*
 * Builds and runs the main window: six tabs of controls, the menu bar, the tray icon and a
 * wrapping status line. Bind ties buttons and menu items to Command values and records them in
 * bound_. A control is enabled only while its command is installed in the CommandTable and the
 * window's stateEnabled_ flag allows it; UpdateEnabled reapplies this whenever either changes. The
 * constructor hands the built controls to the tab hooks and registers the window as the frame.
 * InitForm then fills the controls from settings and files in numbered steps. Closing goes through
 * road_ until EndProgram sets ending_.
 */
#include "main_window.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontMetrics>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QTextEdit>
#include <QTextLayout>
#include <QVBoxLayout>
#include <QtMath>

#include <algorithm>
#include <exception>

#include "platform/file_roads.h"
#include "platform/program_folder.h"
#include "platform/system_info.h"
#include "shell/commands.h"
#include "shell/config_file.h"
#include "shell/configuration.h"
#include "shell/hot_spots.h"
#include "shell/jumpmarks.h"
#include "shell/log.h"
#include "shell/program_settings.h"
#include "shell/program_state.h"
#include "shell/reg_settings.h"
#include "shell/settings_schema.h"
#include "shell/system_routines.h"
#include "shell/windows/image_catalogue.h"
#include "version.h"

namespace {

// The tab control's designed size and place, in pixels (8 px is 120 twips).
constexpr int kTabWidth = 780;
constexpr int kTabHeight = 540;
constexpr int kTabTop = 8;

}  // namespace

namespace {
// Each hook lives in a function-local static, so it can be set before any window exists. The
// constructor calls it only if it is set, so a hook set after construction does not reach that
// window.
std::function<void(ConditionsTab&)>& ConditionsHook() {
  static std::function<void(ConditionsTab&)> hook;
  return hook;
}
}  // namespace

// Each of the four setters replaces any hook set before it.
void SetConditionsTabHook(std::function<void(ConditionsTab&)> hook) { ConditionsHook() = std::move(hook); }

namespace {
std::function<void(BulletinsTab&)>& BulletinsHook() {
  static std::function<void(BulletinsTab&)> hook;
  return hook;
}
}  // namespace

void SetBulletinsTabHook(std::function<void(BulletinsTab&)> hook) { BulletinsHook() = std::move(hook); }

namespace {
// A control with its object name.
template <typename W>
W* named(W* widget, const QString& name) {
  // Returning the widget lets creating, naming and placing a control fit in one expression. These
  // object names are what findChild and findChildren look up later, for example cmdHWR0 in
  // ApplyDataSource or the menu names in SetMenuItemEnabled.
  widget->setObjectName(name);
  return widget;
}

std::function<void(TextDataTab&)>& TextDataHook() {
  static std::function<void(TextDataTab&)> hook;
  return hook;
}
}  // namespace

void SetTextDataTabHook(std::function<void(TextDataTab&)> hook) { TextDataHook() = std::move(hook); }

namespace {
std::function<void(GraphicalTab&)>& GraphicalHook() {
  static std::function<void(GraphicalTab&)> hook;
  return hook;
}
}  // namespace

void SetGraphicalTabHook(std::function<void(GraphicalTab&)> hook) { GraphicalHook() = std::move(hook); }

namespace {

// The status line's text, plain, broken between words and, where a word is
// wider than the line, inside it, so that a long text shows (a failure
// names what failed) on the lines it needs, up to kMaxLines: what goes
// beyond ends the last line with an ellipsis (the tip holds it whole).
class StatusText : public QLabel {
 public:
  using QLabel::QLabel;
  static constexpr int kMaxLines = 4;
  // Lays the text out at the width left inside the margins. It returns the height of the shown
  // lines, at least one font line, plus the top and bottom margins. FitStatusLine uses this as the
  // panel's minimum height.
  int heightForWidth(int width) const override {
    const QMargins m = contentsMargins();
    return qMax(fontMetrics().height(), qCeil(Lay(width - m.left() - m.right()).height)) + m.top() + m.bottom();
  }
  QSize minimumSizeHint() const override {
    // About eight average characters wide and one line tall. The status bar can therefore narrow
    // the panel and let its text wrap, instead of the text forcing the window wider.
    const QMargins m = contentsMargins();
    return QSize(fontMetrics().averageCharWidth() * 8, fontMetrics().height()) +
           QSize(m.left() + m.right(), m.top() + m.bottom());
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const QRect area = contentsRect();
    QTextLayout layout(text(), font());
    // The painter draws from the layout Lay filled itself, so the lines painted are exactly the
    // ones measured.
    const Laid laid = Lay(area.width(), &layout);
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    // The lines are centred vertically when the area is taller than they need. When it is shorter,
    // they start at the top.
    const QPointF origin(area.left(), area.top() + qMax(0.0, (area.height() - laid.height) / 2));
    for (int i = 0; i < laid.lines; ++i) {
      const QTextLine line = layout.lineAt(i);
      // Every line is drawn as laid out, except a last line that has more text after it.
      if (i + 1 < laid.lines || !laid.cut) {
        line.draw(&painter, origin);
        continue;
      }
      // On a cut last line, the text from that line's start onward is taken, and simplified()
      // collapses its line breaks and runs of spaces. It is then elided to the width with an
      // ellipsis and drawn on the line's baseline.
      const QString rest = text().mid(line.textStart()).simplified();
      painter.setFont(font());
      painter.drawText(origin + QPointF(0, line.y() + line.ascent()),
                       fontMetrics().elidedText(rest, Qt::ElideRight, qMax(1, area.width())));
    }
  }

 private:
  struct Laid {
    // The summed heights of the shown lines.
    qreal height = 0;
    int lines = 0;     // the lines shown
    bool cut = false;  // the text goes on past the last of them
  };
  // The text laid out at the width (into layout, when given); the room it
  // takes and the lines shown.
  Laid Lay(int width, QTextLayout* into = nullptr) const {
    QTextLayout own(text(), font());
    // With into null, the local layout is measured and thrown away. Otherwise the caller's layout
    // keeps the lines for painting.
    QTextLayout& layout = into ? *into : own;
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    Laid laid;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
      // A line past kMaxLines is created only to learn that text remains; the loop then marks the
      // text cut and stops. For example, a text needing six lines gives lines = 4, cut = true and
      // the height of the first four lines.
      if (laid.lines == kMaxLines) {
        laid.cut = true;
        break;
      }
      // The width is kept at 1 or more, so a panel squeezed to nothing still lays out.
      line.setLineWidth(qMax(1, width));
      line.setPosition(QPointF(0, laid.height));
      laid.height += line.height();
      ++laid.lines;
    }
    layout.endLayout();
    return laid;
  }
};

}  // namespace

// The scheduler's three callbacks work as follows. A failure text becomes the WarningCheck
// standing failure. A connection change holds or releases the downloads through
// HoldDownloadsWhileOffline. The third calls QApplication::alert with no timeout, which flashes
// the window until it is activated.
MainWindow::MainWindow(CRegSettings& settings, CommandTable& commands, QWidget* parent)
    : QMainWindow(parent),
      settings_(settings),
      commands_(commands),
      // The main timer speaks only when it cannot start a check (the
      // computer is offline): as a check that failed, until one succeeds.
      scheduler_(
          PollingScheduler::Window{[this](const QString& t) { SetFailure(StandingFailure::WarningCheck, t); },
                                   [this](bool on) { HoldDownloadsWhileOffline(!on); },
                                   [this] { QApplication::alert(this, 0); }},
          [] { return GetConnectionState(); }, this),
      road_(*this, settings) {
  setObjectName(QStringLiteral("frmMain"));
  setWindowIcon(MainImageIcon(MainImage::Program));
  // URLS.ini not read yet: the exit leaves it as it is until the
  // initialisation reads it.
  gJumpmarksFile = platform::UserFile();
  // Every command starts allowed by the window. A control still stays disabled until its command
  // is installed in the table, because UpdateEnabled needs both.
  stateEnabled_.fill(true);
  tmrShutdown_.setInterval(100);
  // While it runs, the shutdown timer gives the exit road one tick every 100 ms.
  // StartShutdownTimer and StopShutdownTimer start and stop it.
  connect(&tmrShutdown_, &QTimer::timeout, this, [this] { road_.ShutdownTick(); });
  BuildTabs();
  BuildMenus();
  statusPanel1_ = new StatusText(this);
  statusPanel1_->setObjectName(QStringLiteral("StatusBar1Panel1"));
  statusPanel1_->setTextFormat(Qt::PlainText);  // status texts can name files
  statusPanel1_->installEventFilter(this);      // its width decides the lines it needs
  statusPanel2_ = new QLabel(QStringLiteral("Last Updated: "), this);
  statusPanel2_->setObjectName(QStringLiteral("StatusBar1Panel2"));
  statusPanel2_->setTextFormat(Qt::PlainText);
  statusBar()->addWidget(statusPanel1_, 1);
  statusBar()->addPermanentWidget(statusPanel2_);
  // Sized so the 540-pixel tab control and its 8-pixel top offset fit between the menu bar and the
  // status bar at their hinted heights. For example, a 20-pixel menu bar and a 22-pixel status bar
  // give 780 × 590.
  resize(kTabWidth, kTabHeight + kTabTop + menuBar()->sizeHint().height() + statusBar()->sizeHint().height());

  // The window's own command; the national text cycle enables it.
  commands_.Install(Command::NationalStormReports, [this](int) { ShowNationalStormReports(); });
  SetCommandEnabled(Command::NationalStormReports, false);
  SetCommandEnabled(Command::RemoveWarning, false);  // until a row is chosen
  if (BulletinsHook()) {
    // The bulletins bundle is built here from members set by BuildTabs. The other three tabs'
    // bundles are members filled while their tabs were built.
    BulletinsTab tab{this, WarningGrid, bulletinsTitles_, cmdRemove_, cmdMap_, rtfLSR, rtfSTADTS};
    BulletinsHook()(tab);
  }
  if (TextDataHook()) TextDataHook()(textTab_);
  if (GraphicalHook()) GraphicalHook()(graphicalTab_);
  if (ConditionsHook()) ConditionsHook()(conditionsTab_);
  // From here on, a change in the command table updates the bound controls.
  connect(&commands_, &CommandTable::changed, this, &MainWindow::UpdateEnabled);
  // The loop brings every command's controls in line once. A command installed before the
  // connection sent no signal this window received.
  for (int c = 0; c < kCommandCount; ++c) UpdateEnabled(Command(c));
  // Registers the window as what Frame() returns, which Instance casts back to MainWindow.
  SetFrame(this);
  // Settings the store has not taken yet (said before the window was there).
  SetFailure(StandingFailure::Settings, settings_.StatusWord());
  // What the last run's end could not save, once the window's start has run.
  QMetaObject::invokeMethod(
      this, [this] { SetLostSettingsNote(settings_.NotSavedAtLastEndNote()); }, Qt::QueuedConnection);
}

MainWindow::~MainWindow() {
  // Undoes the constructor's SetFrame and Install: the frame is cleared, then the command this
  // window installed is removed.
  SetFrame(nullptr);
  commands_.Remove(Command::NationalStormReports);
}

// The tabs are added in this order: Bulletins, Storm Reports, Current Conditions, Text Data,
// Graphical Data, Jumpmarks/News. ShowBulletins, ShowNationalStormReports, the tray and InitForm
// select tabs by index 0 and 1, so this order must hold for those two.
void MainWindow::BuildTabs() {
  auto* surface = new QWidget(this);
  setCentralWidget(surface);
  line1_ = new QFrame(surface);
  line1_->setFrameShape(QFrame::HLine);
  line1_->setGeometry(0, 0, kTabWidth, 2);
  line2_ = new QFrame(surface);
  line2_->setFrameShape(QFrame::HLine);
  // Two 2-pixel horizontal rules at the top of the surface. ArrangeTabs widens them to the window.
  line2_->setGeometry(0, 3, kTabWidth, 2);
  SSTab1 = new QTabWidget(surface);
  SSTab1->setObjectName(QStringLiteral("SSTab1"));
  // The tab control has a fixed geometry rather than a layout; ArrangeTabs moves it as the window
  // changes state.
  SSTab1->setGeometry(0, kTabTop, kTabWidth, kTabHeight);

  // Bulletins: the warnings grid and its buttons.
  auto* bulletins = new QWidget;
  auto* bl = new QVBoxLayout(bulletins);
  bulletinsTitles_ = named(new QLabel(bulletins), QStringLiteral("lblWarningTitles"));
  bl->addWidget(bulletinsTitles_);
  WarningGrid = named(new QTableView(bulletins), QStringLiteral("WarningGrid"));
  WarningGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
  WarningGrid->setSelectionMode(QAbstractItemView::SingleSelection);
  WarningGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // The grid selects one whole row and allows no editing. The event filter turns the Delete key
  // into RemoveWarning.
  WarningGrid->installEventFilter(this);
  bl->addWidget(WarningGrid);
  auto* buttons = new QHBoxLayout;
  auto* cmdUpdate = named(new QPushButton(QStringLiteral("Update")), QStringLiteral("cmdUpdate"));
  cmdRemove_ = named(new QPushButton(QStringLiteral("Delete")), QStringLiteral("cmdRemove"));
  cmdMap_ = named(new QPushButton(QStringLiteral("Real-Time Watch/Warning Map Display")), QStringLiteral("cmdMap"));
  for (QPushButton* b : {cmdUpdate, cmdRemove_, cmdMap_}) buttons->addWidget(b);
  buttons->addStretch();
  bl->addLayout(buttons);
  Bind(cmdUpdate, Command::ManualUpdate);
  Bind(cmdRemove_, Command::RemoveWarning);
  Bind(cmdMap_, Command::OpenMap);
  SSTab1->addTab(bulletins, QStringLiteral("Bulletins"));

  // Storm Reports: local and national reports, one shown at a time.
  auto* reports = new QWidget;
  auto* rl = new QVBoxLayout(reports);
  auto* choice = new QHBoxLayout;
  optStormReports[0] =
      named(new QRadioButton(QStringLiteral("Local Storm Reports")), QStringLiteral("optStormReports0"));
  optStormReports[1] =
      named(new QRadioButton(QStringLiteral("National Storm Reports")), QStringLiteral("optStormReports1"));
  // The local reports start selected, which is why rtfSTADTS is hidden below.
  optStormReports[0]->setChecked(true);
  choice->addWidget(optStormReports[0]);
  choice->addWidget(optStormReports[1]);
  choice->addStretch();
  rl->addLayout(choice);
  rtfLSR = named(new QTextEdit, QStringLiteral("rtfLSR"));
  rtfSTADTS = named(new QTextEdit, QStringLiteral("rtfSTADTS"));
  for (QTextEdit* t : {rtfLSR, rtfSTADTS}) {
    t->setReadOnly(true);
    t->setAcceptRichText(false);  // reports are plain text
    t->setFontFamily(QStringLiteral("Monospace"));
    rl->addWidget(t);
  }
  rtfSTADTS->hide();
  auto* cmdPrintLSR = named(new QPushButton(QStringLiteral("&Print")), QStringLiteral("cmdPrintLSR"));
  choice->addWidget(cmdPrintLSR);
  Bind(cmdPrintLSR, Command::PrintStormReports);
  // Each box's pop-up menu holds "&Copy": its selected text onto the clipboard.
  const struct {
    QTextEdit* box;
    const char* menu;
    const char* item;
  } popups[] = {{rtfLSR, "mnuLSREdit", "mnuLSRCopy"}, {rtfSTADTS, "mnuSTADTSEdit", "mnuSTADTSCopy"}};
  for (const auto& p : popups) {
    auto* menu = named(new QMenu(QStringLiteral("&Edit"), this), QLatin1String(p.menu));
    QAction* copy = AddAction(menu, p.item, QStringLiteral("&Copy"));
    QTextEdit* box = p.box;
    connect(copy, &QAction::triggered, this, [box] {
      QClipboard* clipboard = QGuiApplication::clipboard();
      clipboard->clear();
      // QTextCursor::selectedText marks line breaks with U+2029. They are turned into newlines so
      // the copied text keeps its lines elsewhere.
      clipboard->setText(box->textCursor().selectedText().replace(QChar(0x2029), QLatin1Char('\n')));
    });
    box->setContextMenuPolicy(Qt::CustomContextMenu);
    // The request position is in viewport coordinates, so it is mapped from the viewport to place
    // the menu under the pointer.
    connect(box, &QWidget::customContextMenuRequested, this,
            [box, menu](const QPoint& at) { menu->popup(box->viewport()->mapToGlobal(at)); });
  }
  // Only the local button is connected. Both buttons are auto-exclusive in the same tab, so
  // checking the national one unchecks the local one, and toggled(false) swaps the boxes.
  connect(optStormReports[0], &QRadioButton::toggled, this, [this](bool local) {
    rtfLSR->setVisible(local);
    rtfSTADTS->setVisible(!local);
  });
  SSTab1->addTab(reports, QStringLiteral("Storm Reports"));

  BuildConditionsTab();

  // Text Data: the product viewer.
  auto* text = new QWidget;
  auto* tl = new QVBoxLayout(text);
  auto* request = new QHBoxLayout;
  request->addWidget(named(new QLabel(QStringLiteral("Request:")), QStringLiteral("Label13")));
  auto* txtRequest = named(new QLineEdit, QStringLiteral("txtRequest"));
  txtRequest->setMaxLength(8);
  txtRequest->setFont(QFont(QStringLiteral("Arial")));
  // The request takes at most eight characters. The box is as wide as eight W's in its font plus
  // 12 pixels.
  txtRequest->setFixedWidth(QFontMetrics(txtRequest->font()).horizontalAdvance(QStringLiteral("WWWWWWWW")) + 12);
  txtRequest->setToolTip(
      QStringLiteral("If you know a product's EMWIN header, type it here. Otherwise click the browser"));
  request->addWidget(txtRequest);
  // The request and its versions on the first row, what to do with the
  // viewer on the second.
  auto* actions = new QHBoxLayout;
  QHBoxLayout* row = request;
  // The lambda adds each button to row, which it captures by reference. row switches from the
  // request row to the actions row before Clear, so the buttons from Clear onward land on the
  // second row.
  auto button = [&](const char* name, const QString& caption, const QString& tip) {
    auto* b = named(new QPushButton(caption), QLatin1String(name));
    b->setToolTip(tip);
    b->setAutoDefault(false);
    row->addWidget(b);
    return b;
  };
  auto* cmdBrowser =
      button("cmdBrowser", QStringLiteral("&Browser..."), QStringLiteral("Click Here to view the browser"));
  auto* cmdRefresh =
      button("cmdRefresh", QStringLiteral("Refresh"), QStringLiteral("Check for an updated version of this product"));
  auto* cmdPrevious = button("cmdPrevious", QStringLiteral("<"), QStringLiteral("View Pervious Version"));
  auto* cmdNext = button("cmdNext", QStringLiteral(">"), QStringLiteral("View Next Version"));
  auto* cmdLatest = button("cmdLatest", QStringLiteral(">>|"), QStringLiteral("View Latest Version"));
  for (QPushButton* b : {cmdPrevious, cmdNext, cmdLatest})
    b->setFixedWidth(b->fontMetrics().horizontalAdvance(QStringLiteral(">>|")) + 24);
  request->addStretch();
  row = actions;
  auto* cmdClear = button("cmdClear", QStringLiteral("Clear"), QStringLiteral("Clear Textbox"));
  auto* cmdPrint = button("cmdPrint", QStringLiteral("Print"), QStringLiteral("Print Entire Textbox"));
  cmdBookmark = button("cmdBookmark", QStringLiteral("Bookmark"), QStringLiteral("Click to Add Product to Bookmarks"));
  auto* Command1 = button("Command1", QStringLiteral("Find..."), QStringLiteral("Find Text"));
  auto* chkAccum = named(new QCheckBox(QStringLiteral("Accumulate")), QStringLiteral("chkAccum"));
  chkAccum->setToolTip(
      QStringLiteral("If checked, all text will remain in the viewer. Otheriwse, it will clear "
                     "before each product that is loaded"));
  actions->addWidget(chkAccum);
  actions->addStretch();
  tl->addLayout(request);
  tl->addLayout(actions);
  for (QPushButton* b : {cmdPrevious, cmdNext, cmdLatest}) {
    b->setEnabled(false);
    // The version buttons start disabled and are shown only for the EmwinReceiver data source.
    // ApplyDataSource updates this when the source changes.
    b->setVisible(Options().dataSource == DataSource::EmwinReceiver);
  }
  Bind(cmdBrowser, Command::OpenBrowser);
  Bind(cmdRefresh, Command::RefreshProduct);
  Bind(cmdBookmark, Command::BookmarkAdd);
  Bind(Command1, Command::Find);
  SetCommandEnabled(Command::BookmarkAdd, false);  // until a product is shown

  auto* info = new QHBoxLayout;
  info->addWidget(named(new QLabel(QStringLiteral(
                            "To Request a product, either type the EMWIN header in the Request Box or Click Browser")),
                        QStringLiteral("Label14")));
  info->addStretch();
  auto* currentBox = named(new QFrame, QStringLiteral("CurrentBox"));
  currentBox->setFixedSize(14, 14);
  currentBox->setFrameShape(QFrame::Box);
  currentBox->setAutoFillBackground(true);
  currentBox->hide();
  auto* lblCurrent = named(new QLabel, QStringLiteral("lblCurrent"));
  lblCurrent->setFont(QFont(QStringLiteral("Arial")));
  lblCurrent->hide();
  auto* lblVersion = named(new QLabel, QStringLiteral("lblVersion"));
  // These go after the stretch on the actions row, so they sit at its right end.
  actions->addWidget(lblVersion);
  actions->addWidget(currentBox);
  actions->addWidget(lblCurrent);
  tl->addLayout(info);

  auto* rtfEMWIN = named(new QTextEdit, QStringLiteral("rtfEMWIN"));
  rtfEMWIN->setReadOnly(true);
  rtfEMWIN->setAcceptRichText(false);
  rtfEMWIN->setFont(QFont(QStringLiteral("Courier New")));
  rtfEMWIN->setLineWrapMode(QTextEdit::NoWrap);
  tl->addWidget(rtfEMWIN);
  auto* emwinEdit = named(new QMenu(QStringLiteral("&Edit"), this), QStringLiteral("mnuEMWINEdit"));
  QAction* emwinCopy = AddAction(emwinEdit, "mnuEMWINCopy", QStringLiteral("&Copy"));
  auto copyViewer = [rtfEMWIN] {
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(rtfEMWIN->textCursor().selectedText().replace(QChar(0x2029), QLatin1Char('\n')));
  };
  connect(emwinCopy, &QAction::triggered, this, copyViewer);
  rtfEMWIN->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(rtfEMWIN, &QWidget::customContextMenuRequested, this,
          [rtfEMWIN, emwinEdit](const QPoint& at) { emwinEdit->popup(rtfEMWIN->viewport()->mapToGlobal(at)); });
  // Kept so that the Edit menu's hidden Copy action, with its Ctrl+C shortcut, copies the viewer's
  // selection.
  copyViewer_ = copyViewer;

  // The bundle passed to the Text Data hook in the constructor.
  textTab_ = TextDataTab{this,      SSTab1,   txtRequest, rtfEMWIN,   chkAccum,   cmdPrevious, cmdNext,
                         cmdLatest, cmdClear, cmdPrint,   currentBox, lblCurrent, lblVersion};
  SSTab1->addTab(text, QStringLiteral("Text Data"));

  BuildGraphicalTab();
  BuildLinksTab();
}

// Graphical Data: the radar and satellite maps with their options, and the
// local forecast look-up.
void MainWindow::BuildGraphicalTab() {
  auto* graphics = new QWidget;
  auto* gl = new QGridLayout(graphics);
  gl->setContentsMargins(6, 4, 6, 4);
  gl->setVerticalSpacing(2);
  // The pictures are loaded by InitForm.
  auto picture = [this](const char* name, QSize drawn) {
    auto* box = named(new QLabel, QLatin1String(name));
    box->setFrameShape(QFrame::Box);
    box->setLineWidth(1);
    box->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    box->setFixedSize(drawn + QSize(2, 2));
    box->setMouseTracking(true);
    return box;
  };
  // Each call makes one exclusive group whose ids run 0, 1, …. Each button's "Tag" property holds
  // the second string of its pair, and object names are the name plus the index, such as
  // optRadType3. The first button starts checked, so the list must not be empty.
  auto options = [this](QVBoxLayout* into, const char* name, const QList<QPair<QString, QString>>& captionsAndTags) {
    QList<QRadioButton*> buttons;
    auto* group = new QButtonGroup(this);
    for (int i = 0; i < captionsAndTags.size(); ++i) {
      auto* b =
          named(new QRadioButton(captionsAndTags[i].first), QStringLiteral("%1%2").arg(QLatin1String(name)).arg(i));
      b->setProperty("Tag", captionsAndTags[i].second);
      group->addButton(b, i);
      into->addWidget(b);
      buttons << b;
    }
    buttons.first()->setChecked(true);
    return buttons;
  };

  // Radar: 5115 x 3375 twips.
  auto* radar = new QGroupBox(QStringLiteral("Doppler Radar (From NWS)"));
  auto* rl = new QHBoxLayout(radar);
  rl->setContentsMargins(6, 2, 6, 2);
  // 341 × 225 pixels is 5115 × 3375 twips at 15 twips to the pixel, the same ratio as the tab
  // constants.
  graphicalTab_.imgRad = picture("imgRad", QSize(341, 225));
  rl->addWidget(graphicalTab_.imgRad, 0, Qt::AlignTop);
  auto* radarOptions = new QVBoxLayout;
  radarOptions->setSpacing(0);
  graphicalTab_.optRadType = options(radarOptions, "optRadType",
                                     {{QStringLiteral("Base Reflectivity"), QStringLiteral("N0R")},
                                      {QStringLiteral("Base Reflectivity - Long Range"), QStringLiteral("N0Z")},
                                      {QStringLiteral("Composite Reflectivity"), QStringLiteral("NCR")},
                                      {QStringLiteral("Base Velocity"), QStringLiteral("N0V")},
                                      {QStringLiteral("Storm Relative Velocity"), QStringLiteral("N0S")},
                                      {QStringLiteral("One Hour Precipitation "), QStringLiteral("N1P")},
                                      {QStringLiteral("Storm Total Precipitation"), QStringLiteral("NTP")}});
  radarOptions->addSpacing(8);
  graphicalTab_.optRadLoop = options(
      radarOptions, "optRadLoop", {{QStringLiteral("Latest Image"), QString()}, {QStringLiteral("Loop"), QString()}});
  radarOptions->addStretch();
  rl->addLayout(radarOptions);

  // Satellite: 3990 x 2280 twips.
  auto* satellite = new QGroupBox(QStringLiteral("Satellite/Obs Data (Courtesy of UCAR and NOAA)"));
  auto* sl = new QHBoxLayout(satellite);
  sl->setContentsMargins(6, 2, 6, 2);
  // 266 × 152 pixels is 3990 × 2280 twips at 15 twips to the pixel.
  graphicalTab_.imgSat = picture("imgSat", QSize(266, 152));
  sl->addWidget(graphicalTab_.imgSat, 0, Qt::AlignTop);
  auto* satOptions = new QVBoxLayout;
  satOptions->setSpacing(0);
  graphicalTab_.optSat = options(satOptions, "optSat",
                                 {{QStringLiteral("Visible"), QStringLiteral("vis")},
                                  {QStringLiteral("IR Color"), QStringLiteral("ir")},
                                  {QStringLiteral("IR Black/White"), QStringLiteral("irbw")},
                                  {QStringLiteral("Water Vapor *"), QStringLiteral("wv")},
                                  {QStringLiteral("Shortwave IR *"), QStringLiteral("nir")},
                                  {QStringLiteral("Station Plots"), QStringLiteral("sfc")}});
  satOptions->addWidget(named(new QLabel(QStringLiteral("* = Entire US Only.")), QStringLiteral("Label4")));
  auto* loops = new QVBoxLayout;
  graphicalTab_.optLoop = options(loops, "optLoop",
                                  {{QStringLiteral("Latest Image"), QStringLiteral("small")},
                                   {QStringLiteral("Loop (Small Size)"), QStringLiteral("small")},
                                   {QStringLiteral("Loop (Large Size)"), QStringLiteral("large")}});
  graphicalTab_.lblLoop = named(new QLabel(QStringLiteral("Loop Duration:")), QStringLiteral("lblLoop"));
  cmbLoop = named(new QComboBox, QStringLiteral("cmbLoop"));
  // Index i holds i + 1 hours, from "1 Hour" to "12 Hours". InitForm selects index 2, three hours.
  for (int h = 1; h <= 12; ++h) cmbLoop->addItem(h == 1 ? QStringLiteral("1 Hour") : QStringLiteral("%1 Hours").arg(h));
  graphicalTab_.cmbLoop = cmbLoop;
  graphicalTab_.lblLoop->hide();
  cmbLoop->hide();
  loops->addWidget(graphicalTab_.lblLoop);
  loops->addWidget(cmbLoop);
  loops->addStretch();
  auto* satColumns = new QHBoxLayout;
  satColumns->addLayout(satOptions);
  satColumns->addLayout(loops);
  sl->addLayout(satColumns);

  // The local forecast look-up.
  auto* local = new QHBoxLayout;
  local->addWidget(
      named(new QLabel(QStringLiteral("Local Forecast by \"City, St\" or Zip Code")), QStringLiteral("Label1")));
  txtCityStateZip = named(new QLineEdit, QStringLiteral("txtCityStateZip"));
  txtCityStateZip->setMinimumWidth(200);
  local->addWidget(txtCityStateZip);
  auto* cmdGo = named(new QPushButton(QStringLiteral("Get Forecast")), QStringLiteral("cmdGo"));
  cmdGo->setAutoDefault(false);
  local->addWidget(cmdGo);
  local->addStretch();
  Bind(cmdGo, Command::ForecastLookup);
  graphicalTab_.txtCityStateZip = txtCityStateZip;

  gl->addWidget(radar, 0, 0);
  gl->addWidget(satellite, 1, 0);
  gl->addLayout(local, 2, 0);
  // Row 3 takes the spare height, which keeps the three filled rows at the top.
  gl->setRowStretch(3, 1);
  graphicalTab_.window = this;
  // Points at cmdNews, which BuildLinksTab fills after this. The constructor's hook runs after
  // both, so it sees the five buttons.
  graphicalTab_.cmdNews = &cmdNews;
  SSTab1->addTab(graphics, QStringLiteral("Graphical Data"));
}

// Jumpmarks/News: the 20 link buttons, each with its "!" editor button, and
// the news buttons.
void MainWindow::BuildLinksTab() {
  auto* links = new QWidget;
  auto* ll = new QGridLayout(links);
  auto* label18 = named(
      new QLabel(
          QStringLiteral("Click any link below to jump to that web site. Click a \"!\" to change the associated link")),
      QStringLiteral("Label18"));
  ll->addWidget(label18, 0, 0, 1, 4);
  auto heading = [](const QString& text) {
    auto* l = new QLabel(text);
    QFont bold = l->font();
    bold.setBold(true);
    l->setFont(bold);
    return l;
  };
  ll->addWidget(heading(QStringLiteral("Current Weather/Forecast Links")), 1, 0, 1, 2);
  ll->addWidget(heading(QStringLiteral("Severe Weather/Tropical Links")), 1, 2, 1, 2);
  for (int i = 0; i < kJumpmarkCount; ++i) {
    auto* link = named(new QPushButton, QStringLiteral("cmdJumpmark%1").arg(i));
    auto* change = named(new QPushButton(QStringLiteral("!")), QStringLiteral("cmdLinkChange%1").arg(i));
    change->setFixedWidth(24);
    change->setToolTip(QStringLiteral("Click Here To Change This Link"));
    // The first ten links fill rows 2 to 11 in columns 0–1, and the next ten fill the same rows in
    // columns 2–3. For example, i = 13 goes to row 5, columns 2 and 3. Both buttons pass i to
    // their commands.
    ll->addWidget(link, 2 + i % 10, (i / 10) * 2);
    ll->addWidget(change, 2 + i % 10, (i / 10) * 2 + 1);
    // Index i of cmdJumpmark matches index i of gJumpmarks, whose captions InitForm writes onto
    // these buttons.
    cmdJumpmark.push_back(link);
    Bind(link, Command::OpenJumpmark, i);
    Bind(change, Command::EditJumpmark, i);
  }
  auto* news = new QGroupBox(QStringLiteral("National News Links"));
  auto* nl = new QHBoxLayout(news);
  for (int i = 0; i < 5; ++i) {
    auto* b = named(new QPushButton, QStringLiteral("cmdNews%1").arg(i));
    nl->addWidget(b);
    Bind(b, Command::OpenNews, i);
    cmdNews.push_back(b);
  }
  // The news group goes below the last link row, 11, and row 13 takes the spare height.
  ll->addWidget(news, 12, 0, 1, 4);
  ll->setRowStretch(13, 1);
  SSTab1->addTab(links, QStringLiteral("Jumpmarks/News"));
}

QAction* MainWindow::AddAction(QMenu* menu, const char* name, const QString& caption, QKeySequence key) {
  QAction* a = menu->addAction(caption);
  // The object name is what SetMenuItemEnabled and MenuItemEnabled look up.
  a->setObjectName(QLatin1String(name));
  a->setShortcut(key);
  return a;
}

void MainWindow::BuildMenus() {
  auto menu = [this](const QString& caption) { return menuBar()->addMenu(caption); };
  // Wraps single keys and modifier combinations alike into a QKeySequence.
  const auto Key = [](auto k) { return QKeySequence(k); };

  QMenu* file = menu(QStringLiteral("&File"));
  Bind(AddAction(file, "mnuDownload", QStringLiteral("Manual Bulletin &Update"), Key(Qt::Key_F1)),
       Command::ManualUpdate);
  // Stop is not bound, so command state never disables it; it calls RequestStop directly.
  connect(AddAction(file, "mnuStop", QStringLiteral("&Stop Bulletin Update"), Key(Qt::Key_F5)), &QAction::triggered,
          this, [] { RequestStop(); });
  Bind(AddAction(file, "mnuRequest", QStringLiteral("Open Text &Browser..."), Key(Qt::CTRL | Qt::Key_B)),
       Command::OpenBrowser);
  Bind(AddAction(file, "mnuPrintSummary", QStringLiteral("&Print Bulletin Summary...")), Command::PrintSummary);
  Bind(AddAction(file, "mnuStatus", QStringLiteral("Galecrest Status Message")), Command::StatusMessage);
  Bind(AddAction(file, "mnuMap", QStringLiteral("View Real-Time Watch/Warning& Display")), Command::OpenMap);
  Bind(AddAction(file, "mnuNWSTG", QStringLiteral("NWS Communications Status")), Command::NwsStatus);
  connect(AddAction(file, "mnuExit", QStringLiteral("E&xit"), Key(Qt::Key_F4)), &QAction::triggered, this,
          [this] { RequestExit(); });

  // The Edit menu is hidden; its shortcut still works.
  QMenu* edit = menu(QStringLiteral("&Edit"));
  QAction* search = AddAction(edit, "mnuSearch", QStringLiteral("Find..."), Key(Qt::CTRL | Qt::Key_F));
  Bind(search, Command::Find);
  QAction* copy = AddAction(edit, "mnuCopy", QStringLiteral("Copy"), Key(Qt::CTRL | Qt::Key_C));
  connect(copy, &QAction::triggered, this, [this] {
    if (copyViewer_) copyViewer_();
  });
  // Adding Copy and Find to the window keeps their shortcuts active although the Edit menu itself
  // is hidden.
  addAction(copy);
  edit->menuAction()->setVisible(false);
  addAction(search);

  QMenu* setup = menu(QStringLiteral("&Setup"));
  Bind(AddAction(setup, "mnuOptLocal", QStringLiteral("Location Setup..."), Key(Qt::CTRL | Qt::Key_L)),
       Command::LocationSetup);
  Bind(AddAction(setup, "mnuOptAlarm", QStringLiteral("Configuration/Alarm Settings..."), Key(Qt::CTRL | Qt::Key_A)),
       Command::AlarmSettings);
  Bind(AddAction(setup, "mnuDisplay", QStringLiteral("Display/Server Options..."), Key(Qt::CTRL | Qt::Key_D)),
       Command::ProgramSettings);

  QMenu* national = menu(QStringLiteral("&National"));
  Bind(AddAction(national, "mnuDownloadNtl", QStringLiteral("Retrieve National Bulletins"), Key(Qt::Key_F2)),
       Command::RetrieveNational);
  Bind(AddAction(national, "mnuNationalConfig", QStringLiteral("National Configuration..."), Key(Qt::CTRL | Qt::Key_N)),
       Command::NationalConfig);
  national->menuAction()->setObjectName(QStringLiteral("mnuNational"));
  national->addSeparator()->setObjectName(QStringLiteral("mnuFiller3"));
  // The product items: each runs its viewer; all start disabled, the
  // stored products enable them.
  auto submenu = [](QMenu* parent, const char* name, const QString& caption, bool enabled) {
    // The name is set on both the menu and its menu action, so findChildren<QAction*> by that name
    // reaches the submenu's entry.
    QMenu* sub = parent->addMenu(caption);
    sub->setObjectName(QLatin1String(name));
    sub->menuAction()->setObjectName(QLatin1String(name));
    sub->menuAction()->setEnabled(enabled);
    return sub;
  };
  auto product = [this](QMenu* into, const char* name, const QString& caption) {
    QAction* a = AddAction(into, name, caption);
    a->setEnabled(false);
    // index is the name's position in ProductItemNames, or −1 when the name is not listed. The
    // index is passed to StoredProduct.
    const int index = int(ProductItemNames().indexOf(QLatin1String(name)));
    // Product items are not bound, so UpdateEnabled never touches them; SetMenuItemEnabled enables
    // them by name.
    connect(a, &QAction::triggered, this, [this, index] { commands_.Run(Command::StoredProduct, index); });
    return a;
  };
  QMenu* box = submenu(national, "mnuWWBox", QStringLiteral("Weather Watch Box Info"), false);
  product(box, "mnuWW", QStringLiteral("Active Weather Watch Boxes (Graphic)"));
  product(box, "mnuWWPub", QStringLiteral("Active Public Watch Box Info"));
  product(box, "mnuWWStatus", QStringLiteral("Active Watch Box County Listings"));
  product(box, "mnuWWPrelim", QStringLiteral("Active Preliminary Watch Box Info (Aviation)"));
  product(national, "mnuDisc", QStringLiteral("Current Mesoscale Discussions (Technical)"));
  QMenu* outlooks =
      submenu(national, "mnuSPCOutlook", QStringLiteral("Storm Prediction Center Convective Outlooks"), false);
  product(outlooks, "mnuSWODY1T", QStringLiteral("Day 1 Outlook (Text)"));
  product(outlooks, "mnuSWODY1G", QStringLiteral("Day 1 Outlook (Graphic)"));
  product(outlooks, "mnuSWODY1GPT", QStringLiteral("Day 1 Outlook Tornado Probabilities (Graphic)"));
  product(outlooks, "mnuSWODY1GPW", QStringLiteral("Day 1 Outlook Wind Probabilities (Graphic)"));
  product(outlooks, "mnuSWODY1GPH", QStringLiteral("Day 1 Outlook Hail Probabilities (Graphic)"));
  outlooks->addSeparator()->setObjectName(QStringLiteral("mnuSep1"));
  product(outlooks, "mnuSWODY2T", QStringLiteral("Day 2 Outlook (Text)"));
  product(outlooks, "mnuSWODY2G", QStringLiteral("Day 2 Outlook (Graphic)"));
  product(outlooks, "mnuSWODY2GP", QStringLiteral("Day 2 Outlook Probabilities (Graphic)"));
  outlooks->addSeparator()->setObjectName(QStringLiteral("mnuSep2"));
  product(outlooks, "mnuSWODY3T", QStringLiteral("Day 3 Outlook (Text)"));
  product(outlooks, "mnuSWODY3G", QStringLiteral("Day 3 Outlook (Graphic)"));
  product(outlooks, "mnuSWODY3GP", QStringLiteral("Day 3 Outlook Probabilities (Graphic)"));
  product(national, "mnuPublicSWO", QStringLiteral("Public Severe Weather Outlook"));
  mnuSPCSevere = AddAction(national, "mnuSPCSevere", QStringLiteral("Today's US Storm Reports (Text)"));
  // Unlike the product items, this item is bound to a command, so its enabled state goes through
  // SetCommandEnabled.
  Bind(mnuSPCSevere, Command::NationalStormReports);
  product(national, "mnuSPCSevereG", QStringLiteral("Today's US Storm Reports (Graphic)"));

  QMenu* tropical = menu(QStringLiteral("&Tropical"));
  tropical->menuAction()->setObjectName(QStringLiteral("mnuTropical"));
  Bind(AddAction(tropical, "mnuDownloadTropical", QStringLiteral("Retrieve Tropical Bulletins"), Key(Qt::Key_F3)),
       Command::RetrieveTropical);
  Bind(AddAction(tropical, "mnuTropicalConfig", QStringLiteral("Tropical Configuration..."), Key(Qt::CTRL | Qt::Key_T)),
       Command::NationalConfig);
  tropical->addSeparator()->setObjectName(QStringLiteral("mnuFiller4"));
  // The Atlantic and Eastern Pacific submenus start enabled, while the two national submenus start
  // disabled.
  QMenu* atlantic = submenu(tropical, "mnuATL", QStringLiteral("Atlantic"), true);
  product(atlantic, "mnuATLBul", QStringLiteral("Atlantic Storm Bulletins"));
  product(atlantic, "mnuATLFcst", QStringLiteral("Atlantic Storm Forecast/Advisory"));
  product(atlantic, "mnuATLDisc", QStringLiteral("Atlantic Storm Discussion"));
  product(atlantic, "mnuATLStrike", QStringLiteral("Atlantic Storm Strike Probabilities"));
  product(atlantic, "mnuATLTWO", QStringLiteral("Atlantic Tropical Outlook"));
  product(atlantic, "mnuATLTWD", QStringLiteral("Atlantic Tropical Discussion"));
  QMenu* pacific = submenu(tropical, "mnuEPAC", QStringLiteral("Eastern Pacific"), true);
  product(pacific, "mnuEPACBul", QStringLiteral("Eastern Pacific Storm Bulletins"));
  product(pacific, "mnuEPACFcst", QStringLiteral("Eastern Pacific Storm Forecast/Advisory"));
  product(pacific, "mnuEPACDisc", QStringLiteral("Eastern Pacific Storm Discussion"));
  product(pacific, "mnuEPACTWO", QStringLiteral("Eastern Pacific Tropical Outlook"));
  product(pacific, "mnuEPACTWD", QStringLiteral("Eastern Pacific Tropical Discussion"));

  mnuBookmarkS = menu(QStringLiteral("&Bookmarks"));
  mnuBookmarkS->setObjectName(QStringLiteral("mnuBookmarkS"));
  Bind(AddAction(mnuBookmarkS, "mnuBookmarkAdd", QStringLiteral("Add to Bookmarks")), Command::BookmarkAdd);
  Bind(AddAction(mnuBookmarkS, "mnuBookmarkEdit", QStringLiteral("Modify Bookmarks...")), Command::BookmarkEdit);
  mnuBookmarkS->addSeparator();

  QMenu* plugins = menu(QStringLiteral("&Plug-ins"));
  Bind(AddAction(plugins, "mnuEMWIN2", QStringLiteral("EMWIN Ingestor...")), Command::EmwinIngest);
  Bind(AddAction(plugins, "mnuRapidcast", QStringLiteral("Rapidcast Java Web Plug-in...")), Command::Rapidcast);

  QMenu* help = menu(QStringLiteral("&Help"));
  Bind(AddAction(help, "mnuGlossary", QStringLiteral("Galecrest Weather &Glossary")), Command::Glossary);
  Bind(AddAction(help, "mnuSafety", QStringLiteral("Severe Weather Safety Tips")), Command::SafetyTips);
  QMenu* logging = help->addMenu(QStringLiteral("Logging"));
  mnuLogNormal = AddAction(logging, "mnuLogNormal", QStringLiteral("Normal"));
  mnuLogVerbose = AddAction(logging, "mnuLogVerbose", QStringLiteral("Verbose"));
  for (QAction* a : {mnuLogNormal, mnuLogVerbose}) a->setCheckable(true);
  // The two items are not in an exclusive group; SetLogging keeps exactly one of them checked.
  // Normal is the starting choice.
  mnuLogNormal->setChecked(true);
  connect(mnuLogNormal, &QAction::triggered, this, [this] { SetLogging(false); });
  connect(mnuLogVerbose, &QAction::triggered, this, [this] { SetLogging(true); });
  Bind(AddAction(help, "mnuHelpFile", QStringLiteral("Galecrest Program Help..."), Key(Qt::Key_F12)),
       Command::HelpFile);
  Bind(AddAction(help, "mnuViewLog", QStringLiteral("View Galecrest Log File")), Command::ViewLog);
  Bind(AddAction(help, "mnuWhatsnew", QStringLiteral("What's New?")), Command::WhatsNew);
  Bind(AddAction(help, "mnuForum", QStringLiteral("Galecrest Online User's Forum...")), Command::Forum);
  Bind(AddAction(help, "mnuSupport", QStringLiteral("Send Message For Support...")), Command::Support);
  Bind(AddAction(help, "mnuAbout", QStringLiteral("About Galecrest...")), Command::About);
  Bind(AddAction(help, "mnuChkUpdate", QStringLiteral("Check For Program Update...")), Command::CheckUpdate);

  // The tray menu.
  mnuTray = new QMenu(QStringLiteral("&Tray "), this);
  mnuTray->setObjectName(QStringLiteral("mnuTray"));
  Bind(AddAction(mnuTray, "mnuUpdate", QStringLiteral("Update Warnings")), Command::ManualUpdate);
  mnuTray->addSeparator();
  QAction* maximize = AddAction(mnuTray, "mnuMaximize", QStringLiteral("Maximize"));
  mnuTray->addSeparator();
  QAction* close = AddAction(mnuTray, "mnuMainClose", QStringLiteral("Exit Galecrest"));
  // This menu goes to the tray icon in LoadTrayIcon, and Maximize is its default action.
  mnuTray->setDefaultAction(maximize);
  connect(maximize, &QAction::triggered, this, [this] { ShowOnFirstTab(); });
  connect(close, &QAction::triggered, this, [this] { RequestExit(); });
}

void MainWindow::Bind(QAction* action, Command command, int index) {
  // bound_ can hold several controls for one command; for example, ManualUpdate has the Update
  // button, the File item and the tray item. The index passed to Run picks the link, panel, news
  // button or bookmark.
  bound_.emplace(command, action);
  connect(action, &QAction::triggered, this, [this, command, index] { commands_.Run(command, index); });
}

void MainWindow::Bind(QAbstractButton* button, Command command, int index) {
  bound_.emplace(command, button);
  // Buttons run on clicked, which a programmatic setChecked does not emit.
  connect(button, &QAbstractButton::clicked, this, [this, command, index] { commands_.Run(command, index); });
}

void MainWindow::SetCommandEnabled(Command command, bool enabled) {
  // Records only the window's own wish. Whether the command is installed in the table still
  // decides, in UpdateEnabled.
  stateEnabled_[size_t(command)] = enabled;
  UpdateEnabled(command);
}

void MainWindow::UpdateEnabled(Command command) {
  // Bound controls are on only when the command is installed and the window allows it.
  const bool on = commands_.Installed(command) && stateEnabled_[size_t(command)];
  auto [first, last] = bound_.equal_range(command);
  for (auto it = first; it != last; ++it) {
    // Each bound object is either an action or a widget, and the casts pick the setter that fits.
    if (auto* a = qobject_cast<QAction*>(it->second))
      a->setEnabled(on);
    else if (auto* w = qobject_cast<QWidget*>(it->second))
      w->setEnabled(on);
  }
}

void MainWindow::SetLogging(bool verbose) {
  gVerboseLog = verbose;
  mnuLogNormal->setChecked(!verbose);
  mnuLogVerbose->setChecked(verbose);
}

void MainWindow::ShowNationalStormReports() {
  // Storm Reports is tab 1. Checking the national option hides the local box through the toggled
  // connection.
  SSTab1->setCurrentIndex(1);
  optStormReports[1]->setChecked(true);
}

void MainWindow::BuildConditionsTab() {
  // This local lambda hides the namespace's named template and does the same thing.
  auto named = [](auto* widget, const QString& name) {
    widget->setObjectName(name);
    return widget;
  };
  auto* conditions = new QWidget;
  auto* cl = new QHBoxLayout(conditions);
  conditionsTab_.window = this;
  for (int i = 0; i < 2; ++i) {
    ConditionsPanelControls& c = conditionsTab_.panels[i];
    // Appends the panel number, giving names such as frameObs0 or cmbSWRState1.
    auto id = [i](const char* name) { return QLatin1String(name) + QString::number(i); };
    c.frameObs =
        named(new QGroupBox(i == 0 ? QStringLiteral("Location 1") : QStringLiteral("Location 2")), id("frameObs"));
    auto* g = new QGridLayout(c.frameObs);
    // Each combo is kept both in the panel bundle and in the window's arrays, which FillLocations,
    // PanelTexts and InitForm use.
    c.cmbSWRState = cmbSWRState[i] = named(new QComboBox, id("cmbSWRState"));
    c.cmbSWRLoc = cmbSWRLoc[i] = named(new QComboBox, id("cmbSWRLoc"));
    // The region is picked from its list (typing picks the region typed);
    // the location box also holds a saved location that is no longer listed.
    c.cmbSWRLoc->setEditable(true);
    c.cmbSWRLoc->setInsertPolicy(QComboBox::NoInsert);
    c.cmdHWR = named(new QPushButton(QStringLiteral("Retrieve")), id("cmdHWR"));
    c.cmdHWR->setStyleSheet(QStringLiteral("background-color: #00ffff"));
    c.cmdHWR->setToolTip(
        QStringLiteral("Click to get latest observation. Galecrest will automatically check at 5, 10 "
                       "and 20 minutes after the hour."));
    c.cmdMETAR = named(new QPushButton(QStringLiteral("Recent METARs")), id("cmdMETAR"));
    g->addWidget(named(new QLabel(QStringLiteral("Choose a State or Province")), id("Label3")), 0, 0, 1, 2);
    g->addWidget(c.cmbSWRState, 1, 0, 1, 2);
    g->addWidget(named(new QLabel(QStringLiteral("Now Choose A Location")), id("Label6")), 2, 0, 1, 2);
    g->addWidget(c.cmbSWRLoc, 3, 0, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(c.cmdHWR);
    buttons->addWidget(c.cmdMETAR);
    g->addLayout(buttons, 4, 0, 1, 2);
    auto* pictures = new QHBoxLayout;
    c.imgWxGraphic = named(new QLabel, id("imgWxGraphic"));
    c.imgMoon = named(new QLabel, id("imgMoon"));
    for (QLabel* picture : {c.imgWxGraphic, c.imgMoon}) {
      picture->setFixedSize(64, 64);
      pictures->addWidget(picture);
    }
    pictures->addStretch(1);
    g->addLayout(pictures, 5, 0, 1, 2);
    // rows and kValueNames run in parallel: entry k gives a row's caption and its value label's
    // object name. Both must keep the same eleven entries in the same order.
    const std::pair<const char*, QLabel**> rows[] = {{" Weather/Sky Condition", &c.lblWeather},
                                                     {" Temperature", &c.lblTemp},
                                                     {" Dewpoint", &c.lblDewpoint},
                                                     {" Humidity", &c.lblRH},
                                                     {" Pressure", &c.lblPressure},
                                                     {" Wind", &c.lblWind},
                                                     {" Remarks", &c.lblRemarks},
                                                     {"  Sunrise", &c.lblSunrise},
                                                     {"  Sunset", &c.lblSunset},
                                                     {"  Moonrise", &c.lblMoonrise},
                                                     {"  Moonset", &c.lblMoonset}};
    static const char* const kValueNames[] = {"lblWeather",  "lblTemp",     "lblDewpoint", "lblRH",
                                              "lblPressure", "lblWind",     "lblRemarks",  "lblSunrise",
                                              "lblSunset",   "lblMoonrise", "lblMoonset"};
    // The value rows start under the pictures' row 5. After the loop, row is one past the last
    // filled row and takes the spare height.
    int row = 6;
    for (size_t k = 0; k < std::size(rows); ++k, ++row) {
      g->addWidget(named(new QLabel(QLatin1String(rows[k].first)), id("Label2")), row, 0);
      *rows[k].second = named(new QLabel, id(kValueNames[k]));
      (*rows[k].second)->setTextFormat(Qt::PlainText);
      g->addWidget(*rows[k].second, row, 1);
    }
    g->setColumnStretch(1, 1);
    g->setRowStretch(row, 1);
    Bind(c.cmdHWR, Command::RefreshConditions, i);
    // activated fires only when the user picks an item, not on setCurrentText. InitForm therefore
    // calls FillLocations itself.
    connect(c.cmbSWRState, &QComboBox::activated, this, [this, i] { FillLocations(i); });
    connect(c.cmbSWRLoc, &QComboBox::activated, this, [this, i] {
      Services().conditions->ChooseLocation(i, cmbSWRState[i]->currentText(), cmbSWRLoc[i]->currentText());
    });
    // Any change in the location text clears that panel's displayed conditions until a location is
    // chosen again.
    connect(c.cmbSWRLoc, &QComboBox::editTextChanged, this, [i] { Services().conditions->ClearPanel(i); });
    cl->addWidget(c.frameObs);
  }
  SSTab1->addTab(conditions, QStringLiteral("Current Conditions"));
}

void MainWindow::FillLocations(int panel) {
  // Asks the service for the region's locations. nullopt leaves the list empty and chooses
  // nothing.
  cmbSWRLoc[panel]->clear();
  const QString region = cmbSWRState[panel]->currentText();
  const std::optional<QStringList> locations = Services().conditions->LocationsOfRegion(panel, region);
  if (!locations) return;
  cmbSWRLoc[panel]->addItems(*locations);
  // Choosing the first reads it.
  if (cmbSWRLoc[panel]->count() > 0) cmbSWRLoc[panel]->setCurrentIndex(0);
  Services().conditions->ChooseLocation(panel, region, cmbSWRLoc[panel]->currentText());
}

// A panel with empty location text counts as having no location, such as one with nothing saved
// after InitForm.
bool MainWindow::PanelHasLocation(int panel) const { return !cmbSWRLoc[panel]->currentText().isEmpty(); }

// Returns null when the registered frame is not a MainWindow.
MainWindow* MainWindow::Instance() { return dynamic_cast<MainWindow*>(&Frame()); }

void MainWindow::ApplyDataSource(DataSource source) {
  unsetCursor();
  SetCommandEnabled(Command::RefreshConditions, true);
  // Both panels' refresh buttons are found by object name and get their cyan back, and both combos
  // are re-enabled.
  for (int i = 0; i < 2; ++i) {
    if (auto* refresh = findChild<QPushButton*>(QStringLiteral("cmdHWR%1").arg(i)))
      refresh->setStyleSheet(QStringLiteral("background-color: #00ffff"));
    cmbSWRState[i]->setEnabled(true);
    cmbSWRLoc[i]->setEnabled(true);
  }
  // The version buttons are found by object name and shown only for the EmwinReceiver data source.
  for (const char* name : {"cmdPrevious", "cmdNext", "cmdLatest"})
    if (auto* b = findChild<QPushButton*>(QLatin1String(name))) b->setVisible(source == DataSource::EmwinReceiver);
}

void MainWindow::SetBookmarkCaptions(const QStringList& captions) {
  for (QAction* a : mnuBookmark) {
    // Each old action's entries are erased from bound_ before the action is deleted, so
    // UpdateEnabled never reaches a deleted pointer. Taking erase's returned iterator keeps the
    // walk valid while entries go.
    for (auto it = bound_.begin(); it != bound_.end();) it = it->second == a ? bound_.erase(it) : std::next(it);
    delete a;
  }
  mnuBookmark.clear();
  for (int i = 0; i < captions.size(); ++i) {
    QAction* a = mnuBookmarkS->addAction(captions[i]);
    a->setObjectName(QStringLiteral("mnuBookmark%1").arg(i));
    // New items go after the menu's separator and are bound with their position, so bookmark i
    // runs OpenBookmark with i.
    Bind(a, Command::OpenBookmark, i);
    mnuBookmark.push_back(a);
  }
  // Applies OpenBookmark's current state to the new actions.
  UpdateEnabled(Command::OpenBookmark);
}

QStringList MainWindow::InitForm() {
  // Collects the names of the steps that failed; an empty list means every step succeeded.
  QStringList failed;
  // Why the step that runs failed, when it can tell (the file and why).
  QString stepWhy;
  // stepWhy is cleared before each body, so a reason left by an earlier step cannot attach to this
  // one. A body may set stepWhy to explain a false result. An exception fails only its own step,
  // and its what() becomes the reason. For example, the log might read "Step 12 (links) failed:
  // URLS.ini not found".
  auto step = [&failed, &stepWhy](int number, const char* what, const std::function<bool()>& body) {
    bool ok = false;
    QString why;
    stepWhy.clear();
    try {
      ok = body();
      why = stepWhy;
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
  // The radar and satellite maps' pictures, read now that the run's log has
  // begun (it starts empty at every start), so that one that cannot be read
  // is logged.
  for (const auto& [box, file] :
       {std::pair{graphicalTab_.imgRad, "radarmap.png"}, {graphicalTab_.imgSat, "satmap.png"}}) {
    // Each map is scaled to its box's contents size; a null result leaves the box empty.
    const QPixmap map =
        ProgramFolderPicture(QLatin1String(file), QStringLiteral("InitForm"), box->contentsRect().size());
    if (!map.isNull()) box->setPixmap(map);
  }
  step(1, "caption", [this] {
    RestoreCaption();
    return true;
  });
  step(2, "bring to front", [this] {
    raise();
    return true;
  });
  step(3, "first tab", [this] {
    SSTab1->setCurrentIndex(0);
    SSTab1->resize(width() - kTabTop, SSTab1->height());
    return true;
  });
  step(4, "product server", [] {
    gServerURLs[0] = PrimaryProductFolder();
    return true;
  });
  step(5, "regions", [this] {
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
    step(8 + panel, "current-conditions panel", [&, panel] {
      // Regions were added in step 5. setCurrentText on the non-editable region box selects the
      // saved region only if it is listed.
      cmbSWRState[panel]->setCurrentText(setting::Get(settings_, panel == 0 ? setting::SWRState : setting::SWRState2));
      FillLocations(panel);
      // The saved location's text; none saved leaves the panel without one (nothing to refresh).
      cmbSWRLoc[panel]->setEditText(setting::Get(settings_, panel == 0 ? setting::SWRLoc : setting::SWRLoc2));
      // Set only when the second panel's body runs to its end. Until then PanelTexts returns
      // nullopt.
      if (panel == 1) panelsLoaded_ = true;
      return true;
    });
  }
  step(10, "EMWIN folders", [&] { return LoadEmwinStore(settings_); });
  step(11, "forecast look-up", [&] {
    txtCityStateZip->setText(setting::Get(settings_, setting::CityStZip));
    return true;
  });
  step(12, "links", [&] {
    gJumpmarksFile = platform::UserFile(JumpmarksPath());
    // whole is false when the file is missing, unreadable or too short. stepWhy then tells these
    // cases apart.
    const bool whole = LoadJumpmarks(gJumpmarksFile, gJumpmarks, settings_);
    // A file that is there but cannot be read is never written over (nor
    // are the links' passwords touched): the status line says so for the
    // run, and the link editor where an edit is made.  A missing one is
    // written at the exit.
    SetFailure(StandingFailure::Links, gJumpmarksFile.NotSavedText(QStringLiteral("the links")));
    for (int i = 0; i < kJumpmarkCount; ++i) cmdJumpmark[size_t(i)]->setText(gJumpmarks[size_t(i)].Caption);
    if (!whole) {
      const platform::ReadFailure failure = gJumpmarksFile.Failure();
      // Missing gives "not found". None, meaning the file was read but fell short, gives the
      // short-file reason. Any other failure gives the file's CannotReadText.
      stepWhy = failure == platform::ReadFailure::Missing ? QStringLiteral("URLS.ini not found")
                : failure == platform::ReadFailure::None  ? QStringLiteral("URLS.ini ends before its 80th line")
                                                          : gJumpmarksFile.CannotReadText();
    }
    return whole;
  });
  step(13, "bookmark commands", [this] {
    SetCommandEnabled(Command::BookmarkAdd, false);
    SetCommandEnabled(Command::RefreshProduct, false);
    return true;
  });
  step(14, "bookmark menu", [this] {
    SetBookmarkCaptions(Services().library->BookmarkMenuCaptions());
    return true;
  });
  step(15, "satellite hot spots", [this] {
    auto rows = ReadSatelliteRegions(platform::programPath(QStringLiteral("satsites.txt")));
    // On failure, 26 rows of four empty strings stand in so that lookups by row still find a row.
    // The step still counts as failed, because it returns has_value.
    satelliteRegions_ = rows.value_or(std::vector<QStringList>(26, QStringList{"", "", "", ""}));
    return rows.has_value();
  });
  step(16, "radar hot spots", [this] {
    auto rows = ReadRadarSites(platform::programPath(QStringLiteral("nationalsites.txt")));
    // On failure, the radar sites are left empty and the step counts as failed.
    radarSites_ = rows.value_or(std::vector<QStringList>());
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
  // The tip is reset even when no system tray exists, so SetTrayTip and SetTrayImage keep working
  // on trayTip_ alone.
  trayTip_ = QStringLiteral(" Status:OK ");
  if (!QSystemTrayIcon::isSystemTrayAvailable()) return;
  // The icon is created once and reused on later calls, with mnuTray as its menu and the window's
  // Program picture as its image.
  if (!tray_) {
    tray_ = new QSystemTrayIcon(this);
    tray_->setContextMenu(mnuTray);
    connect(tray_, &QSystemTrayIcon::activated, this, &MainWindow::TrayActivated);
  }
  tray_->setIcon(windowIcon());
  tray_->setToolTip(trayTip_);
  tray_->show();
}

// False before LoadTrayIcon, when no system tray exists, and after RemoveTrayIcon hides the icon.
bool MainWindow::HasTray() const { return tray_ && tray_->isVisible(); }

void MainWindow::TrayActivated(QSystemTrayIcon::ActivationReason reason) {
  switch (reason) {
    // A double click also switches to the first tab, then falls through to the single-click
    // restore. Other reasons, such as the context menu, are left to the tray's own menu.
    case QSystemTrayIcon::DoubleClick:
      SSTab1->setCurrentIndex(0);
      [[fallthrough]];
    case QSystemTrayIcon::Trigger:
      // Clearing the minimized and maximized flags brings the window back at its normal size
      // before it is shown and raised.
      setWindowState(windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized));
      show();
      raise();
      activateWindow();
      break;
    default:
      break;
  }
}

// Offline, Update and the national and tropical downloads are held as a run
// holds them: they come back with the connection unless a run still holds
// them.
void MainWindow::HoldDownloadsWhileOffline(bool offline) {
  // Repeated offline calls keep the one hold made first. Going online destroys it.
  if (!offline)
    offline_.reset();
  else if (!offline_)
    offline_ =
        std::make_unique<FrameHold>(FramePart::Update | FramePart::RetrieveNational | FramePart::RetrieveTropical);
}

void MainWindow::SetTrayImage(MainImage image, const std::optional<QString>& tip) {
  // The image and tip are stored even without a tray. A nullopt tip leaves the current tip in
  // place.
  trayImage_ = image;
  if (tip) trayTip_ = *tip;
  if (tray_) {
    tray_->setIcon(MainImageIcon(image));
    if (tip) tray_->setToolTip(*tip);
  }
}

void MainWindow::SetTrayTip(const QString& tip) {
  trayTip_ = tip;
  if (tray_) tray_->setToolTip(tip);
}

void MainWindow::SetCaption(const QString& caption) { setWindowTitle(caption); }
void MainWindow::RestoreCaption() {
  setWindowTitle(QStringLiteral(" Galecrest V%1.%2").arg(kVersionMajor).arg(kVersionMinor));
}
void MainWindow::ShowBulletins() { SSTab1->setCurrentIndex(0); }
void MainWindow::SetMenuItemEnabled(const QString& name, bool enabled) {
  // mnuSPCSevere is bound to NationalStormReports, so setting it directly would be undone by the
  // next UpdateEnabled. Other names change every action with that object name, including submenu
  // entries.
  if (name == QLatin1String("mnuSPCSevere")) {
    SetCommandEnabled(Command::NationalStormReports, enabled);
    return;
  }
  for (QAction* a : findChildren<QAction*>(name)) a->setEnabled(enabled);
}

bool MainWindow::MenuItemEnabled(const QString& name) const {
  if (name == QLatin1String("mnuSPCSevere")) return mnuSPCSevere->isEnabled();
  // An unknown name reads as disabled; otherwise the first action with that name decides.
  const QAction* a = findChild<QAction*>(name);
  return a && a->isEnabled();
}

void MainWindow::ShowNationalStormReportText(const QString& text) { rtfSTADTS->setPlainText(text); }

void MainWindow::SetNationalTimerEnabled(bool enabled) { scheduler_.NationalTimer().SetEnabled(enabled); }
void MainWindow::SetTropicalTimerEnabled(bool enabled) { scheduler_.TropicalTimer().SetEnabled(enabled); }
void MainWindow::SetMainTimerEnabled(bool enabled) { scheduler_.MainTimer().SetEnabled(enabled); }

void MainWindow::SetStatus(const QString& text) {
  statusLine_.SetStatus(text);
  ShowStatusLine();
}

void MainWindow::SetFailure(StandingFailure which, const QString& text) {
  statusLine_.SetFailure(which, text);
  ShowStatusLine();
}

void MainWindow::SetFailureBehindStatus(StandingFailure which, const QString& text) {
  statusLine_.SetFailureBehindStatus(which, text);
  ShowStatusLine();
}

// The newest text shows first; the standing failures stay beside it, each
// named by its owner, and the line takes the colour of a warning while one
// stands.
void MainWindow::ShowStatusLine() {
  statusPanel1_->setText(statusLine_.Text());
  statusPanel1_->setStyleSheet(statusLine_.HasFailure() ? QStringLiteral("color: #b00000;") : QString());
  // The tip holds the whole text, which StatusText may cut with an ellipsis.
  statusPanel1_->setToolTip(statusPanel1_->text());
  FitStatusLine();
}

// The status line takes the lines its text needs at its width (a few at
// most).  A window in its normal state grows by what that takes beyond one
// line, never past the screen's available height, and shrinks back once it
// takes less, so that the tabs keep their room.
void MainWindow::FitStatusLine() {
  // The eventFilter calls this again on the panel's Show event.
  if (!statusPanel1_->isVisible()) return;  // fitted once shown
  const int needed = statusPanel1_->heightForWidth(statusPanel1_->width());
  // The panel's minimum height follows the text even when the window itself is not resized.
  statusPanel1_->setMinimumHeight(needed);
  const int oneLine = std::max({statusBar()->fontMetrics().height(), statusPanel1_->minimumSizeHint().height(),
                                statusPanel2_->minimumSizeHint().height()});
  // extra is the height beyond one line. For example, three lines of 16 pixels against a 16-pixel
  // single line give 32.
  const int extra = std::max(0, needed - oneLine);
  // statusExtra_ is how much the window has grown for the status line. With the extra unchanged,
  // or the window maximized, minimized or full screen, nothing is resized. A state change later
  // calls this again, and the growth happens then.
  if (extra == statusExtra_ || !IsNormalState()) return;
  // grow is negative when the text needs fewer lines than before, which shrinks the window back.
  const int grow = extra - statusExtra_;
  statusExtra_ = extra;
  // (Once the layouts under way have ended.)
  QMetaObject::invokeMethod(
      this,
      [this, grow] {
        if (!IsNormalState()) {
          // If the window has left its normal state before this runs, the growth is not applied.
          // The recorded extra is wound back so that a later fit tries again.
          statusExtra_ -= grow;  // not grown: the window's normal size is as it was
          return;
        }
        int target = height() + grow;
        if (grow > 0 && screen()) {
          const int frame = frameGeometry().height() - height();
          // Only growth is capped. For example, height 600, grow 32 and a limit of 620 give target
          // 620; statusExtra_ then drops by 12 and records the 20 actually grown.
          target = std::max(height(), std::min(target, screen()->availableGeometry().height() - frame));
          statusExtra_ -= grow - (target - height());  // what it could not grow by
        }
        resize(width(), target);
      },
      Qt::QueuedConnection);
}

bool MainWindow::IsNormalState() const {
  // Normal means not maximized, not minimized and not full screen.
  return !(windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen));
}

void MainWindow::SetLostSettingsNote(const QString& text) {
  if (text.isEmpty()) {
    // Empty text closes a note that is still open.
    if (lostSettingsNote_) lostSettingsNote_->close();
    return;
  }
  // The note is shown at most once per run, and not at all while the program is ending.
  if (lostSettingsSaid_ || ProgramEnding()) return;
  lostSettingsSaid_ = true;
  // A note of its own, not the status line: read once, it is done with.
  auto* note = new QMessageBox(QMessageBox::Warning, QStringLiteral("Galecrest"), text, QMessageBox::Ok, this);
  note->setObjectName(QStringLiteral("msgLostSettings"));
  note->setTextFormat(Qt::PlainText);
  note->setAttribute(Qt::WA_DeleteOnClose);
  note->setWindowFlag(Qt::WindowStaysOnTopHint);
  note->setModal(false);
  lostSettingsNote_ = note;
  note->show();
}

void MainWindow::StartFlashing() { scheduler_.FlashTimer().start(); }
QString MainWindow::Status() const { return statusPanel1_->text(); }
void MainWindow::SetLastUpdated(const QString& text) { statusPanel2_->setText(text); }

void MainWindow::WriteSettings(config_file::FailureReport report) { SaveConfiguration(settings_, report); }

void MainWindow::RequestExit() { road_.RequestExit(); }

void MainWindow::ShowOnFirstTab() {
  setWindowState(windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized));
  SSTab1->setCurrentIndex(0);
  show();
  raise();
  activateWindow();
}

void MainWindow::BringToFront() {
  setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
  show();
  raise();
  activateWindow();
}

void MainWindow::ApplyStartupMode(bool minimised, bool tray) {
  if (tray && HasTray()) {
    hide();
  } else if (minimised || tray) {
    // Without a tray the window could never come back once hidden: it starts minimised instead.
    showMinimized();
  }
}

void MainWindow::closeEvent(QCloseEvent* event) {
  // Only EndProgram sets ending_. Until then, every close is turned into a request to the exit
  // road.
  if (ending_) {
    event->accept();
    return;
  }
  event->ignore();
  // Ignoring the event keeps the window open while the exit road decides what the close box does.
  road_.QueryUnload(UnloadMode::CloseBox);
}

void MainWindow::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  if (event->type() == QEvent::WindowStateChange) {
    // When startInTray is set and a tray icon is visible, minimizing hides the window into the
    // tray.
    if (isMinimized() && Options().startInTray && HasTray()) hide();
    ArrangeTabs();
    // A return to the normal state lets a growth postponed by FitStatusLine take place.
    FitStatusLine();
  } else if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
    // Activating the window stops the flashing begun by StartFlashing and repaints the grid.
    scheduler_.FlashTimer().stop();
    WarningGrid->viewport()->update();
  }
}

void MainWindow::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  ArrangeTabs();
}

void MainWindow::ArrangeTabs() {
  // Resize events can arrive before BuildTabs has made the tab control and central widget.
  if (!SSTab1 || !centralWidget()) return;
  const QSize area = centralWidget()->size();
  line1_->resize(area.width(), line1_->height());
  line2_->resize(area.width(), line2_->height());
  // When maximized, the tab control is centred at its own size; when normal, it sits at (0,
  // kTabTop). Both stop the flashing, while a minimized window leaves it running.
  if (isMaximized()) {
    // Centred, keeping its size.
    SSTab1->move(area.width() / 2 - SSTab1->width() / 2, area.height() / 2 - SSTab1->height() / 2);
    scheduler_.FlashTimer().stop();
  } else if (!isMinimized()) {
    SSTab1->move(0, kTabTop);
    scheduler_.FlashTimer().stop();
  }
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  // A resize or show of the status panel refits the line. The event is not consumed.
  if (watched == statusPanel1_ && (event->type() == QEvent::Resize || event->type() == QEvent::Show)) FitStatusLine();
  if (watched == WarningGrid && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
    // Consuming the Delete key keeps the grid from handling it as well.
    commands_.Run(Command::RemoveWarning);
    return true;
  }
  return QMainWindow::eventFilter(watched, event);
}

// The exit road's actions.

void MainWindow::HideWindow() {
  // Without a tray, a hidden window could not be brought back, so the window is minimized instead.
  if (HasTray())
    hide();
  else
    showMinimized();  // without a tray a hidden window could never come back
}

void MainWindow::ReleaseHotSpots() {
  // Drops the hot-spot tables read in InitForm steps 15 and 16.
  satelliteRegions_.clear();
  radarSites_.clear();
}

void MainWindow::StopPollingTimers() {
  // Stops the three polling timers. The flash timer is left as it is.
  scheduler_.MainTimer().Stop();
  scheduler_.NationalTimer().Stop();
  scheduler_.TropicalTimer().Stop();
}

void MainWindow::StartShutdownTimer() { tmrShutdown_.start(); }
void MainWindow::StopShutdownTimer() { tmrShutdown_.stop(); }

std::optional<QStringList> MainWindow::PanelTexts() {
  // Returns nullopt until InitForm has loaded both panels. After that, the order is region and
  // location of panel 0, then of panel 1.
  if (!panelsLoaded_) return std::nullopt;
  return QStringList{cmbSWRState[0]->currentText(), cmbSWRLoc[0]->currentText(), cmbSWRState[1]->currentText(),
                     cmbSWRLoc[1]->currentText()};
}

void MainWindow::SaveLinks() {
  // Only into a file the initialisation read or found missing.
  SaveJumpmarks(gJumpmarksFile, gJumpmarks, settings_);
}

void MainWindow::RemoveTrayIcon() {
  // Hiding the icon makes HasTray false from then on, so HideWindow minimizes instead.
  if (tray_) tray_->hide();
}

void MainWindow::UnloadOtherWindows() {
  // The callback may be unset, in which case there are no other windows to unload.
  if (unloadOtherWindows) unloadOtherWindows();
}

// The settings store belongs to the program object, which outlives the window.
void MainWindow::ReleaseSettings() {}

void MainWindow::EndProgram() {
  // ending_ is set before close(), so closeEvent accepts this close instead of passing it back to
  // the exit road.
  ending_ = true;
  close();
  // exit, not quit: quit asks every window to close first and gives up when
  // one refuses (the e-mail and location windows leave only through their
  // own button), which would leave the program running after its exit road.
  QCoreApplication::exit(0);
}

/*
 * Runs the product browser: a tree of regions and their categories beside a list of catalogue
 * lines, where selecting a category lists its lines and selecting a line starts that entry's
 * retrieval as a coroutine. There is one window at a time, held in a guarded pointer slot.
 * LoadedBrowser creates it on demand, and both the destructor and closeEvent clear the slot so
 * that the next use builds a fresh window. The Internet tick is read through a BrowserTick handed
 * to retrieval. SaveTick writes it at most once per window, on close, on destruction or when the
 * application quits.
 */
#include "browser_window.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QShortcut>
#include <QSplitter>
#include <QStatusBar>
#include <QTreeWidget>

#include "library/graphic_product.h"
#include "library/library_services.h"
#include "library/product_catalogue.h"
#include "library/product_retrieval.h"
#include "library/windows/graphics_window.h"
#include "platform/windows/window_size.h"
#include "shell/commands.h"
#include "shell/main_frame.h"
#include "shell/program_settings.h"
#include "shell/program_state.h"

namespace {

// A QPointer, so the slot also reads null once a window deleted through WA_DeleteOnClose is gone.
QPointer<BrowserWindow>& Slot() {
  static QPointer<BrowserWindow> slot;
  return slot;
}

// Each tree node keeps its key in this role: the region key for a root, and the region key
// followed by the category code for a child.
constexpr int kKeyRole = Qt::UserRole;

// One entry's retrieval to its end; the list stays disabled meanwhile.
QCoro::Task<> RetrieveEntry(QPointer<BrowserWindow> browser, QString line) {
  // The browser is rechecked after each co_await because it can be closed and deleted while the
  // retrieval is suspended. Before the first await it is still alive, since ListClick passes its
  // own this.
  const BrowserEntry entry = EntryOfLine(line);
  browser->StatusPanel->setText(QStringLiteral("Retrieving ") + entry.title + QStringLiteral("..."));
  if (entry.kind == BrowserEntry::Kind::Picture) {
    browser->setCursor(Qt::WaitCursor);
    browser->listProducts->setEnabled(false);
    // mid(3) drops the title's first three characters for the picture caption; a 12-character
    // title leaves its last 9.
    co_await ShowGraphicProduct(entry.code, entry.title.mid(3));
    if (browser) browser->unsetCursor();
  } else {
    Frame().SetStatus(QStringLiteral("Retrieving ") + entry.description + QStringLiteral("..."));
    browser->setCursor(Qt::WaitCursor);
    browser->listProducts->setEnabled(false);
    co_await GetProduct(entry.code, entry.title, true, true);
    if (browser) browser->unsetCursor();
    // After a text product, the version label is cleared and gVersionIndex is reset to 0 whether
    // or not the browser still exists.
    Viewer().SetVersionLabel(QString());
    gVersionIndex = 0;
  }
  // Only re-enabling the list, moving the focus and clearing the status need the window, so the
  // coroutine stops here once it has gone.
  if (!browser) co_return;
  browser->listProducts->setEnabled(true);
  if (browser->isActiveWindow()) browser->listProducts->setFocus();
  browser->StatusPanel->clear();
}

// The tick as retrieval reads it: the browser's, loading it when needed.
class BrowserTick : public InternetTick {
 public:
  // LoadedBrowser creates a hidden browser if none is loaded, so retrieval can read the stored
  // tick without the window being opened first.
  bool Ticked() override { return LoadedBrowser().InternetTicked(); }
};

}  // namespace

BrowserWindow::BrowserWindow() {
  setObjectName(QStringLiteral("frmBrowser"));
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral(" Weather Information Browser"));

  QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
  file->setObjectName(QStringLiteral("mnuFile"));
  mnuInternet = file->addAction(QStringLiteral("Use Internet to retrieve files not found on harddrive?"));
  mnuInternet->setObjectName(QStringLiteral("mnuInternet"));
  mnuInternet->setCheckable(true);
  mnuInternet->setChecked(true);
  QAction* dash = file->addSeparator();
  dash->setObjectName(QStringLiteral("mnuDash"));
  mnuExit = file->addAction(QStringLiteral("&Close Browser"));
  mnuExit->setObjectName(QStringLiteral("mnuExit"));
  // The item toggles its own tick when triggered.
  connect(mnuExit, &QAction::triggered, this, [this] { close(); });
  // Escape closes the browser, as "&Close Browser" does.
  connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this, [this] { close(); });

  QFont bold(QStringLiteral("Arial"), 9, QFont::Bold);
  NWSTree = new QTreeWidget;
  NWSTree->setObjectName(QStringLiteral("NWSTree"));
  NWSTree->setHeaderHidden(true);
  NWSTree->setFont(bold);
  NWSTree->installEventFilter(this);
  listProducts = new QListWidget;
  listProducts->setObjectName(QStringLiteral("listProducts"));
  listProducts->setFont(bold);
  listProducts->setToolTip(QStringLiteral("Click any product to load"));
  listProducts->setStyleSheet(QStringLiteral("QListWidget { color: white; background-color: rgb(58, 89, 148); }"));
  auto* split = new QSplitter;
  split->addWidget(NWSTree);
  split->addWidget(listProducts);
  split->setStretchFactor(0, 2);
  split->setStretchFactor(1, 3);
  setCentralWidget(split);

  StatusPanel = new QLabel;
  StatusPanel->setObjectName(QStringLiteral("StatusBar1"));
  StatusPanel->setFont(QFont(QStringLiteral("Arial"), StatusPanel->font().pointSize(), QFont::Bold));
  statusBar()->addWidget(StatusPanel, 1);

  connect(NWSTree, &QTreeWidget::itemClicked, this, [this] { TreeClick(); });
  connect(NWSTree, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* node) { TreeExpand(node); });
  connect(listProducts, &QListWidget::itemSelectionChanged, this, [this] { ListClick(); });
  // Saving on aboutToQuit stores the tick of a browser still open at exit. saved_ keeps quit,
  // close and destruction from writing it more than once.
  connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { SaveTick(); });

  BuildTree();
  // The stored tick replaces the checked default set when the action was made.
  mnuInternet->setChecked(StoredInternetTick());
  // The item belongs to the EMWIN data sources.
  mnuInternet->setVisible(Options().dataSource != DataSource::Internet);
  resize(760, 480);
}

BrowserWindow::~BrowserWindow() {
  SaveTick();
  // The slot is cleared only while it still points here, so a newer window already stored there
  // stays in place.
  if (Slot() == this) Slot() = nullptr;
}

void BrowserWindow::BuildTree() {
  for (const BrowserRegion& region : BrowserRegions()) {
    auto* root = new QTreeWidgetItem(NWSTree, QStringList{region.text});
    root->setData(0, kKeyRole, region.key);
    for (const BrowserCategory& category : CategoriesOf(region.key)) {
      auto* child = new QTreeWidgetItem(root, QStringList{category.text});
      child->setData(0, kKeyRole, region.key + category.code);
    }
  }
}

void BrowserWindow::TreeClick() {
  listProducts->clear();
  QTreeWidgetItem* node = NWSTree->currentItem();
  // Only a node with a parent and no children, that is a category, is listed. A click on a region
  // leaves the list empty, because it was cleared first.
  if (!node || node->childCount() > 0 || !node->parent()) return;
  const QStringList lines = ListCategory(CatalogueFile(), node->parent()->text(0), node->text(0));
  // Signals are blocked while filling, so adding lines does not fire itemSelectionChanged and
  // start a retrieval through ListClick.
  QSignalBlocker quiet(listProducts);
  listProducts->addItems(lines);
}

void BrowserWindow::TreeExpand(QTreeWidgetItem* node) {
  // The expanded node becomes current without the tree's selection signals firing.
  QSignalBlocker quiet(NWSTree);
  NWSTree->setCurrentItem(node);
}

void BrowserWindow::ListClick() {
  const QList<QListWidgetItem*> selected = listProducts->selectedItems();
  if (selected.isEmpty()) return;
  ProductViewer& viewer = Viewer();
  // These controls are disabled before the heading check, so they end up disabled even when a
  // heading is selected and nothing is retrieved.
  viewer.SetBookmarkControlsEnabled(false);
  viewer.SetRefreshEnabled(false);
  const QString line = selected.first()->text();
  if (EntryOfLine(line).kind == BrowserEntry::Kind::Heading) return;
  // The returned task is not awaited, so ListClick returns while the retrieval carries on.
  RetrieveEntry(QPointer<BrowserWindow>(this), line);
}

void BrowserWindow::InternetClick() { mnuInternet->setChecked(!mnuInternet->isChecked()); }

bool BrowserWindow::InternetTicked() const { return mnuInternet->isChecked(); }

void BrowserWindow::SetInternetVisible(bool visible) { mnuInternet->setVisible(visible); }

void BrowserWindow::SaveTick() {
  // This guard lets quit, close and the destructor all call SaveTick safely in any order.
  if (saved_) return;
  saved_ = true;
  SaveInternetTick(mnuInternet->isChecked());
}

void BrowserWindow::closeEvent(QCloseEvent* event) {
  SaveTick();
  QMainWindow::closeEvent(event);
  // Form_Unload: the next use loads a new window.
  if (Slot() == this) Slot() = nullptr;
}

bool BrowserWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == NWSTree && event->type() == QEvent::KeyRelease) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    // Arrow keys change the current node without a click, so on their release the new node is
    // listed as if it had been clicked. The event then still goes on to the base filter.
    if (key == Qt::Key_Up || key == Qt::Key_Down) TreeClick();
  }
  return QMainWindow::eventFilter(watched, event);
}

BrowserWindow& LoadedBrowser() {
  // The window is created but not shown; each caller decides whether to show it.
  if (!Slot()) Slot() = new BrowserWindow;
  return *Slot();
}

BrowserWindow* BrowserIfLoaded() { return Slot(); }

void InstallBrowserWindows() {
  // Static, so the tick given to SetInternetTick outlives every browser window.
  static BrowserTick tick;
  SetInternetTick(&tick);
  CommandTable::Instance().Install(Command::OpenBrowser, [](int) {
    BrowserWindow& browser = LoadedBrowser();
    // Over the main window when it opens; where the user left it while it stays open.
    if (!browser.isVisible()) PlaceOverMainWindow(&browser);
    browser.show();
    browser.raise();
    browser.activateWindow();
  });
  SetBrowserInternetVisibility([](bool visible) {
    BrowserWindow* browser = BrowserIfLoaded();
    // No window is loaded just to change the visibility. A window made later takes the data source
    // into account in its constructor.
    if (!browser) return;
    browser->SetInternetVisible(visible);
    // A browser loaded only for its tick is released again.
    if (!browser->isVisible()) browser->close();
  });
  SetPictureOpener([](const QString& path, const QString& caption) { OpenGraphicsWindow(path, caption); });
  SetStoredPictureOpener([](const QString& path, const QString& caption, int widthMargin, int heightMargin) {
    OpenStoredPictureWindow(path, caption, widthMargin, heightMargin);
  });
}

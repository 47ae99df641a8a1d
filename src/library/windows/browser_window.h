#pragma once
// The product browser (frmBrowser): regions and their categories in a
// tree, a category's catalogue entries in a list, and a click on an entry
// retrieves it (a text product onto the "Text Data" tab, a picture into a
// picture window).  One window for the whole program, loaded on first use
// (also hidden, by whoever reads its Internet tick) and released when it
// closes; the tick is saved as "EMWINInternet" whenever it unloads.  It
// opens over the main window, and Escape closes it.

#include <QMainWindow>
#include <QPointer>

class QLabel;
class QListWidget;
class QTreeWidget;
class QTreeWidgetItem;

class BrowserWindow : public QMainWindow {
  Q_OBJECT
 public:
  BrowserWindow();
  ~BrowserWindow() override;

  // The handlers, for the window's controls and for tests.
  void TreeClick();                        // NWSTree_Click: lists the selected category
  void TreeExpand(QTreeWidgetItem* node);  // NWSTree_Expand: selects the node
  void ListClick();                        // listProducts_Click: retrieves the selected entry
  void InternetClick();                    // mnuInternet_Click: toggles the tick

  bool InternetTicked() const;
  void SetInternetVisible(bool visible);

  QTreeWidget* NWSTree;
  QListWidget* listProducts;
  QLabel* StatusPanel;  // the status bar's first panel
  QAction* mnuInternet;
  QAction* mnuExit;

 protected:
  void closeEvent(QCloseEvent* event) override;  // Form_QueryUnload: saves the tick
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildTree();
  void SaveTick();
  bool saved_ = false;
};

// The program's browser window, loaded (hidden) when it is not; nullptr
// only before the application exists.
BrowserWindow& LoadedBrowser();
// The browser window when loaded, else nullptr.
BrowserWindow* BrowserIfLoaded();

// Installs the browser's command, its Internet tick and its item's
// visibility, and the picture windows of the graphic products.
void InstallBrowserWindows();

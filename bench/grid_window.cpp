/*
 * Shows the Bulletins tab's controls in a window with a warnings grid view on them, and times how
 * soon that grid paints rows. ShowWarningsGrid installs a RowPaints filter on the grid's viewport
 * and keeps it in gRowPaints. SecondsToListedRows reads that filter's count, runs the given work,
 * then turns the event loop until the count rises. ShowWarningsGrid must come first; without it
 * the timing returns nullopt.
 */
#include "grid_window.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

#include <chrono>

#include "served_products.h"

#include "warnings/active_warnings_model.h"
#include "warnings/windows/warnings_grid.h"

namespace {

// Counts the grid's paints that show rows.
class RowPaints : public QObject {
 public:
  using QObject::QObject;
  int count = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // A paint counts only while the model has rows, so paints of an empty grid do not end the
    // wait.
    if (event->type() == QEvent::Paint && ActiveWarningsModel::Instance().rowCount() > 0) ++count;
    return QObject::eventFilter(watched, event);
  }
};

// Parented to the grid, so this pointer turns null if the grid is destroyed.
QPointer<RowPaints> gRowPaints;

}  // namespace

void ShowWarningsGrid(QMainWindow& window) {
  auto* central = new QWidget(&window);
  auto* layout = new QVBoxLayout(central);
  BulletinsTab tab;
  tab.window = &window;
  tab.titles = new QLabel(central);
  tab.grid = new QTableView(central);
  tab.remove = new QPushButton(QStringLiteral("Delete"), central);
  tab.map = new QPushButton(QStringLiteral("Map"), central);
  tab.stormReports = new QTextEdit(central);
  for (QWidget* w : std::initializer_list<QWidget*>{tab.titles, tab.grid, tab.remove, tab.map, tab.stormReports})
    layout->addWidget(w);
  window.setCentralWidget(central);
  window.resize(900, 700);
  new WarningsGridView(tab);
  gRowPaints = new RowPaints(tab.grid);
  tab.grid->viewport()->installEventFilter(gRowPaints);
  window.show();
  Settle();
}

std::optional<double> SecondsToListedRows(const std::function<void()>& what) {
  using Steady = std::chrono::steady_clock;
  const auto start = Steady::now();
  const int before = gRowPaints ? gRowPaints->count : 0;
  what();
  if (!gRowPaints) return std::nullopt;
  // (The loop sleeps until the paint, or until the minute is up.)
  QDeadlineTimer deadline(60000);
  QTimer wake;
  // Wakes the waiting event loop each second so that the deadline is checked even when no other
  // event comes.
  wake.start(1000);
  while (gRowPaints && gRowPaints->count == before && !deadline.hasExpired())
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  if (!gRowPaints || gRowPaints->count == before) return std::nullopt;
  return std::chrono::duration<double>(Steady::now() - start).count();
}

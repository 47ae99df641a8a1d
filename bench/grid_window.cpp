#include "grid_window.h"

#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QTableView>
#include <QTextEdit>
#include <QVBoxLayout>

#include "served_products.h"

#include "warnings/windows/warnings_grid.h"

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
  window.show();
  Settle();
}

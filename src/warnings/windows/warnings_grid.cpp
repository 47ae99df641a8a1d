#include "warnings_grid.h"

#include <QFont>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTextEdit>

#include <vector>

#include "config/alarm_table.h"
#include "platform/file_roads.h"
#include "platform/message_box.h"
#include "shell/commands.h"
#include "shell/main_frame.h"
#include "shell/neighbours.h"
#include "shell/program_settings.h"
#include "warnings/active_warnings_model.h"
#include "warnings/alert_dispatch.h"
#include "warnings/alert_outputs.h"
#include "warnings/mail_alerts.h"
#include "warnings/print_text.h"
#include "warnings/windows/crawler_window.h"
#include "warnings/windows/sound_player.h"
#include "warnings/windows/text_printer.h"

namespace {

// The grid's cells as the standard delegate draws them, with the size of a
// cell's wrapped text kept by column, width and text: the rows of a long
// list share their kinds, states and expiry times, and the size of a text
// is worked out once (the text's layout is the costly part of sizing a row).
class CellSizes : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const QString key = QString::number(index.column()) + QLatin1Char(' ') + QString::number(option.rect.width()) +
                        QLatin1Char(' ') + index.data().toString();
    // (The font is compared as it is: its key is written out anew for each
    // call, and costs as much as the rest of a known size.)
    if (option.font != font_ || sizes_.size() > kMostKept) {
      sizes_.clear();
      font_ = option.font;
    }
    const auto known = sizes_.constFind(key);
    if (known != sizes_.constEnd()) return *known;
    const QSize size = QStyledItemDelegate::sizeHint(option, index);
    sizes_.insert(key, size);
    return size;
  }

 private:
  static constexpr qsizetype kMostKept = 20000;
  mutable QHash<QString, QSize> sizes_;
  mutable QFont font_;
};

}  // namespace

WarningsGridView::WarningsGridView(const BulletinsTab& tab) : QObject(tab.window), tab_(tab) {
  ActiveWarningsModel& model = ActiveWarningsModel::Instance();
  QTableView* grid = tab_.grid;
  grid->setModel(&model);
  grid->horizontalHeader()->hide();
  grid->verticalHeader()->hide();
  grid->setWordWrap(true);
  grid->setItemDelegate(new CellSizes(grid));
  grid->setStyleSheet(QStringLiteral("QTableView { background-color: white; }"));
  for (int c = 0; c < 4; ++c) grid->setColumnWidth(c, ColumnPixels(c));

  // The column titles, spaced over the columns.
  auto* titles = new QHBoxLayout(tab_.titles);
  titles->setContentsMargins(grid->frameWidth(), 0, 0, 0);
  titles->setSpacing(0);
  for (int c = 0; c < 4; ++c) {
    auto* title = new QLabel(ActiveWarningsModel::Titles()[c], tab_.titles);
    title->setFixedWidth(ColumnPixels(c));
    title->setAlignment(c <= ActiveWarningsModel::kState ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter);
    titles->addWidget(title);
  }
  titles->addStretch();

  // Remove: red under the mouse while it can be pressed; shown once the grid has rows.
  tab_.remove->setStyleSheet(QStringLiteral("QPushButton:enabled:hover { background-color: rgb(255, 0, 0); }"));
  tab_.remove->setVisible(model.rowCount() > 0);
  tab_.stormReports->setAcceptRichText(false);

  connect(&model, &QAbstractItemModel::modelReset, this, [this] { Rebuilt(); });
  // Rows that come, go or change are laid out alone.
  connect(&model, &QAbstractItemModel::rowsAboutToBeInserted, this, [this] { KeepPlace(); });
  connect(&model, &QAbstractItemModel::rowsAboutToBeRemoved, this, [this] { KeepPlace(); });
  connect(&model, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex&, int first, int last) {
    FitRows(first, last);
    tab_.remove->setVisible(true);
    BackInPlace();
  });
  connect(&model, &QAbstractItemModel::rowsRemoved, this, [this] { BackInPlace(); });
  connect(&model, &QAbstractItemModel::dataChanged, this,
          [this](const QModelIndex& from, const QModelIndex& to) { FitRows(from.row(), to.row()); });
  connect(grid, &QTableView::clicked, this, [this] { Click(); });
  connect(grid, &QTableView::doubleClicked, this, [this](const QModelIndex& index) { DoubleClick(index); });
  grid->installEventFilter(this);  // Enter opens the chosen row as a double click does
  // The map button takes Remove away until the grid is clicked again.
  connect(tab_.map, &QPushButton::clicked, this, [] { Frame().SetCommandEnabled(Command::RemoveWarning, false); });
  SetWarningsView(this);
  // The Storm Reports tab's "&Print": the pane in view, as it is.
  // (Left installed when the view goes: the table's listeners may be going too.)
  CommandTable::Instance().Install(Command::PrintStormReports, [view = QPointer<WarningsGridView>(this)](int) {
    if (!view) return;
    const BulletinsTab& shown = view->tab_;
    QTextEdit* pane =
        shown.stormReports->isHidden() && shown.nationalReports ? shown.nationalReports : shown.stormReports;
    PrintForUser(pane->toPlainText(), 1440, 720, 1440, 720);
  });
}

WarningsGridView::~WarningsGridView() {
  if (&View() == this) SetWarningsView(nullptr);
}

int WarningsGridView::ColumnPixels(int column) const {
  const int dpi = tab_.grid->logicalDpiX() > 0 ? tab_.grid->logicalDpiX() : 96;
  // Never narrower than the column's title.
  const int title = tab_.titles->fontMetrics().horizontalAdvance(ActiveWarningsModel::Titles()[column]) + 8;
  return qMax(ActiveWarningsModel::kWidthsTwips[column] * dpi / 1440, title);
}

void WarningsGridView::Rebuilt() {
  // Rows as high as their wrapped text.
  const int rows = ActiveWarningsModel::Instance().rowCount();
  if (rows == 0) return;
  FitRows(0, rows - 1);
  tab_.remove->setVisible(true);
}

void WarningsGridView::FitRows(int first, int last) {
  if (first < 0 || last < first) return;
  QTableView* grid = tab_.grid;
  QHeaderView* rows = grid->verticalHeader();
  // Every row's height first, then the rows sized together: a row sized
  // before the next one's height is known makes the grid work out anew
  // where every row stands, for each row.  The (hidden) row header asks the
  // same height of every row: the height of a line of its numbers.
  const int least = rows->sectionSizeHint(first);
  const QAbstractItemView* view = grid;  // (the table's own sizeHintForRow is protected)
  std::vector<int> heights;
  heights.reserve(size_t(last - first + 1));
  for (int r = first; r <= last; ++r) heights.push_back(qMax(view->sizeHintForRow(r), least));
  // The header draws nothing while the rows are sized: a row sized while it
  // draws works out where every row stands, for each row.
  const bool drawing = rows->updatesEnabled();
  rows->setUpdatesEnabled(false);
  for (int r = first; r <= last; ++r) rows->resizeSection(r, heights[size_t(r - first)]);
  rows->setUpdatesEnabled(drawing);
}

void WarningsGridView::KeepPlace() {
  QTableView* grid = tab_.grid;
  top_ = grid->verticalScrollBar()->value() > 0 ? QPersistentModelIndex(grid->indexAt(QPoint(0, 0)))
                                                : QPersistentModelIndex();
}

void WarningsGridView::BackInPlace() {
  if (!top_.isValid()) return;
  tab_.grid->doItemsLayout();  // the scroll range of the rows as they are now
  tab_.grid->scrollTo(top_, QAbstractItemView::PositionAtTop);
  top_ = QPersistentModelIndex();
}

void WarningsGridView::ShowStormReports(const QString& text) {
  // The same reports again leave the box as it is (where the user is in it,
  // what the user has chosen of it).
  if (shownReports_ && *shownReports_ == text) return;
  shownReports_ = text;
  tab_.stormReports->setPlainText(text);
}

bool WarningsGridView::eventFilter(QObject* watched, QEvent* event) {
  if (watched == tab_.grid && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && tab_.grid->currentIndex().isValid()) {
      DoubleClick(tab_.grid->currentIndex());
      return true;
    }
  }
  return QObject::eventFilter(watched, event);
}

void WarningsGridView::Click() {
  tab_.grid->viewport()->update();
  Frame().SetCommandEnabled(Command::RemoveWarning, true);
}

void WarningsGridView::DoubleClick(const QModelIndex& index) {
  const int r = index.isValid() ? index.row() : tab_.grid->currentIndex().row();
  if (r < 0 || r >= int(ActiveWarningList.size())) return;
  const WarningRow& row = ActiveWarningList[size_t(r)];
  const auto text = platform::readWholeFile(row.Filename);
  if (!text) {
    platform::showMessage(QStringLiteral("The product you are trying to view has been deleted."),
                          QStringLiteral("Galecrest Error"));
    return;
  }
  Services().library->ShowTextWindow(row.WarningType, QString::fromLatin1(*text));
}

void WarningsGridView::RemoveSelected() {
  ActiveWarningsModel& model = ActiveWarningsModel::Instance();
  const int rows = model.rowCount();
  int r = tab_.grid->currentIndex().row();
  if (r < 0 && rows > 0) r = 0;  // the grid's row when none was chosen
  model.RemoveRow(r);            // the stored file stays
  tab_.grid->viewport()->update();
  Frame().SetCommandEnabled(Command::RemoveWarning, false);
  if (model.rowCount() == 0) {
    tab_.remove->hide();
    return;
  }
  const int next = r > 0 ? r - 1 : 0;
  tab_.grid->setCurrentIndex(model.index(next, 0));
  Click();
}

void InstallWarningsWindows() {
  static QtTextPrinter printer;
  SetTextPrinter(&printer);
  // The alerts: dispatch, mail, sound and crawlers.
  static AlertDispatch alerts;
  SetWarningAlerts(&alerts);
  static ProgramMailSender mail;
  SetEmailAlertSender(&mail);
  // The player lives as long as the program (never destroyed after the application).
  static QtSoundOutput* sound = new QtSoundOutput;
  SetSoundOutput(sound);
  static QtCrawlerWindows crawlers;
  SetCrawlerWindows(&crawlers);
  // The settings windows' tests: a crawler and a sound.
  SetTestCrawlerOpener([](const QString& caption, const QString& text) { OpenTestCrawlerWindow(caption, text); });
  SetSoundTester([](const QString& path) {
    if (PlayAlertSound(path)) return true;
    if (sound->HasDevice()) return false;  // the file is at fault
    platform::showMessage(QStringLiteral("Galecrest cannot play the sound: this computer has no audio device."),
                          QStringLiteral("Galecrest"));
    return true;  // said: the file is not at fault
  });
  SetBulletinsTabHook([](BulletinsTab& tab) { new WarningsGridView(tab); });
}

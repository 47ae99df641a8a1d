/*
 * A non-modal window, with one instance at a time kept in gAlarmWindow, edits the program's live
 * alarm table through two grids (local, and national with tropical), of which only one is shown at
 * once. The constructor builds the widgets, drops the cached table so that it is rebuilt, fills
 * both grids and shows the local one. A click then flips a YES/NO cell straight in the live table
 * and copies the new text into the grid, and a double click over the sound column picks a file
 * through chooseSoundFile. Save and Exit writes the table to the config file before closing. Every
 * close, by that button or by the close box, stores the sound text, cancels the national and
 * tropical transfers, drops the live table and clears the instance pointer.
 */
#include "alarm_window.h"

#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "config/alarm_table.h"
#include "config/windows/email_window.h"
#include "platform/message_box.h"
#include "platform/program_folder.h"
#include "shell/config_file.h"
#include "shell/neighbours.h"
#include "shell/program_state.h"
#include "shell/reg_settings.h"
#include "shell/settings_schema.h"
#include "shell/windows/archive_folder.h"

namespace {

// Set by Open and cleared by closeEvent and the destructor, so an Open after a close builds a
// fresh window that reads the file again.
AlarmWindow* gAlarmWindow = nullptr;

// Column widths in twips, Check to Save, per grid.
constexpr int kWidths[2][7] = {{980, 1000, 1400, 1860, 980, 850, 900}, {880, 1000, 1340, 1800, 880, 850, 900}};

// Fill indexes this by grid column, so it needs an entry for each of the kAlarmColumns columns;
// entry 0 is the name column's tip.
const char* const kColumnTips[8] = {
    "To edit the current settings, click on a YES or NO value to the right",
    "Do you want to have Galecrest check for this weather product? YES/NO",
    "Do you want to have Galecrest to scroll a crawler for this weather product? YES/NO",
    "Do you want to have Galecrest to play an alert sound for this weather product? YES/NO",
    "DOUBLE Click to change audio alert",
    "Do you want to have Galecrest to print this weather product? YES/NO",
    "Do you want to have Galecrest to email/page this weather product? YES/NO",
    "Do you want to have Galecrest to save/archive this weather product? YES/NO",
};

// Twips to pixels at 96 dots per inch, with 1440 twips to an inch; integer division truncates,
// e.g. 980 twips gives 980 * 96 / 1440 = 65 pixels.
int Pixels(int twips) { return twips * 96 / 1440; }

}  // namespace

// The window deletes itself on close (WA_DeleteOnClose), and closeEvent clears the pointer first,
// so a later call never returns a deleted window.
AlarmWindow& AlarmWindow::Open(CRegSettings& settings) {
  if (!gAlarmWindow) gAlarmWindow = new AlarmWindow(settings);
  return *gAlarmWindow;
}

// Unlike Open, this never creates a window; it is null while none is open.
AlarmWindow* AlarmWindow::Loaded() { return gAlarmWindow; }

AlarmWindow::AlarmWindow(CRegSettings& settings) : QDialog(nullptr), settings_(settings) {
  setObjectName(QStringLiteral("frmAlarm"));
  setWindowTitle(QStringLiteral("Galecrest Configuration/Alarm Settings"));
  setAttribute(Qt::WA_DeleteOnClose);
  setModal(false);
  // The default chooser starts in the program's Audio folder; an empty result means the user
  // cancelled, and DoubleClickSound then changes nothing.
  chooseSoundFile = [this] {
    return QFileDialog::getOpenFileName(this, QStringLiteral("Galecrest Audio Files"),
                                        platform::programPath(QStringLiteral("Audio/")),
                                        QStringLiteral("Sound Files (*.wav *.mp3)"));
  };
  // A cancelled print dialog gives an empty name, which ChoosePrinter treats as no change.
  choosePrinter = [this]() -> QString {
    QPrinter printer;
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() != QDialog::Accepted) return QString();
    return printer.printerName();
  };
  // The widgets must exist before txtSound and the grids are filled below.
  Build();
  // Every load reads the file again.
  txtSound->setText(setting::Get(settings_, setting::SoundFile));
  // Forgetting the cached table before fetching it makes LiveAlarmTable build it anew, so Fill
  // shows the file and not edits left in memory.
  ForgetLiveAlarmTable();
  LiveAlarmTable();
  Fill(kLocalGrid);
  Fill(kNationalGrid);
  // ShowGrid also replaces the sound text set above with the first row's sound of the local grid.
  ShowGrid(kLocalGrid);
}

// The pointer is cleared only if it still names this window, so a newer window opened after this
// one closed keeps its entry.
AlarmWindow::~AlarmWindow() {
  if (gAlarmWindow == this) gAlarmWindow = nullptr;
}

void AlarmWindow::Build() {
  auto* top = new QVBoxLayout(this);
  top->addWidget(new QLabel(QStringLiteral("Click Items in the Grid to Change Their Value")));
  for (int g = 0; g < 2; ++g) {
    auto* grid = new QTableWidget(AlarmTable::RowCount(g), kAlarmColumns, this);
    grid->setObjectName(QStringLiteral("AlarmGrid%1").arg(g));
    const QString format = AlarmTable::FormatString(g);
    // The column titles are the part of the format string before the first ';', split on '|' and
    // trimmed, e.g. "Product | Check ;..." gives "Product" and "Check".
    QStringList titles = format.section(QLatin1Char(';'), 0, 0).split(QLatin1Char('|'));
    for (QString& t : titles) t = t.trimmed();
    grid->setHorizontalHeaderLabels(titles);
    grid->horizontalHeader()->setToolTip(
        QStringLiteral("To edit the current settings, click on a YES or NO value below"));
    grid->verticalHeader()->hide();
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionMode(QAbstractItemView::NoSelection);
    grid->setColumnWidth(0, 170);
    // Column 0 has a fixed width; kWidths starts at the Check column, hence the c - 1.
    for (int c = 1; c < kAlarmColumns; ++c) grid->setColumnWidth(c, Pixels(kWidths[g][c - 1]));
    // Widget rows count from 0 while the table and gAlarmSoundFiles count from 1, so every handler
    // gets row + 1.
    connect(grid, &QTableWidget::cellClicked, this, [this](int row, int column) { ClickCell(row + 1, column); });
    // The first click of a double click also reaches ClickCell, which, over the sound column, only
    // shows that row's sound and toggles nothing.
    connect(grid, &QTableWidget::cellDoubleClicked, this, [this](int row, int column) {
      if (column == kColSoundFile) DoubleClickSound(row + 1);
    });
    grids_[g] = grid;
    top->addWidget(grid);
  }
  resize(820, 560);

  auto* bottom = new QHBoxLayout;
  auto* toggle = new QGroupBox(QStringLiteral("Toggle Alarm Section"));
  auto* tl = new QVBoxLayout(toggle);
  optAlarm = new QRadioButton(QStringLiteral("Local Alarms"));
  optAlarm->setObjectName(QStringLiteral("optAlarm"));
  optAlarm->setToolTip(QStringLiteral("Click Here To Change to Local Warning Alarm Settings"));
  optAdvanced = new QRadioButton(QStringLiteral("National Alarms"));
  optAdvanced->setObjectName(QStringLiteral("optAdvanced"));
  optAdvanced->setToolTip(QStringLiteral("Click Here to Switch to National/Tropical Alarm Settings"));
  tl->addWidget(optAlarm);
  tl->addWidget(optAdvanced);
  bottom->addWidget(toggle);

  auto* other = new QGroupBox(QStringLiteral("Other Configuration Options"));
  auto* ol = new QVBoxLayout(other);
  auto* cmdEmail = new QPushButton(QStringLiteral("E-mail/Pager Options..."));
  cmdEmail->setObjectName(QStringLiteral("cmdEmail"));
  cmdEmail->setToolTip(QStringLiteral("If you selected to email/page any products, click here to setup your settings"));
  auto* cmdPrinter = new QPushButton(QStringLiteral("Printer Options..."));
  cmdPrinter->setObjectName(QStringLiteral("cmdPrinter"));
  auto* cmdAutoSave = new QPushButton(QStringLiteral("Save/Archive Directory..."));
  cmdAutoSave->setObjectName(QStringLiteral("cmdAutoSave"));
  cmdAutoSave->setToolTip(
      QStringLiteral("If you chose to save/archive any products, click here to choose the directory"));
  for (QPushButton* b : {cmdEmail, cmdPrinter, cmdAutoSave}) ol->addWidget(b);
  bottom->addWidget(other);

  auto* audio = new QGroupBox(QStringLiteral("Audio Alarm Test"));
  auto* al = new QHBoxLayout(audio);
  txtSound = new QLineEdit;
  txtSound->setObjectName(QStringLiteral("txtSound"));
  cmdTest = new QPushButton(QStringLiteral(">"));
  cmdTest->setObjectName(QStringLiteral("cmdTest"));
  cmdTest->setFont(QFont(QStringLiteral("Terminal")));
  cmdTest->setToolTip(QStringLiteral("Click here to test sound"));
  cmdTest->setMaximumWidth(40);
  al->addWidget(txtSound);
  al->addWidget(cmdTest);
  bottom->addWidget(audio, 1);
  top->addLayout(bottom);

  auto* cmdExit = new QPushButton(QStringLiteral("Save and Exit"));
  cmdExit->setObjectName(QStringLiteral("cmdExit"));
  top->addWidget(cmdExit);

  connect(optAlarm, &QRadioButton::clicked, this, [this] { ShowGrid(kLocalGrid); });
  connect(optAdvanced, &QRadioButton::clicked, this, [this] { ShowGrid(kNationalGrid); });
  connect(cmdEmail, &QPushButton::clicked, this, [] { EmailWindow::ShowOver(nullptr); });
  connect(cmdPrinter, &QPushButton::clicked, this, [this] { ChoosePrinter(); });
  connect(cmdAutoSave, &QPushButton::clicked, this, [this] {
    // A new folder dialog is made on each click and deletes itself when closed.
    auto* dialog = new ArchiveFolderDialog(settings_);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
  });
  connect(cmdTest, &QPushButton::clicked, this, [this] { TestSound(); });
  connect(cmdExit, &QPushButton::clicked, this, [this] { SaveAndExit(); });
}

// Items are created on the first fill and reused after that; the text always comes from the live
// table, row r of the table going to widget row r - 1.
void AlarmWindow::Fill(int g) {
  QTableWidget* grid = grids_[g];
  const AlarmTable& table = LiveAlarmTable();
  for (int r = 1; r <= AlarmTable::RowCount(g); ++r) {
    for (int c = 0; c < kAlarmColumns; ++c) {
      auto* item = grid->item(r - 1, c);
      if (!item) {
        item = new QTableWidgetItem;
        grid->setItem(r - 1, c, item);
      }
      item->setText(table.TextMatrix(g, r, c));
      item->setTextAlignment(Qt::AlignCenter);
      item->setToolTip(QLatin1String(kColumnTips[c]));
      // The name column gets the button colour to set it apart from the clickable YES/NO cells.
      if (c == kColName) item->setBackground(palette().button());
    }
  }
}

// shown_ decides which grid later clicks and double clicks act on; the sound box shows row 1's
// sound of that grid.
void AlarmWindow::ShowGrid(int g) {
  shown_ = g;
  grids_[kLocalGrid]->setVisible(g == kLocalGrid);
  grids_[kNationalGrid]->setVisible(g == kNationalGrid);
  optAlarm->setChecked(g == kLocalGrid);
  optAdvanced->setChecked(g == kNationalGrid);
  txtSound->setText(gAlarmSoundFiles[size_t(g)][1]);
}

// Clicks on the name column or outside the shown grid's rows are ignored, and any other column
// shows that row's sound first.
void AlarmWindow::ClickCell(int row, int column) {
  if (column == kColName || row < 1 || row > AlarmTable::RowCount(shown_)) return;
  txtSound->setText(gAlarmSoundFiles[size_t(shown_)][size_t(row)]);
  if (column == kColSoundFile) return;
  AlarmTable& table = LiveAlarmTable();
  // Anything other than exactly "YES" counts as NO, so "NO" or an empty cell both become "YES".
  const bool yes = table.TextMatrix(shown_, row, column) == QLatin1String("YES");
  table.SetTextMatrix(shown_, row, column, yes ? QStringLiteral("NO") : QStringLiteral("YES"));
  // The grid is given back what the table now holds, so the grid and the table stay the same.
  grids_[shown_]->item(row - 1, column)->setText(table.TextMatrix(shown_, row, column));
}

// The grid is disabled while the chooser is open so that no other cell can be clicked until it
// returns; it is enabled again on every path.
void AlarmWindow::DoubleClickSound(int row) {
  QTableWidget* grid = grids_[shown_];
  grid->setEnabled(false);
  const QString path = chooseSoundFile ? chooseSoundFile() : QString();
  if (!path.isEmpty()) {
    if (LiveAlarmTable().SetSoundFile(shown_, row, path)) {
      txtSound->setText(path);
      grid->item(row - 1, kColSoundFile)->setText(LiveAlarmTable().TextMatrix(shown_, row, kColSoundFile));
    } else {
      // The file keeps one line per row: a comma would split the path.
      platform::showMessage(QStringLiteral("This sound file cannot be used: its name or folder holds a comma. "
                                           "Please choose or rename another file."),
                            QStringLiteral("Galecrest Error"), platform::MsgIcon::Exclamation);
    }
  }
  grid->setEnabled(true);
}

// The button is off while the sound is tried; a false result from the global TestSound brings up
// the message.
void AlarmWindow::TestSound() {
  cmdTest->setEnabled(false);
  if (!::TestSound(txtSound->text()))
    platform::showMessage(QStringLiteral("Not a valid sound file, please choose another"), QStringLiteral("Galecrest"));
  cmdTest->setEnabled(true);
}

// A cancelled choice leaves both the stored setting and gPrinterName as they were; otherwise the
// setting is saved and the running program uses the new printer name.
void AlarmWindow::ChoosePrinter() {
  const QString name = choosePrinter ? choosePrinter() : QString();
  if (name.isEmpty()) return;
  setting::Save(settings_, setting::Printer, name);
  gPrinterName = name;
}

// SaveAlarm gets both the config path and a temporary path; close then runs closeEvent, which
// drops the live table, so the next use reads the file just written.
void AlarmWindow::SaveAndExit() {
  LiveAlarmTable().SaveAlarm(config_file::ConfigPath(), config_file::TempConfigPath());
  saved_ = true;
  close();
}

// This runs for Save and Exit and for the close box alike, so the sound text is stored either way,
// even when the grid edits are dropped.
void AlarmWindow::closeEvent(QCloseEvent* event) {
  setting::Save(settings_, setting::SoundFile, txtSound->text());
  Services().national->NationalTransfer().Cancel();
  Services().national->TropicalTransfer().Cancel();
  // The next use reads the file: edits closed with the close box are gone.
  ForgetLiveAlarmTable();
  // The window goes away; the next opening makes a new one.
  if (gAlarmWindow == this) gAlarmWindow = nullptr;
  // The base handler accepts the event, and WA_DeleteOnClose then deletes the window.
  QDialog::closeEvent(event);
}

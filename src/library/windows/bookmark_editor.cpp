/*
 * A non-modal window listing the bookmarks of the shared BookmarkList in a grid, with one bookmark
 * at a time edited in the frame below. At most one editor exists at a time, held in Slot().
 * LoadedBookmarkEditor creates it on demand, and the destructor and closeEvent empty the slot, so
 * the next use builds a fresh window. Whether an edit is open is carried by the enabled state of
 * the OK button; its caption tells adding from editing, and editRow_ holds the 1-based row being
 * edited. Changes go straight into the list, whose changed signal refills the grid. CloseEditor
 * saves the list before closing.
 */
#include "bookmark_editor.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "config/windows/email_window.h"
#include "library/bookmark_check.h"
#include "library/bookmarks.h"
#include "platform/message_box.h"
#include "shell/commands.h"
#include "shell/program_state.h"
#include "shell/reg_settings.h"
#include "shell/settings_schema.h"
#include "shell/windows/archive_folder.h"
#include "shell/windows/gradient.h"

namespace {

// A QPointer, so the slot becomes null by itself once the window deletes itself on close.
QPointer<BookmarkEditor>& Slot() {
  static QPointer<BookmarkEditor> slot;
  return slot;
}

// Fill keeps at least this many rows, leaving empty rows under the bookmarks.
constexpr int kGridRows = 29;  // bookmark rows of a new grid; it grows past them
const QString kTitle = QStringLiteral("Galecrest Error");

// Twips to pixels at 96 dots per inch.
int Px(int twips) { return twips / 15; }

// The text of the Print, Save and E-mail/Page cells.
QString YesNo(bool on) { return on ? QStringLiteral("YES") : QStringLiteral("NO"); }

// Callers pass "previous" when a new selection is refused and "active" when closing is refused.
void RefuseWhileEditing(const char* which) {
  platform::showMessage(QStringLiteral("You must first finish editing the %1 bookmark before making another selection.")
                            .arg(QLatin1String(which)),
                        kTitle, platform::MsgIcon::NoIcon);
}

}  // namespace

// With no parent this is a top-level window, and WA_DeleteOnClose deletes it when it closes.
BookmarkEditor::BookmarkEditor() : QDialog(nullptr) {
  setObjectName(QStringLiteral("frmBookmarkEdit"));
  setWindowTitle(QStringLiteral("Galecrest Bookmarks"));
  setAttribute(Qt::WA_DeleteOnClose);
  setModal(false);
  // The printer chooser is a replaceable function. This default asks through the print dialog and
  // returns an empty name on cancel.
  choosePrinter = [this]() -> QString {
    QPrinter printer;
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() != QDialog::Accepted) return QString();
    return printer.printerName();
  };
  // Build must come first: Fill and SelectRow use the widgets it creates. The first row is
  // selected only after the grid holds the bookmarks.
  Build();
  Fill();
  PaintGradient(this);
  SelectRow(1);
  // Every change to the list refills the grid, including the changes this window makes through
  // Confirm, Delete and the moves.
  connect(&BookmarkList::Instance(), &BookmarkList::changed, this, [this] { Fill(); });
}

// Clears the slot only while it still points at this window.
BookmarkEditor::~BookmarkEditor() {
  if (Slot() == this) Slot() = nullptr;
}

void BookmarkEditor::Build() {
  // Column 0 holds the header and stays hidden; the other four columns are what the user sees.
  BookmarkGrid = new QTableWidget(kGridRows, 5);
  BookmarkGrid->setObjectName(QStringLiteral("BookmarkGrid"));
  BookmarkGrid->setHorizontalHeaderLabels({QStringLiteral("Header"), QStringLiteral("Description"),
                                           QStringLiteral("Print"), QStringLiteral("Save"),
                                           QStringLiteral("E-mail/Page")});
  BookmarkGrid->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
  BookmarkGrid->verticalHeader()->hide();
  BookmarkGrid->setColumnHidden(0, true);
  // The widths are in twips; the entry for hidden column 0 is never used.
  const int widths[] = {0, 4800, 800, 800, 1140};
  for (int c = 1; c < 5; ++c) BookmarkGrid->setColumnWidth(c, Px(widths[c]));
  BookmarkGrid->horizontalHeader()->setStretchLastSection(true);
  BookmarkGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
  BookmarkGrid->setSelectionMode(QAbstractItemView::SingleSelection);
  BookmarkGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  BookmarkGrid->setToolTip(QStringLiteral("To edit the current settings, double click on a row"));
  // For example, Px(7540) is 502 pixels, plus 24 gives a minimum width of 526.
  BookmarkGrid->setMinimumWidth(Px(4800 + 800 + 800 + 1140) + 24);
  // The grid's 0-based row becomes the 1-based row number that the rest of this window uses.
  connect(BookmarkGrid, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { DoubleClickRow(row + 1); });

  lblNotSaved = new QLabel;
  lblNotSaved->setObjectName(QStringLiteral("lblNotSaved"));
  lblNotSaved->setWordWrap(true);
  lblNotSaved->setStyleSheet(QStringLiteral("color: white; background: #b00000; padding: 2px;"));
  lblNotSaved->hide();
  auto* hint = new QLabel(QStringLiteral("Double click on any row to make changes"));
  auto* about = new QLabel(QStringLiteral(
      "Galecrest will routinely check for new bookmarked products and can perform the following operations. "));
  about->setWordWrap(true);
  for (QLabel* l : {hint, about}) l->setStyleSheet(QStringLiteral("color: white;"));

  lblHeader = new QLabel;
  lblHeader->setObjectName(QStringLiteral("lblHeader"));
  txtRename = new QLineEdit;
  txtRename->setObjectName(QStringLiteral("txtRename"));
  txtRename->installEventFilter(this);
  chkPrint = new QCheckBox(QStringLiteral("Auto-Print"));
  chkPrint->setObjectName(QStringLiteral("chkPrint"));
  chkPrint->setToolTip(QStringLiteral("Upon Receipt of a new product, a hardcopy will be sent to the printer"));
  chkSave = new QCheckBox(QStringLiteral("Auto-Save"));
  chkSave->setObjectName(QStringLiteral("chkSave"));
  chkSave->setToolTip(
      QStringLiteral("Upon Receipt of a new product, a copy will be saved to the archive directory specified "));
  chkEmail = new QCheckBox(QStringLiteral("E-mail/Page"));
  chkEmail->setObjectName(QStringLiteral("chkEmail"));
  chkEmail->setToolTip(QStringLiteral(
      "Upon Receipt of a new product, it will be emailed/paged to the persons included in your Email/Pager settings"));

  auto button = [](const char* name, const QString& text, const QString& tip = {}) {
    auto* b = new QPushButton(text);
    b->setObjectName(QLatin1String(name));
    if (!tip.isEmpty()) b->setToolTip(tip);
    return b;
  };
  cmdOK = button("cmdOK", QStringLiteral("Add Bookmark"));
  cmdUndo = button("cmdUndo", QStringLiteral("Revert"));
  cmdDelete = button("cmdDelete", QStringLiteral("Delete Bookmark"), QStringLiteral("Delete Highlighted Bookmark"));
  cmdClose = button("cmdClose", QStringLiteral("Close"));
  cmdPrinter = button("cmdPrinter", QStringLiteral("Printer..."));
  cmdAutoSave = button("cmdAutoSave", QStringLiteral("Save Directory..."),
                       QStringLiteral("If you chose to save/archive any products, click here to choose the directory"));
  cmdEmail = button("cmdEmail", QStringLiteral("E-mail/Page Setup"),
                    QStringLiteral("If you selected to email/page any products, click here to setup your settings"));
  // With OK disabled the window starts idle, so Editing() is false.
  for (QPushButton* b : {cmdOK, cmdUndo, cmdDelete}) b->setEnabled(false);
  cmdUp = new QToolButton;
  cmdUp->setObjectName(QStringLiteral("cmdUp"));
  cmdUp->setArrowType(Qt::UpArrow);
  cmdUp->setToolTip(QStringLiteral("Move Selected Bookmark Up"));
  cmdDown = new QToolButton;
  cmdDown->setObjectName(QStringLiteral("cmdDown"));
  cmdDown->setArrowType(Qt::DownArrow);
  cmdDown->setToolTip(QStringLiteral("Move Selected Bookmark Down"));

  auto* frame = new QGroupBox(QStringLiteral("Edit Bookmark Settings"));
  frame->setStyleSheet(QStringLiteral("QGroupBox { color: white; } QLabel, QCheckBox { color: white; }"));
  auto* fl = new QVBoxLayout(frame);
  auto* headerRow = new QHBoxLayout;
  headerRow->addWidget(new QLabel(QStringLiteral("Product Header:")));
  headerRow->addWidget(lblHeader, 1);
  fl->addLayout(headerRow);
  auto* nameRow = new QHBoxLayout;
  nameRow->addWidget(new QLabel(QStringLiteral("Name:")));
  nameRow->addWidget(txtRename, 1);
  fl->addLayout(nameRow);
  fl->addWidget(about);
  auto* checks = new QHBoxLayout;
  for (QCheckBox* c : {chkPrint, chkSave, chkEmail}) checks->addWidget(c);
  fl->addLayout(checks);
  auto* edits = new QHBoxLayout;
  for (QPushButton* b : {cmdOK, cmdUndo, cmdDelete}) edits->addWidget(b);
  fl->addLayout(edits);

  auto* arrows = new QVBoxLayout;
  arrows->addStretch();
  arrows->addWidget(cmdUp);
  arrows->addWidget(cmdDown);
  arrows->addStretch();
  auto* gridRow = new QHBoxLayout;
  gridRow->addWidget(BookmarkGrid, 1);
  gridRow->addLayout(arrows);

  auto* settingsRow = new QHBoxLayout;
  for (QPushButton* b : {cmdPrinter, cmdAutoSave, cmdEmail}) settingsRow->addWidget(b);
  settingsRow->addStretch();
  settingsRow->addWidget(cmdClose);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(lblNotSaved);
  layout->addWidget(hint);
  layout->addLayout(gridRow, 1);
  layout->addWidget(frame);
  layout->addLayout(settingsRow);
  resize(640, 560);

  connect(cmdOK, &QPushButton::clicked, this, [this] { Confirm(); });
  connect(cmdUndo, &QPushButton::clicked, this, [this] { Revert(); });
  connect(cmdDelete, &QPushButton::clicked, this, [this] { Delete(); });
  connect(cmdUp, &QToolButton::clicked, this, [this] { MoveUp(); });
  connect(cmdDown, &QToolButton::clicked, this, [this] { MoveDown(); });
  connect(cmdClose, &QPushButton::clicked, this, [this] { CloseEditor(); });
  connect(cmdPrinter, &QPushButton::clicked, this, [this] { ChoosePrinter(); });
  // Opens only when settings exist; the archive folder dialog is its own window and deletes itself
  // on close.
  connect(cmdAutoSave, &QPushButton::clicked, this, [] {
    if (!gSettings) return;
    auto* dialog = new ArchiveFolderDialog(*gSettings);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
  });
  connect(cmdEmail, &QPushButton::clicked, this, [this] { EmailWindow::ShowOver(this); });
}

// Refills the grid from the list and shows the list's write problem in the red label, hiding the
// label when there is none.
void BookmarkEditor::Fill() {
  const QList<Bookmark>& items = BookmarkList::Instance().Items();
  lblNotSaved->setText(BookmarkList::Instance().Unwritable());
  lblNotSaved->setVisible(!lblNotSaved->text().isEmpty());
  // The selection is read before clearContents and restored afterwards. With no current row this
  // gives 0, and nothing is restored.
  const int selected = SelectedRow();
  BookmarkGrid->clearContents();
  // Rows are never fewer than 29: 3 bookmarks leave 26 empty rows, and 40 bookmarks give 40 rows.
  BookmarkGrid->setRowCount(std::max(kGridRows, int(items.size())));
  for (int r = 0; r < items.size(); ++r) {
    const Bookmark& b = items[r];
    const QString cells[] = {b.header, b.description, YesNo(b.print), YesNo(b.save), YesNo(b.email)};
    for (int c = 0; c < 5; ++c) {
      auto* item = new QTableWidgetItem(cells[c]);
      if (c >= 2) item->setTextAlignment(Qt::AlignCenter);
      BookmarkGrid->setItem(r, c, item);
    }
  }
  if (selected > 0) SelectRow(selected);
}

// BeginAdd and DoubleClickRow enable OK, and Idle disables it, so this is the window's editing
// flag.
bool BookmarkEditor::Editing() const { return cmdOK->isEnabled(); }

// editRow_ is left untouched here; Confirm and Delete recognise adding by the "Add Bookmark"
// caption. All three ticks start cleared.
void BookmarkEditor::BeginAdd(const QString& header, const QString& name) {
  lblHeader->setText(header);
  txtRename->setText(name);
  chkPrint->setChecked(false);
  chkSave->setChecked(false);
  chkEmail->setChecked(false);
  cmdOK->setText(QStringLiteral("Add Bookmark"));
  for (QPushButton* b : {cmdOK, cmdDelete, cmdUndo}) b->setEnabled(true);
}

void BookmarkEditor::DoubleClickRow(int row) {
  // The clicked row is selected even when the double click is then refused.
  SelectRow(row);
  if (Editing()) {
    RefuseWhileEditing("previous");
    return;
  }
  const int r = SelectedRow();
  // The empty filler rows below the last bookmark open nothing.
  if (r < 1 || r > BookmarkList::Instance().Count()) return;
  const Bookmark& b = BookmarkList::Instance().Items()[r - 1];
  editRow_ = r;
  cmdOK->setText(QStringLiteral("Save Edits"));
  for (QPushButton* button : {cmdOK, cmdDelete, cmdUndo}) button->setEnabled(true);
  lblHeader->setText(b.header);
  txtRename->setText(b.description);
  chkPrint->setChecked(b.print);
  chkSave->setChecked(b.save);
  chkEmail->setChecked(b.email);
}

// Does nothing unless an edit is open. An empty name keeps the edit open and returns focus to the
// name box.
void BookmarkEditor::Confirm() {
  if (!Editing()) return;
  if (txtRename->text().isEmpty()) {
    platform::showMessage(QStringLiteral("You must give the bookmark a valid name."), kTitle,
                          platform::MsgIcon::Exclamation);
    txtRename->setFocus();
    return;
  }
  Bookmark b;
  b.header = lblHeader->text();
  b.description = txtRename->text();
  // A greyed box counts as not ticked.
  b.print = chkPrint->checkState() == Qt::Checked;
  b.save = chkSave->checkState() == Qt::Checked;
  b.email = chkEmail->checkState() == Qt::Checked;
  BookmarkList& list = BookmarkList::Instance();
  // In add mode the new bookmark is added and the last row selected. In edit mode the bookmark at
  // editRow_ is replaced, provided that row still exists.
  if (cmdOK->text() == QLatin1String("Add Bookmark")) {
    list.Add(b);
    SelectRow(list.Count());
  } else if (editRow_ >= 1 && editRow_ <= list.Count()) {
    list.Replace(editRow_ - 1, b);
    SelectRow(editRow_);
  }
  Idle();
}

void BookmarkEditor::Revert() { Idle(); }

void BookmarkEditor::Delete() {
  // In add mode no bookmark row is open: Delete drops the offer.
  if (cmdOK->text() == QLatin1String("Add Bookmark")) {
    Idle();
    return;
  }
  const platform::Answer answer =
      platform::askChoice(QStringLiteral("Are you sure you want to delete this bookmark?"), QStringLiteral("Galecrest"),
                          platform::Buttons::YesNo, platform::MsgIcon::Exclamation);
  // Removes only on Yes with the row still in range; Idle follows either way, so answering No also
  // ends the edit.
  if (answer == platform::Answer::Yes && editRow_ >= 1 && editRow_ <= BookmarkList::Instance().Count())
    BookmarkList::Instance().Remove(editRow_ - 1);
  Idle();
}

// from and to are 1-based rows, and the list swaps at 0-based indices. Editing row 3 and moving it
// down makes editRow_ 4; moving row 4 up over an edited row 3 also makes editRow_ 4.
void BookmarkEditor::Move(int from, int to) {
  BookmarkList::Instance().Swap(from - 1, to - 1);
  // An edit in progress follows its bookmark.
  if (editRow_ == from)
    editRow_ = to;
  else if (editRow_ == to)
    editRow_ = from;
  SelectRow(to);
}

void BookmarkEditor::MoveUp() {
  if (BookmarkList::Instance().Count() == 0) {
    platform::showMessage(QStringLiteral("You don't have any bookmarks!"), kTitle, platform::MsgIcon::Exclamation);
    return;
  }
  const int r = SelectedRow();
  // The top row cannot move up, and filler rows past the bookmarks cannot move.
  if (r > 1 && r <= BookmarkList::Instance().Count()) Move(r, r - 1);
}

void BookmarkEditor::MoveDown() {
  if (BookmarkList::Instance().Count() == 0) {
    platform::showMessage(QStringLiteral("You don't have any bookmarks!"), kTitle, platform::MsgIcon::Exclamation);
    return;
  }
  const int r = SelectedRow();
  // The last bookmark cannot move down.
  if (r >= 1 && r < BookmarkList::Instance().Count()) Move(r, r + 1);
}

// Returns whether the window closed; while an edit is open it refuses and stays open.
bool BookmarkEditor::CloseEditor() {
  if (Editing()) {
    RefuseWhileEditing("active");
    return false;
  }
  BookmarkList::Instance().Save();
  close();
  return true;
}

void BookmarkEditor::ChoosePrinter() {
  const QString name = choosePrinter ? choosePrinter() : QString();
  // A cancelled dialog or missing settings changes nothing. Otherwise both the stored setting and
  // gPrinterName take the new name.
  if (name.isEmpty() || !gSettings) return;
  setting::Save(*gSettings, setting::Printer, name);
  gPrinterName = name;
}

// Takes a 1-based row; rows outside the grid are ignored. The current cell is set in column 1
// because column 0 is hidden.
void BookmarkEditor::SelectRow(int row) {
  if (row < 1 || row > BookmarkGrid->rowCount()) return;
  BookmarkGrid->setCurrentCell(row - 1, 1);
  BookmarkGrid->selectRow(row - 1);
}

// Gives 0 when no row is current.
int BookmarkEditor::SelectedRow() const { return BookmarkGrid->currentRow() + 1; }

// Ends any add or edit and clears the frame; editRow_ keeps its old value until the next double
// click.
void BookmarkEditor::Idle() {
  for (QPushButton* b : {cmdOK, cmdDelete, cmdUndo}) b->setEnabled(false);
  lblHeader->clear();
  txtRename->clear();
  chkPrint->setChecked(false);
  chkSave->setChecked(false);
  chkEmail->setChecked(false);
}

bool BookmarkEditor::eventFilter(QObject* watched, QEvent* event) {
  if (watched == txtRename && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    // Return or Enter in the name box confirms, and the key is consumed so the dialog does not
    // also act on it.
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      Confirm();
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

// Runs on every close, including the one CloseEditor makes.
void BookmarkEditor::closeEvent(QCloseEvent* event) {
  QDialog::closeEvent(event);
  // Form_Unload: the next use loads the window afresh.
  if (Slot() == this) Slot() = nullptr;
}

BookmarkEditor& LoadedBookmarkEditor() {
  // Creates the window on first use or after the last one closed; the window is not shown here.
  if (!Slot()) Slot() = new BookmarkEditor;
  return *Slot();
}

// Never creates a window; null when none is open.
BookmarkEditor* BookmarkEditorIfLoaded() { return Slot(); }

void InstallBookmarkWindows() {
  // The bookmarks themselves are installed before the commands that use them.
  InstallBookmarks();
  CommandTable& commands = CommandTable::Instance();
  commands.Install(Command::BookmarkEdit, [](int) {
    BookmarkEditor& editor = LoadedBookmarkEditor();
    editor.show();
    editor.raise();
  });
  // The window is loaded even when no offer comes back, but it is shown only with an offer, or to
  // refuse while an edit is open.
  commands.Install(Command::BookmarkAdd, [](int) {
    BookmarkEditor& editor = LoadedBookmarkEditor();
    if (editor.Editing()) {
      RefuseWhileEditing("previous");
      editor.show();
      return;
    }
    const std::optional<BookmarkOffer> offer = OfferForAdding();
    if (!offer) return;
    editor.show();
    editor.raise();
    editor.BeginAdd(offer->header, offer->name);
  });
}

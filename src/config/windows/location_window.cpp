#include "location_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "platform/busy_pointer.h"
#include "platform/message_box.h"
#include "platform/program_folder.h"
#include "platform/windows/window_size.h"
#include "shell/config_file.h"
#include "shell/configuration.h"
#include "shell/log.h"
#include "shell/main_frame.h"
#include "shell/program_state.h"
#include "shell/settings_schema.h"
#include "shell/windows/object_names.h"

namespace {

LocationWindow* gLocationWindow = nullptr;

const QString kCaption = QStringLiteral("Galecrest Location Setup");
const QString kWorkCaption = QStringLiteral("Galecrest County/Zone Locatization");

// Type-ahead in a list of several choices moves to the entry typed and
// chooses nothing: the entries it passes on the way stay as they were, so
// that only what the user selected (by a click or Space) reaches Add and
// Remove.
class TypeAheadMovesOnly : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* list = qobject_cast<QListWidget*>(watched);
    if (!list || event->type() != QEvent::KeyPress) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    const QString text = key->text();
    if (text.isEmpty() || !text[0].isPrint() || key->key() == Qt::Key_Space ||
        (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
      return false;
    // The search moves the current entry; in a list of several choices Qt
    // would also toggle each entry it lands on.
    const QAbstractItemView::SelectionMode mode = list->selectionMode();
    list->setSelectionMode(QAbstractItemView::NoSelection);
    list->keyboardSearch(text);
    list->setSelectionMode(mode);
    return true;
  }
};

}  // namespace

LocationWindow& LocationWindow::Instance(CRegSettings& settings) {
  if (!gLocationWindow) gLocationWindow = new LocationWindow(settings);
  return *gLocationWindow;
}

LocationWindow* LocationWindow::Loaded() { return gLocationWindow; }

LocationWindow::LocationWindow(CRegSettings& settings)
    : settings_(settings), table_(CountyTable::Load(platform::programPath(QStringLiteral("counties.ini")))) {
  setObjectName(QStringLiteral("frmLocalOptions"));
  setAttribute(Qt::WA_DeleteOnClose);
  // No close box: "Save and Exit" is the way out.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  setModal(false);
  Build();
  Load();
  SizeToLayout(this);
  // While open, the window's display lines and marine area are what the configuration is saved with.
  SetLocationWindowHook([] {
    std::optional<OpenLocationWindow> open;
    if (gLocationWindow)
      open = OpenLocationWindow{gLocationWindow->Display(), gLocationWindow->MarineArea(), [] {
                                  if (gLocationWindow) gLocationWindow->close();
                                }};
    return open;
  });
}

LocationWindow::~LocationWindow() {
  if (gLocationWindow == this) {
    gLocationWindow = nullptr;
    SetLocationWindowHook({});
  }
}

void LocationWindow::Build() {
  setWindowTitle(kCaption);
  auto* counties = new QGroupBox(QStringLiteral("County Configuation"));
  auto* cl = new QGridLayout(counties);
  optNWSState[0] = new QRadioButton(QStringLiteral("Select by State"));
  optNWSState[1] = new QRadioButton(QStringLiteral("Select by NWS Office"));
  cmbState = new QComboBox;
  // Picked from: typing picks the state or office typed; the prompt shows until one is.
  cmbState->setMinimumWidth(260);
  listCounties = new QListWidget;
  listCountiesSelected = new QListWidget;
  for (QListWidget* l : {listCounties, listCountiesSelected}) {
    l->setSelectionMode(QAbstractItemView::MultiSelection);
    l->setMinimumSize(220, 200);
  }
  cmdCountiesAdd = new QPushButton(QStringLiteral("Add Counties"));
  cmdCountiesRemove = new QPushButton(QStringLiteral("Remove Counties"));
  cmdCountiesRemoveAll = new QPushButton(QStringLiteral("Remove All"));
  auto* hint = new QLabel(QStringLiteral(
      "Add/Remove locations by either double clicking or using the Add & Remove buttons. You may also highlight "
      "multiple selections before clicking the Add & Remove buttons. "));
  hint->setWordWrap(true);
  auto* modes = new QHBoxLayout;
  modes->addWidget(optNWSState[0]);
  modes->addWidget(optNWSState[1]);
  modes->addStretch();
  cl->addLayout(modes, 0, 0, 1, 3);
  cl->addWidget(cmbState, 1, 0);
  cl->addWidget(new QLabel(QStringLiteral("Selected Counties")), 1, 2);
  cl->addWidget(listCounties, 2, 0);
  auto* countyButtons = new QVBoxLayout;
  for (QPushButton* b : {cmdCountiesAdd, cmdCountiesRemove, cmdCountiesRemoveAll}) countyButtons->addWidget(b);
  countyButtons->addStretch();
  cl->addLayout(countyButtons, 2, 1);
  cl->addWidget(listCountiesSelected, 2, 2);
  cl->addWidget(hint, 3, 0, 1, 3);

  auto* marine = new QGroupBox(QStringLiteral("Marine Zone Configuration"));
  auto* ml = new QGridLayout(marine);
  cmbMarine = new QComboBox;
  cmbMarine->addItems(MarineAreaList());
  auto* marineNote = new QLabel(QStringLiteral(
      "Marine states are listed in order from the Northeast US to the Northwest US followed by the 5 Great Lakes. "
      "This is for marine interests only."));
  marineNote->setWordWrap(true);
  listMarineZones = new QListWidget;
  listMarineSelected = new QListWidget;
  for (QListWidget* l : {listMarineZones, listMarineSelected}) {
    l->setSelectionMode(QAbstractItemView::MultiSelection);
    l->setMinimumSize(340, 140);  // zone names are long
  }
  cmdMarineAdd = new QPushButton(QStringLiteral("Add"));
  cmdMarineRemove = new QPushButton(QStringLiteral("Remove"));
  ml->addWidget(cmbMarine, 0, 0);
  ml->addWidget(marineNote, 0, 1, 1, 2);
  ml->addWidget(new QLabel(QStringLiteral("Selected Marine Zones")), 1, 2);
  ml->addWidget(listMarineZones, 2, 0);
  auto* marineButtons = new QVBoxLayout;
  marineButtons->addWidget(cmdMarineAdd);
  marineButtons->addWidget(cmdMarineRemove);
  marineButtons->addStretch();
  ml->addLayout(marineButtons, 2, 1);
  ml->addWidget(listMarineSelected, 2, 2);

  cmdExit = new QPushButton(QStringLiteral("Save and Exit"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(counties);
  layout->addWidget(marine);
  layout->addWidget(cmdExit, 0, Qt::AlignRight);

  SetObjectNames({{optNWSState[0], "optNWSState0"},
                  {optNWSState[1], "optNWSState1"},
                  {cmbState, "cmbState"},
                  {listCounties, "listCounties"},
                  {listCountiesSelected, "listCountiesSelected"},
                  {cmdCountiesAdd, "cmdCountiesAdd"},
                  {cmdCountiesRemove, "cmdCountiesRemove"},
                  {cmdCountiesRemoveAll, "cmdCountiesRemoveAll"},
                  {cmbMarine, "cmbMarine"},
                  {listMarineZones, "listMarineZones"},
                  {listMarineSelected, "listMarineSelected"},
                  {cmdMarineAdd, "cmdMarineAdd"},
                  {cmdMarineRemove, "cmdMarineRemove"},
                  {cmdExit, "cmdExit"}});

  // Tab goes as the eye does: each list, then the buttons beside it, then the chosen list.
  QWidget* order[] = {optNWSState[0],
                      optNWSState[1],
                      cmbState,
                      listCounties,
                      cmdCountiesAdd,
                      cmdCountiesRemove,
                      cmdCountiesRemoveAll,
                      listCountiesSelected,
                      cmbMarine,
                      listMarineZones,
                      cmdMarineAdd,
                      cmdMarineRemove,
                      listMarineSelected,
                      cmdExit};
  for (size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);

  connect(optNWSState[0], &QRadioButton::clicked, this, [this] { ChooseMode(0); });
  connect(optNWSState[1], &QRadioButton::clicked, this, [this] { ChooseMode(1); });
  connect(cmbState, &QComboBox::activated, this, [this](int entry) { ChooseStateOrOffice(entry); });
  connect(cmbMarine, &QComboBox::activated, this, [this](int area) { ChooseMarineArea(area); });
  // Entry 0 ("All of ...", "Entire county warning area") chosen by a click
  // or by Space chooses every entry but it; the buttons follow the choice.
  connect(listCounties, &QListWidget::itemSelectionChanged, this, [this] {
    SelectAllForFirstEntry(listCounties, FirstCountyIsAPlace());
    FollowSelection();
  });
  connect(listMarineZones, &QListWidget::itemSelectionChanged, this, [this] {
    SelectAllForFirstEntry(listMarineZones, false);
    FollowSelection();
  });
  connect(listCountiesSelected, &QListWidget::itemSelectionChanged, this, [this] { FollowSelection(); });
  connect(listMarineSelected, &QListWidget::itemSelectionChanged, this, [this] { FollowSelection(); });
  // A double click takes the entry double-clicked, whatever else is highlighted.
  connect(listCounties, &QListWidget::itemDoubleClicked, this,
          [this](QListWidgetItem* item) { AddCounties(listCounties->row(item)); });
  connect(listCountiesSelected, &QListWidget::itemDoubleClicked, this,
          [this](QListWidgetItem* item) { RemoveCounties(listCountiesSelected->row(item)); });
  connect(listMarineZones, &QListWidget::itemDoubleClicked, this,
          [this](QListWidgetItem* item) { AddMarine(listMarineZones->row(item)); });
  connect(listMarineSelected, &QListWidget::itemDoubleClicked, this,
          [this](QListWidgetItem* item) { RemoveMarine(listMarineSelected->row(item)); });
  connect(cmdCountiesAdd, &QPushButton::clicked, this, [this] { AddCounties(); });
  connect(cmdCountiesRemove, &QPushButton::clicked, this, [this] { RemoveCounties(); });
  connect(cmdCountiesRemoveAll, &QPushButton::clicked, this, [this] { RemoveAll(); });
  connect(cmdMarineAdd, &QPushButton::clicked, this, [this] { AddMarine(); });
  connect(cmdMarineRemove, &QPushButton::clicked, this, [this] { RemoveMarine(); });
  connect(cmdExit, &QPushButton::clicked, this, [this] { SaveAndExit(); });

  auto* typeAhead = new TypeAheadMovesOnly(this);
  for (QListWidget* l : {listCounties, listCountiesSelected, listMarineZones, listMarineSelected}) {
    l->installEventFilter(typeAhead);
    l->installEventFilter(this);  // Enter
  }
}

// Form_Load: the marine areas, state mode, the stored marine area, the display lines of galecrest.cfg.
void LocationWindow::Load() {
  optNWSState[0]->setChecked(true);
  ChooseMode(0);
  bool ok = false;
  int area = setting::Get(settings_, setting::Marine).toInt(&ok);
  if (!ok || area < 0 || area >= cmbMarine->count()) area = 0;
  cmbMarine->setCurrentIndex(area);
  ChooseMarineArea(area);
  display_ = config_file::ReadDisplayLines(config_file::ConfigPath());
  openedSet_ = gLocationSet;
  openedDisplay_ = display_;
  ShowSelected();
  FollowSelection();
}

int LocationWindow::MarineArea() const { return cmbMarine->currentIndex(); }

void LocationWindow::ChooseMode(int index) {
  cmbState->clear();
  listCounties->clear();
  cmbState->addItems(index == 0 ? LocationStateList() : LocationOfficeList());
  cmbState->setCurrentIndex(-1);
  cmbState->setPlaceholderText(index == 0 ? QStringLiteral("Choose a State") : QStringLiteral("Choose a NWS Office"));
  FollowSelection();
}

void LocationWindow::ChooseStateOrOffice(int entry) {
  platform::BusyPointer hourglass;
  listCounties->clear();
  if (entry < 0) return;
  const QString text = cmbState->itemText(entry);
  listCounties->addItems(optNWSState[0]->isChecked() ? table_.StateListing(text, entry == kDistrictOfColumbiaEntry)
                                                     : table_.OfficeListing(text));
  FollowSelection();
}

void LocationWindow::ChooseMarineArea(int area) {
  platform::BusyPointer hourglass;
  listMarineZones->clear();
  if (area >= 0 && area < cmbMarine->count())
    listMarineZones->addItems(table_.MarineListing(cmbMarine->itemText(area)));
  FollowSelection();
}

// The entries an Add or Remove takes: the highlighted ones, or the one row
// given; row 0 of a listing that is not itself a place stands for every
// entry after it.
std::vector<bool> LocationWindow::Selection(const QListWidget* list, int onlyRow, bool firstIsAPlace) {
  std::vector<bool> selected(size_t(list->count()));
  for (int i = 0; i < list->count(); ++i)
    selected[size_t(i)] = onlyRow < 0 ? list->item(i)->isSelected() : i == onlyRow;
  if (!firstIsAPlace && !selected.empty() && selected[0]) {
    std::fill(selected.begin(), selected.end(), true);
    selected[0] = false;
  }
  return selected;
}

QStringList LocationWindow::Entries(const QListWidget* list, bool selectedOnly) {
  QStringList out;
  for (int i = 0; i < list->count(); ++i)
    if (!selectedOnly || list->item(i)->isSelected()) out << list->item(i)->text();
  return out;
}

// The chosen lists anew; entries still there keep their highlight.
void LocationWindow::ShowSelected() {
  auto refill = [](QListWidget* list, const QStringList& lines) {
    QStringList highlighted;
    for (const QListWidgetItem* item : list->selectedItems()) highlighted << item->text();
    QSignalBlocker quiet(list);
    list->clear();
    list->addItems(lines);
    for (int i = 0; i < list->count(); ++i)
      if (highlighted.contains(list->item(i)->text())) list->item(i)->setSelected(true);
  };
  refill(listCountiesSelected, display_.counties);
  refill(listMarineSelected, display_.marine);
  FollowSelection();
}

// Each Add and Remove button can be pressed while its list has entries highlighted.
void LocationWindow::FollowSelection() {
  const std::pair<QListWidget*, QPushButton*> pairs[] = {{listCounties, cmdCountiesAdd},
                                                         {listCountiesSelected, cmdCountiesRemove},
                                                         {listMarineZones, cmdMarineAdd},
                                                         {listMarineSelected, cmdMarineRemove}};
  for (const auto& [list, button] : pairs)
    if (list && button) button->setEnabled(!list->selectedItems().isEmpty());
}

// Entry 0 highlighted (not a place itself) highlights every entry after it instead.
void LocationWindow::SelectAllForFirstEntry(QListWidget* list, bool firstIsAPlace) {
  if (selecting_ || firstIsAPlace || list->count() == 0 || !list->item(0)->isSelected()) return;
  selecting_ = true;
  QItemSelectionModel* model = list->selectionModel();
  if (list->count() > 1)
    model->select(QItemSelection(list->model()->index(1, 0), list->model()->index(list->count() - 1, 0)),
                  QItemSelectionModel::Select);
  model->select(list->model()->index(0, 0), QItemSelectionModel::Deselect);
  selecting_ = false;
}

bool LocationWindow::FirstCountyIsAPlace() const {
  return optNWSState[0]->isChecked() && cmbState->currentText() == LocationStateList()[kDistrictOfColumbiaEntry];
}

// An entry that could not be taken is named in the status line and the log.
void LocationWindow::Report(const char* what, const LocationEditor::Result& result) {
  if (result.ok()) return;
  const QString text =
      QStringLiteral("%1 failed for %2").arg(QLatin1String(what), result.failed.join(QStringLiteral("; ")));
  LogEvent(QStringLiteral("LocalOptions"), 1, text);
  Frame().SetStatus(QStringLiteral("Location Setup: ") + text);
}

void LocationWindow::AddCounties(int onlyRow) {
  platform::BusyPointer hourglass;
  const std::vector<bool> taken = Selection(listCounties, onlyRow, FirstCountyIsAPlace());
  LocationEditor editor(gLocationSet, display_, table_);
  const LocationEditor::Result result = editor.AddCounties(Entries(listCounties, false), taken, [this](int percent) {
    setWindowTitle(kWorkCaption + QStringLiteral("      Parsing out county codes...%1%").arg(percent));
  });
  {
    QSignalBlocker quiet(listCounties);
    for (int i = 0; i < listCounties->count(); ++i)
      if (taken[size_t(i)] || i == onlyRow) listCounties->item(i)->setSelected(false);
  }
  ShowSelected();
  setWindowTitle(kWorkCaption);
  Report("Add", result);
}

void LocationWindow::RemoveCounties(int onlyRow) {
  const QStringList entries =
      onlyRow < 0 ? Entries(listCountiesSelected, true) : QStringList{listCountiesSelected->item(onlyRow)->text()};
  LocationEditor editor(gLocationSet, display_, table_);
  const LocationEditor::Result result = editor.RemoveCounties(entries);
  ShowSelected();
  Report("Remove", result);
}

// Emptying every list loses the user's choice: asked first, unless the lists are empty already.
void LocationWindow::RemoveAll() {
  const bool holdsEntries = !display_.counties.isEmpty() || !display_.marine.isEmpty() ||
                            !gLocationSet.offices.isEmpty() || !gLocationSet.countyCodes.isEmpty() ||
                            !gLocationSet.marineCodes.isEmpty();
  if (holdsEntries &&
      platform::askChoice(QStringLiteral("Remove all counties and marine zones from your locations? Galecrest then "
                                         "watches no place for warnings."),
                          kCaption, platform::Buttons::NoYes, platform::MsgIcon::Question) != platform::Answer::Yes)
    return;
  LocationEditor(gLocationSet, display_, table_).RemoveAll();
  ShowSelected();
}

void LocationWindow::AddMarine(int onlyRow) {
  setWindowTitle(kWorkCaption);
  const std::vector<bool> taken = Selection(listMarineZones, onlyRow, false);
  LocationEditor editor(gLocationSet, display_, table_);
  const LocationEditor::Result result = editor.AddMarine(Entries(listMarineZones, false), taken, [this](int percent) {
    setWindowTitle(kWorkCaption + QStringLiteral("      Parsing out marine codes... %1%").arg(percent));
  });
  {
    QSignalBlocker quiet(listMarineZones);
    for (int i = 0; i < listMarineZones->count(); ++i)
      if (taken[size_t(i)] || i == onlyRow) listMarineZones->item(i)->setSelected(false);
  }
  ShowSelected();
  setWindowTitle(kWorkCaption);
  Report("Add", result);
}

void LocationWindow::RemoveMarine(int onlyRow) {
  const QStringList entries =
      onlyRow < 0 ? Entries(listMarineSelected, true) : QStringList{listMarineSelected->item(onlyRow)->text()};
  LocationEditor editor(gLocationSet, display_, table_);
  const LocationEditor::Result result = editor.RemoveMarine(entries);
  ShowSelected();
  Report("Remove", result);
}

// WriteSettings writes galecrest.cfg with this window's lines and area, then unloads the window.
void LocationWindow::SaveAndExit() { SaveConfiguration(settings_); }

// Nothing changed since the window opened: nothing to ask.  Else Save
// writes the choice (and unloads the window), Discard puts back the
// locations it opened with, Cancel keeps it open.
bool LocationWindow::MayLeave() {
  if (gLocationSet == openedSet_ && display_ == openedDisplay_) return true;
  switch (platform::askChoice(
      QStringLiteral("Save the changes to your locations before this window closes?\n\nSave: Galecrest watches the "
                     "counties and marine zones listed now.\nDiscard: Galecrest watches again the locations it watched "
                     "when this window opened.\nCancel: the window stays open."),
      kCaption, platform::Buttons::SaveDiscardCancel, platform::MsgIcon::Question)) {
    case platform::Answer::Yes:
      SaveAndExit();  // which unloads the window, unless it is closing already
      return true;
    case platform::Answer::No:
      gLocationSet = openedSet_;
      display_ = openedDisplay_;
      return true;
    default:
      return false;
  }
}

void LocationWindow::reject() {
  if (MayLeave() && isVisible()) close();
}

void LocationWindow::closeEvent(QCloseEvent* event) {
  // The window manager's close asks as Escape does.  The unload of a save,
  // and the program's exit, which has saved already, just close.
  if (event->spontaneous() && gLocationWindow == this && !MayLeave()) {
    event->ignore();
    return;
  }
  event->accept();
}

// Enter in a listing adds its highlighted entries; elsewhere (but on a
// button, which takes it itself) it does nothing: no button of the window
// answers Enter pressed in a list or a box.
void LocationWindow::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

bool LocationWindow::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      if (watched == listCounties && cmdCountiesAdd->isEnabled()) AddCounties();
      if (watched == listMarineZones && cmdMarineAdd->isEnabled()) AddMarine();
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

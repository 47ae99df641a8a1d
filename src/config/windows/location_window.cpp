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
#include <QVBoxLayout>

#include "platform/busy_pointer.h"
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

  connect(optNWSState[0], &QRadioButton::clicked, this, [this] { ChooseMode(0); });
  connect(optNWSState[1], &QRadioButton::clicked, this, [this] { ChooseMode(1); });
  connect(cmbState, &QComboBox::activated, this, [this](int entry) { ChooseStateOrOffice(entry); });
  connect(cmbMarine, &QComboBox::activated, this, [this](int area) { ChooseMarineArea(area); });
  // A click on entry 0 chooses every entry but it ("All of ...", "Entire county warning area").
  connect(listCounties, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
    if (listCounties->row(item) == 0 && item->isSelected() &&
        cmbState->currentText() != LocationStateList()[kDistrictOfColumbiaEntry]) {
      for (int i = 1; i < listCounties->count(); ++i) listCounties->item(i)->setSelected(true);
      item->setSelected(false);
    }
    cmdCountiesAdd->setEnabled(true);
  });
  connect(listMarineZones, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
    if (listMarineZones->row(item) == 0 && item->isSelected()) {
      for (int i = 1; i < listMarineZones->count(); ++i) listMarineZones->item(i)->setSelected(true);
      item->setSelected(false);
    }
    cmdMarineAdd->setEnabled(true);
  });
  connect(listCountiesSelected, &QListWidget::itemClicked, this, [this] { cmdCountiesRemove->setEnabled(true); });
  connect(listMarineSelected, &QListWidget::itemClicked, this, [this] { cmdMarineRemove->setEnabled(true); });
  connect(listCounties, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
    item->setSelected(true);
    AddCounties();
  });
  connect(listCountiesSelected, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
    item->setSelected(true);
    RemoveCounties();
  });
  connect(listMarineZones, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
    item->setSelected(true);
    AddMarine();
  });
  connect(listMarineSelected, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
    item->setSelected(true);
    RemoveMarine();
  });
  connect(cmdCountiesAdd, &QPushButton::clicked, this, [this] { AddCounties(); });
  connect(cmdCountiesRemove, &QPushButton::clicked, this, [this] { RemoveCounties(); });
  connect(cmdCountiesRemoveAll, &QPushButton::clicked, this, [this] { RemoveAll(); });
  connect(cmdMarineAdd, &QPushButton::clicked, this, [this] { AddMarine(); });
  connect(cmdMarineRemove, &QPushButton::clicked, this, [this] { RemoveMarine(); });
  connect(cmdExit, &QPushButton::clicked, this, [this] { SaveAndExit(); });

  auto* typeAhead = new TypeAheadMovesOnly(this);
  for (QListWidget* l : {listCounties, listCountiesSelected, listMarineZones, listMarineSelected})
    l->installEventFilter(typeAhead);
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
  ShowSelected();
  for (QPushButton* b : {cmdCountiesAdd, cmdCountiesRemove, cmdMarineAdd, cmdMarineRemove}) b->setEnabled(false);
}

int LocationWindow::MarineArea() const { return cmbMarine->currentIndex(); }

void LocationWindow::ChooseMode(int index) {
  cmbState->clear();
  listCounties->clear();
  cmbState->addItems(index == 0 ? LocationStateList() : LocationOfficeList());
  cmbState->setCurrentIndex(-1);
  cmbState->setPlaceholderText(index == 0 ? QStringLiteral("Choose a State") : QStringLiteral("Choose a NWS Office"));
}

void LocationWindow::ChooseStateOrOffice(int entry) {
  platform::BusyPointer hourglass;
  listCounties->clear();
  if (entry < 0) return;
  const QString text = cmbState->itemText(entry);
  listCounties->addItems(optNWSState[0]->isChecked() ? table_.StateListing(text, entry == kDistrictOfColumbiaEntry)
                                                     : table_.OfficeListing(text));
}

void LocationWindow::ChooseMarineArea(int area) {
  platform::BusyPointer hourglass;
  listMarineZones->clear();
  if (area >= 0 && area < cmbMarine->count())
    listMarineZones->addItems(table_.MarineListing(cmbMarine->itemText(area)));
}

std::vector<bool> LocationWindow::Selection(const QListWidget* list) {
  std::vector<bool> selected(size_t(list->count()));
  for (int i = 0; i < list->count(); ++i) selected[size_t(i)] = list->item(i)->isSelected();
  return selected;
}

QStringList LocationWindow::Entries(const QListWidget* list, bool selectedOnly) {
  QStringList out;
  for (int i = 0; i < list->count(); ++i)
    if (!selectedOnly || list->item(i)->isSelected()) out << list->item(i)->text();
  return out;
}

void LocationWindow::ShowSelected() {
  listCountiesSelected->clear();
  listCountiesSelected->addItems(display_.counties);
  listMarineSelected->clear();
  listMarineSelected->addItems(display_.marine);
}

// An entry that could not be taken is named in the status line and the log.
void LocationWindow::Report(const char* what, const LocationEditor::Result& result) {
  if (result.ok()) return;
  const QString text =
      QStringLiteral("%1 failed for %2").arg(QLatin1String(what), result.failed.join(QStringLiteral("; ")));
  LogEvent(QStringLiteral("LocalOptions"), 1, text);
  Frame().SetStatus(QStringLiteral("Location Setup: ") + text);
}

namespace {

// Entry 0 ("All of ...", "Entire county warning area") stands for every other entry.
void ExpandFirstEntry(QListWidget* list, bool firstIsAPlace) {
  if (firstIsAPlace || list->count() == 0 || !list->item(0)->isSelected()) return;
  for (int i = 1; i < list->count(); ++i) list->item(i)->setSelected(true);
  list->item(0)->setSelected(false);
}

}  // namespace

void LocationWindow::AddCounties() {
  platform::BusyPointer hourglass;
  ExpandFirstEntry(listCounties, cmbState->currentText() == LocationStateList()[kDistrictOfColumbiaEntry]);
  LocationEditor editor(gLocationSet, display_, table_);
  const QStringList entries = Entries(listCounties, false);
  const LocationEditor::Result result = editor.AddCounties(entries, Selection(listCounties), [this](int percent) {
    setWindowTitle(kWorkCaption + QStringLiteral("      Parsing out county codes...%1%").arg(percent));
  });
  listCounties->clearSelection();
  ShowSelected();
  cmdCountiesAdd->setEnabled(false);
  setWindowTitle(kWorkCaption);
  Report("Add", result);
}

void LocationWindow::RemoveCounties() {
  LocationEditor editor(gLocationSet, display_, table_);
  const LocationEditor::Result result = editor.RemoveCounties(Entries(listCountiesSelected, true));
  ShowSelected();
  cmdCountiesRemove->setEnabled(false);
  Report("Remove", result);
}

void LocationWindow::RemoveAll() {
  LocationEditor(gLocationSet, display_, table_).RemoveAll();
  ShowSelected();
}

void LocationWindow::AddMarine() {
  setWindowTitle(kWorkCaption);
  ExpandFirstEntry(listMarineZones, false);
  LocationEditor editor(gLocationSet, display_, table_);
  const LocationEditor::Result result =
      editor.AddMarine(Entries(listMarineZones, false), Selection(listMarineZones), [this](int percent) {
        setWindowTitle(kWorkCaption + QStringLiteral("      Parsing out marine codes... %1%").arg(percent));
      });
  listMarineZones->clearSelection();
  ShowSelected();
  cmdMarineAdd->setEnabled(false);
  setWindowTitle(kWorkCaption);
  Report("Add", result);
}

void LocationWindow::RemoveMarine() {
  LocationEditor editor(gLocationSet, display_, table_);
  const LocationEditor::Result result = editor.RemoveMarine(Entries(listMarineSelected, true));
  ShowSelected();
  cmdMarineRemove->setEnabled(false);
  Report("Remove", result);
}

// WriteSettings writes galecrest.cfg with this window's lines and area, then unloads the window.
void LocationWindow::SaveAndExit() { SaveConfiguration(settings_); }

void LocationWindow::reject() { SaveAndExit(); }

void LocationWindow::closeEvent(QCloseEvent* event) {
  // The window manager's close writes the choice first, as "Save and Exit"
  // does (the unload that follows the save is this close).  The unload of a
  // save, and the program's exit, which has saved already, just close.
  if (event->spontaneous()) SaveConfiguration(settings_);
  event->accept();
}

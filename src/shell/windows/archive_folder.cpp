#include "archive_folder.h"

#include <QComboBox>
#include <QDir>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStorageInfo>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

#include "platform/message_box.h"
#include "platform/program_folder.h"
#include "shell/reg_settings.h"
#include "shell/settings_schema.h"
#include "shell/windows/object_names.h"

namespace {
ArchiveFolderDialog* gArchiveDialog = nullptr;

// The tree's icons and kinds, told by what each entry is and never by what
// a file holds: the tree shows folders only, and a file looked into is a
// file opened and closed again, which drops every lock the process holds on
// it (those of the settings store's connections, when the tree lists the
// store's folder).
class FolderIcons : public QFileIconProvider {
 public:
  using QFileIconProvider::icon;
  QIcon icon(const QFileInfo& info) const override {
    if (info.isRoot()) return icon(Drive);
    return icon(info.isDir() ? Folder : File);
  }
  QString type(const QFileInfo& info) const override {
    if (info.isRoot()) return QStringLiteral("Drive");
    return info.isDir() ? QStringLiteral("Folder") : QStringLiteral("File");
  }
};

// One for the whole run: the model's gatherer may still use it while the model goes.
FolderIcons& TreeIcons() {
  static FolderIcons* icons = new FolderIcons;
  return *icons;
}
}  // namespace

ArchiveFolderDialog* ArchiveFolderDialog::Loaded() { return gArchiveDialog; }

ArchiveFolderDialog::ArchiveFolderDialog(CRegSettings& settings, QWidget* parent)
    : QDialog(parent), settings_(settings) {
  gArchiveDialog = this;
  SetOpenArchiveDialogPath([] { return std::optional<QString>(gArchiveDialog->Text1->text()); });
  setObjectName(QStringLiteral("frmAutoSave"));
  setWindowTitle(QStringLiteral("Auto Save Directory"));
  setAttribute(Qt::WA_DeleteOnClose);
  driveReady = [](const QString& drive) { return QStorageInfo(drive).isReady(); };

  Label1 = new QLabel(
      QStringLiteral("Choose the drive and directory in which you would like to save all incoming products"));
  Label1->setWordWrap(true);
  Drive1 = new QComboBox;
  for (const QStorageInfo& volume : QStorageInfo::mountedVolumes())
    if (volume.isValid()) Drive1->addItem(volume.rootPath());
  if (Drive1->findText(QStringLiteral("/")) < 0) Drive1->insertItem(0, QStringLiteral("/"));
  model_ = new QFileSystemModel(this);
  model_->setIconProvider(&TreeIcons());
  model_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
  model_->setRootPath(QStringLiteral("/"));
  Dir1 = new QTreeView;
  Dir1->setModel(model_);
  for (int c = 1; c < model_->columnCount(); ++c) Dir1->hideColumn(c);
  Dir1->header()->hide();
  Text1 = new QLineEdit;
  cmdOK = new QPushButton(QStringLiteral("OK"));
  cmdCancel = new QPushButton(QStringLiteral("Cancel"));
  SetObjectNames({{Label1, "Label1"},
                  {Drive1, "Drive1"},
                  {Dir1, "Dir1"},
                  {Text1, "Text1"},
                  {cmdOK, "cmdOK"},
                  {cmdCancel, "cmdCancel"}});
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Label1);
  layout->addWidget(Drive1);
  layout->addWidget(Dir1, 1);
  layout->addWidget(Text1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(cmdOK);
  buttons->addWidget(cmdCancel);
  layout->addLayout(buttons);
  resize(420, 420);

  // The load: drive, folder, then the stored path in the box.
  const ArchiveChoice choice = LoadArchiveChoice(settings);
  ChooseDrive(choice.drive);
  ChooseDir(choice.dir);
  Text1->setText(choice.path);

  // While the tree loads, whatever arrives moves the rows: the chosen folder
  // is brought back into view (once the model has sorted what arrived).
  auto follow = [this] {
    if (following_) QTimer::singleShot(0, this, [this] { ShowChosenDir(); });
  };
  connect(model_, &QFileSystemModel::directoryLoaded, this, follow);
  connect(model_, &QAbstractItemModel::rowsInserted, this, follow);
  connect(model_, &QAbstractItemModel::layoutChanged, this, follow);
  // Until the user moves about the tree.
  connect(Dir1->verticalScrollBar(), &QScrollBar::actionTriggered, this, [this] { following_ = false; });
  connect(Dir1, &QTreeView::expanded, this, [this] {
    if (!showing_) following_ = false;
  });
  connect(Dir1, &QTreeView::collapsed, this, [this] { following_ = false; });
  connect(Dir1->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
    if (!showing_) following_ = false;
  });
  connect(Drive1, &QComboBox::activated, this, [this] { ChooseDrive(Drive1->currentText()); });
  connect(Dir1, &QTreeView::clicked, this, [this](const QModelIndex& index) { ChooseDir(model_->filePath(index)); });
  connect(cmdOK, &QPushButton::clicked, this, [this] { Ok(); });
  connect(cmdCancel, &QPushButton::clicked, this, &QDialog::close);
}

ArchiveFolderDialog::~ArchiveFolderDialog() {
  if (gArchiveDialog == this) {
    gArchiveDialog = nullptr;
    SetOpenArchiveDialogPath({});
  }
}

void ArchiveFolderDialog::ChooseDrive(const QString& drive) {
  QString d = drive;
  while (!driveReady(d)) {
    if (!platform::askYesNo(QStringLiteral("Drive Unavaliable. Please insert disk and retry"),
                            QStringLiteral("Auto Save Manager"))) {
      d = QStringLiteral("/");
      if (Drive1->findText(d) < 0) Drive1->addItem(d);
      Drive1->setCurrentText(d);
      ChooseDir(platform::programFolder());
      return;
    }
  }
  if (Drive1->findText(d) < 0) Drive1->addItem(d);
  Drive1->setCurrentText(d);
  ChooseDir(d);
}

void ArchiveFolderDialog::ChooseDir(const QString& dir) {
  Dir1->setProperty("chosenDir", dir);
  following_ = true;
  ShowChosenDir();
  Text1->setText(dir);
}

void ArchiveFolderDialog::ShowChosenDir() {
  const QModelIndex index = model_->index(CurrentDir());
  if (!index.isValid()) return;
  showing_ = true;
  Dir1->setCurrentIndex(index);
  Dir1->scrollTo(index, QAbstractItemView::PositionAtCenter);
  showing_ = false;
}

void ArchiveFolderDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  ShowChosenDir();  // the view has its size only now
}

QString ArchiveFolderDialog::CurrentDir() const { return Dir1->property("chosenDir").toString(); }

bool ArchiveFolderDialog::Ok() {
  if (Text1->text() == platform::programFolder()) {
    platform::showMessage(QStringLiteral("You must choose a directory other than the Galecrest application directory"),
                          QStringLiteral("Galecrest"));
    return false;
  }
  {
    SettingsBatch batch(settings_);
    setting::Save(settings_, setting::SaveDrive, Drive1->currentText());
    setting::Save(settings_, setting::SaveDir, CurrentDir());
    setting::Save(settings_, setting::SavePath, Text1->text());
  }
  close();
  return true;
}

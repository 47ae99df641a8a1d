#include "map_window.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QColorDialog>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSet>
#include <QTime>
#include <QVBoxLayout>

#include "map/map_refresh.h"
#include "map/map_state.h"
#include "map/windows/save_window.h"
#include "platform/busy_pointer.h"
#include "platform/clock.h"
#include "platform/file_roads.h"
#include "platform/message_box.h"
#include "platform/program_folder.h"
#include "shell/commands.h"
#include "shell/log.h"
#include "shell/main_frame.h"
#include "shell/program_state.h"
#include "shell/reg_settings.h"
#include "shell/settings_schema.h"
#include "shell/tasks.h"
#include "shell/unzip_files.h"
#include "shell/windows/open_message.h"

namespace {

MapWindow* gMap = nullptr;
int gRefreshTimeout = 60;

// One refresh of the map's data; a named function so that its arguments live with the task.
QCoro::Task<> RefreshTick(MapWindow* window, CRegSettings* settings) {
  QPointer<MapWindow> map(window);
  map->Timer1.setInterval(60000);
  map->Timer1.stop();
  std::optional<RunningTasks::Ticket> ticket = RunningTasks::Instance().Begin(QStringLiteral("MapRefresh"));
  if (!ticket) co_return;  // the running one starts the timer again; the exit road does not
  map->Inet1.Cancel();
  map->NewMapData = false;
  map->Picture1->setCursor(Qt::WaitCursor);
  const QMetaObject::Connection stop =
      QObject::connect(&RunningTasks::Instance(), &RunningTasks::stopRequested, map, [map] { map->Inet1.Cancel(); });
  const map::MapFetch fetched = co_await map::FetchMapData(map->Inet1, gRefreshTimeout);
  QObject::disconnect(stop);
  // The window went, or is closing (its close ended the download): nothing
  // of it is touched any more, and its timer stays stopped.
  if (!map || map->Closed()) co_return;
  map->Picture1->unsetCursor();
  if (ticket->StopRequested()) co_return;
  if (fetched == map::MapFetch::NoNet) {
    map->lblUpdate->setText(QStringLiteral("No Internet Connection Detected!"));
    map->Timer1.start();
    co_return;
  }
  map->NewMapData = fetched == map::MapFetch::NewData;
  map->PlotMap();
  if (map->NewMapData && map->MapActive) {
    SaveWindow& save = SaveWindow::Load(*settings);
    if (save.chkLocal->isChecked() || save.chkFTP->isChecked()) save.StoreWWA();
  }
  if (map) map->Timer1.start();
}

// Unpacks maps.zip into Maps/; false when Maps/ could not be made (logged
// and said).
bool UnpackMaps() {
  platform::BusyPointer busy;
  if (!QDir().mkpath(map::MapsFolder())) {
    const QString detail = map::MapsFolder();
    LogEvent(QStringLiteral("MapUnzip"), 75, QStringLiteral("Path/File access error\r\nCould not unzip: ") + detail);
    // Said without waiting for its click: the unpacking may come at start.
    platform::showMessageModeless(
        QStringLiteral("Could not install basemap files: ") + detail +
            QStringLiteral(". The likely cause of this is an outdated version of unzip32.dll. Please email the author "
                           "for a replacement or perform this operation manually using the maps.zip file that is "
                           "located in the Galecrest directory."),
        QStringLiteral("Galecrest Error"), platform::MsgIcon::NoIcon);
    return false;
  }
  CGUnzipFiles unzip;
  unzip.SetZipFileName(platform::programPath(QStringLiteral("maps.zip")));
  unzip.SetExtractDir(map::MapsFolder() + QLatin1Char('/'));
  // The members land in Maps/ by their names alone.
  unzip.SetHonorDirectories(false);
  unzip.Unzip(QString(), QString());
  return true;
}

// The program's one offer to unpack the base maps is open.  It outlives the
// window that made it: a window opened while it waits asks nothing more.
bool gOfferOpen = false;

// The offer to unpack the base maps, awaited beside the window (at start it
// holds neither the start nor the timers); a named function, a task.
QCoro::Task<> UnpackBaseMaps() {
  const QString text = QStringLiteral("Are you sure you would like to install the basemaps into the ") +
                       QDir::toNativeSeparators(map::MapsFolder()) + QStringLiteral(" directory?");
  const QString title = QStringLiteral("Galecrest Map Installation");
  const bool yes = co_await platform::askYesNoAsync(text, title);
  gOfferOpen = false;
  // The answer goes to the window open now: the one that asked may have
  // closed while the question waited (nothing of it is touched), and
  // another opened.
  if (MapWindow* window = MapWindowIfOpen(); window && !window->Closed()) window->mnuUnzip->setEnabled(true);
  // The exit road closes the question unanswered, and nothing starts once it has begun.
  if (!yes || gExiting || RunningTasks::Instance().Closing()) co_return;
  if (!UnpackMaps()) co_return;
  // A window that said its base maps are not installed, or cannot be read,
  // is drawn on them.
  MapWindow* window = MapWindowIfOpen();
  if (window && !window->Closed() && window->BaseMapsUnusable() && window->StateChosen()) window->PlotMap();
}

std::function<std::optional<QColor>(const QColor&)>& ColourChooser() {
  static std::function<std::optional<QColor>(const QColor&)> chooser =
      [](const QColor& start) -> std::optional<QColor> {
    const QColor chosen = QColorDialog::getColor(start, nullptr, QString());
    if (!chosen.isValid()) return std::nullopt;
    return chosen;
  };
  return chooser;
}

std::function<void()>& UploadSetup() {
  static std::function<void()> open;
  return open;
}

QAction* Item(QMenu* menu, const char* name, const QString& caption, bool checkable = false) {
  QAction* a = menu->addAction(caption);
  a->setObjectName(QLatin1String(name));
  a->setCheckable(checkable);
  return a;
}

}  // namespace

MapWindow* MapWindowIfOpen() { return gMap; }

void ProductCaption::mouseReleaseEvent(QMouseEvent* event) {
  QLabel::mouseReleaseEvent(event);
  if (onClick) onClick();
}

void MapWindow::SetColourChooser(std::function<std::optional<QColor>(const QColor&)> chooser) {
  ColourChooser() = chooser ? std::move(chooser) : [](const QColor& start) -> std::optional<QColor> {
    const QColor chosen = QColorDialog::getColor(start, nullptr, QString());
    if (!chosen.isValid()) return std::nullopt;
    return chosen;
  };
}

void MapWindow::SetUploadSetup(std::function<void()> open) { UploadSetup() = std::move(open); }

void MapWindow::SetRefreshTimeout(int seconds) { gRefreshTimeout = seconds > 0 ? seconds : 60; }

MapWindow::MapWindow(CRegSettings& settings) : settings_(settings) {
  gMap = this;
  setObjectName(QStringLiteral("frmMap"));
  setWindowTitle(QStringLiteral("Current Warnings/Watches in Effect"));
  setAttribute(Qt::WA_DeleteOnClose);
  Build();
  mnuUnzip->setEnabled(!gOfferOpen);  // one question at a time
  setFixedSize(829, 552);
  Timer1.setSingleShot(true);
  Timer1.setInterval(200);
  connect(&Timer1, &QTimer::timeout, this, [this] { Timer1_Timer(); });
  tmrBlink.setSingleShot(true);
  tmrBlink.setInterval(500);
  connect(&tmrBlink, &QTimer::timeout, this, [this] { tmrBlink_Timer(); });
}

MapWindow::~MapWindow() {
  if (!closed_) CloseSteps();
  if (gMap == this) gMap = nullptr;
}

void MapWindow::Build() {
  auto* file = menuBar()->addMenu(QStringLiteral("&File"));
  file->setObjectName(QStringLiteral("mnuFile"));
  mnuUnzip = Item(file, "mnuUnzip", QStringLiteral("&Unzip State Maps..."));
  connect(mnuUnzip, &QAction::triggered, this, [this] { MapUnzip(); });
  connect(Item(file, "mnuUpload", QStringLiteral("Auto Upload Setup...")), &QAction::triggered, this, [] {
    if (UploadSetup()) UploadSetup()();
  });
  connect(Item(file, "mnuClose", QStringLiteral("&Close")), &QAction::triggered, this, [this] {
    Timer1.stop();
    if (tray_) {
      delete tray_;
      tray_ = nullptr;
    }
    MapActive = false;
    close();
  });
  auto* display = menuBar()->addMenu(QStringLiteral("Display"));
  display->setObjectName(QStringLiteral("mnuDisplay"));
  mnuCounty = Item(display, "mnuCounty", QStringLiteral("Show County Names"), true);
  mnuCities = Item(display, "mnuCities", QStringLiteral("Show Major Cities"), true);
  mnuBlink = Item(display, "mnuBlink", QStringLiteral("Blink Warnings"), true);
  display->addSeparator()->setObjectName(QStringLiteral("mnuDash3"));
  mnuStartup = Item(display, "mnuStartup", QStringLiteral("Load Real-Time Map Display at Startup"), true);
  mnuTrayIcon = Item(display, "mnuTrayIcon", QStringLiteral("Minimize to Tray Icon on Startup"), true);
  mnuTopMost = Item(display, "mnuTopMost", QStringLiteral("Keep This Window On Top"), true);
  connect(mnuBlink, &QAction::triggered, this, [this](bool on) {
    if (on) {
      tmrBlink.start();
    } else {
      tmrBlink.stop();
      PlotMap();
    }
    SaveTick(mnuBlink, setting::MapBlink);
  });
  connect(mnuCities, &QAction::triggered, this, [this] {
    SaveTick(mnuCities, setting::MapCity);
    PlotMap();
  });
  connect(mnuCounty, &QAction::triggered, this, [this] {
    SaveTick(mnuCounty, setting::MapCounty);
    PlotMap();
  });
  connect(mnuTopMost, &QAction::triggered, this, [this](bool on) {
    setWindowFlag(Qt::WindowStaysOnTopHint, on);
    if (isHidden() == false) show();
    SaveTick(mnuTopMost, setting::MapTopMost);
  });
  mnuHeader1 = menuBar()->addMenu(QStringLiteral("States &A-M"));
  mnuHeader1->setObjectName(QStringLiteral("mnuHeader1"));
  mnuHeader2 = menuBar()->addMenu(QStringLiteral("States &N-W"));
  mnuHeader2->setObjectName(QStringLiteral("mnuHeader2"));
  for (QMenu* m : {mnuHeader1, mnuHeader2}) connect(m, &QMenu::triggered, this, [this](QAction* a) { ChooseState(a); });
  // Items 0 are part of the window; InitForm adds the others.
  Item(mnuHeader1, "mnuStates1", map::StatesAM().first(), true);
  Item(mnuHeader2, "mnuStates2", map::StatesNW().first(), true);
  mnuTray = new QMenu(QStringLiteral("Tray"), this);
  mnuTray->setObjectName(QStringLiteral("mnuTray"));
  QAction* maximize = Item(mnuTray, "mnuMaximize", QStringLiteral("Maximize Real-Time Map Display"));
  connect(maximize, &QAction::triggered, this, [this] { TrayActivated(QSystemTrayIcon::Trigger); });
  mnuTray->setDefaultAction(maximize);
  mnuTray->addSeparator()->setObjectName(QStringLiteral("mnuDash4"));
  connect(Item(mnuTray, "mnuTrayClose", QStringLiteral("Close Real-Time Map Display")), &QAction::triggered, this,
          [this] {
            if (tray_) {
              delete tray_;
              tray_ = nullptr;
            }
            close();
          });

  auto* central = new QWidget;
  auto* row = new QHBoxLayout(central);
  row->setContentsMargins(4, 4, 4, 4);
  row->setSpacing(4);
  auto* left = new QVBoxLayout;
  Picture1 = new QLabel;
  Picture1->setObjectName(QStringLiteral("Picture1"));
  Picture1->setFixedSize(map::kVisibleWidth + 4, map::kVisibleHeight + 4);
  Picture1->setFrameStyle(QFrame::Box | QFrame::Plain);
  Picture1->setLineWidth(2);
  // Only the map's own label: a style sheet without a selector would pass to
  // the label's tip too and draw it black on black.
  // Its words (when it has no map to show) in white; its frame stays black.
  Picture1->setStyleSheet(
      QStringLiteral("QLabel#Picture1 { background: black; color: white; border: 2px solid black; }"));
  Picture1->setAlignment(Qt::AlignCenter);
  Picture1->setWordWrap(true);
  QFont saying = Picture1->font();
  saying.setPointSize(12);
  Picture1->setFont(saying);
  Picture1->setMouseTracking(true);
  Picture1->installEventFilter(this);
  left->addWidget(Picture1);
  auto* status = new QHBoxLayout;
  lblUpdate = new QLabel(QStringLiteral("Last Updated: "));
  lblUpdate->setObjectName(QStringLiteral("lblUpdate"));
  QFont statusFont = lblUpdate->font();
  statusFont.setPointSize(14);
  lblUpdate->setFont(statusFont);
  status->addWidget(lblUpdate, 1);
  lblTime = new QLabel;
  lblTime->setObjectName(QStringLiteral("lblTime"));
  lblTime->hide();
  status->addWidget(lblTime);
  left->addLayout(status);
  row->addLayout(left);

  auto* legend = new QGroupBox(QStringLiteral("Map Legend"));
  legend->setObjectName(QStringLiteral("fraLegend"));
  QFont small = legend->font();
  small.setPixelSize(10);
  legend->setFont(small);
  auto* grid = new QGridLayout(legend);
  grid->setContentsMargins(4, 4, 4, 4);
  grid->setVerticalSpacing(1);
  grid->setHorizontalSpacing(3);
  auto heading = [&](const char* text, int r, int c) {
    auto* l = new QLabel(QLatin1String(text));
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    grid->addWidget(l, r, c, 1, 2);
  };
  heading("Warnings", 0, 0);
  heading("Watches", 0, 2);
  for (int i = 0; i < 32; ++i) {
    auto* square = new QLabel;
    square->setObjectName(QStringLiteral("shpWWA%1").arg(i));
    square->setFixedSize(12, 12);
    square->setProperty("Tag", QLatin1String(map::Legend()[size_t(i)].name));
    shpWWA << square;
    auto* caption = new ProductCaption(QLatin1String(map::Legend()[size_t(i)].caption));
    caption->setObjectName(QStringLiteral("lblProduct%1").arg(i));
    caption->setWordWrap(true);
    caption->setFont(small);
    caption->setCursor(Qt::PointingHandCursor);
    caption->onClick = [this, i] { ChooseColour(i); };
    lblProduct << caption;
    int r, c;
    if (i <= 15) {
      r = 1 + i, c = 0;
    } else if (i == 31) {
      r = 17, c = 0;
    } else if (i <= 23) {
      r = 1 + (i - 16), c = 2;
    } else {
      r = 11 + (i - 24), c = 2;
    }
    grid->addWidget(square, r, c);
    grid->addWidget(caption, r, c + 1);
    DrawSquare(i);
  }
  heading("Advisories", 10, 2);
  lblChange = new QLabel(QStringLiteral("Click Product Label to Change Color"));
  lblChange->setWordWrap(true);
  lblChange->setObjectName(QStringLiteral("lblChange"));
  grid->addWidget(lblChange, 19, 0, 1, 4);
  lblColoursNotSaved = new QLabel;
  lblColoursNotSaved->setWordWrap(true);
  lblColoursNotSaved->setObjectName(QStringLiteral("lblColoursNotSaved"));
  lblColoursNotSaved->setStyleSheet(QStringLiteral("color: #b00000;"));
  lblColoursNotSaved->hide();
  grid->addWidget(lblColoursNotSaved, 20, 0, 1, 4);
  grid->setRowStretch(21, 1);
  legend->setFixedWidth(829 - (map::kVisibleWidth + 4) - 16);
  row->addWidget(legend);
  setCentralWidget(central);
}

void MapWindow::DrawSquare(int index) {
  QPixmap pix(12, 12);
  pix.fill(Qt::transparent);
  QPainter p(&pix);
  const QColor colour(Colours[size_t(index)]);
  if (map::Legend()[size_t(index)].outline) {
    p.setPen(QPen(colour, 2));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(1, 1, 10, 10));
  } else {
    p.setPen(QPen(QColor(128, 128, 128), 1));
    p.setBrush(colour);
    p.drawRect(QRect(0, 0, 11, 11));
  }
  p.end();
  shpWWA[index]->setPixmap(pix);
}

namespace {
// The state menus' caption of the first of the states that has a map.
std::optional<QString> FirstMappedState(const QStringList& states) {
  for (const QString& state : states)
    for (const QStringList* list : {&map::StatesAM(), &map::StatesNW()})
      for (const QString& caption : *list)
        if (map::StateCodeOf(caption) == state.trimmed().toUpper()) return caption;
  return std::nullopt;
}
}  // namespace

void MapWindow::InitForm() {
  QFile::remove(platform::programPath(QStringLiteral("bgmaps.zip")));
  QDir maps(map::MapsFolder());
  for (const QString& bmp : maps.entryList({QStringLiteral("*.bmp")}, QDir::Files)) maps.remove(bmp);
  // Once they are unpacked the map is drawn on them.
  if (maps.entryList({QStringLiteral("*.gif")}, QDir::Files).isEmpty()) MapUnzip();
  MapActive = true;
  for (int i = 1; i < map::StatesAM().size(); ++i) Item(mnuHeader1, "mnuStates1", map::StatesAM()[i], true);
  for (int i = 1; i < map::StatesNW().size(); ++i) Item(mnuHeader2, "mnuStates2", map::StatesNW()[i], true);
  mnuTopMost->setChecked(setting::IsTrue(settings_, setting::MapTopMost));
  if (mnuTopMost->isChecked()) setWindowFlag(Qt::WindowStaysOnTopHint, true);
  StateName = setting::Get(settings_, setting::MapState);
  StateCode = setting::Get(settings_, setting::MapAbbrev);
  // Never shown a state yet: the first state of the user's locations that has a map.
  if (settings_.GetSetting(setting::MapAbbrev.Section(), QLatin1String(setting::MapAbbrev.name), QString()).isEmpty()) {
    if (const std::optional<QString> caption = FirstMappedState(gLocationSet.states)) {
      StateName = map::StateNameOf(*caption);
      StateCode = map::StateCodeOf(*caption);
    }
  }
  mnuCities->setChecked(setting::IsTrue(settings_, setting::MapCity));
  mnuCounty->setChecked(setting::IsTrue(settings_, setting::MapCounty));
  mnuBlink->setChecked(setting::IsTrue(settings_, setting::MapBlink));
  if (mnuBlink->isChecked()) tmrBlink.start();
  mnuStartup->setChecked(setting::IsTrue(settings_, setting::MapStartup));
  mnuTrayIcon->setChecked(setting::IsTrue(settings_, setting::MapTray));
  coloursFile_ = platform::UserFile(map::MapColoursFile());
  if (const std::optional<QByteArray> bytes = coloursFile_.Read()) {
    map::ReadMapColours(map::LinesOf(*bytes), Colours);
    for (int i = 0; i < 32; ++i) DrawSquare(i);
  } else if (const QString unread = coloursFile_.CannotReadText(); !unread.isEmpty()) {
    // Never written over: the legend says so, and the close leaves the file.
    LogEvent(QStringLiteral("InitForm"), 75, QStringLiteral("Path/File access error: ") + unread);
    lblColoursNotSaved->setText(coloursFile_.NotSavedText(QStringLiteral("the colours")));
    lblColoursNotSaved->show();
  }
  for (QMenu* m : {mnuHeader1, mnuHeader2}) {
    for (QAction* item : m->actions()) {
      if (map::StateCodeOf(item->text()) != StateCode) continue;
      item->setChecked(true);
      MapChange();
      PlotMap();
      Timer1.start();
      break;
    }
  }
  if (const QScreen* screen = this->screen()) {
    const QRect area = screen->geometry();
    move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
  }
  if (mnuTrayIcon->isChecked()) setWindowState(Qt::WindowMinimized);
}

bool MapWindow::MapChange() {
  setWindowTitle(QStringLiteral("Current Watches and Warnings for ") + StateName);
  try {
    platform::ReadFailure failure = platform::ReadFailure::None;
    const std::optional<QStringList> lines = map::ReadLines(map::MapBordersFile(), &failure);
    if (!lines)
      throw std::runtime_error(platform::cannotReadText(QStringLiteral("mapborders.ini"), failure).toStdString());
    QString line;
    const std::optional<map::StateBox> box = map::FindStateBox(*lines, StateCode, &line);
    if (!box) {
      // Said without waiting for its click: the window may open at start.
      platform::showMessageModeless(QStringLiteral("STATE NOT FOUND"), QStringLiteral("Galecrest"),
                                    platform::MsgIcon::NoIcon);
      return false;
    }
    if (!box->HasSize()) {
      // No product could be placed in it: the state is not drawn (PlotMap says so).
      Box = map::StateBox();
      LogEvent(
          QStringLiteral("MapChange"), 5,
          QStringLiteral("The state box of ") + StateCode + QStringLiteral(" in mapborders.ini has no size: ") + line);
      return false;
    }
    Box = *box;
    return true;
  } catch (const std::exception& e) {
    if (OpenMessageWindow::ShouldShow(settings_, setting::newmapmessage))
      OpenMessageWindow::Instance(settings_).ShowNote(
          QStringLiteral("Cannot find required .gif map files.\r\nIf you would like to use this feature, unzip the map "
                         "files from the File menu and make sure you installed the software correctly."),
          setting::newmapmessage);
    LogEvent(QStringLiteral("MapChange"), 53, QString::fromUtf8(e.what()));
    return false;
  }
}

bool MapWindow::PlotMap() {
  // No state box (mapborders.ini refused it, or could not be read when the
  // window opened): no map, and the window says so; MapChange logged why.
  if (!Box.HasSize()) {
    composed_ = polygons_ = shown_ = QImage();
    baseMapsUnusable_ = false;
    Picture1->clear();
    lblUpdate->setText(QStringLiteral("The map cannot be drawn for ") + StateName);
    return false;
  }
  // The state's base maps are not installed (the offer to unpack them was
  // declined, is still open, or left this state out): the window says so
  // and how to unpack them, and the log says it once.
  if (const std::optional<QString> missing = map::MissingLayer(StateCode)) {
    SayBaseMapsUnusable(
        QStringLiteral("The base maps are not installed.\n\n"
                       "To unpack them from maps.zip, choose\nUnzip State Maps... in the File menu."),
        QStringLiteral("The base maps are not installed"),
        QStringLiteral("The map of ") + StateName + QStringLiteral(" is not drawn: its base maps are not installed (") +
            *missing +
            QStringLiteral(" is not in Maps). Unzip State Maps... in the map window's File menu unpacks them "
                           "from maps.zip."));
    return false;
  }
  // A base map that is there but cannot be read (damaged: not a picture;
  // no file to read, or not the user's to read) is said the same way,
  // naming the file, with how to unpack the maps again.
  map::LayerFailure layerFailure;
  const std::optional<map::BaseMap> base = map::LoadBaseMap(StateCode, &layerFailure);
  if (!base) {
    SayBaseMapsUnusable(QStringLiteral("The base map ") + layerFailure.layer + QStringLiteral(" cannot be read (") +
                            layerFailure.why +
                            QStringLiteral(").\n\nTo unpack the maps again from maps.zip, choose\n"
                                           "Unzip State Maps... in the File menu."),
                        QStringLiteral("The base map ") + layerFailure.layer + QStringLiteral(" cannot be read"),
                        QStringLiteral("The map files of ") + StateCode + QStringLiteral(" do not load (") +
                            layerFailure.Text() +
                            QStringLiteral("). Unzip State Maps... in the map window's File menu unpacks them "
                                           "again from maps.zip."));
    return false;
  }
  baseMapsLogged_.clear();
  if (baseMapsUnusable_) {
    baseMapsUnusable_ = false;
    Picture1->clear();
    lblUpdate->setText(QStringLiteral("Last Updated: "));
  }
  // No data file yet: nothing to draw.  One that is there but is no file
  // to read (a named pipe, a device) or not the user's to read ends the run.
  platform::ReadFailure failure = platform::ReadFailure::None;
  const std::optional<QStringList> records = map::ReadLines(map::MapDataFile(), &failure);
  if (!records) {
    if (failure != platform::ReadFailure::Missing)
      LogEvent(QStringLiteral("PlotMap"), 75,
               QStringLiteral("Path/File access error: ") +
                   platform::cannotReadText(QStringLiteral("temp/ActiveWWA.txt"), failure));
    return false;
  }
  map::PlotOptions options;
  options.cities = mnuCities->isChecked();
  options.countyNames = mnuCounty->isChecked();
  options.colours = Colours;
  // The run cannot fail from here on: the last map's images are let go so
  // that the plotter draws into its own again.
  composed_ = polygons_ = shown_ = QImage();
  const map::PlotResult result = plotter_.Plot(*base, Box, *records, options);
  // A record that cannot be drawn is logged when it first comes, not at
  // every refresh while the data holds it.
  QSet<QString> problems;
  for (const QString& problem : result.problems) {
    if (!loggedProblems_.contains(problem)) LogEvent(QStringLiteral("PlotMap"), 13, problem);
    problems.insert(problem);
  }
  loggedProblems_ = problems;
  composed_ = result.composed;
  polygons_ = result.polygons;
  PolygonsShown = true;
  shown_ = result.visible;
  Picture1->setPixmap(QPixmap::fromImage(shown_));
  lblUpdate->setText(QStringLiteral("Last Updated: ") +
                     QLocale::c().toString(platform::clock().nowLocal().time(), QStringLiteral("hh:mm AP")));
  return true;
}

void MapWindow::SayBaseMapsUnusable(const QString& onTheMap, const QString& label, const QString& logged) {
  composed_ = polygons_ = shown_ = QImage();
  baseMapsUnusable_ = true;
  Picture1->setText(onTheMap);
  lblUpdate->setText(label);
  // Logged once while it holds, not at every refresh.
  if (baseMapsLogged_ != logged) LogEvent(QStringLiteral("PlotMap"), 53, logged);
  baseMapsLogged_ = logged;
}

void MapWindow::ShowMap(bool withPolygons) {
  if (composed_.isNull()) return;
  map::PaintVisible(composed_, withPolygons ? &polygons_ : nullptr, shown_);
  Picture1->setPixmap(QPixmap::fromImage(shown_));
}

void MapWindow::Timer1_Timer() { RefreshTick(this, &settings_); }

void MapWindow::tmrBlink_Timer() {
  tmrBlink.stop();
  const bool withPolygons = PolygonsShown;
  ShowMap(withPolygons);
  if (withPolygons) DataSample();
  PolygonsShown = !PolygonsShown;
  if (mnuBlink->isChecked()) tmrBlink.start();
}

void MapWindow::DataSample() {
  const QPoint at(MouseX, MouseY);
  if (shown_.isNull() || !shown_.rect().contains(at)) {
    Picture1->setToolTip(QString());
    return;
  }
  const int entry = map::LegendEntryOfColour(shown_.pixel(at), Colours);
  Picture1->setToolTip(entry < 0 ? QString() : shpWWA[entry]->property("Tag").toString());
}

bool MapWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == Picture1 && event->type() == QEvent::MouseMove) {
    const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint() - Picture1->contentsRect().topLeft();
    MouseX = at.x();
    MouseY = at.y();
    DataSample();
  }
  return QMainWindow::eventFilter(watched, event);
}

void MapWindow::ChooseState(QAction* item) {
  if (!item || !item->objectName().startsWith(QLatin1String("mnuStates"))) return;
  StateName = map::StateNameOf(item->text());
  StateCode = map::StateCodeOf(item->text());
  for (QMenu* m : {mnuHeader1, mnuHeader2})
    for (QAction* a : m->actions()) a->setChecked(a == item);
  MapChange();
  PlotMap();
  Timer1.start();
}

void MapWindow::ChooseColour(int index) {
  const std::optional<QColor> chosen = ColourChooser()(QColor(Colours[size_t(index)]));
  if (!chosen) return;
  Colours[size_t(index)] = map::SnapColour(chosen->rgb());
  DrawSquare(index);
  for (const QString& other : map::SameColourAs(index, Colours))
    platform::showMessage(QStringLiteral("WARNING: The color you have selected is the same color as \r\n") + other +
                              QStringLiteral("\r\nPlease make sure that one of these settings is changed so that\r\n"
                                             "Galecrest will function correctly."),
                          QStringLiteral("Galecrest Warning"), platform::MsgIcon::Exclamation);
}

void MapWindow::SaveTick(QAction* item, const setting::Key& key) {
  setting::Save(settings_, key, item->isChecked() ? QStringLiteral("True") : QStringLiteral("False"));
}

void MapWindow::MapUnzip() {
  mnuUnzip->setEnabled(false);  // one question at a time
  // The program's one offer waits already: its answer comes to this window.
  if (gOfferOpen) return;
  gOfferOpen = true;
  UnpackBaseMaps();
}

bool MapWindow::StateChosen() const {
  for (const QMenu* m : {mnuHeader1, mnuHeader2})
    for (const QAction* item : m->actions())
      if (item->isChecked()) return true;
  return false;
}

void MapWindow::LoadTrayIcon() {
  if (tray_ || !QSystemTrayIcon::isSystemTrayAvailable()) return;
  tray_ = new QSystemTrayIcon(windowIcon(), this);
  tray_->setToolTip(QStringLiteral(" Galecrest Real-Time Map Display "));
  tray_->setContextMenu(mnuTray);
  connect(tray_, &QSystemTrayIcon::activated, this, &MapWindow::TrayActivated);
  tray_->show();
}

void MapWindow::TrayActivated(QSystemTrayIcon::ActivationReason reason) {
  if (reason != QSystemTrayIcon::Trigger && reason != QSystemTrayIcon::DoubleClick) return;
  setWindowState(windowState() & ~Qt::WindowMinimized);
  show();
  raise();
  activateWindow();
}

void MapWindow::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  // Minimised into the tray, where there is one to come back from.
  if (event->type() == QEvent::WindowStateChange && isMinimized() && tray_)
    QMetaObject::invokeMethod(
        this,
        [this] {
          if (isMinimized()) hide();
        },
        Qt::QueuedConnection);
}

void MapWindow::closeEvent(QCloseEvent* event) {
  CloseSteps();
  QMainWindow::closeEvent(event);
}

void MapWindow::CloseSteps() {
  if (closed_) return;
  closed_ = true;
  // The next opening builds a new window.
  if (gMap == this) gMap = nullptr;
  // Every step runs; a failing one is logged and the others go on.
  auto step = [](const char* what, const std::function<bool()>& run) {
    try {
      if (!run()) LogEvent(QStringLiteral("MapClose"), 75, QLatin1String(what));
    } catch (const std::exception& e) {
      LogEvent(QStringLiteral("MapClose"), 5, QLatin1String(what) + QStringLiteral(": ") + QString::fromUtf8(e.what()));
    }
  };
  lblUpdate->setText(QStringLiteral("Closing..."));
  MapActive = false;
  Timer1.stop();
  tmrBlink.stop();
  Inet1.Cancel();
  Picture1->clear();
  composed_ = QImage();
  polygons_ = QImage();
  plotter_ = map::Plotter();
  const bool visible = isVisible();
  step("mapcolors.ini", [&] {
    // A file that could not be read stays as it is (the legend said so).
    if (!visible || !coloursFile_.MayWrite()) return true;
    // Written aside and renamed over it (over a link too, never through it).
    return coloursFile_.Write(map::MapColoursLines(Colours).join(QStringLiteral("\r\n")).toLatin1() + "\r\n");
  });
  step("settings", [&] {
    // One write; what the store cannot take now it keeps, says and writes
    // later: no failure of the close.
    SettingsBatch batch(settings_);
    setting::Save(settings_, setting::MapState, StateName);
    setting::Save(settings_, setting::MapAbbrev, StateCode);
    setting::Save(settings_, setting::MapStartup,
                  mnuStartup->isChecked() ? QStringLiteral("True") : QStringLiteral("False"));
    setting::Save(settings_, setting::MapTray,
                  mnuTrayIcon->isChecked() ? QStringLiteral("True") : QStringLiteral("False"));
    batch.End();
    return true;
  });
  step("tray icon", [&] {
    delete tray_;
    tray_ = nullptr;
    return true;
  });
  step("map button", [] {
    Frame().SetCommandEnabled(Command::OpenMap, true);
    return true;
  });
}

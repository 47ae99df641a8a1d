// A user's hand inside the real program, for the process tests: loaded into
// galecrest with LD_PRELOAD, it waits until the file named by
// GALECREST_CLICK_DRIVER_GO appears (the test writes it once the program
// runs), takes the command it holds and removes it, and waits for the
// next.  It says what it did on standard error, one line each, or
// "click driver: <what failed>".  The commands:
//   click      clicks the "Graphical Data" tab on its tab bar, moves the
//              pointer over the radar map until the map's tip names a radar
//              site and clicks there:
//                click driver: clicked <site>
//                click driver: the click returned
//   forecast <place>
//              types the place into the forecast look-up box of the
//              "Graphical Data" tab and presses Enter:
//                click driver: looked up <place>
//   link <n>   clicks the "Jumpmarks/News" tab on its tab bar and the
//              user's link button cmdJumpmark<n> on it (the box it may
//              bring is answered with "answer"):
//                click driver: clicking link <n>
//   rows       says how many rows the warnings grid lists:
//                click driver: <n> rows listed
//   status     says the main window's status line and its "Last Updated"
//              panel, which a warning check that succeeded sets:
//                click driver: status: <status line> | <Last Updated: ...>
//   window     says the main window's state and size:
//                click driver: main window <normal|maximized|minimized|hidden> <width>x<height>
//   close      closes the main window as its close box does:
//                click driver: closed the main window
//   answer     presses the OK button of the message box shown:
//                click driver: answered the message
//   answer <button>
//              presses the button of that caption (without its '&', such
//              as Yes or No) of the message box shown that has one:
//                click driver: answered <button>
//   boxes      says how many message boxes are open:
//                click driver: <n> message boxes open
//   map open   clicks the main window's "Real-Time Watch/Warning Map
//              Display" button (on the "Bulletins" tab, which it opens):
//                click driver: clicked the map button
//   map close  closes the map window as its close box does:
//                click driver: closed the map window
//   map unzip  opens the map window's File menu on its menu bar and clicks
//              "Unzip State Maps...":
//                click driver: chose Unzip State Maps...
//   map        says what the map window shows: its status line, the text
//              on its map (lines joined by " / "), whether a map is drawn,
//              and whether "Unzip State Maps..." can be chosen:
//                click driver: map window: <status> | <text> | <drawn|no map> | unzip <enabled|disabled>
//   grab <file>
//              writes a picture of the map window into the file (PNG):
//                click driver: grabbed the map window
//   source <item>
//              chooses the data source: clicks "Display/Server Options..." in
//              the main window's Setup menu, opens the settings window's
//              data-source list with a click and clicks the item of that
//              caption (the box it may bring is answered with "answer"):
//                click driver: choosing <item>
//   options open
//              clicks "Display/Server Options..." in the main window's Setup
//              menu, and says how long the settings window took to show and
//              what its check interval box holds:
//                click driver: options opened in <ms> ms, warnings every <text>
//   options tick <check box>
//              clicks the settings window's check box of that object name:
//                click driver: ticked <name>   (or: unticked <name>)
//   options save
//              clicks the settings window's "Save and Exit":
//                click driver: Save and Exit returned after <ms> ms
//   splash quit
//              clicks the Quit button of the start's window while the start
//              waits for the settings store:
//                click driver: clicked Quit
//   splash escape
//              presses Escape in that window:
//                click driver: pressed Escape
//   splash close
//              closes that window as the window manager's close does:
//                click driver: closed the start's window
// A command that finds no map window says:
//   click driver: no map window
// From the start it also watches the main window and says when it first
// painted, with the rows its warnings grid listed then:
//   click driver: the main window painted with <n> rows listed
// and says every message box that shows, its lines joined by " / ", and
// every alert crawler that opens, with the product file it names:
//   click driver: message shown: <text>
//   click driver: crawler shown: <the stored product file>
// The program itself is not changed.
#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <optional>

namespace {

void Say(const QString& line) {
  std::fprintf(stderr, "click driver: %s\n", line.toLocal8Bit().constData());
  std::fflush(stderr);
}

template <typename T>
T* FindControl(const char* name) {
  for (QWidget* top : QApplication::topLevelWidgets())
    if (T* found = top->findChild<T*>(QLatin1String(name))) return found;
  return nullptr;
}

// The radar map's point whose tip names a site, found as a user finds it.
std::optional<QPoint> FindSite(QLabel* map) {
  const QRect area = map->contentsRect();
  for (int y = area.top() + 2; y < area.bottom(); y += 3)
    for (int x = area.left() + 2; x < area.right(); x += 3) {
      QMouseEvent move(QEvent::MouseMove, QPointF(x, y), map->mapToGlobal(QPointF(x, y)), Qt::NoButton, Qt::NoButton,
                       Qt::NoModifier);
      QApplication::sendEvent(map, &move);
      if (!map->toolTip().isEmpty()) return QPoint(x, y);
    }
  return std::nullopt;
}

// The "Graphical Data" tab, clicked on its tab bar; false when it did not open.
bool OpenGraphicalTab(QWidget* onTab) {
  auto* tabs = FindControl<QTabWidget>("SSTab1");
  if (!tabs || !onTab || !tabs->isVisible()) return false;
  QTabBar* bar = tabs->tabBar();
  for (int i = 0; i < bar->count(); ++i)
    if (bar->tabText(i) == QLatin1String("Graphical Data"))
      QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(i).center());
  return onTab->isVisible();
}

void ClickRadarSite() {
  auto* map = FindControl<QLabel>("imgRad");
  if (!map) {
    Say(QStringLiteral("the main window has no radar map"));
    return;
  }
  if (!OpenGraphicalTab(map)) {
    Say(QStringLiteral("the Graphical Data tab did not open"));
    return;
  }
  const std::optional<QPoint> site = FindSite(map);
  if (!site) {
    Say(QStringLiteral("no radar site under the pointer"));
    return;
  }
  Say(QStringLiteral("clicked ") + map->toolTip());
  QTest::mouseClick(map, Qt::LeftButton, {}, *site);
  Say(QStringLiteral("the click returned"));
}

void LookUpForecast(const QString& place) {
  auto* box = FindControl<QLineEdit>("txtCityStateZip");
  if (!box || !OpenGraphicalTab(box)) {
    Say(QStringLiteral("the Graphical Data tab did not open"));
    return;
  }
  box->setFocus();
  box->selectAll();
  QTest::keyClicks(box, place);
  QTest::keyClick(box, Qt::Key_Return);
  Say(QStringLiteral("looked up ") + place);
}

void ClickLink(const QString& index) {
  auto* button = FindControl<QPushButton>(qPrintable(QStringLiteral("cmdJumpmark") + index));
  auto* tabs = FindControl<QTabWidget>("SSTab1");
  if (button && tabs && tabs->isVisible() && !button->isVisible()) {
    QTabBar* bar = tabs->tabBar();
    for (int i = 0; i < bar->count(); ++i)
      if (bar->tabText(i) == QLatin1String("Jumpmarks/News"))
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(i).center());
  }
  if (!button || !button->isVisible()) {
    Say(QStringLiteral("the link button is not shown"));
    return;
  }
  Say(QStringLiteral("clicking link ") + index);
  // After this command's turn: the click may bring a box, whose own loop
  // runs until the next command answers it.
  QTimer::singleShot(0, button, [button] { QTest::mouseClick(button, Qt::LeftButton); });
}

int ListedRows() {
  auto* grid = FindControl<QTableView>("WarningGrid");
  return grid && grid->model() ? grid->model()->rowCount() : -1;
}

QString MainWindowState() {
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (top->objectName() != QLatin1String("frmMain")) continue;
    const QString state = !top->isVisible()    ? QStringLiteral("hidden")
                          : top->isMinimized() ? QStringLiteral("minimized")
                          : top->isMaximized() ? QStringLiteral("maximized")
                                               : QStringLiteral("normal");
    return QStringLiteral("main window %1 %2x%3").arg(state).arg(top->width()).arg(top->height());
  }
  return QStringLiteral("no main window");
}

QString MainWindowStatus() {
  auto* line = FindControl<QLabel>("StatusBar1Panel1");
  auto* updated = FindControl<QLabel>("StatusBar1Panel2");
  if (!line || !updated) return QStringLiteral("the main window has no status bar");
  return QStringLiteral("status: %1 | %2")
      .arg(line->text().replace(QLatin1Char('\n'), QStringLiteral(" / ")), updated->text());
}

void CloseMainWindow() {
  for (QWidget* top : QApplication::topLevelWidgets())
    if (top->objectName() == QLatin1String("frmMain")) {
      top->close();
      Say(QStringLiteral("closed the main window"));
      return;
    }
  Say(QStringLiteral("no main window"));
}

void AnswerMessage() {
  for (QWidget* top : QApplication::topLevelWidgets()) {
    auto* box = qobject_cast<QMessageBox*>(top);
    if (!box || !box->isVisible()) continue;
    QAbstractButton* ok = box->button(QMessageBox::Ok);
    if (!ok) ok = box->defaultButton();
    if (!ok) continue;
    Say(QStringLiteral("answered the message"));
    QTest::mouseClick(ok, Qt::LeftButton);
    return;
  }
  Say(QStringLiteral("no message box"));
}

void AnswerWith(const QString& caption) {
  for (QWidget* top : QApplication::topLevelWidgets()) {
    auto* box = qobject_cast<QMessageBox*>(top);
    if (!box || !box->isVisible()) continue;
    for (QAbstractButton* button : box->buttons()) {
      if (button->text().remove(QLatin1Char('&')) != caption) continue;
      Say(QStringLiteral("answered ") + caption);
      QTest::mouseClick(button, Qt::LeftButton);
      return;
    }
  }
  Say(QStringLiteral("no message box with ") + caption);
}

int OpenBoxes() {
  int open = 0;
  for (QWidget* top : QApplication::topLevelWidgets())
    if (qobject_cast<QMessageBox*>(top) && top->isVisible()) ++open;
  return open;
}

QWidget* MapWindow() {
  for (QWidget* top : QApplication::topLevelWidgets())
    if (top->objectName() == QLatin1String("frmMap") && top->isVisible()) return top;
  return nullptr;
}

void ClickMapButton() {
  auto* button = FindControl<QPushButton>("cmdMap");
  auto* tabs = FindControl<QTabWidget>("SSTab1");
  if (button && tabs && !button->isVisible()) {
    QTabBar* bar = tabs->tabBar();
    for (int i = 0; i < bar->count(); ++i)
      if (bar->tabText(i) == QLatin1String("Bulletins"))
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(i).center());
  }
  if (!button || !button->isVisible()) {
    Say(QStringLiteral("the map button is not shown"));
    return;
  }
  if (!button->isEnabled()) {
    Say(QStringLiteral("the map button is disabled"));
    return;
  }
  QTest::mouseClick(button, Qt::LeftButton);
  Say(QStringLiteral("clicked the map button"));
}

void DriveMap(const QString& command) {
  QWidget* map = MapWindow();
  if (!map) {
    Say(QStringLiteral("no map window"));
    return;
  }
  auto* picture = map->findChild<QLabel*>(QStringLiteral("Picture1"));
  auto* status = map->findChild<QLabel*>(QStringLiteral("lblUpdate"));
  auto* bar = map->findChild<QMenuBar*>();
  auto* file = map->findChild<QMenu*>(QStringLiteral("mnuFile"));
  auto* unzip = map->findChild<QAction*>(QStringLiteral("mnuUnzip"));
  if (!picture || !status || !bar || !file || !unzip) {
    Say(QStringLiteral("the map window lacks a control"));
    return;
  }
  if (command == QLatin1String("close")) {
    map->close();
    Say(QStringLiteral("closed the map window"));
  } else if (command == QLatin1String("unzip")) {
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(file->menuAction()).center());
    if (!file->isVisible()) {
      Say(QStringLiteral("the File menu did not open"));
      return;
    }
    const QRect item = file->actionGeometry(unzip);
    QTest::mouseMove(file, item.center());
    QTest::mouseClick(file, Qt::LeftButton, {}, item.center());
    Say(QStringLiteral("chose ") + unzip->text().remove(QLatin1Char('&')));
  } else if (command.isEmpty()) {
    Say(QStringLiteral("map window: %1 | %2 | %3 | unzip %4")
            .arg(status->text(), picture->text().replace(QLatin1Char('\n'), QStringLiteral(" / ")),
                 picture->pixmap().isNull() ? QStringLiteral("no map") : QStringLiteral("drawn"),
                 unzip->isEnabled() ? QStringLiteral("enabled") : QStringLiteral("disabled")));
  } else if (command.startsWith(QLatin1String("grab "))) {
    if (map->grab().save(command.mid(5), "PNG"))
      Say(QStringLiteral("grabbed the map window"));
    else
      Say(QStringLiteral("the picture could not be written"));
  } else {
    Say(QStringLiteral("unknown command map ") + command);
  }
}

// The main window's menu of the item (on its menu bar), clicked open, and the item clicked.
bool ChooseMainMenuItem(const char* name) {
  QMainWindow* main = nullptr;
  for (QWidget* top : QApplication::topLevelWidgets())
    if (top->objectName() == QLatin1String("frmMain")) main = qobject_cast<QMainWindow*>(top);
  auto* item = main ? main->findChild<QAction*>(QLatin1String(name)) : nullptr;
  if (!item) return false;
  QMenuBar* bar = main->menuBar();
  for (QAction* title : bar->actions()) {
    QMenu* menu = title->menu();
    if (!menu || !menu->actions().contains(item)) continue;
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(title).center());
    if (!menu->isVisible()) return false;
    const QRect at = menu->actionGeometry(item);
    QTest::mouseMove(menu, at.center());
    QTest::mouseClick(menu, Qt::LeftButton, {}, at.center());
    return true;
  }
  return false;
}

void ChooseDataSource(const QString& caption) {
  if (!ChooseMainMenuItem("mnuDisplay")) {
    Say(QStringLiteral("the Setup menu did not offer Display/Server Options..."));
    return;
  }
  QWidget* dialog = nullptr;
  for (QWidget* top : QApplication::topLevelWidgets())
    if (top->objectName() == QLatin1String("frmDisplayOptions") && top->isVisible()) dialog = top;
  auto* list = dialog ? dialog->findChild<QComboBox*>(QStringLiteral("cmbURL1")) : nullptr;
  const int index = list ? list->findText(caption) : -1;
  if (index < 0) {
    Say(QStringLiteral("the settings window offers no ") + caption);
    return;
  }
  Say(QStringLiteral("choosing ") + caption);
  // After this command's turn: the choice may bring a box, whose own loop
  // runs until the next command answers it.
  // A window that shows meanwhile (an alert's crawler) closes the list
  // before its item is clicked: the user opens it again.  Each time the
  // pointer goes onto the list first, as a hand's does before it clicks:
  // a pointer left on the item from the time before would not move when
  // sent there again, and the list, which sees no move, takes the click
  // on its item for the end of the one that opened it and keeps the old
  // choice.
  QTimer::singleShot(0, list, [list, index] {
    for (int tries = 0; tries < 5 && list->currentIndex() != index; ++tries) {
      QTest::mouseMove(list, list->rect().center());
      QTest::mouseClick(list, Qt::LeftButton, {}, list->rect().center());
      QAbstractItemView* view = list->view();
      if (!view->isVisible()) continue;
      const QPoint at = view->visualRect(view->model()->index(index, 0)).center();
      QTest::mouseMove(view->viewport(), at);
      QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    }
    if (list->currentIndex() != index) Say(QStringLiteral("the data-source list did not take the choice"));
  });
}

// The settings window, when it is shown.
QWidget* OptionsWindow() {
  for (QWidget* top : QApplication::topLevelWidgets())
    if (top->objectName() == QLatin1String("frmDisplayOptions") && top->isVisible()) return top;
  return nullptr;
}

void DriveOptions(const QString& command) {
  if (command == QLatin1String("open")) {
    QElapsedTimer took;
    took.start();
    if (!ChooseMainMenuItem("mnuDisplay")) {
      Say(QStringLiteral("the Setup menu did not offer Display/Server Options..."));
      return;
    }
    const qint64 ms = took.elapsed();
    QWidget* window = OptionsWindow();
    auto* interval = window ? window->findChild<QLineEdit*>(QStringLiteral("txtTimer")) : nullptr;
    if (!interval) {
      Say(QStringLiteral("the settings window did not show"));
      return;
    }
    Say(QStringLiteral("options opened in %1 ms, warnings every %2").arg(ms).arg(interval->text()));
    return;
  }
  QWidget* window = OptionsWindow();
  if (!window) {
    Say(QStringLiteral("no settings window"));
    return;
  }
  if (command.startsWith(QLatin1String("tick "))) {
    auto* box = window->findChild<QCheckBox*>(command.mid(5));
    if (!box) {
      Say(QStringLiteral("the settings window has no ") + command.mid(5));
      return;
    }
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
    Say((box->isChecked() ? QStringLiteral("ticked ") : QStringLiteral("unticked ")) + box->objectName());
  } else if (command == QLatin1String("save")) {
    auto* save = window->findChild<QPushButton*>(QStringLiteral("cmdDisplayExit"));
    if (!save) {
      Say(QStringLiteral("the settings window has no Save and Exit"));
      return;
    }
    QElapsedTimer took;
    took.start();
    QTest::mouseClick(save, Qt::LeftButton);
    Say(QStringLiteral("Save and Exit returned after %1 ms").arg(took.elapsed()));
  } else {
    Say(QStringLiteral("unknown command options ") + command);
  }
}

// The start's window while it waits for the settings store.
void DriveSplash(const QString& command) {
  QWidget* splash = nullptr;
  for (QWidget* top : QApplication::topLevelWidgets())
    if (top->objectName() == QLatin1String("frmSplash") && top->isVisible()) splash = top;
  auto* quit = splash ? splash->findChild<QPushButton*>(QStringLiteral("cmdQuit")) : nullptr;
  if (!quit || !quit->isVisible()) {
    Say(QStringLiteral("no start window waiting"));
    return;
  }
  // Said first: the program may end at once.
  if (command == QLatin1String("quit")) {
    Say(QStringLiteral("clicked Quit"));
    QTimer::singleShot(0, quit, [quit] { QTest::mouseClick(quit, Qt::LeftButton); });
  } else if (command == QLatin1String("escape")) {
    Say(QStringLiteral("pressed Escape"));
    QTimer::singleShot(0, splash, [splash] { QTest::keyClick(splash, Qt::Key_Escape); });
  } else if (command == QLatin1String("close")) {
    Say(QStringLiteral("closed the start's window"));
    QTimer::singleShot(0, splash, [splash] { splash->close(); });
  } else {
    Say(QStringLiteral("unknown command splash ") + command);
  }
}

void Drive(const QString& command) {
  if (command == QLatin1String("click"))
    ClickRadarSite();
  else if (command.startsWith(QLatin1String("forecast ")))
    LookUpForecast(command.mid(9));
  else if (command.startsWith(QLatin1String("link ")))
    ClickLink(command.mid(5));
  else if (command == QLatin1String("rows"))
    Say(QStringLiteral("%1 rows listed").arg(ListedRows()));
  else if (command == QLatin1String("status"))
    Say(MainWindowStatus());
  else if (command == QLatin1String("window"))
    Say(MainWindowState());
  else if (command == QLatin1String("close"))
    CloseMainWindow();
  else if (command == QLatin1String("answer"))
    AnswerMessage();
  else if (command.startsWith(QLatin1String("answer ")))
    AnswerWith(command.mid(7));
  else if (command == QLatin1String("boxes"))
    Say(QStringLiteral("%1 message boxes open").arg(OpenBoxes()));
  else if (command == QLatin1String("map open"))
    ClickMapButton();
  else if (command == QLatin1String("map"))
    DriveMap(QString());
  else if (command.startsWith(QLatin1String("map ")))
    DriveMap(command.mid(4));
  else if (command.startsWith(QLatin1String("grab ")))
    DriveMap(command);
  else if (command.startsWith(QLatin1String("source ")))
    ChooseDataSource(command.mid(7));
  else if (command.startsWith(QLatin1String("options ")))
    DriveOptions(command.mid(8));
  else if (command.startsWith(QLatin1String("splash ")))
    DriveSplash(command.mid(7));
  else
    Say(QStringLiteral("unknown command ") + command);
}

// The main window's first paint (its own or one of its controls').
class PaintWatch : public QObject {
 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->window()->objectName() == QLatin1String("frmMain")) {
      Say(QStringLiteral("the main window painted with %1 rows listed").arg(ListedRows()));
      QCoreApplication::instance()->removeEventFilter(this);
      deleteLater();
    }
    return false;
  }
};

// Every message box that shows, and every crawler.
class MessageWatch : public QObject {
 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Show) return false;
    if (auto* box = qobject_cast<QMessageBox*>(watched))
      Say(QStringLiteral("message shown: ") + box->text().replace(QLatin1Char('\n'), QStringLiteral(" / ")));
    else if (watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow() &&
             watched->objectName() == QLatin1String("frmScroller")) {
      const auto* product = watched->findChild<QLabel*>(QStringLiteral("Label1"));
      Say(QStringLiteral("crawler shown: ") + (product ? product->text() : QString()));
    }
    return false;
  }
};

void Start() {
  const QString go = qEnvironmentVariable("GALECREST_CLICK_DRIVER_GO");
  if (go.isEmpty() || !qobject_cast<QApplication*>(QCoreApplication::instance())) return;
  // The watches go with the program's application object.
  auto* paint = new PaintWatch;
  paint->setParent(QCoreApplication::instance());
  QCoreApplication::instance()->installEventFilter(paint);
  auto* messages = new MessageWatch;
  messages->setParent(QCoreApplication::instance());
  QCoreApplication::instance()->installEventFilter(messages);
  auto* poll = new QTimer(QCoreApplication::instance());
  poll->setInterval(50);
  QObject::connect(poll, &QTimer::timeout, poll, [go] {
    QFile file(go);
    if (!file.open(QIODevice::ReadOnly)) return;
    const QString command = QString::fromUtf8(file.readAll()).trimmed();
    file.remove();
    Drive(command);
  });
  poll->start();
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(Start)

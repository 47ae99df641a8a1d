// A user's hand inside the real program, for the process tests: loaded into
// galecrest with LD_PRELOAD, it waits until the file named by
// GALECREST_CLICK_DRIVER_GO appears (the test writes it once the program
// runs), then clicks the "Graphical Data" tab on its tab bar, moves the
// pointer over the radar map until the map's tip names a radar site and
// clicks there.  It says what it did on standard error, one line each:
//   click driver: clicked <site>
//   click driver: the click returned
// or "click driver: <what failed>".  The program itself is not changed.
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QTabBar>
#include <QTabWidget>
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

void Drive() {
  auto* tabs = FindControl<QTabWidget>("SSTab1");
  auto* map = FindControl<QLabel>("imgRad");
  if (!tabs || !map || !tabs->isVisible()) {
    Say(QStringLiteral("the main window has no radar map"));
    return;
  }
  QTabBar* bar = tabs->tabBar();
  for (int i = 0; i < bar->count(); ++i)
    if (bar->tabText(i) == QLatin1String("Graphical Data"))
      QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(i).center());
  if (!map->isVisible()) {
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

void Start() {
  const QString go = qEnvironmentVariable("GALECREST_CLICK_DRIVER_GO");
  if (go.isEmpty() || !qobject_cast<QApplication*>(QCoreApplication::instance())) return;
  auto* poll = new QTimer(QCoreApplication::instance());
  poll->setInterval(50);
  QObject::connect(poll, &QTimer::timeout, poll, [poll, go] {
    if (!QFile::exists(go)) return;
    poll->stop();
    poll->deleteLater();
    Drive();
  });
  poll->start();
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(Start)

#include "web_window.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QPointer>
#include <QScreen>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <unistd.h>

#include "library/weather_pages.h"
#include "platform/message_box.h"
#include "platform/open_external.h"
#include "platform/windows/window_size.h"
#include "shell/log.h"

namespace {

bool gEngineFailed = false;

// A link away from the weather servers: the desktop opens it, or the user
// learns that it could not (without waiting inside the page's call).
void OpenElsewhere(const QUrl& url) {
  if (!platform::openExternal(url))
    platform::showMessageModeless(platform::openFailureText(url), QStringLiteral("Galecrest"),
                                  platform::MsgIcon::Exclamation);
}

// The page goes to the desktop's browser; the user learns why, the log too.
void HandToDesktop(const QUrl& url, const QString& why) {
  const bool opened = platform::openExternal(url);
  const QString text =
      why +
      (opened ? QStringLiteral(" The page was handed to your web browser: ")
              : QStringLiteral(" Your desktop has no web browser that answered either; please open the page "
                               "yourself: ")) +
      url.toString();
  LogEvent(QStringLiteral("frmWeb"), 1, text);
  platform::showMessageModeless(text, QStringLiteral("Galecrest"), platform::MsgIcon::Information);
}

QPointer<WebWindow>& Slot() {
  static QPointer<WebWindow> slot;
  return slot;
}

// A page that shows only the weather servers' pages; a link elsewhere is
// opened by the desktop instead.
class WeatherPage : public QWebEnginePage {
 public:
  using QWebEnginePage::QWebEnginePage;

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override {
    if (WebWindowMayShow(url)) return true;
    if (isMainFrame) OpenElsewhere(url);
    return false;
  }
  QWebEnginePage* createWindow(WebWindowType) override;
};

// What a page asks to open in a new window: handed to the desktop.
class DesktopPage : public QWebEnginePage {
 public:
  using QWebEnginePage::QWebEnginePage;

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType, bool) override {
    OpenElsewhere(url);
    deleteLater();
    return false;
  }
};

QWebEnginePage* WeatherPage::createWindow(WebWindowType) { return new DesktopPage(profile(), this); }

// Twips to pixels at 96 dots per inch.
int Px(int twips) { return twips / 15; }

}  // namespace

std::optional<QString> WebEngineRefusal(const WebEngineConditions& c) {
  if (c.failedBefore)
    return QStringLiteral("Galecrest's web window cannot show pages: its browser engine failed earlier in this run.");
  if (!c.helperFound)
    return QStringLiteral(
        "Galecrest's web window cannot show pages: the browser engine's helper program (QtWebEngineProcess) is not "
        "installed.");
  if (c.root && !c.sandboxOff)
    return QStringLiteral(
        "Galecrest's web window does not show pages while Galecrest runs as root: the browser engine will not run "
        "as root with its sandbox on.");
  return std::nullopt;
}

WebEngineConditions CurrentWebEngineConditions() {
  WebEngineConditions c;
  c.root = ::geteuid() == 0;
  const QByteArray disable = qgetenv("QTWEBENGINE_DISABLE_SANDBOX");
  c.sandboxOff = (!disable.isEmpty() && disable != "0") ||
                 qgetenv("QTWEBENGINE_CHROMIUM_FLAGS").split(' ').contains(QByteArrayLiteral("--no-sandbox"));
  // Where the engine looks for its helper: the variable, the Qt folder, the program's folder.
  const QString named = qEnvironmentVariable("QTWEBENGINEPROCESS_PATH");
  const QString helper = QStringLiteral("/QtWebEngineProcess");
  c.helperFound = !named.isEmpty()
                      ? QFileInfo(named).isExecutable()
                      : QFileInfo(QLibraryInfo::path(QLibraryInfo::LibraryExecutablesPath) + helper).isExecutable() ||
                            QFileInfo(QCoreApplication::applicationDirPath() + helper).isExecutable();
  c.failedBefore = gEngineFailed;
  return c;
}

void OpenWebPage(const QUrl& url, const QString& caption, int widthTwips, int heightTwips) {
  if (const std::optional<QString> why = WebEngineRefusal(CurrentWebEngineConditions())) {
    HandToDesktop(url, *why);
    return;
  }
  WebWindow::Shared().ShowPage(url, caption, widthTwips, heightTwips);
}

WebWindow& WebWindow::Shared() {
  if (!Slot()) Slot() = new WebWindow;
  return *Slot();
}

WebWindow* WebWindow::IfOpen() { return Slot(); }

WebWindow::WebWindow() : QWidget(nullptr) {
  setObjectName(QStringLiteral("frmWeb"));
  setAttribute(Qt::WA_DeleteOnClose);
  // No storage name: an off-the-record profile, gone with the window.
  profile_ = new QWebEngineProfile(this);
  web = new QWebEngineView(this);
  web->setObjectName(QStringLiteral("web"));
  web->setPage(new WeatherPage(profile_, web));
  // A page whose engine process ended abnormally goes to the desktop's
  // browser, and the engine is not tried again in this run.
  connect(web->page(), &QWebEnginePage::renderProcessTerminated, this,
          [this](QWebEnginePage::RenderProcessTerminationStatus status, int) {
            if (status == QWebEnginePage::NormalTerminationStatus) return;
            gEngineFailed = true;
            const QUrl url = web->url();
            close();
            HandToDesktop(url, *WebEngineRefusal(CurrentWebEngineConditions()));
          });
}

WebWindow::~WebWindow() {
  // The page must go before its profile.
  delete web;
  if (Slot() == this) Slot() = nullptr;
}

void WebWindow::ShowPage(const QUrl& url, const QString& caption, int widthTwips, int heightTwips) {
  show();
  setWindowState(windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized));
  // The outer size less the frame and title (100 x 500 twips) is the client
  // area, within the screen's free area (the radar page's size would not
  // fit a 768 pixel screen).
  QSize size(Px(widthTwips - 100), Px(heightTwips - 500));
  if (const QScreen* screen = this->screen()) {
    const QRect free = screen->availableGeometry();
    size = size.boundedTo(QSize(free.width(), free.height() - kFrameAllowance));
  }
  resize(size);
  setWindowTitle(caption);
  web->load(url);
  raise();
}

// The browser fills the window; a minimised window leaves it as it was.
void WebWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (isMinimized()) return;
  web->setGeometry(rect());
}

void WebWindow::closeEvent(QCloseEvent* event) {
  QWidget::closeEvent(event);
  if (Slot() == this) Slot() = nullptr;
}

#include "web_window.h"

#include <QCloseEvent>
#include <QPointer>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include "library/weather_pages.h"
#include "platform/open_external.h"

namespace {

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
    if (isMainFrame) platform::openExternal(url);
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
    platform::openExternal(url);
    deleteLater();
    return false;
  }
};

QWebEnginePage* WeatherPage::createWindow(WebWindowType) { return new DesktopPage(profile(), this); }

// Twips to pixels at 96 dots per inch.
int Px(int twips) { return twips / 15; }

}  // namespace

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
}

WebWindow::~WebWindow() {
  // The page must go before its profile.
  delete web;
  if (Slot() == this) Slot() = nullptr;
}

void WebWindow::ShowPage(const QUrl& url, const QString& caption, int widthTwips, int heightTwips) {
  show();
  setWindowState(windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized));
  // The outer size less the frame and title (100 x 500 twips) is the client area.
  resize(Px(widthTwips - 100), Px(heightTwips - 500));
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

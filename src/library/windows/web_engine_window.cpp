// The web window (frmWeb) on QtWebEngine: the library libgalecrest_web.so,
// which the program loads when it first shows a page (web_window_library.h).
// One window for the whole program, holding only a browser.  Every opener
// reuses it (new size, caption and page); closing it releases it, and the
// next opener gets a fresh window with no history.  It keeps nothing
// between sessions (an off-the-record profile) and shows only pages of the
// weather servers; any other link goes to the desktop.
#include <QtWebEngineQuick/qtwebenginequickglobal.h>
#include <QCloseEvent>
#include <QObject>
#include <QOpenGLContext>
#include <QPointer>
#include <QScreen>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include "library/windows/web_window_library.h"
#include "platform/windows/window_size.h"

namespace {

WebWindowLibrary::Program gProgram;

// A page that shows only the weather servers' pages; a link elsewhere is
// opened by the desktop instead.
class WeatherPage : public QWebEnginePage {
 public:
  using QWebEnginePage::QWebEnginePage;

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override {
    if (gProgram.mayShow(url)) return true;
    if (isMainFrame) gProgram.openElsewhere(url);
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
    gProgram.openElsewhere(url);
    deleteLater();
    return false;
  }
};

QWebEnginePage* WeatherPage::createWindow(WebWindowType) { return new DesktopPage(profile(), this); }

// Twips to pixels at 96 dots per inch.
int Px(int twips) { return twips / 15; }

class WebWindow;
QPointer<WebWindow>& Slot() {
  static QPointer<WebWindow> slot;
  return slot;
}

class WebWindow : public QWidget {
 public:
  WebWindow() : QWidget(nullptr) {
    setObjectName(QStringLiteral("frmWeb"));
    setAttribute(Qt::WA_DeleteOnClose);
    // No storage name: an off-the-record profile, gone with the window.
    profile_ = new QWebEngineProfile(this);
    web_ = new QWebEngineView(this);
    web_->setObjectName(QStringLiteral("web"));
    web_->setPage(new WeatherPage(profile_, web_));
    // A page whose engine process ended abnormally goes to the desktop's
    // browser, and the engine is not tried again in this run.
    connect(web_->page(), &QWebEnginePage::renderProcessTerminated, this,
            [this](QWebEnginePage::RenderProcessTerminationStatus status, int) {
              if (status == QWebEnginePage::NormalTerminationStatus) return;
              const QUrl url = web_->url();
              close();
              gProgram.engineFailed(url);
            });
  }
  ~WebWindow() override {
    // The page must go before its profile.
    delete web_;
    if (Slot() == this) Slot() = nullptr;
  }

  // Shows the window at the given outer size in twips (the browser takes
  // the client area), normal state, under the caption, and starts loading
  // the page.
  void ShowPage(const QUrl& url, const QString& caption, int widthTwips, int heightTwips) {
    show();
    setWindowState(windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized));
    // The outer size less the frame and title (100 x 500 twips) is the
    // client area, within the screen's free area (the radar page's size
    // would not fit a 768 pixel screen).
    QSize size(Px(widthTwips - 100), Px(heightTwips - 500));
    if (const QScreen* screen = this->screen()) {
      const QRect free = screen->availableGeometry();
      size = size.boundedTo(QSize(free.width(), free.height() - kFrameAllowance));
    }
    resize(size);
    setWindowTitle(caption);
    web_->load(url);
    raise();
  }

 protected:
  // Form_Resize: the browser fills the window; a minimised window leaves it
  // as it was.
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    if (isMinimized()) return;
    web_->setGeometry(rect());
  }
  // Form_QueryUnload: the window is released.
  void closeEvent(QCloseEvent* event) override {
    QWidget::closeEvent(event);
    if (Slot() == this) Slot() = nullptr;
  }

 private:
  QWebEngineProfile* profile_;
  QWebEngineView* web_;
};

}  // namespace

// The library's one object, made by the program's loader.
class WebEngineWindows : public QObject, public WebWindowLibrary {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID GALECREST_WEB_WINDOW_LIBRARY)
  Q_INTERFACES(WebWindowLibrary)

 public:
  void Connect(Program program) override { gProgram = std::move(program); }
  void StartEngine() override {
    if (!QOpenGLContext::globalShareContext()) QtWebEngineQuick::initialize();
  }
  void ShowPage(const QUrl& url, const QString& caption, int widthTwips, int heightTwips) override {
    if (!Slot()) Slot() = new WebWindow;
    Slot()->ShowPage(url, caption, widthTwips, heightTwips);
  }
  QWidget* OpenWindow() const override { return Slot(); }
};

#include "web_engine_window.moc"

#include "web_window.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QPluginLoader>

#include <unistd.h>
#include <cstdio>

#include "library/weather_pages.h"
#include "library/windows/web_window_library.h"
#include "platform/message_box.h"
#include "platform/open_external.h"
#include "shell/log.h"

namespace {

bool gEngineFailed = false;
bool gLibraryFailed = false;
WebWindowLibrary* gLibrary = nullptr;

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
      url.toString(QUrl::RemoveUserInfo);
  LogEvent(QStringLiteral("frmWeb"), 1, text);
  platform::showMessageModeless(text, QStringLiteral("Galecrest"), platform::MsgIcon::Information);
}

// While the engine is loaded and started, Qt notes on standard error that
// it was not set up before the application object; that is on purpose (the
// engine is started in StartEngine), and those notes are left out.  Every
// other message passes on.
class QuietLateStart {
 public:
  QuietLateStart() { previous_ = qInstallMessageHandler(Filter); }
  ~QuietLateStart() { qInstallMessageHandler(previous_); }

 private:
  static void Filter(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    for (const char* note : {"Qt WebEngine seems to be initialized from a plugin.",
                             "QtWebEngineQuick::initialize() called with QCoreApplication object already created",
                             "Attribute Qt::AA_ShareOpenGLContexts must be set before"})
      if (message.startsWith(QLatin1String(note))) return;
    if (previous_)
      previous_(type, context, message);
    else
      std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
  }
  static inline QtMessageHandler previous_ = nullptr;
};

// The web window's library, loaded on first use, its engine started;
// nothing (and logged) when it cannot be loaded, and then it is not tried
// again in this run.
WebWindowLibrary* Library() {
  if (gLibrary || gLibraryFailed) return gLibrary;
  QuietLateStart quiet;
  // Never unloaded: the engine stays with the process once started.
  auto* loader = new QPluginLoader(QCoreApplication::applicationDirPath() + QLatin1Char('/') + WebWindowLibraryName(),
                                   QCoreApplication::instance());
  gLibrary = qobject_cast<WebWindowLibrary*>(loader->instance());
  if (!gLibrary) {
    gLibraryFailed = true;
    LogEvent(QStringLiteral("frmWeb"), 1,
             QStringLiteral("The web window's library could not be loaded: ") + loader->errorString());
    return nullptr;
  }
  gLibrary->Connect({WebWindowMayShow, OpenElsewhere, [](const QUrl& url) {
                       gEngineFailed = true;
                       HandToDesktop(url, *WebEngineRefusal(CurrentWebEngineConditions()));
                     }});
  gLibrary->StartEngine();
  return gLibrary;
}

}  // namespace

std::optional<QString> WebEngineRefusal(const WebEngineConditions& c) {
  if (c.failedBefore)
    return QStringLiteral("Galecrest's web window cannot show pages: its browser engine failed earlier in this run.");
  if (!c.libraryLoads)
    return QStringLiteral("Galecrest's web window cannot show pages: its library (") + WebWindowLibraryName() +
           QStringLiteral(" beside the program) is missing or could not be loaded.");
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
  c.libraryLoads = !gLibraryFailed;
  return c;
}

void OpenWebPage(const QUrl& url, const QString& caption, int widthTwips, int heightTwips) {
  if (const std::optional<QString> why = WebEngineRefusal(CurrentWebEngineConditions())) {
    HandToDesktop(url, *why);
    return;
  }
  WebWindowLibrary* library = Library();
  if (!library) {
    HandToDesktop(url, *WebEngineRefusal(CurrentWebEngineConditions()));
    return;
  }
  library->ShowPage(url, caption, widthTwips, heightTwips);
}

QWidget* WebWindowIfOpen() { return gLibrary ? gLibrary->OpenWindow() : nullptr; }

bool WebWindowLibraryLoaded() { return gLibrary != nullptr; }

QString WebWindowLibraryName() { return QStringLiteral(GALECREST_WEB_LIBRARY); }

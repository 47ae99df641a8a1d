#pragma once
// Weather pages in the web window (frmWeb).  The window itself, on
// QtWebEngine, is in the library libgalecrest_web.so beside the program
// (web_window_library.h): it is loaded with the first page shown, so the
// browser engine and the graphics it needs cost nothing before.  There is
// one web window for the whole program; every opener reuses it, and
// closing it releases it.

#include <QUrl>
#include <optional>

class QWidget;

// Why the browser engine cannot run in this program, or nothing when it can.
// As root the engine refuses to start with its sandbox on and ends the whole
// process, so it is never started there unless the user's environment
// turned the sandbox off (QTWEBENGINE_DISABLE_SANDBOX, or --no-sandbox in
// QTWEBENGINE_CHROMIUM_FLAGS); the program never does.  Without its helper
// program (QtWebEngineProcess), or without the web window's library, it
// cannot start either, and after it failed once in this run it is not
// tried again.
struct WebEngineConditions {
  bool root = false;
  bool sandboxOff = false;
  bool helperFound = true;
  bool failedBefore = false;
  bool libraryLoads = true;
};
std::optional<QString> WebEngineRefusal(const WebEngineConditions& conditions);
// The conditions of this process.
WebEngineConditions CurrentWebEngineConditions();

// Opens a weather page: in the web window when the engine can run, else
// in the desktop's browser, with a message (also logged) that says why and
// names the address.  Returns at once.
void OpenWebPage(const QUrl& url, const QString& caption, int widthTwips, int heightTwips);

// The web window while it is open, or nothing.
QWidget* WebWindowIfOpen();
// Whether the web window's library, and with it the browser engine, has
// been loaded in this run.
bool WebWindowLibraryLoaded();
// The web window's library: its file name, looked for in the program's folder.
QString WebWindowLibraryName();

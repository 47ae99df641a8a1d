#pragma once
// The web window (frmWeb): one window for the whole program, holding only a
// browser.  Every opener reuses it (new size, caption and page); closing it
// releases it, and the next opener gets a fresh window with no history.
// It keeps nothing between sessions (an off-the-record profile) and shows
// only pages of the weather servers; any other link goes to the desktop.

#include <QUrl>
#include <QWidget>
#include <optional>

class QWebEngineProfile;
class QWebEngineView;

// Why the browser engine cannot run in this program, or nothing when it can.
// As root the engine refuses to start with its sandbox on and ends the whole
// process, so it is never started there unless the user's environment
// turned the sandbox off (QTWEBENGINE_DISABLE_SANDBOX, or --no-sandbox in
// QTWEBENGINE_CHROMIUM_FLAGS); the program never does.  Without its helper
// program (QtWebEngineProcess) it cannot start either, and after it failed
// once in this run it is not tried again.
struct WebEngineConditions {
  bool root = false;
  bool sandboxOff = false;
  bool helperFound = true;
  bool failedBefore = false;
};
std::optional<QString> WebEngineRefusal(const WebEngineConditions& conditions);
// The conditions of this process.
WebEngineConditions CurrentWebEngineConditions();

// Opens a weather page: in the web window when the engine can run, else
// in the desktop's browser, with a message (also logged) that says why and
// names the address.  Returns at once.
void OpenWebPage(const QUrl& url, const QString& caption, int widthTwips, int heightTwips);

class WebWindow : public QWidget {
  Q_OBJECT
 public:
  // The open window, or a new one.
  static WebWindow& Shared();
  static WebWindow* IfOpen();
  ~WebWindow() override;

  // Shows the window at the given outer size in twips (the browser takes
  // the client area), normal state, under the caption, and starts loading
  // the page; returns at once.
  void ShowPage(const QUrl& url, const QString& caption, int widthTwips, int heightTwips);

  QWebEngineView* web;

 protected:
  void resizeEvent(QResizeEvent* event) override;  // Form_Resize
  void closeEvent(QCloseEvent* event) override;    // Form_QueryUnload

 private:
  WebWindow();
  QWebEngineProfile* profile_;
};

#pragma once
// The web window (frmWeb): one window for the whole program, holding only a
// browser.  Every opener reuses it (new size, caption and page); closing it
// releases it, and the next opener gets a fresh window with no history.
// It keeps nothing between sessions (an off-the-record profile) and shows
// only pages of the weather servers; any other link goes to the desktop.

#include <QUrl>
#include <QWidget>

class QWebEngineProfile;
class QWebEngineView;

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

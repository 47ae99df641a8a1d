#pragma once
// Between the program and the library of its web window.  The web window
// (frmWeb) runs on QtWebEngine, which with the graphics it needs costs the
// program tens of megabytes and a hundred libraries from its start; so it
// lives in a library of its own, libgalecrest_web.so beside the program,
// which the program loads the first time it shows a page (web_window.cpp).
// Only Qt's own types cross between the two: the library links no part of
// the program, and everything it needs of the program comes in as calls.

#include <QtPlugin>
#include <functional>

class QString;
class QUrl;
class QWidget;

class WebWindowLibrary {
 public:
  virtual ~WebWindowLibrary() = default;

  // What the window asks of the program.
  struct Program {
    // Whether the window shows a page of this address (the weather servers).
    std::function<bool(const QUrl&)> mayShow;
    // A link away from the weather servers: for the desktop's browser.
    std::function<void(const QUrl&)> openElsewhere;
    // The engine ended abnormally on this page; the window has closed.
    std::function<void(const QUrl&)> engineFailed;
  };
  // Once, before the first page.
  virtual void Connect(Program program) = 0;
  // Starts the browser engine, after the program's application object: it
  // makes the graphics context that the engine shares with the windows,
  // which a program that links the engine has made before its application
  // object (and so from its start).  Once, before the first page.
  virtual void StartEngine() = 0;

  // Shows the page in the one web window, made when none is open: the
  // window's outer size in twips, its caption; returns at once.
  virtual void ShowPage(const QUrl& url, const QString& caption, int widthTwips, int heightTwips) = 0;
  // The web window while it is open, or nothing.
  virtual QWidget* OpenWindow() const = 0;
};

#define GALECREST_WEB_WINDOW_LIBRARY "net.galecrest.WebWindowLibrary/1.0"
Q_DECLARE_INTERFACE(WebWindowLibrary, GALECREST_WEB_WINDOW_LIBRARY)

#pragma once
// frmScroller: a small window above all others that scrolls one product's
// headline across it, with "View Text" and "Acknowledge".  Every alert that
// asks for a crawler opens one of its own; each closes itself after the
// crawler lifetime.  The marquee is the Tickerbox control, made by its
// class name.

#include <QTimer>
#include <QWidget>

#include "warnings/alert_dispatch.h"

class QLabel;
class QPushButton;

class CrawlerWindow : public QWidget {
 public:
  // counted: an alert's crawler, one of gCrawlerCount while it is open
  // (the settings dialog's test crawler is not).
  explicit CrawlerWindow(bool counted);
  ~CrawlerWindow() override;

  QWidget* MsgScroller1 = nullptr;  // the marquee (tkbTextScroll)
  QPushButton* cmdView = nullptr;
  QPushButton* cmdClose = nullptr;
  QLabel* Label1 = nullptr;  // the stored product file; never shown
  QTimer Timer1;             // the minute tick

  // "Acknowledge", "View Text" and the minute tick.
  void Acknowledge();
  void ViewText();
  void MinuteTick();

  // Client size in twips (the layout's unit).
  static QSize ClientTwips() { return {8880, 1365}; }

  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void Uncount();
  int minutes_ = 0;
  bool counted_;
};

// Opens an alert's crawler: colours from its display name, caption, file,
// place by the cascade, text, shown and scrolling.
class QtCrawlerWindows : public CrawlerWindows {
 public:
  void OpenCrawler(const CrawlerRequest& request) override;

 private:
  QPoint lastPlace_;  // of the crawler opened last, in twips
};

// The settings dialog's test crawler: white on red, centred, "View Text"
// off, not one of the alert crawlers.
CrawlerWindow* OpenTestCrawlerWindow(const QString& caption, const QString& text);

// Sets a property of the marquee by its name.
void SetMarquee(QWidget* marquee, const char* name, const QVariant& value);

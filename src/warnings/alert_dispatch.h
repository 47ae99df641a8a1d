#pragma once
// The alerts of a part that concerns the user, by the cells of its alarm
// row, always in the same order: archive copy, print, headline text, e-mail
// and pager, crawler window (the sound plays once, at the end of the check).

#include <QPoint>
#include <QSize>
#include <QString>
#include <optional>

#include "warnings/warning_alerts.h"

// The open alert crawlers: the number of crawler windows of alerts open now.
extern int gCrawlerCount;

// The marquee colours a crawler takes from the product's display name
// (OLE colours); nullopt keeps the crawler's own.
struct CrawlerColours {
  int fontColor = 0;
  int backColor = 0;
  int shadowColor = 0;
};
std::optional<CrawlerColours> CrawlerColoursFor(const QString& displayName);

// The place of a new crawler window, all in twips: centred while it is the
// only one, else 200 right and 400 down from the last one (last), back to
// (100, 100) when its bottom would pass the screen's.  last takes the place.
QPoint PlaceCrawler(const QSize& screen, const QSize& window, int openCrawlers, QPoint& last);

// A crawler to open.
struct CrawlerRequest {
  QString caption;  // display name, "    Expires: " and the local expiry text on one line
  QString file;     // the stored product ("View Text")
  QString text;     // the headline text it scrolls
  std::optional<CrawlerColours> colours;
};

// The crawler windows; the windows install them.
class CrawlerWindows {
 public:
  virtual ~CrawlerWindows() = default;
  virtual void OpenCrawler(const CrawlerRequest& request) = 0;
};
void SetCrawlerWindows(CrawlerWindows* windows);
// Opens a crawler through the installed windows (none installed: nothing).
void OpenAlertCrawler(const CrawlerRequest& request);

// The caption of an alert's crawler.
QString CrawlerCaption(const QString& displayName, const QString& englishExpire);

class AlertDispatch : public WarningAlerts {
 public:
  QCoro::Task<> RaiseAlerts(MatchedPart part) override;
  void PlayAlertSound(const QString& soundFile) override;
  QCoro::Task<> CheckBookmarks() override;
};

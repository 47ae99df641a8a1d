/*
 * Routes a matched product's alerts according to its alarm-table row: archive copy, printout, then
 * e-mail and crawler. The headline is parsed only when one of the last two needs it. Crawler
 * windows are reached through a pointer installed by SetCrawlerWindows, and crawler requests are
 * dropped while none is installed.
 */
#include "alert_dispatch.h"

#include "config/alarm_table.h"
#include "config/email_settings.h"
#include "platform/message_box.h"
#include "warnings/alert_outputs.h"
#include "warnings/mail_alerts.h"
#include "warnings/print_text.h"
#include "warnings/warn_type.h"

int gCrawlerCount = 0;

namespace {

CrawlerWindows*& CurrentCrawlers() {
  static CrawlerWindows* windows = nullptr;
  return windows;
}

}  // namespace

void SetCrawlerWindows(CrawlerWindows* windows) { CurrentCrawlers() = windows; }

void OpenAlertCrawler(const CrawlerRequest& request) {
  if (CurrentCrawlers()) CurrentCrawlers()->OpenCrawler(request);
}

// The tests run in this order, so "Severe Weather Statement" is matched first, and any name
// containing "Warning" takes the warning colours before the watch tests are reached.
std::optional<CrawlerColours> CrawlerColoursFor(const QString& displayName) {
  constexpr int kWhite = 0xFFFFFF;
  if (displayName.contains(QLatin1String("Severe Weather Statement")))
    return CrawlerColours{kWhite, Rgb(160, 80, 0), 0};
  if (displayName.contains(QLatin1String("Warning"))) return CrawlerColours{kWhite, 255, 0};
  if (displayName.contains(QLatin1String("Severe Thunderstorm Watch")))
    return CrawlerColours{kWhite, Rgb(224, 224, 32), 0};
  if (displayName.contains(QLatin1String("Tornado Watch"))) return CrawlerColours{kWhite, Rgb(210, 0, 0), 0};
  return std::nullopt;
}

QPoint PlaceCrawler(const QSize& screen, const QSize& window, int openCrawlers, QPoint& last) {
  // With no crawler or one crawler open, the window is centred: a 15360×11520 screen and a
  // 9000×1500 window give (3180, 5010).
  if (openCrawlers < 2) {
    last = {(screen.width() - window.width()) / 2, (screen.height() - window.height()) / 2};
    return last;
  }
  last += QPoint(200, 400);
  if (last.y() + window.height() > screen.height()) last = {100, 100};
  return last;
}

QString CrawlerCaption(const QString& displayName, const QString& englishExpire) {
  QString expires = englishExpire;
  // Line breaks in the expiry text are dropped so that the caption stays on one line.
  expires.remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
  return displayName + QStringLiteral("    Expires: ") + expires;
}

void AlertDispatch::PlayAlertSound(const QString& soundFile) { PlayRunSound(soundFile); }

// The bookmark check ends the warning check's alerts.
QCoro::Task<> AlertDispatch::CheckBookmarks() {
  co_await RunBookmarkCheck();
  // Ending the check after the bookmarks lets the next check log its first lost printout again.
  EndOfAlertCheck();
}

QCoro::Task<> AlertDispatch::RaiseAlerts(MatchedPart part) {
  const AlarmTable& alarms = LiveAlarmTable();
  const int row = part.alarmRow;
  if (alarms.IsOn(kLocalGrid, row, kColSave)) MediaSave(part.archiveName, part.file);
  if (alarms.IsOn(kLocalGrid, row, kColPrint))
    PrintAlert(part.text, part.displayName + QStringLiteral(" (") + part.file + QStringLiteral(")"));

  const bool mail = alarms.IsOn(kLocalGrid, row, kColEmail);
  const bool crawler = alarms.IsOn(kLocalGrid, row, kColCrawler);
  // The headline whenever a mail or a crawler needs it (a storm report too).
  QString headline;
  if (mail || crawler) {
    // Part 0 is read from the stored file; later parts are read from their own text, taken as
    // Latin-1.
    headline =
        part.part == 0 ? ParseHeader(part.file, part.label) : ParseHeaderText(part.partText.toLatin1(), part.label);
  }

  if (mail) {
    // Incomplete e-mail settings only show a message that does not block; the crawler step below
    // still runs.
    if (!LiveEmailSettings().Complete()) {
      platform::showMessageModeless(QStringLiteral("Please setup your email settings"),
                                    QStringLiteral("Galecrest Error"), platform::MsgIcon::Critical);
    } else {
      const QString name = part.displayName, text = part.text;
      co_await SendEmailAlert(name, text, false, headline);
    }
  }

  // A crawler cell that is on does nothing while no windows are installed.
  if (crawler && CurrentCrawlers()) {
    CrawlerRequest request;
    request.caption = CrawlerCaption(part.displayName, part.englishExpire);
    request.file = part.file;
    request.text = headline;
    request.colours = CrawlerColoursFor(part.displayName);
    CurrentCrawlers()->OpenCrawler(request);
  }
}

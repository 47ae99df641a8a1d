#pragma once
// The weather pages the program opens: the local forecast look-up, the
// radar and satellite maps' pages (with the hit tests of their pictures),
// the news sites, the NWS status page, the forum and the support mail, and
// the user's links.  Addresses are built here, encoded as URLs; the windows
// show them in the web window or hand them to the desktop.

#include <QDate>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>
#include <vector>

#include "shell/jumpmarks.h"

// A page for the web window: its address and the window's caption.
struct WebPage {
  QUrl url;
  QString caption;
};

// The forecast look-up of a place as typed ("City, St" or a zip code).
QUrl ForecastLookupUrl(const QString& place);
inline const QString kForecastCaption = QStringLiteral("Your Local National Weather Service Forecast");

// The pages handed to the desktop.
QUrl NwsStatusUrl();
QUrl ForumUrl();
QUrl SupportMailUrl();  // mailto: with the subject "Galecrest V<major>.<minor> Feedback"
QString SupportAddress();
// The five news buttons' captions (domain names without "www.") and their pages.
const QStringList& NewsSites();
QUrl NewsUrl(const QString& caption);

// Whether the web window may show a page itself: http or https on one of
// the weather servers' hosts.  Anything else goes to the desktop.
bool WebWindowMayShow(const QUrl& url);

// --- the radar and satellite pictures ---------------------------------------

// Distance from (x, y) to (cx, cy) less than r.
bool inCircle(double x, double y, double cx, double cy, double r);

// The first radar site (rows of x, y, label) less than 11 units away.
std::optional<int> RadarHit(const std::vector<QStringList>& sites, double x, double y);
// The first of satellite rows 0 to 24 less than 200 twips away.
std::optional<int> SatelliteHit(const std::vector<QStringList>& regions, double x, double y);

// The radar page of a site: its label, the product's code and caption, loop or latest.
WebPage RadarPage(const QString& label, const QString& productTag, const QString& productCaption, bool loop);

// What the satellite panel has chosen.
struct SatelliteChoice {
  QString typeTag;      // vis, ir, irbw, wv, nir, sfc
  QString typeCaption;  // the option's caption as it stands
  int loopIndex = 0;    // 0 latest, 1 small loop, 2 large loop
  QString sizeTag;      // small, large
  QString duration;     // the duration list's text ("3 Hours")
};
// The satellite or surface page of a click: hit is the hit row or nullopt.
WebPage SatellitePage(const std::vector<QStringList>& regions, std::optional<int> hit, const SatelliteChoice& choice,
                      const QDate& today);

// --- the user's links --------------------------------------------------------

// The address a link opens: http and https links (a link without a scheme
// is taken as http) with the user name and password set when both are
// given.  nullopt for an empty address or any other kind of link.
std::optional<QUrl> JumpmarkUrl(const Jumpmark& mark);

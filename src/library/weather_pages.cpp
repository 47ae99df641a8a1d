/*
 * Builds the addresses of the program's weather pages from the configured server addresses plus
 * fixed paths, and decides which of them the web window may show itself. Query strings are either
 * assembled through QUrlQuery or percent-encoded by hand and set in strict mode. The radar and
 * satellite pictures are hit-tested against rows of text coordinates, and the hit row index then
 * feeds RadarPage or SatellitePage. JumpmarkUrl turns a user's stored link into an http or https
 * address, or into nothing.
 */
#include "weather_pages.h"

#include <QUrlQuery>
#include <cmath>

#include "platform/servers.h"
#include "shell/menu_commands.h"

namespace {

// The server's address and the path are joined as plain text, so each path passed here starts with
// its own "/".
QUrl Page(const platform::ServerAddress& server, const QString& path) {
  return QUrl(platform::serverAddress(server) + path);
}

// Surrounding blanks are dropped first; text that is not a number gives 0, so a malformed
// coordinate centres its circle on 0 rather than skipping the row.
double Number(const QString& text) { return text.trimmed().toDouble(); }

}  // namespace

QUrl ForecastLookupUrl(const QString& place) {
  // Every character as typed: blanks, commas, "&" and "#" are encoded.
  QUrl url = Page(platform::kForecastLookup, QStringLiteral("/zipcity.php"));
  // The value is percent-encoded before strict mode takes it. For example, "Springfield, IL"
  // becomes "inputstring=Springfield%2C%20IL", so a comma or "&" cannot split the query.
  url.setQuery(QStringLiteral("inputstring=") + QString::fromLatin1(QUrl::toPercentEncoding(place)), QUrl::StrictMode);
  return url;
}

QUrl NwsStatusUrl() { return Page(platform::kNwsServer, QStringLiteral("/tgstatus/")); }

QUrl ForumUrl() { return Page(platform::kWebSite, QStringLiteral("/forum")); }

QString SupportAddress() { return platform::serverAddress(platform::kSupportAddress); }

QUrl SupportMailUrl() {
  QUrl url(QStringLiteral("mailto:") + SupportAddress());
  // Percent-encoded by hand, so the blanks of the subject reach the mail program as %20.
  const QString subject = QStringLiteral("Galecrest V") + ProgramVersionText() + QStringLiteral(" Feedback");
  url.setQuery(QStringLiteral("subject=") + QString::fromLatin1(QUrl::toPercentEncoding(subject)), QUrl::StrictMode);
  return url;
}

const QStringList& NewsSites() {
  static const QStringList sites = {QStringLiteral("apnews.com"), QStringLiteral("reuters.com"),
                                    QStringLiteral("npr.org"), QStringLiteral("usatoday.com"),
                                    QStringLiteral("cnn.com")};
  return sites;
}

QUrl NewsUrl(const QString& caption) { return QUrl(QStringLiteral("http://www.") + caption); }

bool WebWindowMayShow(const QUrl& url) {
  // Any scheme other than http or https goes to the desktop, whatever its host.
  if (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")) return false;
  for (const platform::ServerAddress* server :
       {&platform::kForecastLookup, &platform::kNwsServer, &platform::kRadarServer, &platform::kSatelliteServer}) {
    // Only the host is compared, case-insensitively; port and path are ignored. The forum, web
    // site and support addresses are not among the four servers.
    if (QUrl(platform::serverAddress(*server)).host().compare(url.host(), Qt::CaseInsensitive) == 0) return true;
  }
  return false;
}

bool inCircle(double x, double y, double cx, double cy, double r) {
  // The comparison is strict: (3, 4) against the centre (0, 0) with r 5 is at distance exactly 5
  // and so is outside.
  return std::sqrt((x - cx) * (x - cx) + (y - cy) * (y - cy)) < r;
}

std::optional<int> RadarHit(const std::vector<QStringList>& sites, double x, double y) {
  // The first row within 11 units wins, so where circles overlap the earlier row takes the click.
  // Rows with fewer than three fields are skipped.
  for (size_t i = 0; i < sites.size(); ++i) {
    const QStringList& site = sites[i];
    if (site.size() < 3) continue;
    if (inCircle(x, y, Number(site[0]), Number(site[1]), 11)) return int(i);
  }
  return std::nullopt;
}

std::optional<int> SatelliteHit(const std::vector<QStringList>& regions, double x, double y) {
  // Only rows 0 to 24 are tested. Rows with fewer than four fields or an empty x are skipped. Row
  // 25 is what SatellitePage falls back to when nothing is hit.
  for (size_t i = 0; i < regions.size() && i < 25; ++i) {
    const QStringList& row = regions[i];
    if (row.size() < 4 || row[0].isEmpty()) continue;
    if (inCircle(x, y, Number(row[0]), Number(row[1]), 200)) return int(i);
  }
  return std::nullopt;
}

WebPage RadarPage(const QString& label, const QString& productTag, const QString& productCaption, bool loop) {
  QUrl url = Page(platform::kRadarServer, QStringLiteral("/radar.php"));
  QUrlQuery query;
  // Takes the first four characters of the label, lower-cased, without the first: "KABC-Base"
  // gives "abc".
  query.addQueryItem(QStringLiteral("rid"), label.left(4).toLower().mid(1));
  query.addQueryItem(QStringLiteral("product"), productTag);
  query.addQueryItem(QStringLiteral("overlay"), QStringLiteral("11101111"));
  query.addQueryItem(QStringLiteral("loop"), loop ? QStringLiteral("True") : QStringLiteral("False"));
  url.setQuery(query);
  return {url, label + QLatin1Char('-') + productCaption};
}

WebPage SatellitePage(const std::vector<QStringList>& regions, std::optional<int> hit, const SatelliteChoice& choice,
                      const QDate& today) {
  // The region starts as US; a hit row replaces it with that row's third field.
  QString region = QStringLiteral("US");
  // Without a hit, row 25 supplies the name, when the list has such a row; otherwise the name
  // stays empty.
  const int row = hit ? *hit : 25;
  if (hit && size_t(*hit) < regions.size()) region = regions[size_t(*hit)].value(2);
  // For these two types the region is always US, even after a regional click.
  if (choice.typeTag == QLatin1String("nir") || choice.typeTag == QLatin1String("wv")) region = QStringLiteral("US");
  const QString name = size_t(row) < regions.size() ? regions[size_t(row)].value(3) : QString();

  WebPage page;
  // A surface map is a fixed picture named by the region: "US" gives
  // "/weather/surface/sfc_us.gif". Its caption uses the name even for US.
  if (choice.typeTag == QLatin1String("sfc")) {
    page.url = Page(platform::kSatelliteServer,
                    QStringLiteral("/weather/surface/sfc_") + region.toLower() + QStringLiteral(".gif"));
    page.caption = name + QStringLiteral(" Regional Surface Observations");
    return page;
  }
  QUrl url = Page(platform::kSatelliteServer, QStringLiteral("/weather/satellite/displaySat.php"));
  QUrlQuery query;
  query.addQueryItem(QStringLiteral("region"), region);
  query.addQueryItem(QStringLiteral("size"), choice.sizeTag);
  query.addQueryItem(QStringLiteral("itype"), choice.typeTag);
  query.addQueryItem(QStringLiteral("endDate"), today.toString(QStringLiteral("yyyyMMdd")));
  query.addQueryItem(QStringLiteral("endTime"), QStringLiteral("-1"));
  // A loop takes the first word of the duration text, so "3 Hours" gives "3"; the latest picture
  // sends 0.
  query.addQueryItem(QStringLiteral("duration"), choice.loopIndex == 0
                                                     ? QStringLiteral("0")
                                                     : choice.duration.section(QLatin1Char(' '), 0, 0).trimmed());
  url.setQuery(query);
  page.url = url;
  // The regional caption is used only when the region stayed other than US, so nir and wv always
  // read "US ...".
  page.caption = region != QLatin1String("US")
                     ? name + QStringLiteral(" Regional ") + choice.typeCaption + QStringLiteral(" Satellite Imagery")
                     : QStringLiteral("US ") + choice.typeCaption + QStringLiteral(" Satellite Imagery");
  return page;
}

std::optional<QUrl> JumpmarkUrl(const Jumpmark& mark) {
  const QString address = mark.URL.trimmed();
  if (address.isEmpty()) return std::nullopt;
  QUrl url = QUrl::fromUserInput(address);
  if (!address.contains(QStringLiteral("://"))) url = QUrl(QStringLiteral("http://") + address);
  // Rejects unparsable addresses, other schemes, and results without a host.
  if (!url.isValid() || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")) ||
      url.host().isEmpty())
    return std::nullopt;
  // Credentials are set only when both are given; in decoded mode they are passed as typed, and
  // QUrl encodes them.
  if (!mark.UserName.isEmpty() && !mark.Password.isEmpty()) {
    url.setUserName(mark.UserName, QUrl::DecodedMode);
    url.setPassword(mark.Password, QUrl::DecodedMode);
  }
  return url;
}

#include "conditions_panel.h"

#include <QUrlQuery>

#include "conditions/roundup_locations.h"
#include "platform/message_box.h"
#include "platform/servers.h"

QString gSWRLocation[2];
QString gSWRRoundupName[2];
QString gSWRMetarStation[2];
QString gSWRProductId;
double gSWRLatitude = 0;
double gSWRLongitude = 0;

namespace {

void MissingTable() {
  platform::showMessage(QStringLiteral("Looks like you deleted SWR.ini. That was NOT smart. Please email ") +
                            platform::serverAddress(platform::kSupportAddress) +
                            QStringLiteral(" for a new copy or go to ") + platform::serverAddress(platform::kWebSite),
                        QStringLiteral("Galecrest"), platform::MsgIcon::NoIcon);
}

}  // namespace

void ConditionsPanel::Clear() {
  frameObs.clear();
  for (QString* label : {&lblWeather, &lblTemp, &lblDewpoint, &lblRH, &lblWind, &lblPressure, &lblRemarks, &lblSunrise,
                         &lblSunset, &lblMoonrise, &lblMoonset})
    label->clear();
  imgWxGraphic.visible = false;
  Changed();
}

ConditionsPanel& Panel(int index) {
  static ConditionsPanel panels[2] = {ConditionsPanel(0), ConditionsPanel(1)};
  return panels[index == 1 ? 1 : 0];
}

std::optional<QStringList> ChooseRegion(int index, const QString& region) {
  const std::optional<QStringList> table = ReadRoundupTable(RoundupTablePath());
  if (!table) {
    MissingTable();
    return std::nullopt;
  }
  const std::optional<RoundupSection> section = FindRoundupSection(*table, region);
  if (!section) {
    Panel(index).Clear();
    return QStringList();
  }
  gSWRProductId = section->productId;
  return section->locations;
}

void ChooseLocation(int index, const QString& region, const QString& location) {
  gSWRLocation[index] = location;
  const std::optional<QStringList> table = ReadRoundupTable(RoundupTablePath());
  if (!table) {
    MissingTable();
    return;
  }
  const LocationSearch search = FindRoundupLocation(*table, region, location);
  if (search.productId) {
    gSWRProductId = *search.productId;
    if (!search.location) return;  // not listed: nothing changes
    gSWRRoundupName[index] = search.location->roundupName;
    gSWRMetarStation[index] = search.location->metarStation;
    if (search.location->latitude) gSWRLatitude = *search.location->latitude;
    if (search.location->longitude) gSWRLongitude = *search.location->longitude;
    if (search.failed) return;
  }
  ConditionsPanel& panel = Panel(index);
  panel.cmdMETARVisible = !gSWRMetarStation[index].isEmpty();
  panel.Clear();
}

QUrl MetarPage(int index) {
  const QString station = QString::fromLatin1(QUrl::toPercentEncoding(gSWRMetarStation[index]));
  return QUrl(platform::serverAddress(platform::kMetarSite) + QStringLiteral("/uswx/text.php?q=") + station +
                  QStringLiteral("&stn=") + station + QStringLiteral("&h=24"),
              QUrl::StrictMode);
}

QString MetarSiteName() { return QUrl(platform::serverAddress(platform::kMetarSite)).host(); }

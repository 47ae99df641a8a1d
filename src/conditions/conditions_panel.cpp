/*
 * Keeps the two panels as function-local statics and answers the region and location lists by
 * reading the roundup table afresh on each call. ChooseRegion finds the region's section and
 * stores its product id in the shared LastPlace record. ChooseLocation then fills the panel's
 * names from the location's entry, updates the shared product and coordinates, and clears the
 * panel. Both show a modeless message when the table cannot be read and leave the panel as it was.
 * Both panels share one LastPlace, so whichever list ran last decides what LastRoundupPlace and
 * ChooseLocation return.
 */
#include "conditions_panel.h"

#include <QUrlQuery>

#include "conditions/roundup_locations.h"
#include "platform/message_box.h"
#include "platform/servers.h"

namespace {

// Written by the lists' handlers only.
RoundupPlace& LastPlace() {
  // Function-local static: built on first use and shared by both panels, so a choice in one
  // panel's lists changes the product and place the other would read.
  static RoundupPlace place;
  return place;
}

// The table that cannot be read: missing, or there but no file to read
// (a named pipe, a device) or not the user's to read.  The message does not
// wait for its click: the lists' handlers run in the start-up and in every
// refresh, which go on (and the timers with them) while it is open.
void UnreadableTable(platform::ReadFailure failure) {
  // Both messages end with this tail; only the opening sentence depends on whether the file is
  // missing or present but unreadable.
  const QString help = QStringLiteral(" for a new copy or go to ") + platform::serverAddress(platform::kWebSite);
  if (failure == platform::ReadFailure::Missing)
    platform::showMessageModeless(QStringLiteral("Looks like you deleted SWR.ini. That was NOT smart. Please email ") +
                                      platform::serverAddress(platform::kSupportAddress) + help,
                                  QStringLiteral("Galecrest"), platform::MsgIcon::NoIcon);
  else
    platform::showMessageModeless(platform::cannotReadText(QStringLiteral("SWR.ini"), failure) +
                                      QStringLiteral(". Please email ") +
                                      platform::serverAddress(platform::kSupportAddress) + help,
                                  QStringLiteral("Galecrest"), platform::MsgIcon::NoIcon);
}

}  // namespace

void ConditionsPanel::Clear() {
  // An empty caption makes the view fall back to the panel's own title.
  frameObs.clear();
  for (QString* label : {&lblWeather, &lblTemp, &lblDewpoint, &lblRH, &lblWind, &lblPressure, &lblRemarks, &lblSunrise,
                         &lblSunset, &lblMoonrise, &lblMoonset})
    label->clear();
  // Only visibility changes: the picture's position and the moon fields are left as they are.
  imgWxGraphic.visible = false;
  // One changed signal after every field is reset, so the view redraws once.
  Changed();
}

ConditionsPanel& Panel(int index) {
  // Built once on first call; any index other than 1, negatives included, maps to panel 0, so the
  // array is never indexed out of range.
  static ConditionsPanel panels[2] = {ConditionsPanel(0), ConditionsPanel(1)};
  return panels[index == 1 ? 1 : 0];
}

std::optional<QStringList> ChooseRegion(int index, const QString& region) {
  platform::ReadFailure failure = platform::ReadFailure::None;
  // The table is read from disk on every call, so edits to the file are seen at the next choice.
  const std::optional<QStringList> table = ReadRoundupTable(RoundupTablePath(), &failure);
  if (!table) {
    UnreadableTable(failure);
    // nullopt, unlike the empty list below, separates a table that could not be read from a region
    // that has no section.
    return std::nullopt;
  }
  const std::optional<RoundupSection> section = FindRoundupSection(*table, region);
  if (!section) {
    Panel(index).Clear();
    return QStringList();
  }
  // Only the product id changes here; the coordinates keep those of the last location read.
  LastPlace().productId = section->productId;
  return section->locations;
}

RoundupPlace LastRoundupPlace() { return LastPlace(); }

RoundupPlace ChooseLocation(int index, const QString& region, const QString& location) {
  ConditionsPanel& panel = Panel(index);
  RoundupPlace& last = LastPlace();
  // Set before the table is read, so the chosen name sticks even when the read fails.
  panel.location = location;
  platform::ReadFailure failure = platform::ReadFailure::None;
  const std::optional<QStringList> table = ReadRoundupTable(RoundupTablePath(), &failure);
  if (!table) {
    UnreadableTable(failure);
    // On a read failure the shared record comes back unchanged, holding the product and place read
    // before.
    return last;
  }
  const LocationSearch search = FindRoundupLocation(*table, region, location);
  // With a product id but no entry for the location, the panel keeps its old names and is not
  // cleared.
  if (search.productId) {
    last.productId = *search.productId;
    if (!search.location) return last;  // not listed: nothing changes
    panel.roundupName = search.location->roundupName;
    panel.metarStation = search.location->metarStation;
    // A missing latitude or longitude keeps the previous value, so such a location inherits the
    // place read before it.
    if (search.location->latitude) last.latitude = *search.location->latitude;
    if (search.location->longitude) last.longitude = *search.location->longitude;
    // A failed search returns after the names and place are stored, but before the METAR button is
    // set and the panel is cleared.
    if (search.failed) return last;
  }
  // Also reached with no product id, in which case the button follows the station kept from
  // before.
  panel.cmdMETARVisible = !panel.metarStation.isEmpty();
  panel.Clear();
  return last;
}

QUrl MetarPage(int index) {
  // The station is percent-encoded once and used for both query parameters, so spaces or
  // ampersands in it cannot split the query.
  const QString station = QString::fromLatin1(QUrl::toPercentEncoding(Panel(index).metarStation));
  // StrictMode makes QUrl reject malformed input rather than repair it, giving an invalid URL.
  return QUrl(platform::serverAddress(platform::kMetarSite) + QStringLiteral("/uswx/text.php?q=") + station +
                  QStringLiteral("&stn=") + station + QStringLiteral("&h=24"),
              QUrl::StrictMode);
}

// Only the host part of the configured METAR address is returned.
QString MetarSiteName() { return QUrl(platform::serverAddress(platform::kMetarSite)).host(); }

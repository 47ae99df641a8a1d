#pragma once
// Every server address the program talks to, in one place.  Each can be
// overridden by the environment variable GALECREST_<name>, which is how the
// tests point the program at servers on 127.0.0.1.

#include <QString>

namespace platform {

struct ServerAddress {
  const char* name;          // GALECREST_ + name overrides it
  const char* defaultValue;  // scheme and host, no trailing slash
};

// Product servers: bundles, single products, clock file, map data.
inline constexpr ServerAddress kPrimaryServer{"PRIMARY_SERVER", "http://products.galecrest.net"};
inline constexpr ServerAddress kBackupServer{"BACKUP_SERVER", "http://backup.galecrest.net"};
// The program's web site: version file, download and help pages.
inline constexpr ServerAddress kWebSite{"WEB_SITE", "http://www.galecrest.net"};

// Weather pages shown in the web window or handed to the desktop.
// NWS forecast look-up: "/zipcity.php?inputstring=" and the place.
inline constexpr ServerAddress kForecastLookup{"FORECAST_LOOKUP", "https://forecast.weather.gov"};
// NWS public weather server: "/tgstatus/", the communications status page.
inline constexpr ServerAddress kNwsServer{"NWS_SERVER", "https://www.weather.gov"};
// NWS radar pages: "/radar.php?rid=...".
inline constexpr ServerAddress kRadarServer{"RADAR_SERVER", "https://radar.weather.gov"};
// Satellite and surface-observation pages: "/weather/satellite/displaySat.php?...", "/weather/surface/...".
inline constexpr ServerAddress kSatelliteServer{"SATELLITE_SERVER", "https://weather.rap.ucar.edu"};
// The Storm Prediction Center's web site: the outlook, watch and storm-report pictures.
inline constexpr ServerAddress kSpcWebSite{"SPC_WEB_SITE", "https://www.spc.noaa.gov"};
// The public METAR page of a station: "/uswx/text.php?q=" and the station's query.
inline constexpr ServerAddress kMetarSite{"METAR_SITE", "https://metar.galecrest.net"};
// The maker's support mail address (no scheme).
inline constexpr ServerAddress kSupportAddress{"SUPPORT_ADDRESS", "support@galecrest.net"};

// Every address above.
inline constexpr const ServerAddress* kServerAddresses[] = {
    &kPrimaryServer, &kBackupServer,    &kWebSite,    &kForecastLookup, &kNwsServer,
    &kRadarServer,   &kSatelliteServer, &kSpcWebSite, &kMetarSite,      &kSupportAddress};

// The address in force: the environment's override, else the default;
// without a trailing slash.
QString serverAddress(const ServerAddress& server);

}  // namespace platform

#pragma once
// The hot spots of the radar and satellite pictures: satsites.txt and
// nationalsites.txt, one spot per line, fields separated by commas (the
// last field keeps any further commas).

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

// The satellite regions: always 26 rows of four fields (x, y, region text,
// display name); rows the file does not fill stay empty.  nullopt when the
// file cannot be read or holds more than 26 spots.
std::optional<std::vector<QStringList>> ReadSatelliteRegions(const QString& path);

// The radar sites: x, y and the site's text, one row per site.  nullopt
// when the file cannot be read.
std::optional<std::vector<QStringList>> ReadRadarSites(const QString& path);

// The map's redraw time: Texas with every county and zone filled, a
// polygon per county, and both name layers, from the shipped base maps.
//
//   bench_map [maps.zip folder]   (default: the repository's data/)
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImageReader>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "map/map_plot.h"
#include "map/map_state.h"
#include "shell/unzip_files.h"

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  const QString data = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(GALECREST_SOURCE_DATA_DIR);
  QTemporaryDir maps;
  CGUnzipFiles unzip;
  unzip.SetZipFileName(data + QStringLiteral("/maps.zip"));
  unzip.SetExtractDir(maps.path() + QLatin1Char('/'));
  unzip.SetHonorDirectories(false);
  if (unzip.Unzip(QString(), QString()) != 0) {
    std::fprintf(stderr, "cannot unpack %s/maps.zip\n", qPrintable(data));
    return 1;
  }
  map::BaseMap base;
  const std::pair<const char*, QImage*> layers[] = {{"/TX_background.gif", &base.background},
                                                    {"/TX_zone.gif", &base.zone},
                                                    {"/TX_county.gif", &base.county},
                                                    {"/TX_overlay.gif", &base.overlay}};
  for (const auto& [name, image] : layers)
    *image = QImageReader(maps.path() + QLatin1String(name)).read().convertToFormat(QImage::Format_RGB32);
  base.cities = map::ReadLines(data + QStringLiteral("/cities.txt")).value_or(QStringList());
  base.counties = map::ReadLines(data + QStringLiteral("/counties.txt")).value_or(QStringList());
  const std::optional<map::StateBox> box =
      map::FindStateBox(map::ReadLines(data + QStringLiteral("/mapborders.ini")).value(), "TX");
  // A record for every Texas county: the county, a zone at the same point, a small polygon.
  QStringList records;
  int n = 0;
  for (const QString& line : base.counties) {
    if (!line.startsWith(QLatin1String("TX"))) continue;
    const double lat = line.mid(3, 6).trimmed().toDouble(), lon = line.mid(10, 8).trimmed().toDouble();
    const QString code = QLatin1String(map::Legend()[size_t(n++ % 32)].code);
    const QString point = QStringLiteral("%1;%2").arg(lon, 0, 'f', 4).arg(lat, 0, 'f', 4);
    records << code + QStringLiteral(",C,TXC001,260311T2100Z,") + point;
    records << code + QStringLiteral(",Z,TXZ001,260311T2100Z,") + point;
    records << code + QStringLiteral(",L,TXC001,260311T2100Z,") +
                   QStringLiteral("%1;%2;%3;%4;%5;%6")
                       .arg(lat + 0.1, 0, 'f', 4)
                       .arg(lon - 0.1, 0, 'f', 4)
                       .arg(lat + 0.1, 0, 'f', 4)
                       .arg(lon + 0.1, 0, 'f', 4)
                       .arg(lat - 0.1, 0, 'f', 4)
                       .arg(lon, 0, 'f', 4);
  }
  auto median = [&](const QStringList& lines, bool names) {
    map::PlotOptions options;
    options.cities = options.countyNames = names;
    std::vector<qint64> times;
    for (int run = 0; run < 20; ++run) {
      QElapsedTimer timer;
      timer.start();
      const map::PlotResult result = map::Plot(base, *box, lines, options);
      times.push_back(timer.nsecsElapsed());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2] / 1e6;
  };
  std::printf("Texas: %d counties, %lld records; redraw median %.1f ms (goal 20 ms)\n", n,
              static_cast<long long>(records.size()), median(records, true));
  std::printf("  without names %.1f ms; names without records %.1f ms; layers alone %.1f ms\n", median(records, false),
              median({}, true), median({}, false));
  return 0;
}

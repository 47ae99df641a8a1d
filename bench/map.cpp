// The map's redraw time: Texas with every county and zone filled, a
// polygon per county, and both name layers, from the shipped base maps,
// drawn again and again as the map window does (each refresh redraws the
// same state).
//
//   bench_map [--folder DIR] [maps.zip folder]
//
// The layers are unpacked into a scratch folder in DIR (default: TMPDIR,
// else /tmp); maps.zip, cities.txt, counties.txt and mapborders.ini are read
// from the maps.zip folder (default: the repository's data/).  The last line
// is the redraw's median.  Goal: 20 ms.
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImageReader>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include "map/map_plot.h"
#include "map/map_state.h"
#include "shell/unzip_files.h"

namespace {

// The median of 20 runs, in milliseconds.
double Median(const std::function<void()>& run) {
  std::vector<qint64> times;
  for (int i = 0; i < 20; ++i) {
    QElapsedTimer timer;
    timer.start();
    run();
    times.push_back(timer.nsecsElapsed());
  }
  std::sort(times.begin(), times.end());
  return double(times[times.size() / 2]) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  QString folder = QDir::tempPath(), data = QStringLiteral(GALECREST_SOURCE_DATA_DIR);
  const QStringList args = app.arguments().mid(1);
  for (qsizetype i = 0; i < args.size(); ++i) {
    if (args[i] == QLatin1String("--folder") && i + 1 < args.size()) {
      folder = args[++i];
    } else if (!args[i].startsWith(QLatin1String("--"))) {
      data = args[i];
    } else {
      std::fprintf(stderr, "usage: bench_map [--folder DIR] [maps.zip folder]\n");
      return 2;
    }
  }
  QTemporaryDir maps(folder + QStringLiteral("/bench_map-XXXXXX"));
  if (!maps.isValid()) {
    std::fprintf(stderr, "cannot make a folder in %s\n", qPrintable(folder));
    return 1;
  }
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
  map::PlotOptions withNames, withoutNames;
  withNames.cities = withNames.countyNames = true;
  withoutNames.cities = withoutNames.countyNames = false;
  // Drawn again and again by one plotter, as the window draws; or each time
  // from nothing, as a state's first drawing is.
  map::Plotter plotter;
  auto again = [&](const QStringList& lines, const map::PlotOptions& options) {
    return Median([&] { plotter.Plot(base, *box, lines, options); });
  };
  auto first = [&](const QStringList& lines, const map::PlotOptions& options) {
    return Median([&] { map::Plot(base, *box, lines, options); });
  };
  std::printf("Texas: %d counties, %lld records, unpacked in %s\n", n, static_cast<long long>(records.size()),
              qPrintable(folder));
  std::printf(
      "  a state's first drawing %.1f ms; without names %.1f ms; names without records %.1f ms; "
      "layers alone %.1f ms\n",
      first(records, withNames), again(records, withoutNames), again({}, withNames), again({}, withoutNames));
  std::printf("redraw median %.1f ms (goal 20 ms)\n", again(records, withNames));
  return 0;
}

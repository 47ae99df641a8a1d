// The shipped map base data: the layers in maps.zip, mapborders.ini,
// counties.txt, cities.txt, and the map data fixtures, checked as the map
// reads them.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QHash>
#include <QImageReader>
#include <QMap>
#include <QSet>
#include <QTemporaryDir>
#include <algorithm>
#include <cstring>

#include "map/map_plot.h"
#include "map/map_state.h"
#include "shell/unzip_files.h"

using namespace map;

namespace {

// Root of the shipped data: maps.zip, mapborders.ini, counties.txt and cities.txt are all read
// from here.
const QString kData = QStringLiteral(GALECREST_SOURCE_DATA_DIR);

// A failed read records a test failure naming the path but still returns an empty list, so the
// caller carries on with nothing to loop over instead of stopping.
QStringList Lines(const QString& path) {
  const std::optional<QStringList> lines = ReadLines(path);
  EXPECT_TRUE(lines.has_value()) << path.toStdString();
  return lines.value_or(QStringList());
}

// Codes come from both menus in order, StatesAM first, each item reduced by StateCodeOf; repeats
// are not removed, so a code listed twice still counts twice.
QStringList MenuCodes() {
  QStringList codes;
  for (const QStringList* menu : {&StatesAM(), &StatesNW()})
    for (const QString& item : *menu) codes << StateCodeOf(item);
  return codes;
}

// One row of regions.csv: the area's id, the pixel its fill starts from, the pixel count that fill
// must reach, and its bounding box.
struct Region {
  QString id;
  QPoint start;
  int count;
  QRect box;
};

// regions.csv: each county's and zone's fill as the generator drew it.
QMap<QString, QList<Region>> Regions() {
  // Keyed by the state code in column 0; rows without exactly nine fields, such as a header or
  // blank line, are skipped silently. The box is built from two inclusive corners, so corners
  // (10,20) and (12,25) give a box 3 wide and 6 high.
  QMap<QString, QList<Region>> regions;
  for (const QString& line : Lines(QStringLiteral(GALECREST_MAP_DATA_FIXTURES "/regions.csv"))) {
    const QStringList f = line.split(',');
    if (f.size() != 9) continue;
    regions[f[0]] << Region{f[1], QPoint(f[2].toInt(), f[3].toInt()), f[4].toInt(),
                            QRect(QPoint(f[5].toInt(), f[6].toInt()), QPoint(f[7].toInt(), f[8].toInt()))};
  }
  return regions;
}

// Every start filled in a colour of its own on one copy of the layer; each
// fill's pixels: their number and bounding box (a fill that leaks into a
// neighbour's area takes pixels another start would have had).
QList<std::pair<int, QRect>> FillExtents(const QImage& layer, const QList<QPoint>& starts) {
  // Filling a copy leaves the caller's layer unfilled for the next pass.
  QImage filled = layer;
  // Red and green are each at least 1 and blue is 7, so a mark is never black; marks stay distinct
  // for up to 40000 starts. For example, start 205 gets qRgb(6, 2, 7).
  auto mark = [](int i) { return qRgb(1 + i % 200, 1 + (i / 200) % 200, 7); };
  // All fills run in start order on the same image.
  for (int i = 0; i < starts.size(); ++i) BorderFill(filled, starts[i], mark(i));
  QHash<QRgb, int> index;
  // Maps each mark back to the index of the start that drew it.
  for (int i = 0; i < starts.size(); ++i) index.insert(mark(i), i);
  // One count and box per start; a mark that never appears keeps 0 and a null rectangle.
  QList<std::pair<int, QRect>> byMark(starts.size(), {0, QRect()});
  for (int y = 0; y < filled.height(); ++y) {
    // Reading scan lines as QRgb relies on 32-bit pixels, which Layer's conversion supplies.
    const QRgb* line = reinterpret_cast<const QRgb*>(filled.constScanLine(y));
    for (int x = 0; x < filled.width(); ++x) {
      const auto it = index.constFind(line[x]);
      // Pixels painted by no fill, such as black borders and untouched grey, are not counted.
      if (it == index.constEnd()) continue;
      byMark[*it].first += 1;
      // Uniting with a one-pixel rectangle grows the box; the first union with the null QRect
      // gives just that pixel.
      byMark[*it].second |= QRect(x, y, 1, 1);
    }
  }
  // Starts in one area (areas drawn alike) share the last fill's mark.
  QList<std::pair<int, QRect>> extents;
  // Each start reports the mark that now lies under it; if that pixel carries no mark, the lookup
  // gives -1 and value() falls back to {0, empty}.
  for (const QPoint& start : starts) extents << byMark.value(index.value(filled.pixel(start), -1), {0, QRect()});
  return extents;
}

// maps.zip is unpacked once per suite into a temporary directory that all tests share; Layer reads
// from there, so SetUpTestSuite must run first.
class MapData : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Allocated on the heap so it outlives single tests; deleting it in TearDownTestSuite removes
    // the extracted files.
    maps_ = new QTemporaryDir;
    CGUnzipFiles unzip;
    unzip.SetZipFileName(kData + "/maps.zip");
    unzip.SetExtractDir(maps_->path() + "/");
    // Any folders in the archive are flattened, so every layer lands directly under the path Layer
    // looks in.
    unzip.SetHonorDirectories(false);
    // ASSERT in a void static function only returns from setup; a failed unzip leaves the
    // directory empty and the tests fail on their own checks.
    ASSERT_EQ(unzip.Unzip(QString(), QString()), 0);
  }
  static void TearDownTestSuite() {
    delete maps_;
    maps_ = nullptr;
  }
  // Loads code_kind.gif and converts it to RGB32 so that pixel values compare as QRgb; a missing
  // file gives a null image, which the size checks catch.
  static QImage Layer(const QString& code, const char* kind) {
    return QImageReader(maps_->path() + "/" + code + "_" + kind + ".gif").read().convertToFormat(QImage::Format_RGB32);
  }
  static QTemporaryDir* maps_;
};
QTemporaryDir* MapData::maps_ = nullptr;

TEST_F(MapData, FourLayersPerStateAndTheKeyGrey) {
  const QStringList codes = MenuCodes();
  // ASSERT, because the file count below is built on exactly 49 codes.
  ASSERT_EQ(codes.size(), 49);
  // Four files per code and nothing else, so any missing or extra file changes the count.
  EXPECT_EQ(QDir(maps_->path()).entryList(QDir::Files).size(), 49 * 4) << "nothing else in the archive";
  for (const QString& code : codes) {
    SCOPED_TRACE(code.toStdString());
    for (const char* kind : {"background", "zone", "county", "overlay"}) {
      const QImage layer = Layer(code, kind);
      ASSERT_EQ(layer.size(), QSize(kWidth, kHeight)) << kind;
      // Only the zone and county layers are held to two colours; background and overlay are
      // checked for size only.
      if (QByteArray(kind) == "zone" || QByteArray(kind) == "county") {
        QSet<QRgb> colours;
        for (int y = 0; y < kHeight; ++y)
          for (int x = 0; x < kWidth; ++x) colours.insert(layer.pixel(x, y));
        // Set equality needs both key grey and black present and no other colour, so a single
        // stray shade fails.
        EXPECT_EQ(colours, (QSet<QRgb>{kKeyGrey, qRgb(0, 0, 0)})) << kind;
      }
    }
  }
}

TEST_F(MapData, EachStateBoxAndItsCountiesAndZones) {
  // One line per state, with the code in the first comma field; comparing sorted copies ignores
  // order but catches missing, extra or repeated codes.
  const QStringList borders = Lines(kData + "/mapborders.ini");
  ASSERT_EQ(borders.size(), 49);
  QStringList codes;
  for (const QString& line : borders) codes << line.section(',', 0, 0).trimmed();
  QStringList sorted = codes, menu = MenuCodes();
  sorted.sort();
  menu.sort();
  EXPECT_EQ(sorted, menu);

  // The first word of each line names a zone region that is left out of the zone check.
  QSet<QString> exceptions;
  for (const QString& line : Lines(QStringLiteral(GALECREST_MAP_DATA_FIXTURES "/zone_exceptions.txt")))
    exceptions.insert(line.section(' ', 0, 0));
  EXPECT_LT(exceptions.size(), 30) << "a short list";
  const QRect visible(kMargin, kMargin, kVisibleWidth, kVisibleHeight);
  const QMap<QString, QList<Region>> regions = Regions();
  for (const QString& code : MenuCodes()) {
    SCOPED_TRACE(code.toStdString());
    ASSERT_TRUE(FindStateBox(borders, code).has_value());
    const QImage county = Layer(code, "county"), zone = Layer(code, "zone");
    int counties = 0;
    for (const bool isCounty : {true, false}) {
      const QImage& layer = isCounty ? county : zone;
      QList<Region> areas;
      for (const Region& r : regions.value(code))
        if ((r.id.mid(2, 1) == "C") == isCounty && !(!isCounty && exceptions.contains(r.id))) areas << r;
      QList<QPoint> starts;
      for (const Region& r : areas) {
        // ASSERT, so that layer.pixel below never reads outside the image.
        ASSERT_TRUE(layer.rect().contains(r.start)) << r.id.toStdString();
        EXPECT_EQ(layer.pixel(r.start), kKeyGrey) << r.id.toStdString() << ": the fill starts on grey";
        starts << r.start;
      }
      // The fills stay in their areas' own pixels; the state's counties are shown.
      const QList<std::pair<int, QRect>> extents = FillExtents(layer, starts);
      for (int i = 0; i < areas.size(); ++i) {
        SCOPED_TRACE(areas[i].id.toStdString());
        EXPECT_EQ(extents[i].first, areas[i].count);
        EXPECT_EQ(extents[i].second, areas[i].box);
        if (isCounty) {
          // Zone boxes may reach into the margin; only county boxes must lie inside the visible
          // rectangle.
          EXPECT_TRUE(visible.contains(extents[i].second));
        }
      }
      // Only the county pass sets this, so the check below needs at least one county region for
      // each state.
      if (isCounty) counties = int(areas.size());
    }
    EXPECT_GT(counties, 0);
  }
}

TEST_F(MapData, CountiesTxtReadByColumnsAndCitiesTxt) {
  const QStringList borders = Lines(kData + "/mapborders.ini");
  const QMap<QString, QList<Region>> regions = Regions();
  QMap<QString, QList<QPoint>> points;
  for (const QString& line : Lines(kData + "/counties.txt")) {
    SCOPED_TRACE(line.toStdString());
    const QString code = line.left(2);
    bool okLat = false, okLon = false;
    // Fixed columns: latitude in 3 to 8, longitude in 10 to 17, and the name from column 19; a
    // shifted column fails the number parse or leaves the name empty.
    const double lat = line.mid(3, 6).trimmed().toDouble(&okLat), lon = line.mid(10, 8).trimmed().toDouble(&okLon);
    ASSERT_TRUE(okLat && okLon);
    EXPECT_FALSE(line.mid(19, 30).trimmed().isEmpty());
    // With the name starting at 19, this keeps it within 30 characters.
    EXPECT_LE(line.size(), 49);
    const std::optional<StateBox> box = FindStateBox(borders, code);
    ASSERT_TRUE(box.has_value());
    // Longitude goes in first and latitude is negated; the resulting pixels must equal the region
    // starts exactly.
    points[code] << ToPixel(*box, float(lon), -lat);
  }
  // Each county's name point is its region's start.
  for (auto it = regions.begin(); it != regions.end(); ++it) {
    QList<QPoint> starts;
    for (const Region& r : it.value())
      if (r.id.mid(2, 1) == "C") starts << r.start;
    QList<QPoint> ours = points.value(it.key());
    auto byPlace = [](const QPoint& a, const QPoint& b) {
      return std::make_pair(a.x(), a.y()) < std::make_pair(b.x(), b.y());
    };
    // Sorting both lists by x, then y, makes the check ignore file order, while repeated points
    // must still occur equally often on both sides.
    std::sort(ours.begin(), ours.end(), byPlace);
    std::sort(starts.begin(), starts.end(), byPlace);
    // Only states present in regions.csv are visited; one with no county rows there must also have
    // no lines in counties.txt.
    EXPECT_TRUE(ours == starts) << it.key().toStdString() << ": " << ours.size() << " points, " << starts.size()
                                << " regions";
  }
  const QStringList cities = Lines(kData + "/cities.txt");
  EXPECT_GT(cities.size(), 300);
  for (const QString& line : cities) {
    const QStringList f = line.split(',');
    // Fields 3 and 4 must parse as numbers, and field 1 must be a menu code.
    ASSERT_EQ(f.size(), 5) << line.toStdString();
    bool okLat = false, okLon = false;
    f[3].toDouble(&okLat);
    f[4].toDouble(&okLon);
    EXPECT_TRUE(okLat && okLon) << line.toStdString();
    EXPECT_TRUE(MenuCodes().contains(f[1])) << line.toStdString();
  }
}

// Whole maps from the fixtures against golden pictures: a few pixels may
// differ at the edges of text; the differences are written beside the
// test's output on a mismatch.  GALECREST_UPDATE_GOLDEN=1 rewrites them.
TEST_F(MapData, GoldenMaps) {
  struct Case {
    const char* state;
    bool counties, cities;
    const char* fixture;
  };
  const Case cases[] = {
      {"IA", true, true, "ActiveWWA.txt"},
      {"TX", false, true, "ActiveWWA.txt"},
      {"HI", false, true, "ActiveWWA.txt"},
      {"OK", true, true, "ActiveWWA_OK.txt"},
  };
  const QStringList borders = Lines(kData + "/mapborders.ini");
  // With the variable set to 1, each case saves its picture as the new golden and skips the
  // comparison, so such a run checks nothing.
  const bool update = qEnvironmentVariableIntValue("GALECREST_UPDATE_GOLDEN") == 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    BaseMap base;
    base.background = Layer(c.state, "background");
    base.zone = Layer(c.state, "zone");
    base.county = Layer(c.state, "county");
    base.overlay = Layer(c.state, "overlay");
    base.cities = Lines(kData + "/cities.txt");
    base.counties = Lines(kData + "/counties.txt");
    PlotOptions options;
    options.countyNames = c.counties;
    options.cities = c.cities;
    const PlotResult result = Plot(base, FindStateBox(borders, c.state).value(),
                                   Lines(QStringLiteral(GALECREST_MAP_FIXTURES "/") + c.fixture), options);
    const QString golden = QStringLiteral(GALECREST_MAP_GOLDEN "/") + c.state + ".png";
    if (update) {
      ASSERT_TRUE(result.visible.save(golden));
      continue;
    }
    // Converted so both pictures are read as the same 32-bit pixels, whatever format the PNG loads
    // in.
    const QImage expected = QImage(golden).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(expected.size(), result.visible.size());
    QImage difference(expected.size(), QImage::Format_RGB32);
    difference.fill(Qt::white);
    int off = 0;
    for (int y = 0; y < expected.height(); ++y)
      for (int x = 0; x < expected.width(); ++x) {
        const QRgb a = expected.pixel(x, y), b = result.visible.pixel(x, y);
        // A pixel counts as off when any channel differs by more than 48 of 255.
        if (std::abs(qRed(a) - qRed(b)) > 48 || std::abs(qGreen(a) - qGreen(b)) > 48 ||
            std::abs(qBlue(a) - qBlue(b)) > 48) {
          ++off;
          difference.setPixel(x, y, qRgb(255, 0, 0));
        }
      }
    // For a 600 by 400 picture that is 240000 / 200 = 1200 pixels.
    const int allowed = expected.width() * expected.height() / 200;  // half a percent: text edges
    EXPECT_LE(off, allowed);
    if (off > allowed) {
      // The actual picture and the red-on-white difference go to the working directory, named by
      // state.
      result.visible.save(QDir::currentPath() + "/" + c.state + "-actual.png");
      difference.save(QDir::currentPath() + "/" + c.state + "-difference.png");
    }
  }
}

// The window redraws with one plotter, which keeps what a state's redraws
// share; each of its pictures is the fresh drawing's, byte for byte, through
// redraws, other data under the names, other name choices, fills in black,
// another state, and a result still held while the next one is drawn.
TEST_F(MapData, ARedrawIsTheFreshDrawing) {
  const QStringList borders = Lines(kData + "/mapborders.ini");
  const QStringList iowa = Lines(QStringLiteral(GALECREST_MAP_FIXTURES "/ActiveWWA.txt"));
  const QStringList oklahoma = Lines(QStringLiteral(GALECREST_MAP_FIXTURES "/ActiveWWA_OK.txt"));
  auto base = [&](const char* state) {
    BaseMap b;
    b.background = Layer(state, "background");
    b.zone = Layer(state, "zone");
    b.county = Layer(state, "county");
    b.overlay = Layer(state, "overlay");
    b.cities = Lines(kData + "/cities.txt");
    b.counties = Lines(kData + "/counties.txt");
    return b;
  };
  const BaseMap ia = base("IA"), ok = base("OK");
  // Equal only with the same size, the same format and identical bytes on every scan line.
  auto same = [](const QImage& a, const QImage& b) {
    if (a.size() != b.size() || a.format() != b.format()) return false;
    for (int y = 0; y < a.height(); ++y)
      if (std::memcmp(a.constScanLine(y), b.constScanLine(y), size_t(a.bytesPerLine())) != 0) return false;
    return true;
  };
  LegendColours black;
  // Every legend colour set to black.
  black.fill(qRgb(0, 0, 0));
  struct Step {
    const char* what;
    const BaseMap* base;
    const char* state;
    const QStringList* data;
    bool counties, cities;
    const LegendColours* colours;
  };
  const Step steps[] = {
      {"first drawing", &ia, "IA", &iowa, true, true, nullptr},
      {"again", &ia, "IA", &iowa, true, true, nullptr},
      {"and again", &ia, "IA", &iowa, true, true, nullptr},
      {"other fills under the names", &ia, "IA", &oklahoma, true, true, nullptr},
      {"no data", &ia, "IA", nullptr, true, true, nullptr},
      {"cities alone", &ia, "IA", &iowa, false, true, nullptr},
      {"cities alone again", &ia, "IA", &iowa, false, true, nullptr},
      {"every fill black", &ia, "IA", &iowa, false, true, &black},
      {"no names", &ia, "IA", &iowa, false, false, nullptr},
      {"another state", &ok, "OK", &oklahoma, true, true, nullptr},
      {"another state again", &ok, "OK", &oklahoma, true, true, nullptr},
      {"and the first one again", &ia, "IA", &iowa, true, false, nullptr},
  };
  // A single plotter serves all steps, so anything it keeps from one call reaches the next; each
  // result is compared with a free Plot call given the same inputs.
  Plotter plotter;
  PlotResult held;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    PlotOptions options;
    options.countyNames = step.counties;
    options.cities = step.cities;
    if (step.colours) options.colours = *step.colours;
    const StateBox box = FindStateBox(borders, step.state).value();
    // A null data pointer stands for an empty record list.
    const QStringList data = step.data ? *step.data : QStringList();
    // A deep copy taken before the next drawing, so that a plotter writing into image memory an
    // older result still shares would show as a change in held.
    const QImage before = held.visible.copy();
    const PlotResult redrawn = plotter.Plot(*step.base, box, data, options);
    const PlotResult fresh = Plot(*step.base, box, data, options);
    EXPECT_TRUE(same(redrawn.composed, fresh.composed));
    EXPECT_TRUE(same(redrawn.polygons, fresh.polygons));
    EXPECT_TRUE(same(redrawn.visible, fresh.visible));
    // Problems reported must match as well as the pictures.
    EXPECT_EQ(redrawn.problems, fresh.problems);
    EXPECT_TRUE(same(held.visible, before)) << "a result held keeps its pictures";
    // Kept alive through the next step's drawing.
    held = redrawn;
  }
}

// Every line of both fixtures must parse as a record the map accepts.
TEST(MapFixtures, EveryLineTakesPartAsTheMapReadsIt) {
  for (const char* name : {"ActiveWWA.txt", "ActiveWWA_OK.txt"}) {
    SCOPED_TRACE(name);
    const QStringList lines = Lines(QStringLiteral(GALECREST_MAP_FIXTURES "/") + name);
    EXPECT_GT(lines.size(), 50);
    QSet<QString> kinds;
    for (const QString& line : lines) {
      const std::optional<MapRecord> r = ReadRecord(line);
      ASSERT_TRUE(r.has_value()) << line.toStdString();
      // Each record must report five fields.
      EXPECT_EQ(r->fields, 5) << line.toStdString();
      kinds.insert(r->kind);
      // Kind L carries polygon corners in field4 and needs at least three; every other kind must
      // yield a point through RecordPoint.
      if (r->kind == "L") {
        const std::optional<QList<QPointF>> corners = PolygonCorners(r->field4);
        ASSERT_TRUE(corners.has_value());
        EXPECT_GE(corners->size(), 3);
      } else {
        EXPECT_TRUE(RecordPoint(*r).has_value()) << line.toStdString();
      }
    }
    // Each fixture must contain all three kinds Z, C and L.
    EXPECT_TRUE(kinds.contains("Z") && kinds.contains("C") && kinds.contains("L"));
  }
}

}  // namespace

// The map's drawing on tiny made-up layers where every pixel can be
// checked: the border fill, the key search, the composition, the visible
// crop, polygons over names, the records' tests, the state box and the
// legend colours.
#include <gtest/gtest.h>

#include <QPainter>

#include "map/map_plot.h"
#include "map/map_state.h"

using namespace map;

namespace {

constexpr QRgb kGrey = kKeyGrey;
const QRgb kBlack = qRgb(0, 0, 0);

// A box of 5.87 by 5.39 degrees: one hundredth of a degree is a pixel.
const StateBox kBox{-100.0, -45.0, 5.39, 5.87};

QImage Layer(QRgb fill = kGrey) {
  QImage image(kWidth, kHeight, QImage::Format_RGB32);
  image.fill(fill);
  return image;
}

// A black-bordered square region of the layer, pixels [x0, x1] x [y0, y1] inside.
void Region(QImage& layer, int x0, int y0, int x1, int y1) {
  for (int x = x0 - 1; x <= x1 + 1; ++x) layer.setPixel(x, y0 - 1, kBlack), layer.setPixel(x, y1 + 1, kBlack);
  for (int y = y0 - 1; y <= y1 + 1; ++y) layer.setPixel(x0 - 1, y, kBlack), layer.setPixel(x1 + 1, y, kBlack);
}

// A record line of the map data file, padded to take part.
QString Line(const QString& code, const QString& kind, const QString& field4, int extraFields = 0) {
  QString line = code + "," + kind + ",IAZ001,260311T2100Z," + field4;
  for (int i = 0; i < extraFields; ++i) line += ",0";
  return line;
}

TEST(MapDrawing, TheBorderFillStaysInsideBlackAndIgnoresDiagonals) {
  QImage layer = Layer();
  Region(layer, 10, 10, 20, 20);
  BorderFill(layer, QPoint(15, 15), qRgb(255, 0, 0));
  EXPECT_EQ(layer.pixel(10, 10), qRgb(255, 0, 0));
  EXPECT_EQ(layer.pixel(20, 20), qRgb(255, 0, 0));
  EXPECT_EQ(layer.pixel(9, 9), kBlack);
  EXPECT_EQ(layer.pixel(30, 30), kGrey) << "the outside is not reached";
  // A black start, or a point off the image, fills nothing.
  QImage before = layer;
  BorderFill(layer, QPoint(9, 15), qRgb(0, 255, 0));
  BorderFill(layer, QPoint(-1, 15), qRgb(0, 255, 0));
  EXPECT_EQ(layer, before);
  // Only 4-connected pixels: a diagonal line of black still closes a region.
  QImage diagonal = Layer(kBlack);
  for (int i = 0; i < 10; ++i) diagonal.setPixel(100 + i, 100 + i, kGrey), diagonal.setPixel(101 + i, 100 + i, kGrey);
  diagonal.setPixel(100, 101, kGrey);
  BorderFill(diagonal, QPoint(100, 100), qRgb(0, 0, 255));
  EXPECT_EQ(diagonal.pixel(109, 109), qRgb(0, 0, 255));
  EXPECT_EQ(diagonal.pixel(100, 101), qRgb(0, 0, 255));
  // The layer's own grey region around it: a fill there takes the whole region it touches.
  QImage open = Layer();
  BorderFill(open, QPoint(0, 0), qRgb(1, 2, 3));
  EXPECT_EQ(open.pixel(kWidth - 1, kHeight - 1), qRgb(1, 2, 3));
}

TEST(MapDrawing, TheKeySearch) {
  // The grey at the box's top-left corner: found at the first sample.
  EXPECT_EQ(FindKey(Layer(), kBox), kGrey);
  // A colour value of 84 hexadecimal, RGB(132, 0, 0), qualifies.
  EXPECT_TRUE(QualifiesAsKey(qRgb(132, 0, 0)));
  EXPECT_EQ(FindKey(Layer(qRgb(132, 0, 0)), kBox), qRgb(132, 0, 0));
  // Hexadecimal letters, or numbers outside 80-89 / 81-89, do not.
  EXPECT_FALSE(QualifiesAsKey(qRgb(0xAA, 0x82, 0x84)));
  EXPECT_FALSE(QualifiesAsKey(qRgb(0x80, 0x82, 0x84))) << "ends in 80";
  EXPECT_FALSE(QualifiesAsKey(qRgb(0x84, 0x82, 0x90)));
  // Nothing qualifying on the diagonal: the grey all the same.
  EXPECT_EQ(FindKey(Layer(qRgb(10, 20, 30)), kBox), kGrey);
  // A grey met further down the diagonal.
  QImage layer = Layer(qRgb(10, 20, 30));
  for (int i = 40; i < 60; ++i)
    for (int j = 40; j < 60; ++j) layer.setPixel(i, j, qRgb(0x83, 0x82, 0x85));
  EXPECT_EQ(FindKey(layer, kBox), qRgb(0x83, 0x82, 0x85));
}

TEST(MapDrawing, TheRecordsTests) {
  const QString inside = "-98.5;43.5000";
  struct Case {
    QString line;
    bool zone, county, polygon;
  };
  const Case cases[] = {
      {Line("TOR", "Z", inside), true, false, false},
      {Line("TOR", "C", inside), false, true, false},
      {Line("TOR", "Z", inside, 1), false, false, false},  // a zone record of six fields
      {Line("TOR", "C", inside, 1), false, true, false},
      {Line("TOR", "Z", "-98.5:43.5000"), false, false, false},  // no ";"
      {Line("TOR", "z", inside), false, false, false},           // kinds case included
      {Line("TOR", "L", "43.1;-98.1;43.2;-98.2;43.3;-98.3"), false, false, true},
      {Line("TOR", "Z", inside) + "x", false, false, false},  // not ending in a digit
      {Line("TOR", "Z", inside) + " ", false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line.toStdString());
    const std::optional<MapRecord> r = ReadRecord(c.line);
    if (!r) {
      EXPECT_FALSE(c.zone || c.county || c.polygon);
      continue;
    }
    EXPECT_EQ(ZonePass(c.line, *r), c.zone);
    EXPECT_EQ(CountyPass(*r), c.county);
    EXPECT_EQ(PolygonPass(*r), c.polygon);
  }
  EXPECT_FALSE(ReadRecord(QString(34, '1')).has_value());
  EXPECT_TRUE(ReadRecord(QString(35, '1')).has_value());
  // The box's edges are outside; a hair inside is in.
  EXPECT_FALSE(InsideBox(kBox, QPointF(-100.0, -43.0)));
  EXPECT_TRUE(InsideBox(kBox, QPointF(-99.999, -43.0)));
  EXPECT_FALSE(InsideBox(kBox, QPointF(-98.0, -45.0)));
  // Codes compared case included.
  EXPECT_EQ(ColourOf("TOR", DefaultColours()), qRgb(255, 0, 0));
  EXPECT_EQ(ColourOf("tor", DefaultColours()), kFallback);
  EXPECT_EQ(ColourOf("CFW", DefaultColours()), qRgb(0, 128, 128));
}

TEST(MapDrawing, OneMappingForFillsNamesAndPolygons) {
  EXPECT_EQ(ToPixel(kBox, -100.0, -45.0), QPoint(0, 0));
  EXPECT_EQ(ToPixel(kBox, -94.13, -39.61), QPoint(587, 539));
  EXPECT_EQ(ToPixel(kBox, -99.0, -44.0), QPoint(100, 100));
  // Halves go to the even neighbour.
  const StateBox pixels{-600.0, -600.0, 539.0, 587.0};
  EXPECT_EQ(ToPixel(pixels, -597.5, -596.5), QPoint(2, 4));
}

TEST(MapDrawing, AWholeRunOnMadeUpLayers) {
  BaseMap base;
  base.background = Layer(qRgb(20, 40, 200));
  base.zone = Layer();
  Region(base.zone, 100, 100, 149, 149);  // -99.0 .. -98.51, lat 44.0 .. 43.51
  base.county = Layer();
  Region(base.county, 300, 300, 349, 349);
  base.overlay = Layer();
  for (int x = 0; x < kWidth; ++x) base.overlay.setPixel(x, 400, kBlack);  // one black mark
  base.cities = {"Testville,IA,1000,43.7,-98.75"};
  const QStringList data = {
      Line("WSW", "Z", "-98.75;43.7500"),
      Line("tor", "C", "-96.75;41.7500"),
      Line("TOR", "L", "44.3000;-99.2000;44.3000;-98.3000;43.3000;-98.3000"),
      "short,line",
  };
  const PlotResult r = Plot(base, kBox, data, PlotOptions{});
  // The zone filled in the winter storm colour; outside it the background.
  EXPECT_EQ(r.composed.pixel(110, 110), qRgb(0, 0, 192));
  EXPECT_EQ(r.composed.pixel(148, 102), qRgb(0, 0, 192));
  EXPECT_EQ(r.composed.pixel(99, 99), qRgb(20, 40, 200)) << "the layer's black border lets the map show";
  EXPECT_EQ(r.composed.pixel(200, 200), qRgb(20, 40, 200)) << "the layer's grey lets the map show";
  // The county in the fallback colour (a lower-case code), the overlay's mark on top.
  EXPECT_EQ(r.composed.pixel(320, 320), kFallback);
  EXPECT_EQ(r.composed.pixel(50, 400), kBlack);
  // The city's name is drawn (white pixels near its point).
  int white = 0;
  for (int y = 125; y < 145; ++y)
    for (int x = 100; x < 160; ++x) white += r.composed.pixel(x, y) == qRgb(255, 255, 255);
  EXPECT_GT(white, 10);
  // The polygon: 3 px red lines on black; over the names on the visible map.
  EXPECT_EQ(r.polygons.pixel(100, 70), qRgb(255, 0, 0));
  EXPECT_EQ(r.polygons.pixel(100, 71), qRgb(255, 0, 0));
  EXPECT_EQ(r.polygons.pixel(120, 120), kBlack);
  // The visible map is the middle, the polygons laid over it.
  EXPECT_EQ(r.visible.size(), QSize(kVisibleWidth, kVisibleHeight));
  EXPECT_EQ(r.visible.pixel(110 - kMargin, 110 - kMargin), qRgb(0, 0, 192));
  EXPECT_EQ(r.visible.pixel(100 - kMargin, 70 - kMargin), qRgb(255, 0, 0));
  const QImage still = Visible(r.composed, nullptr);
  EXPECT_EQ(still.pixel(100 - kMargin, 70 - kMargin), r.composed.pixel(100, 70)) << "without the polygons";
  EXPECT_TRUE(r.problems.isEmpty());

  // A point that is no number spoils only its own record.
  const PlotResult bad =
      Plot(base, kBox, {Line("WSW", "Z", "west;43.7500"), Line("SVR", "C", "-96.75;41.7500")}, PlotOptions{});
  EXPECT_EQ(bad.problems.size(), 1);
  EXPECT_EQ(bad.composed.pixel(320, 320), qRgb(255, 255, 0));
}

TEST(MapDrawing, TheStateBoxLine) {
  const QStringList lines = {"AK, -170, -72, 20, 40", " AL ,  -88.5 , -35.0 , 5.0 , 3.5 "};
  const std::optional<StateBox> box = FindStateBox(lines, "AL");
  ASSERT_TRUE(box.has_value());
  EXPECT_DOUBLE_EQ(box->left, -88.5);
  EXPECT_DOUBLE_EQ(box->Right(), -85.0);
  EXPECT_DOUBLE_EQ(box->top, -35.0);
  EXPECT_DOUBLE_EQ(box->Bottom(), -30.0);
  EXPECT_FALSE(FindStateBox(lines, "al").has_value()) << "the code compared case included";
  EXPECT_THROW(FindStateBox({"AL, -88.5, x, 5, 3.5"}, "AL"), std::runtime_error);
}

TEST(MapLegend, ColoursOfMapcolorsIniAndNewChoices) {
  const QStringList all = MapColoursLines(DefaultColours());
  ASSERT_EQ(all.size(), 32);
  EXPECT_EQ(all[0], "Tornado Warning:255");
  struct Case {
    int lines;
    int changed;  // entries that take the stored colour
  };
  for (const Case c : {Case{10, 10}, Case{32, 32}, Case{40, 32}}) {
    QStringList stored;
    for (int k = 0; k < c.lines; ++k) stored << QString("Name %1:%2").arg(k).arg(k + 1);
    LegendColours colours = DefaultColours();
    ReadMapColours(stored, colours);
    for (int k = 0; k < 32; ++k)
      EXPECT_EQ(colours[k], k < c.changed ? FromColourValue(k + 1) : DefaultColours()[k]) << c.lines << " " << k;
  }
  LegendColours damaged = DefaultColours();
  ReadMapColours({"Tornado Warning", "Severe:blue", "Flash Flood:65280"}, damaged);
  EXPECT_EQ(damaged[0], DefaultColours()[0]);
  EXPECT_EQ(damaged[1], DefaultColours()[1]);
  EXPECT_EQ(damaged[2], qRgb(0, 255, 0));

  EXPECT_EQ(SnapColour(qRgb(250, 7, 130)), qRgb(255, 0, 128));
  EXPECT_EQ(SameColourAs(7, DefaultColours()), QStringList{"Wind Chill Warning"});
  EXPECT_TRUE(SameColourAs(0, DefaultColours()).isEmpty());
  EXPECT_EQ(StateNameOf("Alabama - AL"), "Alabama");
  EXPECT_EQ(StateCodeOf("New Hampshire - NH"), "NH");
  EXPECT_EQ(StatesAM().size() + StatesNW().size(), 49);
}

}  // namespace

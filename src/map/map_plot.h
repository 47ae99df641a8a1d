#pragma once
// The real-time map's drawing: one state's four base-map layers, the
// zones and counties of the map data file filled in their products'
// colours, the county and city names, the product polygons.  Everything
// is drawn on 587 x 539 images with one mapping from map coordinates
// (x = longitude, y = minus latitude) to pixels; the window shows the
// 547 x 499 middle of the composed map.

#include <QColor>
#include <QImage>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>
#include <vector>

namespace map {

inline constexpr int kWidth = 587, kHeight = 539;
// The visible part: the composed map less 20 pixels on every side.
inline constexpr int kMargin = 20, kVisibleWidth = 547, kVisibleHeight = 499;
// The layers' key grey, RGB(132, 130, 132).
inline constexpr QRgb kKeyGrey = 0xFF848284;
// The colour of a code outside the legend.
inline constexpr QRgb kFallback = 0xFF00FFFF;

// A colour as the program stores it: R + 256 G + 65536 B.
long ColourValue(QRgb rgb);
QRgb FromColourValue(long value);

struct LegendEntry {
  const char* code;
  const char* name;     // the square's tag
  const char* caption;  // the clickable caption
  QRgb colour;          // default
  const char* column;   // "Warnings", "Watches", "Advisories"
  bool outline;         // drawn as a 2-px outline (the polygon products)
};
// The 32 entries in legend order.
const std::array<LegendEntry, 32>& Legend();

// The legend's current colours, in legend order.
using LegendColours = std::array<QRgb, 32>;
LegendColours DefaultColours();
// GetColor: the colour of the first entry with the code (case included).
QRgb ColourOf(const QString& code, const LegendColours& colours);

// The state box in map coordinates.
struct StateBox {
  double left = 0, top = 0, height = 0, width = 0;
  double Right() const { return left + width; }
  double Bottom() const { return top + height; }
  // Whether a map can be drawn in it: its height and width are above 0.
  bool HasSize() const { return height > 0 && width > 0; }
  bool operator==(const StateBox&) const = default;
};
// The state's line of mapborders.ini ("ST, ScaleLeft, ScaleTop,
// ScaleHeight, ScaleWidth"), the line itself in found when given; nullopt
// when no line has the code; throws std::runtime_error for a line whose
// numbers do not read.
std::optional<StateBox> FindStateBox(const QStringList& lines, const QString& code, QString* found = nullptr);

// A map point as a pixel of the 587 x 539 images (halves to the even one).
// A coordinate further out than kFarPixel, or not a number, is put
// kFarPixel out (one that is not a number before the image): far off the
// image, where nothing is filled or seen.
inline constexpr int kFarPixel = 1 << 20;
QPoint ToPixel(const StateBox& box, double x, double y);

// Fills every pixel 4-connected to the start that is not black; a black
// start, or one outside the image, fills nothing.
void BorderFill(QImage& image, QPoint start, QRgb colour);
// Copies src onto dst (same size) except where src has the key.
void CopyUnlessKey(QImage& dst, const QImage& src, QRgb key);
// The layer's grey: the first colour on the box's diagonal (steps of 0.1
// degree from its top-left corner) whose value's hexadecimal text begins
// with 80-89 and ends with 81-89; RGB(132, 130, 132) when none.
QRgb FindKey(const QImage& layer, const StateBox& box);
bool QualifiesAsKey(QRgb colour);

// A data file line's record, as each pass reads it.
struct MapRecord {
  QString code, kind;
  QString field4;
  int fields = 0;
};
// The line's record when the line takes part (35 characters or more, a
// digit last).
std::optional<MapRecord> ReadRecord(const QString& line);
// A Z or C record's point; nullopt when field 4 holds no ";" or a
// coordinate is no number.
std::optional<QPointF> RecordPoint(const MapRecord& record, bool* badNumber = nullptr);
bool InsideBox(const StateBox& box, QPointF point);
// The passes' tests.
bool ZonePass(const QString& line, const MapRecord& record);
bool CountyPass(const MapRecord& record);
bool PolygonPass(const MapRecord& record);

// A polygon's corners (field 4: lat;lon;lat;lon...) as map points; an
// unpaired last value is left out; nullopt when a value is no number, or
// is no latitude from -90 to 90 or longitude from -180 to 180 (infinite,
// not a number, further out), which outOfRange (when given) tells.
std::optional<QList<QPointF>> PolygonCorners(const QString& field4, bool* outOfRange = nullptr);

// One state's base map and names.
struct BaseMap {
  QImage background, zone, county, overlay;  // RGB32, 587 x 539
  QStringList cities, counties;              // the lines of cities.txt and counties.txt
};

struct PlotOptions {
  bool countyNames = false;
  bool cities = true;
  LegendColours colours = DefaultColours();
};

struct PlotResult {
  QImage composed;       // Picture3: layers and names
  QImage polygons;       // Picture2: the polygons on black
  QImage visible;        // Picture1: the middle of the composed map with the polygons
  QStringList problems;  // records that could not be drawn (for the log)
};

// The whole drawing from the data file's lines, with nothing kept from an
// earlier drawing.
PlotResult Plot(const BaseMap& base, const StateBox& box, const QStringList& data, const PlotOptions& options);
// The visible map from the two images, with or without the polygons.
QImage Visible(const QImage& composed, const QImage* polygons);
// The same painted into the image given, whose pixels are reused when it
// already has the visible map's size and format and shares them with no other.
void PaintVisible(const QImage& composed, const QImage* polygons, QImage& visible);

// Names onto the composed map (counties in yellow 10 px, cities in white 12 px with a dot).
void DrawCountyNames(QImage& composed, const StateBox& box, const QStringList& counties);
void DrawCityNames(QImage& composed, const StateBox& box, const QStringList& cities);

// A name laid out on the map: its text drawn once in its colour and once in
// the outline's dark grey, and the top-left corner where both go.  Drawn,
// the dark one goes down nine times around that corner, then the text.
struct PlacedName {
  QPoint origin;
  QImage glyphs, dark;
};

// The drawing as the map window runs it again and again, for the same
// state most of the time.  What depends on the state alone is worked out
// once and kept until the state, its layers or its name lists change: the
// names laid out and what they do to each pixel they touch, and the areas
// of the zone and county layers that a fill takes.  The images are drawn
// into in place from one run to the next.  The pictures are those of Plot,
// pixel for pixel.  A result's images share the plotter's pixels until the
// next run: a caller that still holds them then keeps its own copy and the
// run draws into new ones.
class Plotter {
 public:
  PlotResult Plot(const BaseMap& base, const StateBox& box, const QStringList& data, const PlotOptions& options);

 private:
  // A name list in a state box.  The names are laid out when the painter
  // is to draw them, and let go once their pixels are trusted.
  struct Names {
    StateBox box;
    QStringList lines;
    bool counties = false;  // county names, else cities
    int layout = 0;         // which box and lines these are (0: none yet)
    bool laidOut = false;
    QList<PlacedName> placed;
  };
  // The names drawn as each touched pixel's result: a fixed colour where
  // a name covers the pixel outright, else the name pixels laid over it in
  // order (premultiplied).  Trusted once a drawing of the names by the
  // painter gave the same pixels.
  struct NamePixels {
    QSize size;
    int counties = -1, cities = -1;  // the layouts drawn, -1 for none
    bool workedOut = false, checked = false, trusted = false;
    std::vector<quint32> fixedAt;
    std::vector<QRgb> fixedColour;
    std::vector<quint32> groupAt, groupLength;  // four pixels a group, and how many name pixels each has
    std::vector<QRgb> groupBlends;              // the groups' name pixels, the four pixels' in turn
    void Apply(QImage& image) const;
  };
  // A layer's areas: the 4-connected pixels that are not black, numbered
  // from 1 (0: black).
  struct Areas {
    struct Run {
      int y, from, to;  // pixels [from, to) of row y
      quint32 area;
    };
    QImage layer;
    bool numbered = false;
    quint32 count = 0;             // areas 1 to count
    std::vector<Run> runs;         // the areas' pixels, area by area
    std::vector<quint32> runsEnd;  // where each area's runs end (from 0: area 0 has none)
    std::vector<QRgb> same;        // the colour of an area all of one colour, else 0
    std::vector<quint32> byRow;    // the runs row by row, left to right
    std::vector<quint32> rowsEnd;  // where each row's end in byRow (from 0)
    quint32 At(QPoint p) const;    // the area of a pixel
  };

  Names* Choose(Names& names, const StateBox& box, const QStringList& lines, bool counties);
  static const QList<PlacedName>& Placed(Names& names);
  void DrawNamesOnce(Names* counties, Names* cities);
  void WorkOutNames(Names* counties, Names* cities);
  static void NumberAreas(Areas& areas);
  void FillPass(const QImage& layer, Areas& areas, bool zones, const StateBox& box, const QStringList& data,
                const std::vector<std::optional<MapRecord>>& records, const PlotOptions& options,
                QStringList& problems);

  QImage composed_, polygons_, visible_, layer_;
  Names counties_, cities_;
  int layouts_ = 0;
  NamePixels namePixels_;
  Areas zoneAreas_, countyAreas_;
};

}  // namespace map

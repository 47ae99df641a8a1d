#include "map_plot.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QRegularExpression>
#include <cmath>
#include <stdexcept>
#include <vector>

namespace map {

namespace {

constexpr QRgb kBlack = 0xFF000000;

QRgb Rgb(int r, int g, int b) { return qRgb(r, g, b); }

// A number at the start of a text as the old reader took it: blanks
// ignored, reading stops at the first character that cannot continue it,
// no number gives 0.
double LeadingNumber(QString text) {
  text.remove(QLatin1Char(' '));
  static const QRegularExpression number(QStringLiteral("^[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)"));
  const QRegularExpressionMatch m = number.match(text);
  return m.hasMatch() ? m.captured(0).toDouble() : 0.0;
}

// A number's text, blanks around it allowed; nullopt when no number.
std::optional<double> Number(const QString& text) {
  bool ok = false;
  const double value = text.trimmed().toDouble(&ok);
  return ok ? std::optional<double>(value) : std::nullopt;
}

}  // namespace

long ColourValue(QRgb rgb) { return qRed(rgb) + 256L * qGreen(rgb) + 65536L * qBlue(rgb); }
QRgb FromColourValue(long value) {
  return qRgb(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

const std::array<LegendEntry, 32>& Legend() {
  static const std::array<LegendEntry, 32> legend = {{
      {"TOR", "Tornado Warning", "Tornado", Rgb(255, 0, 0), "Warnings", true},
      {"SVR", "Severe Thunderstorm Warning", "Severe T-storm", Rgb(255, 255, 0), "Warnings", true},
      {"FFW", "Flash Flood Warning", "Flash Flood", Rgb(0, 255, 0), "Warnings", true},
      {"FLW", "Areal/River Flood Warning", "Areal/River Flood ", Rgb(0, 192, 0), "Warnings", false},
      {"HWW", "High Wind Warning", "High Wind", Rgb(255, 128, 255), "Warnings", false},
      {"BZW", "Blizzard Warning", "Blizzard", Rgb(192, 0, 0), "Warnings", false},
      {"WSW", "Winter Storm Warning", "Winter Storm", Rgb(0, 0, 192), "Warnings", false},
      {"ICW", "Ice Storm Warning", "Ice Storm", Rgb(255, 0, 128), "Warnings", false},
      {"XCW", "Extreme Cold Warning", "Extreme Cold", Rgb(128, 0, 128), "Warnings", false},
      {"XHW", "Excessive Heat Warning", "Excessive Heat Advisory/Warning", Rgb(179, 40, 0), "Warnings", false},
      {"HRW", "Hurricane Warning", "Hurricane", Rgb(28, 28, 28), "Warnings", false},
      {"TSW", "Tropical Storm Warning", "Tropical Storm", Rgb(64, 64, 64), "Warnings", false},
      {"SMW", "Special Marine Warning", "Special Marine", Rgb(0, 255, 255), "Warnings", true},
      {"STW", "Storm Warning", "Storm (Marine)", Rgb(0, 192, 192), "Warnings", false},
      {"GLW", "Gale Warning", "Gale (Marine)", Rgb(128, 255, 255), "Warnings", false},
      {"WCW", "Wind Chill Warning", "Wind Chill", Rgb(255, 0, 128), "Warnings", false},
      {"TOA", "Tornado Watch", "Tornado", Rgb(255, 128, 0), "Watches", false},
      {"SVA", "Severe Thunderstorm Watch", "Severe T-storm", Rgb(208, 208, 64), "Watches", false},
      {"FFA", "Flood Watch", "Flood/Flash Flood", Rgb(0, 128, 0), "Watches", false},
      {"HWA", "High Wind Watch", "High Wind", Rgb(255, 160, 224), "Watches", false},
      {"WSA", "Winter Storm Watch", "Winter Storm", Rgb(32, 128, 255), "Watches", false},
      {"CFA", "Coastal Flood Watch", "Coastal Flood", Rgb(0, 64, 64), "Watches", false},
      {"TSA", "Tropical Storm Watch", "Tropical Storm", Rgb(192, 192, 192), "Watches", false},
      {"HRA", "Hurricane Watch", "Hurricane", Rgb(224, 224, 224), "Watches", false},
      {"WWV", "Winter Weather Advisory", "Winter Weather", Rgb(128, 240, 255), "Advisories", false},
      {"HWV", "Wind Advisory", "Wind", Rgb(255, 192, 255), "Advisories", false},
      {"FGV", "Dense Fog Advisory", "Dense Fog", Rgb(255, 255, 176), "Advisories", false},
      {"FZW", "Freeze Warning", "Freeze", Rgb(160, 80, 208), "Advisories", false},
      {"FSV", "Frost Advisory", "Frost", Rgb(224, 0, 224), "Advisories", false},
      {"FLS", "Flood Advisory", "Flood", Rgb(128, 255, 128), "Advisories", false},
      {"SCA", "Small Craft Advisory", "Small Craft (Marine)", Rgb(72, 164, 183), "Advisories", false},
      {"CFW", "Coastal Flood Warning", "Coastal Flood", Rgb(0, 128, 128), "Warnings", false},
  }};
  return legend;
}

LegendColours DefaultColours() {
  LegendColours colours{};
  for (size_t i = 0; i < colours.size(); ++i) colours[i] = Legend()[i].colour;
  return colours;
}

QRgb ColourOf(const QString& code, const LegendColours& colours) {
  for (size_t i = 0; i < Legend().size(); ++i)
    if (code == QLatin1String(Legend()[i].code)) return colours[i];
  return kFallback;
}

std::optional<StateBox> FindStateBox(const QStringList& lines, const QString& code) {
  for (const QString& line : lines) {
    const QStringList f = line.split(QLatin1Char(','));
    if (f.value(0).trimmed() != code) continue;
    const std::optional<double> left = Number(f.value(1)), top = Number(f.value(2)), height = Number(f.value(3)),
                                width = Number(f.value(4));
    if (!left || !top || !height || !width) throw std::runtime_error("a number of the state's line does not read");
    // Single precision, as the box is kept.
    return StateBox{float(*left), float(*top), float(*height), float(*width)};
  }
  return std::nullopt;
}

QPoint ToPixel(const StateBox& box, double x, double y) {
  const double px = (x - box.left) / box.width * kWidth;
  const double py = (y - box.top) / box.height * kHeight;
  return QPoint(int(std::nearbyint(px)), int(std::nearbyint(py)));
}

void BorderFill(QImage& image, QPoint start, QRgb colour) {
  const int w = image.width(), h = image.height();
  if (!image.rect().contains(start)) return;
  QRgb* bits = reinterpret_cast<QRgb*>(image.bits());
  const qsizetype stride = image.bytesPerLine() / qsizetype(sizeof(QRgb));
  auto at = [&](int x, int y) -> QRgb& { return bits[y * stride + x]; };
  if ((at(start.x(), start.y()) & 0xFFFFFF) == 0) return;
  // The pixels of this fill, marked by a new generation (no clearing between fills).
  thread_local std::vector<quint32> seen;
  thread_local quint32 generation = 0;
  if (seen.size() != size_t(w) * size_t(h)) {
    seen.assign(size_t(w) * size_t(h), 0);
    generation = 0;
  }
  if (++generation == 0) {
    std::fill(seen.begin(), seen.end(), 0);
    generation = 1;
  }
  const quint32 mark = generation;
  std::vector<QPoint> stack{start};
  auto open = [&](int x, int y) { return seen[size_t(y) * w + x] != mark && (at(x, y) & 0xFFFFFF) != 0; };
  while (!stack.empty()) {
    const QPoint p = stack.back();
    stack.pop_back();
    int y = p.y(), x = p.x();
    if (!open(x, y)) continue;
    while (x > 0 && open(x - 1, y)) --x;
    bool above = false, below = false;
    for (; x < w && open(x, y); ++x) {
      seen[size_t(y) * w + x] = mark;
      at(x, y) = colour;
      if (y > 0) {
        const bool o = open(x, y - 1);
        if (o && !above) stack.emplace_back(x, y - 1);
        above = o;
      }
      if (y + 1 < h) {
        const bool o = open(x, y + 1);
        if (o && !below) stack.emplace_back(x, y + 1);
        below = o;
      }
    }
  }
}

void CopyUnlessKey(QImage& dst, const QImage& src, QRgb key) {
  const int w = std::min(dst.width(), src.width()), h = std::min(dst.height(), src.height());
  for (int y = 0; y < h; ++y) {
    const QRgb* s = reinterpret_cast<const QRgb*>(src.constScanLine(y));
    QRgb* d = reinterpret_cast<QRgb*>(dst.scanLine(y));
    for (int x = 0; x < w; ++x)
      if ((s[x] & 0xFFFFFF) != (key & 0xFFFFFF)) d[x] = s[x];
  }
}

bool QualifiesAsKey(QRgb colour) {
  const QString hex = QString::number(ColourValue(colour), 16).toUpper();
  bool okFirst = false, okLast = false;
  const int first = hex.left(2).toInt(&okFirst, 10), last = hex.right(2).toInt(&okLast, 10);
  return okFirst && okLast && first >= 80 && first <= 89 && last >= 81 && last <= 89;
}

QRgb FindKey(const QImage& layer, const StateBox& box) {
  QRgb candidate = kBlack;
  bool outside = false;
  double d = 0;
  for (;;) {
    if (!outside && QualifiesAsKey(candidate) && ColourValue(candidate) != 0) return candidate | 0xFF000000;
    const QPoint p = ToPixel(box, box.left + d, box.top + d);
    outside = !layer.rect().contains(p);
    candidate = outside ? kBlack : layer.pixel(p);
    d += 0.1;
    if (box.left + d > box.Right()) return kKeyGrey;
  }
}

std::optional<MapRecord> ReadRecord(const QString& line) {
  if (line.size() < 35 || !line.back().isDigit()) return std::nullopt;
  const QStringList f = line.split(QLatin1Char(','));
  MapRecord r;
  r.code = f.value(0);
  r.kind = f.value(1);
  r.field4 = f.value(4);
  r.fields = int(f.size());
  return r;
}

std::optional<QPointF> RecordPoint(const MapRecord& record, bool* badNumber) {
  if (badNumber) *badNumber = false;
  const qsizetype semicolon = record.field4.indexOf(QLatin1Char(';'));
  if (semicolon < 0) return std::nullopt;
  const std::optional<double> x = Number(record.field4.left(semicolon));
  const std::optional<double> lat = Number(record.field4.mid(semicolon + 1));
  if (!x || !lat) {
    if (badNumber) *badNumber = true;
    return std::nullopt;
  }
  return QPointF(float(*x), float(-*lat));
}

bool InsideBox(const StateBox& box, QPointF p) {
  return p.x() > box.left && p.x() < box.Right() && p.y() > box.top && p.y() < box.Bottom();
}

bool ZonePass(const QString& line, const MapRecord& r) {
  return line.contains(QLatin1Char(';')) && r.fields == 5 && r.kind == QLatin1String("Z") &&
         r.field4.contains(QLatin1Char(';'));
}
bool CountyPass(const MapRecord& r) {
  return r.fields >= 5 && r.kind == QLatin1String("C") && r.field4.contains(QLatin1Char(';'));
}
bool PolygonPass(const MapRecord& r) { return r.fields >= 5 && r.kind == QLatin1String("L"); }

std::optional<QList<QPointF>> PolygonCorners(const QString& field4) {
  const QStringList values = field4.split(QLatin1Char(';'));
  QList<QPointF> corners;
  for (qsizetype j = 0; j + 1 < values.size(); j += 2) {
    const std::optional<double> lat = Number(values[j]), lon = Number(values[j + 1]);
    if (!lat || !lon) return std::nullopt;
    corners << QPointF(*lon, -*lat);
  }
  return corners;
}

QImage Visible(const QImage& composed, const QImage* polygons) {
  QImage visible = composed.copy(kMargin, kMargin, kVisibleWidth, kVisibleHeight);
  if (polygons) CopyUnlessKey(visible, polygons->copy(kMargin, kMargin, kVisibleWidth, kVisibleHeight), kBlack);
  return visible;
}

namespace {

// The text's nine dark copies around its place, then the text itself,
// top-centred.  The text is drawn once into a small picture, which is then
// laid down ten times.
void OutlinedText(QPainter& p, QPoint topCentre, const QString& text, QRgb colour) {
  const QFontMetrics metrics(p.font());
  const int width = metrics.horizontalAdvance(text);
  QImage glyphs(width + 4, metrics.height() + 2, QImage::Format_ARGB32_Premultiplied);
  glyphs.fill(Qt::transparent);
  {
    QPainter g(&glyphs);
    g.setFont(p.font());
    g.setPen(QColor(colour));
    g.drawText(QPoint(1, metrics.ascent()), text);
  }
  QImage dark = glyphs;
  {
    QPainter d(&dark);
    d.setCompositionMode(QPainter::CompositionMode_SourceIn);
    d.fillRect(dark.rect(), QColor(16, 16, 16));
  }
  const QPoint origin(topCentre.x() - width / 2 - 1, topCentre.y());
  for (int dx = -1; dx <= 1; ++dx)
    for (int dy = -1; dy <= 1; ++dy) p.drawImage(origin + QPoint(dx, dy), dark);
  p.drawImage(origin, glyphs);
}

QFont LabelFont(int pixels) {
  QFont font(QStringLiteral("Liberation Sans"));
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(pixels);
  font.setBold(true);
  return font;
}

bool Inside(const StateBox& box, double lon, double lat) {
  return box.left < lon && lon < box.Right() && box.top < -lat && -lat < box.Bottom();
}

}  // namespace

void DrawCountyNames(QImage& composed, const StateBox& box, const QStringList& counties) {
  QPainter p(&composed);
  p.setFont(LabelFont(10));
  for (const QString& line : counties) {
    const double lat = LeadingNumber(line.mid(3, 6));
    const float lon = float(LeadingNumber(line.mid(10, 8)));
    const QString name = line.mid(19, 30).trimmed();
    if (!Inside(box, lon, lat)) continue;
    const QPoint at = ToPixel(box, lon, -lat);
    OutlinedText(p, QPoint(at.x() - 1, at.y() - 8), name, qRgb(255, 255, 0));
  }
}

void DrawCityNames(QImage& composed, const StateBox& box, const QStringList& cities) {
  QPainter p(&composed);
  p.setFont(LabelFont(12));
  for (const QString& line : cities) {
    const QStringList f = line.split(QLatin1Char(','));
    if (f.size() < 5) continue;
    const std::optional<double> lat = Number(f[3]), lon = Number(f[4]);
    if (!lat || !lon) continue;
    if (!Inside(box, float(*lon), *lat)) continue;
    const QPoint at = ToPixel(box, float(*lon), -*lat);
    OutlinedText(p, QPoint(at.x(), at.y() - 8), QStringLiteral("."), qRgb(255, 255, 255));
    OutlinedText(p, QPoint(at.x() + 2, at.y() + 3), f[0], qRgb(255, 255, 255));
  }
}

PlotResult Plot(const BaseMap& base, const StateBox& box, const QStringList& data, const PlotOptions& options) {
  PlotResult result;
  QImage composed = base.background.convertToFormat(QImage::Format_RGB32);
  auto fillPass = [&](const QImage& layerImage, bool zones) {
    QImage layer = layerImage.convertToFormat(QImage::Format_RGB32);
    for (const QString& line : data) {
      const std::optional<MapRecord> r = ReadRecord(line);
      if (!r || !(zones ? ZonePass(line, *r) : CountyPass(*r))) continue;
      bool bad = false;
      const std::optional<QPointF> point = RecordPoint(*r, &bad);
      if (bad) result.problems << QStringLiteral("a point that is no number: ") + line;
      if (!point || !InsideBox(box, *point)) continue;
      BorderFill(layer, ToPixel(box, point->x(), point->y()), ColourOf(r->code, options.colours));
    }
    // The layer's fills onto the map: neither its grey nor its black (the
    // two keyed copies through a black staging image, in one pass).
    const QRgb key = FindKey(layer, box) & 0xFFFFFF;
    for (int y = 0; y < std::min(kHeight, layer.height()); ++y) {
      const QRgb* s = reinterpret_cast<const QRgb*>(layer.constScanLine(y));
      QRgb* d = reinterpret_cast<QRgb*>(composed.scanLine(y));
      for (int x = 0; x < std::min(kWidth, layer.width()); ++x) {
        const QRgb c = s[x] & 0xFFFFFF;
        if (c != key && c != 0) d[x] = s[x];
      }
    }
  };
  fillPass(base.zone, true);
  fillPass(base.county, false);
  const QImage overlay = base.overlay.convertToFormat(QImage::Format_RGB32);
  CopyUnlessKey(composed, overlay, FindKey(overlay, box));
  if (options.countyNames) DrawCountyNames(composed, box, base.counties);
  if (options.cities) DrawCityNames(composed, box, base.cities);

  QImage polygons(kWidth, kHeight, QImage::Format_RGB32);
  polygons.fill(Qt::black);
  {
    QPainter p(&polygons);
    p.setRenderHint(QPainter::Antialiasing, false);
    for (const QString& line : data) {
      const std::optional<MapRecord> r = ReadRecord(line);
      if (!r || !PolygonPass(*r)) continue;
      const std::optional<QList<QPointF>> corners = PolygonCorners(r->field4);
      if (!corners) {
        result.problems << QStringLiteral("a polygon value that is no number: ") + line;
        continue;
      }
      if (corners->isEmpty()) continue;
      QPolygon outline;
      for (const QPointF& c : *corners) outline << ToPixel(box, c.x(), c.y());
      p.setPen(QPen(QColor(ColourOf(r->code, options.colours)), 3));
      p.drawPolygon(outline);
    }
  }
  result.visible = Visible(composed, &polygons);
  result.composed = composed;
  result.polygons = polygons;
  return result;
}

}  // namespace map

#include "map_plot.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace map {

namespace {

constexpr QRgb kBlack = 0xFF000000;

QRgb Rgb(int r, int g, int b) { return qRgb(r, g, b); }

// A number's value as QString reads it; nullopt when the text is no number.
// The data files' numbers (digits, a point and digits, a minus before) are
// read directly, which gives the same value in a fraction of the time.
std::optional<double> ReadNumber(QStringView text) {
  char plain[32];
  const qsizetype n = text.size();
  bool simple = n > 0 && n < qsizetype(sizeof plain);
  int before = 0, after = 0;
  bool point = false;
  for (qsizetype i = 0; simple && i < n; ++i) {
    const char16_t c = text[i].unicode();
    if (c >= u'0' && c <= u'9')
      ++(point ? after : before);
    else if (c == u'.' && !point)
      point = true;
    else if (c != u'-' || i != 0)
      simple = false;
    plain[i] = char(c);
  }
  if (simple && before > 0 && (!point || after > 0)) {
    double value = 0;
    const std::from_chars_result read = std::from_chars(plain, plain + n, value);
    if (read.ec == std::errc() && read.ptr == plain + n) return value;
  }
  bool ok = false;
  const double value = text.toDouble(&ok);
  return ok ? std::optional<double>(value) : std::nullopt;
}

// A number at the start of a text as the old reader took it: blanks
// ignored, reading stops at the first character that cannot continue it,
// no number gives 0.  The number read is a sign, then digits with at most
// one point among or after them, or a point and digits.
double LeadingNumber(QString text) {
  text.remove(QLatin1Char(' '));
  const qsizetype n = text.size();
  auto digit = [&](qsizetype i) { return i < n && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9'); };
  auto digits = [&](qsizetype i) {
    while (digit(i)) ++i;
    return i;
  };
  qsizetype end = 0;
  if (end < n && (text[end] == QLatin1Char('+') || text[end] == QLatin1Char('-'))) ++end;
  if (digit(end)) {
    end = digits(end);
    if (end < n && text[end] == QLatin1Char('.')) end = digits(end + 1);
  } else if (end < n && text[end] == QLatin1Char('.') && digit(end + 1)) {
    end = digits(end + 1);
  } else {
    return 0.0;
  }
  return ReadNumber(QStringView(text).left(end)).value_or(0.0);
}

// A number's text, blanks around it allowed; nullopt when no number.
std::optional<double> Number(QStringView text) { return ReadNumber(text.trimmed()); }

// A scan-line fill from the seed over the open pixels of a w x h picture,
// four neighbours to a pixel: take(x, y) is called once for each pixel
// reached and must leave it no longer open; run(y, from, to) is told of
// each run of a row taken, to excluded.  stack is scratch.
template <typename Open, typename Take, typename TakeRun>
void ScanLineFill(QPoint seed, int w, int h, std::vector<QPoint>& stack, Open open, Take take, TakeRun run) {
  stack.assign(1, seed);
  while (!stack.empty()) {
    const QPoint p = stack.back();
    stack.pop_back();
    const int y = p.y();
    int x = p.x();
    if (!open(x, y)) continue;
    while (x > 0 && open(x - 1, y)) --x;
    const int from = x;
    bool above = false, below = false;
    for (; x < w && open(x, y); ++x) {
      take(x, y);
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
    run(y, from, x);
  }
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
  // The codes are three letters: compared as one number each.
  auto packed = [](uint a, uint b, uint c) { return quint32(a << 16 | b << 8 | c); };
  static const std::array<quint32, 32> codes = [&] {
    std::array<quint32, 32> all{};
    for (size_t i = 0; i < all.size(); ++i) {
      const char* text = Legend()[i].code;
      all[i] = packed(uchar(text[0]), uchar(text[1]), uchar(text[2]));
    }
    return all;
  }();
  if (code.size() != 3 || code[0].unicode() > 0xFF || code[1].unicode() > 0xFF || code[2].unicode() > 0xFF)
    return kFallback;
  const quint32 wanted = packed(code[0].unicode(), code[1].unicode(), code[2].unicode());
  for (size_t i = 0; i < codes.size(); ++i)
    if (codes[i] == wanted) return colours[i];
  return kFallback;
}

std::optional<StateBox> FindStateBox(const QStringList& lines, const QString& code, QString* found) {
  for (const QString& line : lines) {
    const QStringList f = line.split(QLatin1Char(','));
    if (f.value(0).trimmed() != code) continue;
    if (found) *found = line;
    const std::optional<double> left = Number(f.value(1)), top = Number(f.value(2)), height = Number(f.value(3)),
                                width = Number(f.value(4));
    if (!left || !top || !height || !width) throw std::runtime_error("a number of the state's line does not read");
    // Single precision, as the box is kept.
    return StateBox{float(*left), float(*top), float(*height), float(*width)};
  }
  return std::nullopt;
}

namespace {

// A pixel coordinate as a whole number, never past kFarPixel either way
// (not a number: kFarPixel before the image), so that the conversion holds
// whatever the map point.
int PixelCoordinate(double value) {
  if (!(value > -kFarPixel)) return -kFarPixel;
  if (value > kFarPixel) return kFarPixel;
  return int(std::nearbyint(value));
}

}  // namespace

QPoint ToPixel(const StateBox& box, double x, double y) {
  return QPoint(PixelCoordinate((x - box.left) / box.width * kWidth),
                PixelCoordinate((y - box.top) / box.height * kHeight));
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
  auto open = [&](int x, int y) { return seen[size_t(y) * w + x] != mark && (at(x, y) & 0xFFFFFF) != 0; };
  std::vector<QPoint> stack;
  ScanLineFill(
      start, w, h, stack, open,
      [&](int x, int y) {
        seen[size_t(y) * w + x] = mark;
        at(x, y) = colour;
      },
      [](int, int, int) {});
}

void CopyUnlessKey(QImage& dst, const QImage& src, QRgb key) {
  const int w = std::min(dst.width(), src.width()), h = std::min(dst.height(), src.height());
  key &= 0xFFFFFF;
  for (int y = 0; y < h; ++y) {
    const QRgb* __restrict s = reinterpret_cast<const QRgb*>(src.constScanLine(y));
    QRgb* __restrict d = reinterpret_cast<QRgb*>(dst.scanLine(y));
    for (int x = 0; x < w; ++x) d[x] = (s[x] & 0xFFFFFF) != key ? s[x] : d[x];
  }
}

bool QualifiesAsKey(QRgb colour) {
  const QString hex = QString::number(ColourValue(colour), 16).toUpper();
  bool okFirst = false, okLast = false;
  const int first = hex.left(2).toInt(&okFirst, 10), last = hex.right(2).toInt(&okLast, 10);
  return okFirst && okLast && first >= 80 && first <= 89 && last >= 81 && last <= 89;
}

namespace {

// The key search over any picture of the layer.
template <typename PixelAt>
QRgb FindKeyOf(QSize size, const StateBox& box, PixelAt pixelAt) {
  QRgb candidate = kBlack;
  bool outside = false;
  double d = 0;
  for (;;) {
    if (!outside && QualifiesAsKey(candidate) && ColourValue(candidate) != 0) return candidate | 0xFF000000;
    const QPoint p = ToPixel(box, box.left + d, box.top + d);
    outside = !QRect(QPoint(0, 0), size).contains(p);
    candidate = outside ? kBlack : pixelAt(p);
    d += 0.1;
    if (box.left + d > box.Right()) return kKeyGrey;
  }
}

}  // namespace

QRgb FindKey(const QImage& layer, const StateBox& box) {
  return FindKeyOf(layer.size(), box, [&](QPoint p) { return layer.pixel(p); });
}

std::optional<MapRecord> ReadRecord(const QString& line) {
  if (line.size() < 35 || !line.back().isDigit()) return std::nullopt;
  MapRecord r;
  for (qsizetype start = 0;; ++r.fields) {
    const qsizetype comma = line.indexOf(QLatin1Char(','), start);
    const qsizetype end = comma < 0 ? line.size() : comma;
    if (r.fields == 0) r.code = line.mid(start, end - start);
    if (r.fields == 1) r.kind = line.mid(start, end - start);
    if (r.fields == 4) r.field4 = line.mid(start, end - start);
    if (comma < 0) break;
    start = comma + 1;
  }
  ++r.fields;
  return r;
}

std::optional<QPointF> RecordPoint(const MapRecord& record, bool* badNumber) {
  if (badNumber) *badNumber = false;
  const qsizetype semicolon = record.field4.indexOf(QLatin1Char(';'));
  if (semicolon < 0) return std::nullopt;
  const std::optional<double> x = Number(QStringView(record.field4).left(semicolon));
  const std::optional<double> lat = Number(QStringView(record.field4).mid(semicolon + 1));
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

std::optional<QList<QPointF>> PolygonCorners(const QString& field4, bool* outOfRange) {
  if (outOfRange) *outOfRange = false;
  // The values between the semicolons, read two by two.
  QList<QPointF> corners;
  const QStringView values(field4);
  qsizetype start = 0;
  auto next = [&](QStringView& value) {
    if (start > values.size()) return false;
    qsizetype end = values.indexOf(QLatin1Char(';'), start);
    if (end < 0) end = values.size();
    value = values.mid(start, end - start);
    start = end + 1;
    return true;
  };
  QStringView first, second;
  while (next(first) && next(second)) {
    const std::optional<double> lat = Number(first), lon = Number(second);
    if (!lat || !lon) return std::nullopt;
    // No place on the earth (infinite, not a number, or past the poles or
    // the date line): the polygon cannot be drawn where it belongs.
    if (!(std::abs(*lat) <= 90) || !(std::abs(*lon) <= 180)) {
      if (outOfRange) *outOfRange = true;
      return std::nullopt;
    }
    corners << QPointF(*lon, -*lat);
  }
  return corners;
}

QImage Visible(const QImage& composed, const QImage* polygons) {
  QImage visible;
  PaintVisible(composed, polygons, visible);
  return visible;
}

void PaintVisible(const QImage& composed, const QImage* polygons, QImage& visible) {
  if (composed.isNull() || composed.format() != QImage::Format_RGB32 ||
      (polygons && polygons->format() != QImage::Format_RGB32)) {
    visible = composed.copy(kMargin, kMargin, kVisibleWidth, kVisibleHeight);
    if (polygons) CopyUnlessKey(visible, polygons->copy(kMargin, kMargin, kVisibleWidth, kVisibleHeight), kBlack);
    return;
  }
  if (visible.size() != QSize(kVisibleWidth, kVisibleHeight) || visible.format() != QImage::Format_RGB32 ||
      !visible.isDetached())
    visible = QImage(kVisibleWidth, kVisibleHeight, QImage::Format_RGB32);
  // Rows of the composed map from (20, 20) on, nothing where it ends; the
  // polygons' pixels that are not black over them.
  const int mapWidth = std::clamp(composed.width() - kMargin, 0, kVisibleWidth);
  const int polygonWidth = polygons ? std::clamp(polygons->width() - kMargin, 0, kVisibleWidth) : 0;
  for (int y = 0; y < kVisibleHeight; ++y) {
    QRgb* __restrict d = reinterpret_cast<QRgb*>(visible.scanLine(y));
    const int from = y + kMargin;
    const int width = from < composed.height() ? mapWidth : 0;
    if (width > 0) std::memcpy(d, composed.constScanLine(from) + kMargin * sizeof(QRgb), size_t(width) * sizeof(QRgb));
    std::fill(d + width, d + kVisibleWidth, QRgb(0));
    if (!polygons || from >= polygons->height()) continue;
    const QRgb* __restrict s = reinterpret_cast<const QRgb*>(polygons->constScanLine(from)) + kMargin;
    for (int x = 0; x < polygonWidth; ++x) d[x] = (s[x] & 0xFFFFFF) != 0 ? s[x] : d[x];
  }
}

namespace {

QFont LabelFont(int pixels) {
  QFont font(QStringLiteral("Liberation Sans"));
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(pixels);
  font.setBold(true);
  return font;
}

// The label font as a painter on a map image takes it.
struct LabelPen {
  explicit LabelPen(int pixels) : device(1, 1, QImage::Format_RGB32), painter(&device) {
    painter.setFont(LabelFont(pixels));
  }
  QImage device;
  QPainter painter;
};

// The text drawn once into a small picture in its colour and once in the
// outline's grey, top-centred at the point.
PlacedName Place(const QFont& font, QPoint topCentre, const QString& text, QRgb colour) {
  const QFontMetrics metrics(font);
  const int width = metrics.horizontalAdvance(text);
  QImage glyphs(width + 4, metrics.height() + 2, QImage::Format_ARGB32_Premultiplied);
  glyphs.fill(Qt::transparent);
  {
    QPainter g(&glyphs);
    g.setFont(font);
    g.setPen(QColor(colour));
    g.drawText(QPoint(1, metrics.ascent()), text);
  }
  QImage dark = glyphs;
  {
    QPainter d(&dark);
    d.setCompositionMode(QPainter::CompositionMode_SourceIn);
    d.fillRect(dark.rect(), QColor(16, 16, 16));
  }
  return PlacedName{QPoint(topCentre.x() - width / 2 - 1, topCentre.y()), glyphs, dark};
}

bool Inside(const StateBox& box, double lon, double lat) {
  return box.left < lon && lon < box.Right() && box.top < -lat && -lat < box.Bottom();
}

void DrawNames(QPainter& p, const QList<PlacedName>& names) {
  for (const PlacedName& name : names) {
    for (int dx = -1; dx <= 1; ++dx)
      for (int dy = -1; dy <= 1; ++dy) p.drawImage(name.origin + QPoint(dx, dy), name.dark);
    p.drawImage(name.origin, name.glyphs);
  }
}

// The image copied into the one given as RGB32, into its own pixels when it
// has the size and format and shares them with no other.
void CopyInto(const QImage& from, QImage& into) {
  const QImage source = from.format() == QImage::Format_RGB32 ? from : from.convertToFormat(QImage::Format_RGB32);
  if (into.size() != source.size() || into.format() != QImage::Format_RGB32 || !into.isDetached() ||
      into.bytesPerLine() != source.bytesPerLine()) {
    into = source.copy();
    return;
  }
  std::memcpy(into.bits(), source.constBits(), size_t(source.sizeInBytes()));
}

// The names of the state box, in drawing order: counties in yellow 10 px,
// cities in white 12 px, each after its dot.
QList<PlacedName> LayOutCountyNames(const StateBox& box, const QStringList& counties) {
  const LabelPen pen(10);
  const QFont font = pen.painter.font();
  QList<PlacedName> placed;
  for (const QString& line : counties) {
    const double lat = LeadingNumber(line.mid(3, 6));
    const float lon = float(LeadingNumber(line.mid(10, 8)));
    if (!Inside(box, lon, lat)) continue;
    const QString name = line.mid(19, 30).trimmed();
    const QPoint at = ToPixel(box, lon, -lat);
    placed << Place(font, QPoint(at.x() - 1, at.y() - 8), name, qRgb(255, 255, 0));
  }
  return placed;
}

QList<PlacedName> LayOutCityNames(const StateBox& box, const QStringList& cities) {
  const LabelPen pen(12);
  const QFont font = pen.painter.font();
  QList<PlacedName> placed;
  for (const QString& line : cities) {
    const QStringList f = line.split(QLatin1Char(','));
    if (f.size() < 5) continue;
    const std::optional<double> lat = Number(f[3]), lon = Number(f[4]);
    if (!lat || !lon) continue;
    if (!Inside(box, float(*lon), *lat)) continue;
    const QPoint at = ToPixel(box, float(*lon), -*lat);
    placed << Place(font, QPoint(at.x(), at.y() - 8), QStringLiteral("."), qRgb(255, 255, 255));
    placed << Place(font, QPoint(at.x() + 2, at.y() + 3), f[0], qRgb(255, 255, 255));
  }
  return placed;
}

void DrawNames(QImage& composed, const QList<PlacedName>& names) {
  QPainter p(&composed);
  DrawNames(p, names);
}

}  // namespace

void DrawCountyNames(QImage& composed, const StateBox& box, const QStringList& counties) {
  DrawNames(composed, LayOutCountyNames(box, counties));
}

void DrawCityNames(QImage& composed, const StateBox& box, const QStringList& cities) {
  DrawNames(composed, LayOutCityNames(box, cities));
}

PlotResult Plot(const BaseMap& base, const StateBox& box, const QStringList& data, const PlotOptions& options) {
  return Plotter().Plot(base, box, data, options);
}

namespace {

// x * a / 255 for each of the four bytes, rounded, as the painter blends.
QRgb ByteMul(QRgb x, uint a) {
  quint64 t = ((quint64(x) | (quint64(x) << 24)) & 0x00ff00ff00ff00ffULL) * a;
  t = (t + ((t >> 8) & 0x00ff00ff00ff00ffULL) + 0x0080008000800080ULL) >> 8;
  t &= 0x00ff00ff00ff00ffULL;
  return QRgb(t) | QRgb(t >> 24);
}

// A premultiplied pixel that does not cover outright laid over another.
QRgb Blend(QRgb under, QRgb over) { return over + ByteMul(under, 255 - qAlpha(over)); }

// Whether two images hold the same pixels, all four bytes of each.
bool SamePixels(const QImage& a, const QImage& b) {
  if (a.size() != b.size() || a.format() != b.format()) return false;
  const size_t row = size_t(a.width()) * sizeof(QRgb);
  for (int y = 0; y < a.height(); ++y)
    if (std::memcmp(a.constScanLine(y), b.constScanLine(y), row) != 0) return false;
  return true;
}

// The layer's fills onto the map: neither its grey nor its black (the two
// keyed copies through a black staging image, in one pass).
void ComposeLayer(QImage& composed, const QImage& layer, QRgb key) {
  key &= 0xFFFFFF;
  const int width = std::min({kWidth, layer.width(), composed.width()});
  const int height = std::min({kHeight, layer.height(), composed.height()});
  for (int y = 0; y < height; ++y) {
    const QRgb* __restrict s = reinterpret_cast<const QRgb*>(layer.constScanLine(y));
    QRgb* __restrict d = reinterpret_cast<QRgb*>(composed.scanLine(y));
    for (int x = 0; x < width; ++x) {
      const QRgb c = s[x] & 0xFFFFFF;
      d[x] = c != key && c != 0 ? s[x] : d[x];
    }
  }
}

}  // namespace

Plotter::Names* Plotter::Choose(Names& names, const StateBox& box, const QStringList& lines, bool counties) {
  if (names.layout == 0 || names.box != box || names.lines != lines) {
    names = Names();
    names.box = box;
    names.lines = lines;
    names.counties = counties;
    names.layout = ++layouts_;
  }
  return &names;
}

const QList<PlacedName>& Plotter::Placed(Names& names) {
  if (!names.laidOut) {
    names.placed = names.counties ? LayOutCountyNames(names.box, names.lines) : LayOutCityNames(names.box, names.lines);
    names.laidOut = true;
  }
  return names.placed;
}

void Plotter::WorkOutNames(Names* counties, Names* cities) {
  NamePixels& np = namePixels_;
  const int w = composed_.width(), h = composed_.height();
  // Every name pixel the painter would lay down, in drawing order, by the pixel it lands on.
  auto eachPixel = [&](auto visit) {
    auto lay = [&](const QImage& image, QPoint at) {
      const int rows = std::min(image.height(), h - at.y()), columns = std::min(image.width(), w - at.x());
      for (int y = std::max(0, -at.y()); y < rows; ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        const qsizetype row = qsizetype(at.y() + y) * w + at.x();
        for (int x = std::max(0, -at.x()); x < columns; ++x)
          if (line[x] != 0) visit(size_t(row + x), line[x]);
      }
    };
    for (Names* names : {counties, cities}) {
      if (!names) continue;
      for (const PlacedName& name : Placed(*names)) {
        for (int dx = -1; dx <= 1; ++dx)
          for (int dy = -1; dy <= 1; ++dy) lay(name.dark, name.origin + QPoint(dx, dy));
        lay(name.glyphs, name.origin);
      }
    }
  };
  std::vector<quint32> start(size_t(w) * size_t(h) + 1, 0);
  eachPixel([&](size_t at, QRgb) { ++start[at + 1]; });
  for (size_t i = 1; i < start.size(); ++i) start[i] += start[i - 1];
  std::vector<QRgb> laid(start.back());
  std::vector<quint32> next(start.begin(), start.end() - 1);
  eachPixel([&](size_t at, QRgb pixel) { laid[next[at]++] = pixel; });
  // A pixel that a name pixel covers outright ends as that pixel with the
  // ones after it laid over: a fixed colour.  The others are worked out at
  // each drawing, four pixels with as many name pixels at a time.
  std::vector<size_t> blended;
  for (size_t at = 0; at + 1 < start.size(); ++at) {
    const quint32 first = start[at], end = start[at + 1];
    if (first == end) continue;
    quint32 opaque = end;
    for (quint32 i = first; i < end; ++i)
      if (qAlpha(laid[i]) == 255) opaque = i;
    if (opaque == end) {
      blended.push_back(at);
      continue;
    }
    QRgb colour = laid[opaque];
    for (quint32 i = opaque + 1; i < end; ++i) colour = Blend(colour, laid[i]);
    np.fixedAt.push_back(quint32(at));
    np.fixedColour.push_back(colour);
  }
  auto count = [&](size_t at) { return start[at + 1] - start[at]; };
  std::sort(blended.begin(), blended.end(),
            [&](size_t a, size_t b) { return std::make_pair(count(a), a) < std::make_pair(count(b), b); });
  np.groupAt.reserve(blended.size() + 3);
  np.groupLength.reserve(blended.size() / 4 + 1);
  for (size_t i = 0; i < blended.size();) {
    // Four pixels with as many name pixels; a group short of four repeats
    // its last pixel, which is then worked out and written twice alike.
    const quint32 n = count(blended[i]);
    size_t group[4];
    size_t taken = 0;
    while (taken < 4 && i < blended.size() && count(blended[i]) == n) group[taken++] = blended[i++];
    for (size_t k = taken; k < 4; ++k) group[k] = group[taken - 1];
    np.groupLength.push_back(n);
    for (const size_t at : group) np.groupAt.push_back(quint32(at));
    for (quint32 k = 0; k < n; ++k)
      for (const size_t at : group) np.groupBlends.push_back(laid[start[at] + k]);
  }
  np.fixedAt.shrink_to_fit();
  np.fixedColour.shrink_to_fit();
  np.groupBlends.shrink_to_fit();
  np.workedOut = true;
}

void Plotter::NamePixels::Apply(QImage& image) const {
  QRgb* bits = reinterpret_cast<QRgb*>(image.bits());
  for (size_t i = 0; i < fixedAt.size(); ++i) bits[fixedAt[i]] = fixedColour[i];
  const QRgb* blend = groupBlends.data();
  for (size_t g = 0; g < groupLength.size(); ++g) {
    const quint32* at = &groupAt[4 * g];
    QRgb a = bits[at[0]], b = bits[at[1]], c = bits[at[2]], d = bits[at[3]];
    for (quint32 k = 0; k < groupLength[g]; ++k, blend += 4) {
      a = Blend(a, blend[0]);
      b = Blend(b, blend[1]);
      c = Blend(c, blend[2]);
      d = Blend(d, blend[3]);
    }
    bits[at[0]] = a;
    bits[at[1]] = b;
    bits[at[2]] = c;
    bits[at[3]] = d;
  }
}

void Plotter::DrawNamesOnce(Names* counties, Names* cities) {
  NamePixels& np = namePixels_;
  const int countyLayout = counties ? counties_.layout : -1, cityLayout = cities ? cities_.layout : -1;
  if (np.size != composed_.size() || np.counties != countyLayout || np.cities != cityLayout) {
    // New names: the painter draws them this time.
    np = NamePixels();
    np.size = composed_.size();
    np.counties = countyLayout;
    np.cities = cityLayout;
  } else if (!np.workedOut) {
    // The same names again: what they do to each pixel is worked out now.
    WorkOutNames(counties, cities);
  }
  if (np.trusted) {
    np.Apply(composed_);
    return;
  }
  // The painter draws them; the first time after they are worked out, its
  // drawing checks them.
  const bool check = np.workedOut && !np.checked;
  QImage worked = check ? composed_.copy() : QImage();
  {
    QPainter p(&composed_);
    if (counties) DrawNames(p, Placed(*counties));
    if (cities) DrawNames(p, Placed(*cities));
  }
  if (check) {
    np.Apply(worked);
    np.trusted = SamePixels(worked, composed_);
    np.checked = true;
  }
  if (np.trusted) {
    // From now on drawn from the pixels alone.
    for (Names* names : {counties, cities}) {
      if (!names) continue;
      names->placed.clear();
      names->laidOut = false;
    }
  }
}

quint32 Plotter::Areas::At(QPoint p) const {
  if (p.y() < 0 || size_t(p.y()) >= rowsEnd.size()) return 0;
  const auto first = byRow.begin() + (p.y() == 0 ? 0 : rowsEnd[size_t(p.y()) - 1]);
  const auto end = byRow.begin() + rowsEnd[size_t(p.y())];
  // The last run that starts at or before the pixel.
  const auto after = std::upper_bound(first, end, p.x(), [&](int x, quint32 run) { return x < runs[run].from; });
  if (after == first) return 0;
  const Run& run = runs[*(after - 1)];
  return p.x() < run.to ? run.area : 0;
}

void Plotter::NumberAreas(Areas& areas) {
  const QImage& layer = areas.layer;
  const int w = layer.width(), h = layer.height();
  areas.numbered = true;
  std::vector<quint32> area(size_t(w) * size_t(h), 0);
  areas.runsEnd.push_back(0);
  areas.same.push_back(0);
  const QRgb* bits = reinterpret_cast<const QRgb*>(layer.constBits());
  auto open = [&](int x, int y) { return area[size_t(y) * w + x] == 0 && (bits[size_t(y) * w + x] & 0xFFFFFF) != 0; };
  std::vector<QPoint> stack;
  for (int y0 = 0; y0 < h; ++y0)
    for (int x0 = 0; x0 < w; ++x0) {
      if (!open(x0, y0)) continue;
      const quint32 number = ++areas.count;
      QRgb same = bits[size_t(y0) * w + x0];
      ScanLineFill(
          QPoint(x0, y0), w, h, stack, open,
          [&](int x, int y) {
            area[size_t(y) * w + x] = number;
            if (bits[size_t(y) * w + x] != same) same = 0;
          },
          [&](int y, int from, int to) {
            areas.runs.push_back({y, from, to, number});
          });
      areas.runsEnd.push_back(quint32(areas.runs.size()));
      areas.same.push_back(same);
    }
  areas.runs.shrink_to_fit();
  // The runs row by row, for the area of a pixel.
  areas.rowsEnd.assign(size_t(h), 0);
  for (const Areas::Run& run : areas.runs) ++areas.rowsEnd[size_t(run.y)];
  for (size_t y = 1; y < areas.rowsEnd.size(); ++y) areas.rowsEnd[y] += areas.rowsEnd[y - 1];
  areas.byRow.assign(areas.runs.size(), 0);
  std::vector<quint32> next(size_t(h), 0);
  for (size_t y = 1; y < next.size(); ++y) next[y] = areas.rowsEnd[y - 1];
  for (size_t i = 0; i < areas.runs.size(); ++i) areas.byRow[next[size_t(areas.runs[i].y)]++] = quint32(i);
  for (size_t y = 0; y < next.size(); ++y) {
    const auto first = areas.byRow.begin() + (y == 0 ? 0 : areas.rowsEnd[y - 1]);
    std::sort(first, areas.byRow.begin() + areas.rowsEnd[y],
              [&](quint32 a, quint32 b) { return areas.runs[a].from < areas.runs[b].from; });
  }
}

void Plotter::FillPass(const QImage& layerImage, Areas& areas, bool zones, const StateBox& box, const QStringList& data,
                       const std::vector<std::optional<MapRecord>>& records, const PlotOptions& options,
                       QStringList& problems) {
  const QImage layer =
      layerImage.format() == QImage::Format_RGB32 ? layerImage : layerImage.convertToFormat(QImage::Format_RGB32);
  // The fills in order: where each starts and its colour.
  std::vector<std::pair<QPoint, QRgb>> fills;
  for (qsizetype i = 0; i < data.size(); ++i) {
    const std::optional<MapRecord>& r = records[size_t(i)];
    if (!r || !(zones ? ZonePass(data[i], *r) : CountyPass(*r))) continue;
    bool bad = false;
    const std::optional<QPointF> point = RecordPoint(*r, &bad);
    if (bad) problems << QStringLiteral("a point that is no number: ") + data[i];
    if (!point || !InsideBox(box, *point)) continue;
    fills.emplace_back(ToPixel(box, point->x(), point->y()), ColourOf(r->code, options.colours));
  }
  // A fill takes its start's whole area, unless a black fill before it made
  // new borders.  The layer's areas are numbered the second time it is
  // drawn; until then, and after a black fill, the fills go one by one on a
  // copy of the layer.
  if (!(areas.layer.cacheKey() == layer.cacheKey() || SamePixels(areas.layer, layer))) {
    areas = Areas();
    areas.layer = layer;
  } else if (!areas.numbered && layer.bytesPerLine() == layer.width() * int(sizeof(QRgb))) {
    NumberAreas(areas);
  }
  const bool blackFill =
      std::any_of(fills.begin(), fills.end(), [](const auto& fill) { return (fill.second & 0xFFFFFF) == 0; });
  if (!areas.numbered || blackFill) {
    if (layer_.size() == layer.size() && layer_.format() == layer.format() && layer_.isDetached() &&
        layer_.bytesPerLine() == layer.bytesPerLine())
      std::memcpy(layer_.bits(), layer.constBits(), size_t(layer.sizeInBytes()));
    else
      layer_ = layer.copy();
    for (const auto& [start, colour] : fills) BorderFill(layer_, start, colour);
    ComposeLayer(composed_, layer_, FindKey(layer_, box));
    return;
  }
  std::vector<QRgb> colours(size_t(areas.count) + 1, 0);
  for (const auto& [start, colour] : fills)
    if (layer.rect().contains(start)) {
      const quint32 number = areas.At(start);
      if (number != 0) colours[number] = colour;
    }
  auto pixelAt = [&](QPoint p) {
    const QRgb fill = colours[areas.At(p)];
    return fill ? fill : layer.pixel(p);
  };
  const QRgb key = FindKeyOf(layer.size(), box, pixelAt) & 0xFFFFFF;
  // The layer's fills onto the map, as ComposeLayer lays them, area by area:
  // black is never laid, and an area's pixels are its fill or its own.
  const int width = std::min({kWidth, layer.width(), composed_.width()});
  const int height = std::min({kHeight, layer.height(), composed_.height()});
  auto shows = [key](QRgb colour) { return (colour & 0xFFFFFF) != key && (colour & 0xFFFFFF) != 0; };
  for (quint32 number = 1; number <= areas.count; ++number) {
    const QRgb colour = colours[number] ? colours[number] : areas.same[number];
    if (colour && !shows(colour)) continue;
    for (quint32 i = areas.runsEnd[number - 1]; i < areas.runsEnd[number]; ++i) {
      const Areas::Run& run = areas.runs[i];
      if (run.y >= height || run.from >= width) continue;
      QRgb* d = reinterpret_cast<QRgb*>(composed_.scanLine(run.y));
      const int to = std::min(run.to, width);
      if (colour) {
        std::fill(d + run.from, d + to, colour);
        continue;
      }
      const QRgb* s = reinterpret_cast<const QRgb*>(layer.constScanLine(run.y));
      for (int x = run.from; x < to; ++x)
        if (shows(s[x])) d[x] = s[x];
    }
  }
}

PlotResult Plotter::Plot(const BaseMap& base, const StateBox& box, const QStringList& data,
                         const PlotOptions& options) {
  PlotResult result;
  // Each line read once for the three passes.
  std::vector<std::optional<MapRecord>> records;
  records.reserve(size_t(data.size()));
  for (const QString& line : data) records.push_back(ReadRecord(line));

  CopyInto(base.background, composed_);
  FillPass(base.zone, zoneAreas_, true, box, data, records, options, result.problems);
  FillPass(base.county, countyAreas_, false, box, data, records, options, result.problems);
  const QImage overlay = base.overlay.convertToFormat(QImage::Format_RGB32);
  CopyUnlessKey(composed_, overlay, FindKey(overlay, box));
  if (options.countyNames || options.cities)
    DrawNamesOnce(options.countyNames ? Choose(counties_, box, base.counties, true) : nullptr,
                  options.cities ? Choose(cities_, box, base.cities, false) : nullptr);

  if (polygons_.size() != QSize(kWidth, kHeight) || polygons_.format() != QImage::Format_RGB32 ||
      !polygons_.isDetached())
    polygons_ = QImage(kWidth, kHeight, QImage::Format_RGB32);
  polygons_.fill(Qt::black);
  {
    QPainter p(&polygons_);
    p.setRenderHint(QPainter::Antialiasing, false);
    for (qsizetype i = 0; i < data.size(); ++i) {
      const std::optional<MapRecord>& r = records[size_t(i)];
      if (!r || !PolygonPass(*r)) continue;
      bool outOfRange = false;
      const std::optional<QList<QPointF>> corners = PolygonCorners(r->field4, &outOfRange);
      if (!corners) {
        result.problems << (outOfRange ? QStringLiteral("a polygon value out of range: ")
                                       : QStringLiteral("a polygon value that is no number: ")) +
                               data[i];
        continue;
      }
      if (corners->isEmpty()) continue;
      QPolygon outline;
      for (const QPointF& c : *corners) outline << ToPixel(box, c.x(), c.y());
      p.setPen(QPen(QColor(ColourOf(r->code, options.colours)), 3));
      p.drawPolygon(outline);
    }
  }
  PaintVisible(composed_, &polygons_, visible_);
  result.composed = composed_;
  result.polygons = polygons_;
  result.visible = visible_;
  return result;
}

}  // namespace map

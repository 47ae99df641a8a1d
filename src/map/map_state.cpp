/*
 * Builds the map window's state apart from its drawing: the two fixed state menus and the split of
 * their "Name - XX" captions, the legend colours read from and written to mapcolors.ini, colour
 * snapping and matching, and the program-folder paths of the map files. Colour matching snaps both
 * sides through SnapColour before comparing. LoadBaseMap reads a state's four layers in
 * kLayerSuffixes order and stops at the first one that fails, then adds the cities and counties
 * name lists, whose absence leaves them empty.
 */
#include "map_state.h"

#include <QFileInfo>
#include <QRegularExpression>

#include "platform/file_roads.h"
#include "platform/picture_file.h"
#include "platform/program_folder.h"
#include "shell/log.h"
#include "shell/system_routines.h"

namespace map {

const QStringList& StatesAM() {
  static const QStringList items = {
      "Alabama - AL",     "Arizona - AZ",   "Arkansas - AR",    "California - CA", "Colorado - CO",
      "Connecticut - CT", "Delaware - DE",  "Florida - FL",     "Georgia - GA",    "Hawaii - HI",
      "Idaho - ID",       "Illinois - IL",  "Indiana - IN",     "Iowa - IA",       "Kansas - KS",
      "Kentucky - KY",    "Louisiana - LA", "Maine - ME",       "Maryland - MD",   "Massachusetts - MA",
      "Michigan - MI",    "Minnesota - MN", "Mississippi - MS", "Missouri - MO",   "Montana - MT"};
  return items;
}

const QStringList& StatesNW() {
  static const QStringList items = {
      "Nebraska - NE",   "Nevada - NV",         "New Hampshire - NH", "New Jersey - NJ",     "New Mexico - NM",
      "New York - NY",   "North Carolina - NC", "North Dakota - ND",  "Ohio - OH",           "Oklahoma - OK",
      "Oregon - OR",     "Pennsylvania - PA",   "Rhode Island - RI",  "South Carolina - SC", "South Dakota - SD",
      "Tennessee - TN",  "Texas - TX",          "Utah - UT",          "Vermont - VT",        "Virginia - VA",
      "Washington - WA", "West Virginia - WV",  "Wisconsin - WI",     "Wyoming - WY"};
  return items;
}

// Keeps the text before the first hyphen and drops one trailing blank: "New York - NY" gives "New
// York".
QString StateNameOf(const QString& caption) {
  QString name = caption.section(QLatin1Char('-'), 0, 0);
  if (name.endsWith(QLatin1Char(' '))) name.chop(1);
  return name;
}

// The caption's last two characters: "Ohio - OH" gives "OH".
QString StateCodeOf(const QString& caption) { return caption.right(2); }

void ReadMapColours(const QStringList& lines, LegendColours& colours) {
  static const QRegularExpression whole(QStringLiteral("^\\s*[0-9]+\\s*$"));
  // Stops at the shorter of the two, so extra lines are ignored and entries without a line keep
  // their colour.
  for (qsizetype k = 0; k < lines.size() && k < qsizetype(colours.size()); ++k) {
    // The value is the text after the first colon; a line without a colon is skipped.
    const qsizetype colon = lines[k].indexOf(QLatin1Char(':'));
    if (colon < 0) continue;
    const QString value = lines[k].mid(colon + 1);
    if (!whole.match(value).hasMatch()) continue;
    const long number = value.trimmed().toLong();
    // Only 0 to 0xFFFFFF is taken: "Tornado Warning: 255" gives 255, while "x:-1" or a value above
    // 24 bits leaves the entry as it was.
    if (number < 0 || number > 0xFFFFFF) continue;
    colours[size_t(k)] = FromColourValue(number);
  }
}

QStringList MapColoursLines(const LegendColours& colours) {
  QStringList lines;
  for (size_t k = 0; k < colours.size(); ++k)
    lines << QLatin1String(Legend()[k].name) + QLatin1Char(':') + QString::number(ColourValue(colours[k]));
  return lines;
}

QRgb SnapColour(QRgb colour) {
  // The colour value as six hexadecimal digits: blue, green, red.
  const QString hex = QStringLiteral("%1").arg(ColourValue(colour), 6, 16, QLatin1Char('0')).toUpper();
  // Each two-digit pair is parsed as hex and passed to SnapColorLevel as decimal text, so "FF"
  // goes in as "255". Offset 4 holds red and offset 0 holds blue, which sets the order of the qRgb
  // arguments.
  auto level = [&](int at) { return int(SnapColorLevel(QString::number(HexToLong(hex.mid(at, 2))))); };
  return qRgb(level(4), level(2), level(0));
}

// Compares only the low 24 bits, so the alpha byte is ignored. index is used unchecked and must
// lie within colours.
QStringList SameColourAs(int index, const LegendColours& colours) {
  QStringList names;
  for (size_t k = 0; k < colours.size(); ++k)
    if (int(k) != index && (colours[k] & 0xFFFFFF) == (colours[size_t(index)] & 0xFFFFFF))
      names << QLatin1String(Legend()[k].name);
  return names;
}

int LegendEntryOfColour(QRgb colour, const LegendColours& colours) {
  const QRgb snapped = SnapColour(colour) & 0xFFFFFF;
  // The first entry wins when several snap to the same colour.
  for (size_t k = 0; k < colours.size(); ++k)
    if ((SnapColour(colours[k]) & 0xFFFFFF) == snapped) return int(k);
  return -1;
}

QString MapsFolder() { return platform::programPath(QStringLiteral("Maps")); }
QString MapBordersFile() { return platform::programPath(QStringLiteral("mapborders.ini")); }
QString MapColoursFile() { return platform::programPath(QStringLiteral("mapcolors.ini")); }
QString MapDataFile() { return platform::programPath(QStringLiteral("temp/ActiveWWA.txt")); }

std::optional<QStringList> ReadLines(const QString& path, platform::ReadFailure* failure) {
  const std::optional<QByteArray> bytes = platform::readWholeFile(path, platform::kReadCap, failure);
  if (!bytes) return std::nullopt;
  return LinesOf(*bytes);
}

QStringList LinesOf(const QByteArray& bytes) {
  static const QRegularExpression lineEnd(QStringLiteral("\r\n|\r|\n"));
  // A final line end leaves one empty element, which is removed: "a\r\nb\r\n" gives ["a","b"], but
  // "a\n\n" gives ["a",""].
  QStringList lines = QString::fromLatin1(bytes).split(lineEnd);
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  return lines;
}

namespace {
// The layer files of a state, bottom first, after its code.
constexpr const char* kLayerSuffixes[] = {"_background.gif", "_zone.gif", "_county.gif", "_overlay.gif"};
}  // namespace

std::optional<QString> MissingLayer(const QString& code) {
  // Checked bottom first, so the name returned is the lowest missing layer.
  for (const char* suffix : kLayerSuffixes) {
    const QString name = code + QLatin1String(suffix);
    if (!QFileInfo::exists(MapsFolder() + QLatin1Char('/') + name)) return name;
  }
  return std::nullopt;
}

std::optional<BaseMap> LoadBaseMap(const QString& code, LayerFailure* failed) {
  BaseMap base;
  const std::pair<const char*, QImage*> layers[] = {{kLayerSuffixes[0], &base.background},
                                                    {kLayerSuffixes[1], &base.zone},
                                                    {kLayerSuffixes[2], &base.county},
                                                    {kLayerSuffixes[3], &base.overlay}};
  for (const auto& [suffix, image] : layers) {
    // Read whole first: a named pipe or a device in a layer's place is not read.
    const QString name = code + QLatin1String(suffix);
    platform::ReadFailure failure = platform::ReadFailure::None;
    *image = platform::readPicture(MapsFolder() + QLatin1Char('/') + name, &failure);
    // A read that failed for no file reason means the bytes did not decode as a picture.
    if (image->isNull()) {
      if (failed)
        *failed = {name, failure == platform::ReadFailure::None ? QStringLiteral("not a picture")
                                                                : platform::readFailureText(failure)};
      return std::nullopt;
    }
    *image = image->convertToFormat(QImage::Format_RGB32);
    // A smaller layer is padded with black on the right and bottom, and a larger one is cropped to
    // kWidth by kHeight.
    if (image->size() != QSize(kWidth, kHeight)) {
      // Loaded at the top-left corner without scaling.
      QImage placed(kWidth, kHeight, QImage::Format_RGB32);
      placed.fill(Qt::black);
      for (int y = 0; y < std::min(kHeight, image->height()); ++y)
        for (int x = 0; x < std::min(kWidth, image->width()); ++x) placed.setPixel(x, y, image->pixel(x, y));
      *image = placed;
    }
  }
  // The name files: without them the map has no names; one that is there
  // but cannot be read is logged.
  for (const auto& [file, lines] : {std::pair{"cities.txt", &base.cities}, std::pair{"counties.txt", &base.counties}}) {
    platform::ReadFailure failure = platform::ReadFailure::None;
    *lines = ReadLines(platform::programPath(QLatin1String(file)), &failure).value_or(QStringList());
    // A missing name file gives an empty list without a log entry. Other failures are logged under
    // code 75, and the map still loads.
    if (failure != platform::ReadFailure::None && failure != platform::ReadFailure::Missing)
      LogEvent(QStringLiteral("PlotMap"), 75,
               QStringLiteral("Path/File access error: ") + platform::cannotReadText(QLatin1String(file), failure));
  }
  return base;
}

}  // namespace map

#pragma once
// What the map window keeps besides its drawing: the state menus, the
// legend colours of mapcolors.ini, the snapped colour of a new choice, the
// base map of a state from the Maps folder.

#include <QStringList>
#include <optional>

#include "map/map_plot.h"
#include "platform/file_roads.h"

namespace map {

// "Alabama - AL" ... "Montana - MT", and "Nebraska - NE" ... "Wyoming - WY".
const QStringList& StatesAM();
const QStringList& StatesNW();
// A state item's name ("Alabama") and code ("AL").
QString StateNameOf(const QString& caption);
QString StateCodeOf(const QString& caption);

// mapcolors.ini: line k is entry k's "name:value"; at most 32 lines are
// read, a line whose value is no whole number keeps the entry's colour.
void ReadMapColours(const QStringList& lines, LegendColours& colours);
QStringList MapColoursLines(const LegendColours& colours);

// A chosen colour snapped to the 17 levels of each component.
QRgb SnapColour(QRgb colour);
// The legend names of the other entries that hold the colour.
QStringList SameColourAs(int index, const LegendColours& colours);

// The first legend entry whose colour, snapped, is the colour snapped; -1 for none.
int LegendEntryOfColour(QRgb colour, const LegendColours& colours);

// program folder/Maps, mapborders.ini, mapcolors.ini, cities.txt, counties.txt, temp/ActiveWWA.txt
QString MapsFolder();
QString MapBordersFile();
QString MapColoursFile();
QString MapDataFile();

// The first of the state's four layer files that is not in Maps/ (its base
// maps are not installed), "IA_background.gif"; nullopt when all are there.
std::optional<QString> MissingLayer(const QString& code);

// A layer file of a state that does not load, and why ("not a picture",
// "not a file", "no right to read it").
struct LayerFailure {
  QString layer;  // "IA_zone.gif"
  QString why;
  QString Text() const { return layer + QStringLiteral(": ") + why; }  // "IA_zone.gif: not a file"
};

// The state's four layers and the name files; nullopt when a layer does not
// load, with which and why in failure.  A name file that is there but
// cannot be read is logged.
std::optional<BaseMap> LoadBaseMap(const QString& code, LayerFailure* failure = nullptr);

// The lines of a text file; nullopt when it cannot be read, with why in
// failure (see platform::readWholeFile: a named pipe or a device is not read).
std::optional<QStringList> ReadLines(const QString& path, platform::ReadFailure* failure = nullptr);
// The same for the bytes of a file read: Latin-1 lines ended by CR LF, LF or CR.
QStringList LinesOf(const QByteArray& bytes);

}  // namespace map

/*
 * Supplies fixed pick lists of states, forecast offices and marine areas, reads a county table
 * from a sectioned text file, and edits a location set chosen from that table. CountyTable::Load
 * parses state sections of county lines, with fields at fixed offsets from the first comma, and
 * after a [Marine] header it parses zone lines; it indexes counties by lowercased display text.
 * The listing and find methods then serve LocationEditor. The editor keeps two views in step:
 * display_ holds the chosen county and zone names, and set_ holds their codes plus office and
 * state names with text reference counts in parallel lists. Adding raises an office's and a
 * state's count once per new place, and removing lowers them and drops a code only when no
 * remaining choice still lists it.
 */
#include "location_setup.h"

#include <cmath>

#include "platform/text_file.h"

namespace {

// A linear, case-insensitive search that returns the first match. Office, state and code lists are
// all compared this way, so "de" and "DE" are one entry.
int IndexOfNoCase(const QStringList& list, const QString& text) {
  for (qsizetype i = 0; i < list.size(); ++i)
    if (list[i].compare(text, Qt::CaseInsensitive) == 0) return int(i);
  return -1;
}

bool ContainsNoCase(const QStringList& list, const QString& text) { return IndexOfNoCase(list, text) >= 0; }

}  // namespace

const QStringList& LocationStateList() {
  static const QStringList states = {"Alabama",        "Arizona",       "Arkansas",       "California",
                                     "Colorado",       "Connecticut",   "Delaware",       "District of Columbia",
                                     "Florida",        "Georgia",       "Hawaii",         "Idaho",
                                     "Illinois",       "Indiana",       "Iowa",           "Kansas",
                                     "Kentucky",       "Louisiana",     "Maine",          "Maryland",
                                     "Massachusetts",  "Michigan",      "Minnesota",      "Mississippi",
                                     "Missouri",       "Montana",       "Nebraska",       "Nevada",
                                     "New Hampshire",  "New Jersey",    "New Mexico",     "New York",
                                     "North Carolina", "North Dakota",  "Ohio",           "Oklahoma",
                                     "Oregon",         "Pennsylvania",  "Puerto Rico",    "Rhode Island",
                                     "South Carolina", "South Dakota",  "Tennessee",      "Texas",
                                     "Utah",           "Vermont",       "Virgin Islands", "Virginia",
                                     "Washington",     "West Virginia", "Wisconsin",      "Wyoming"};
  return states;
}

// Each entry begins with the three-letter office code that OfficeListing looks for in county
// lines. The rest of the entry is the text shown.
const QStringList& LocationOfficeList() {
  static const QStringList offices = {"BMX Alabama, Birmingham",
                                      "HUN Alabama, Huntsville",
                                      "MOB Alabama, Mobile",
                                      "FGZ Arizona, Flagstaff",
                                      "PSR Arizona, Pheonix",
                                      "TWC Arizona, Tuscon",
                                      "LZK Arkansas, Little Rock",
                                      "EKA California, Eureka",
                                      "LOX California, Oxnard/Los Angeles",
                                      "STO California, Sacramento",
                                      "SGX California, San Diego",
                                      "MTR California, San Francisco",
                                      "HNX California, San Joaquin Valley",
                                      "BOU Colorado, Denver",
                                      "GJT Colorado, Grand Junction",
                                      "PUB Colorado, Pueblo",
                                      "JAX Florida, Jacksonville",
                                      "KEY Florida, Key West",
                                      "MLB Florida, Melbourne",
                                      "MFL Florida, Miami",
                                      "TAE Florida, Tallahassee",
                                      "TBW Florida, Tampa Bay",
                                      "FFC Georgia, Atlanta",
                                      "HFO Hawaii, Honolulu",
                                      "BOI Idaho, Boise",
                                      "PIH Idaho, Pocatello",
                                      "LOT Illinois, Chicago",
                                      "DVN Iowa/Illinois, Quad Cities",
                                      "ILX Illinois, Lincoln/Springfrield",
                                      "IND Indiana, Indianapolis",
                                      "IWX Indiana, North Webster",
                                      "DMX Iowa, Des Moines",
                                      "DDC Kansas, Dodge City",
                                      "GLD Kansas, Goodland",
                                      "TOP Kansas, Topeka",
                                      "ICT Kansas, Wichita",
                                      "JKL Kentucky, Jackson",
                                      "PAH Kentucky, Paducah",
                                      "LMK Kentucky, Louisville",
                                      "LCH Louisiana, Lake Charles",
                                      "LIX Louisiana, New Orleans",
                                      "SHV Louisiana, Shreveport",
                                      "CAR Maine, Caribou",
                                      "GYX Maine, Portland/Gray",
                                      "BOX Massachusetts, Boston/Taunton",
                                      "APX Michigan, Alpena/Gaylord",
                                      "DTX Michigan, Detroit",
                                      "GRR Michigan, Grand Rapids",
                                      "MQT Michigan, Marquette",
                                      "DLH Minnesota, Duluth",
                                      "MPX Minnesota, Twin Cities",
                                      "JAN Mississippi, Jackson",
                                      "EAX Missouri, Kansas City",
                                      "SGF Missouri, Springfield",
                                      "LSX Missouri, St. Louis",
                                      "BYZ Montana, Billings",
                                      "GGW Montana, Glasgow",
                                      "TFX Montana, Great Falls",
                                      "MSO Montana, Missoula",
                                      "GID Nebraska, Hastings",
                                      "LBF Nebraska, North Platte",
                                      "OAX Nebraska, Omaha/Valley",
                                      "LKN Nevada, Elko",
                                      "VEF Nevada, Las Vegas",
                                      "REV Nevada, Reno",
                                      "ABQ New Mexico, Albuquerque",
                                      "ALY New York, Albany",
                                      "BGM New York, Binghamton",
                                      "BUF New York, Buffalo",
                                      "OKX New York, New York City",
                                      "MHX North Carolina, Newport/Morehead City",
                                      "RAH North Carolina, Raliegh",
                                      "ILM North Carolina, Wilmington",
                                      "BIS North Dakota, Bismarck",
                                      "FGF North Dakota, Fargo/Grand Forks",
                                      "ISN North Dakota, Williston",
                                      "CLE Ohio, Cleveland",
                                      "ILN Ohio, Wilmington",
                                      "OUN Oklahoma, Oklahoma City",
                                      "TSA Oklahoma, Tulsa",
                                      "MFR Oregon, Medford",
                                      "PDT Oregon, Pendleton",
                                      "PQR Oregon, Portland",
                                      "PHI Pennsylvania, Philadelphia",
                                      "PBZ Pennsylvania, Pittsburgh",
                                      "CTP Pennsylvania, State College",
                                      "CAE South Carolina, Columbia",
                                      "CHS South Carolina, Charleston",
                                      "GSP South Carolina, Greenville/Spartanburg",
                                      "ABR South Dakota, Aberdeen",
                                      "UNR South Dakota, Rapid City",
                                      "FSD South Dakota, Sioux Falls",
                                      "MRX Tennessee, Knoxville/Tri-Cities",
                                      "MEG Tennessee, Memphis",
                                      "OHX Tennessee, Nashville",
                                      "AMA Texas, Amarillo",
                                      "EWX Texas, Austin/San Antonio",
                                      "BRO Texas, Brownsville",
                                      "CRP Texas, Corpus Christi",
                                      "FWD Texas, Dallas/Fort Worth",
                                      "EPZ Texas, El Paso",
                                      "HGX Texas, Houston/Galveston",
                                      "LUB Texas, Lubbock",
                                      "MAF Texas, Midland",
                                      "SJT Texas, San Angelo",
                                      "SLC Utah, Salt Lake City",
                                      "BTV Vermont, Burlington",
                                      "RNK Virginia, Blacksburg",
                                      "LWX Virginia, Sterling",
                                      "AKQ Virginia, Wakefield",
                                      "SEW Washington, Seattle",
                                      "OTX Washington, Spokane",
                                      "RLX West Virginia, Charleston",
                                      "GRB Wisconsin, Green Bay",
                                      "ARX Wisconsin, La Crosse",
                                      "MKX Wisconsin, Milwaukee/Sullivan",
                                      "CYS Wyoming, Cheyenne",
                                      "RIW Wyoming, Riverton"};
  return offices;
}

// MarineListing matches these names as prefixes of the section headers in the marine part of the
// table.
const QStringList& MarineAreaList() {
  static const QStringList areas = {
      "Maine",     "New Hampshire", "Massachusetts", "Rhode Island",   "Connecticut",    "New York", "New Jersey",
      "Delaware",  "Maryland",      "Virginia",      "North Carolina", "South Carolina", "Georgia",  "Florida",
      "Alabama",   "Mississippi",   "Louisiana",     "Texas",          "California",     "Oregon",   "Washington",
      "Lake Erie", "Lake Huron",    "Lake Michigan", "Lake Ontario",   "Lake Superior"};
  return areas;
}

// Compares case-sensitively: "HFO" becomes "PHFO", and any other code gets a leading "K", so "BMX"
// gives "KBMX". The result is the office name that the set counts.
QString OfficeId(const QString& office) {
  return office == QLatin1String("HFO") ? QStringLiteral("PHFO") : QStringLiteral("K") + office;
}

// Maps step i of n so the first step reports 0 and the last reports 100. With n = 3, step 1 gives
// 50. With n = 9, step 1 is 12.5 and reports 12. A single item reports 100 at once.
int ProgressPercent(int i, int n) {
  if (n <= 1) return 100;
  return int(std::nearbyint(double(i) * 100.0 / double(n - 1)));  // halves to the even number
}

// --- the county table --------------------------------------------------------

CountyTable CountyTable::Load(const QString& path) {
  CountyTable table;
  const auto lines = platform::readLines(path);
  // A missing or unreadable file gives an empty table.
  if (!lines) return table;
  bool marine = false;
  for (const QString& line : *lines) {
    // A header line opens a section. The first [Marine] header, in any case, switches every later
    // line to zone parsing, and no later header switches back.
    if (line.startsWith(QLatin1Char('['))) {
      if (line.compare(QLatin1String("[Marine]"), Qt::CaseInsensitive) == 0) {
        marine = true;
        continue;
      }
      // The section name is the text between "[" and the first "]".
      const QString name = line.mid(1, line.indexOf(QLatin1Char(']')) - 1);
      (marine ? table.marineSections_ : table.stateSections_).push_back({name, {}});
      continue;
    }
    if (line.isEmpty()) continue;
    if (!marine) {
      // County name, comma, state, comma, office, then ",CODE" groups.
      County c;
      c.line = line;
      const qsizetype comma = line.indexOf(QLatin1Char(','));
      // Example: "Kent,DE,PHI,DEC001,DEZ002" has its comma at 4. That gives display "Kent,DE",
      // office "PHI", and rest ",DEC001,DEZ002", which holds two seven-character groups.
      c.display = line.left(comma + 3);
      c.office = line.mid(comma + 4, 3);
      QString rest = line.mid(comma + 7);
      // Damaged when the line has no name before a comma, has no code groups, or its code text is
      // not a whole number of seven-character groups.
      c.codesValid = comma > 0 && !rest.isEmpty() && rest.size() % 7 == 0;
      for (qsizetype i = 0; i + 7 <= rest.size(); i += 7) {
        // A group that does not start with a comma marks the county damaged, but its six
        // characters are still collected.
        if (rest[i] != QLatin1Char(',')) c.codesValid = false;
        c.codes << rest.mid(i + 1, 6);
      }
      // Lowercased display text maps to the county's index. A later line with the same display
      // replaces the earlier one in this map, so FindCounty returns the last.
      table.byDisplay_.insert(c.display.toLower(), table.counties_.size());
      // Counties before any state header are stored and findable but belong to no state listing.
      if (!table.stateSections_.empty()) table.stateSections_.back().second.push_back(table.counties_.size());
      table.counties_.push_back(std::move(c));
    } else if (line.size() > 14) {
      Zone z;
      z.line = line;
      const qsizetype l = line.size() - 14;
      z.name = line.left(l);
      z.state = line.mid(l + 1, 2);
      z.office = line.mid(l + 4, 3);
      z.code = line.right(6);
      if (!table.marineSections_.empty()) table.marineSections_.back().second.push_back(table.zones_.size());
      table.zones_.push_back(std::move(z));
    }
  }
  return table;
}

// Uses the first section whose header equals the state, ignoring case. The "All of" line heads the
// list unless districtOfColumbia is set. An unknown state gives an empty list, with no "All of"
// line.
QStringList CountyTable::StateListing(const QString& state, bool districtOfColumbia) const {
  QStringList out;
  for (const auto& [name, members] : stateSections_) {
    if (name.compare(state, Qt::CaseInsensitive) != 0) continue;
    if (!districtOfColumbia) out << QStringLiteral("All of ") + state;
    for (size_t k : members) out << counties_[k].display;
    break;
  }
  return out;
}

// Keeps counties whose raw line contains a comma plus the entry's first three characters, so "BMX
// Alabama, Birmingham" selects lines holding ",BMX". Marine zones never appear here.
QStringList CountyTable::OfficeListing(const QString& officeEntry) const {
  QStringList out{QStringLiteral("Entire county warning area")};
  const QString key = QLatin1Char(',') + officeEntry.left(3);
  for (const County& c : counties_)
    if (c.line.contains(key)) out << c.display;
  return out;
}

// The "All of" line is always first, even when no section matches, and only the first matching
// section is listed.
QStringList CountyTable::MarineListing(const QString& area) const {
  QStringList out{QStringLiteral("All of ") + area};
  // The header whose characters after "[" begin with the area's name.
  for (const auto& [name, members] : marineSections_) {
    if (!name.startsWith(area, Qt::CaseInsensitive)) continue;
    for (size_t k : members) out << zones_[k].name;
    break;
  }
  return out;
}

// Lookup ignores case through the lowercased key. The result is null for unknown display text, or
// a pointer into counties_.
const CountyTable::County* CountyTable::FindCounty(const QString& display) const {
  const auto it = byDisplay_.constFind(display.toLower());
  return it == byDisplay_.constEnd() ? nullptr : &counties_[*it];
}

// Exact name in any case, first match; AddMarine finds zones with this.
const CountyTable::Zone* CountyTable::FindZoneNamed(const QString& name) const {
  for (const Zone& z : zones_)
    if (z.name.compare(name, Qt::CaseInsensitive) == 0) return &z;
  return nullptr;
}

// Case-sensitive search of each zone's whole raw line, returning the first line that contains the
// name. RemoveMarine finds zones with this rather than with FindZoneNamed.
const CountyTable::Zone* CountyTable::FindZoneContaining(const QString& name) const {
  for (const Zone& z : zones_)
    if (z.line.contains(name)) return &z;
  return nullptr;
}

// --- changes ---------------------------------------------------------------

namespace {

// A count as the lists keep it: a whole number in decimal text.
std::optional<int> Count(const QString& text) {
  bool ok = false;
  const int v = text.toInt(&ok);
  // Negative or non-numeric text gives nullopt, which makes AddPlace and RemovePlace refuse the
  // whole change. "3" gives 3; "x" and "-1" give nothing.
  return ok && v >= 0 ? std::optional<int>(v) : std::nullopt;
}

}  // namespace

// Both counts are read and checked before either list changes, so a bad count leaves the set
// untouched and fills *why. A name whose count entry is missing reads as empty text and is refused
// too. A new name is appended with "1", and a listed one rises by one. Example: KPHI at "2" plus
// an unlisted DE leaves KPHI at "3" and adds DE at "1".
bool LocationEditor::AddPlace(const QString& office, const QString& state, QString* why) {
  const int o = IndexOfNoCase(set_.offices, office);
  const int s = IndexOfNoCase(set_.states, state);
  const auto oc = o < 0 ? std::optional<int>(0) : Count(set_.officeCounts.value(o));
  const auto sc = s < 0 ? std::optional<int>(0) : Count(set_.stateCounts.value(s));
  if (!oc || !sc) {
    *why = QStringLiteral("a reference count of %1 or %2 is no whole number").arg(office, state);
    return false;
  }
  if (o < 0) {
    set_.offices << office;
    set_.officeCounts << QString::number(*oc + 1);
  } else {
    set_.officeCounts[o] = QString::number(*oc + 1);
  }
  if (s < 0) {
    set_.states << state;
    set_.stateCounts << QString::number(*sc + 1);
  } else {
    set_.stateCounts[s] = QString::number(*sc + 1);
  }
  return true;
}

// Checks both counts before touching either list, as AddPlace does. Example: a state at "1" is
// removed together with its count, and one at "3" drops to "2".
bool LocationEditor::RemovePlace(const QString& office, const QString& state, QString* why) {
  const int o = IndexOfNoCase(set_.offices, office);
  const int s = IndexOfNoCase(set_.states, state);
  const auto oc = o < 0 ? std::optional<int>(0) : Count(set_.officeCounts.value(o));
  const auto sc = s < 0 ? std::optional<int>(0) : Count(set_.stateCounts.value(s));
  if (!oc || !sc) {
    *why = QStringLiteral("a reference count of %1 or %2 is no whole number").arg(office, state);
    return false;
  }
  // An office or state that is not listed changes nothing; one whose count
  // comes to 0 goes with its count.
  auto lower = [](QStringList& names, QStringList& counts, int at, int count) {
    if (at < 0) return;
    if (count - 1 <= 0) {
      names.removeAt(at);
      counts.removeAt(at);
    } else {
      counts[at] = QString::number(count - 1);
    }
  };
  lower(set_.offices, set_.officeCounts, o, *oc);
  lower(set_.states, set_.stateCounts, s, *sc);
  return true;
}

// Looks up each county still in display_.counties. RemoveCounties calls it only after the removed
// county has left that list, so the county's own codes do not keep themselves.
bool LocationEditor::CountyCodeStillNeeded(const QString& code) const {
  for (const QString& d : display_.counties)
    if (const CountyTable::County* c = table_.FindCounty(d))
      if (c->codes.contains(code, Qt::CaseInsensitive)) return true;
  return false;
}

// Matches codes ignoring case across the zones still chosen, after the removed name has already
// left display_.marine.
bool LocationEditor::MarineCodeStillNeeded(const QString& code) const {
  for (const QString& name : display_.marine)
    if (const CountyTable::Zone* z = table_.FindZoneNamed(name))
      if (z->code.compare(code, Qt::CaseInsensitive) == 0) return true;
  return false;
}

// Walks the whole listing but acts only on rows whose flag is true; rows past the end of selected
// count as unselected. Progress is reported for every row, selected or not, and only when there
// are two or more rows.
LocationEditor::Result LocationEditor::AddCounties(const QStringList& listing, const std::vector<bool>& selected,
                                                   const Progress& progress) {
  Result result;
  const int n = int(listing.size());
  for (int i = 0; i < n; ++i) {
    if (size_t(i) < selected.size() && selected[size_t(i)]) {
      const QString& entry = listing[i];
      const CountyTable::County* c = table_.FindCounty(entry);
      QString why;
      if (!c) {
        why = QStringLiteral("not in counties.ini");
      } else if (!c->codesValid) {
        why = QStringLiteral("its codes in counties.ini are damaged");
      } else {
        const QString office = OfficeId(c->office);
        // The state is the display text's last two characters, as "DE" in "Kent,DE".
        const QString state = entry.right(2);
        const bool chosen = ContainsNoCase(display_.counties, entry);
        // An already chosen county skips AddPlace, so its office and state are not counted twice,
        // but its codes are still merged in without duplicates, ignoring case.
        if (chosen || AddPlace(office, state, &why)) {
          if (!chosen) display_.counties << entry;
          for (const QString& code : c->codes)
            if (!ContainsNoCase(set_.countyCodes, code)) set_.countyCodes << code;
          why.clear();
        }
      }
      // Each failure reads "entry: reason". A failed entry leaves both display_ and set_
      // unchanged.
      if (!why.isEmpty()) result.failed << entry + QStringLiteral(": ") + why;
    }
    if (progress && n > 1) progress(ProgressPercent(i, n));
  }
  return result;
}

// Entries not chosen are skipped silently. Counts are lowered before the county leaves the display
// list, and the codes are checked after it has left.
LocationEditor::Result LocationEditor::RemoveCounties(const QStringList& chosen) {
  Result result;
  for (const QString& entry : chosen) {
    const int at = IndexOfNoCase(display_.counties, entry);
    if (at < 0) continue;
    const CountyTable::County* c = table_.FindCounty(entry);
    QString why;
    if (!c) {
      result.failed << entry + QStringLiteral(": not in counties.ini");
      continue;
    }
    if (!RemovePlace(OfficeId(c->office), entry.right(2), &why)) {
      result.failed << entry + QStringLiteral(": ") + why;
      continue;
    }
    display_.counties.removeAt(at);
    // A code goes only when no chosen county still lists it.
    for (const QString& code : c->codes) {
      if (CountyCodeStillNeeded(code)) continue;
      const int k = IndexOfNoCase(set_.countyCodes, code);
      if (k >= 0) set_.countyCodes.removeAt(k);
    }
  }
  return result;
}

// Works like AddCounties for zones found by exact name, taking the office and state from the
// zone's line rather than from the name.
LocationEditor::Result LocationEditor::AddMarine(const QStringList& listing, const std::vector<bool>& selected,
                                                 const Progress& progress) {
  Result result;
  const int n = int(listing.size());
  for (int i = 0; i < n; ++i) {
    if (size_t(i) < selected.size() && selected[size_t(i)]) {
      const QString& name = listing[i];
      const CountyTable::Zone* z = table_.FindZoneNamed(name);
      QString why;
      if (!z) {
        why = QStringLiteral("not in the marine part of counties.ini");
      } else {
        const bool chosen = ContainsNoCase(display_.marine, name);
        if (chosen || AddPlace(OfficeId(z->office), z->state, &why)) {
          // The code is merged without duplicates, ignoring case, even when the zone was already
          // chosen.
          if (!ContainsNoCase(set_.marineCodes, z->code)) set_.marineCodes << z->code;
          if (!chosen) display_.marine << name;
          why.clear();
        }
      }
      if (!why.isEmpty()) result.failed << name + QStringLiteral(": ") + why;
    }
    if (progress && n > 1) progress(ProgressPercent(i, n));
  }
  return result;
}

// Finds the zone by a substring of its line, lowers its office and state counts, removes the name,
// and then drops the code unless another chosen zone shares it.
LocationEditor::Result LocationEditor::RemoveMarine(const QStringList& chosen) {
  Result result;
  for (const QString& name : chosen) {
    const int at = IndexOfNoCase(display_.marine, name);
    if (at < 0) continue;
    const CountyTable::Zone* z = table_.FindZoneContaining(name);
    QString why;
    if (!z) {
      result.failed << name + QStringLiteral(": not in the marine part of counties.ini");
      continue;
    }
    if (!RemovePlace(OfficeId(z->office), z->state, &why)) {
      result.failed << name + QStringLiteral(": ") + why;
      continue;
    }
    display_.marine.removeAt(at);
    if (!MarineCodeStillNeeded(z->code)) {
      const int k = IndexOfNoCase(set_.marineCodes, z->code);
      if (k >= 0) set_.marineCodes.removeAt(k);
    }
  }
  return result;
}

// Clears both views together, every reference count included, so the set starts empty instead of
// lowering each place in turn.
void LocationEditor::RemoveAll() {
  display_.counties.clear();
  set_.countyCodes.clear();
  set_.offices.clear();
  set_.officeCounts.clear();
  display_.marine.clear();
  set_.marineCodes.clear();
  set_.states.clear();
  set_.stateCounts.clear();
}

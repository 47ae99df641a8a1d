// The shipped data files (counties.ini, zones.ini, galecrest.ini, SWR.ini,
// Abbreviations.txt, Audio/warning.wav) checked against the way the program
// reads them, and against the public tables they are built from (copies in
// fixtures/).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

// Both directories come from macros supplied at build time: the shipped files are read under
// kData, and the copies of the public tables under kFixtures.
const std::string kData = GALECREST_SOURCE_DATA_DIR;
const std::string kFixtures = GALECREST_TEST_FIXTURES;

// Reads the whole file as raw bytes, so CR LF pairs survive. A missing file records a failure and
// yields an empty string, which the later checks then report.
std::string readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in.good()) << path;
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Lines of a shipped text file, without their CR LF.
std::vector<std::string> readLines(const std::string& name) {
  // Splits only on the pair CR LF. A last line without one is still kept, a final CR LF adds no
  // empty line, and an empty line between two pairs becomes an empty string. For "A\r\nB\r\n" the
  // result is {"A","B"}.
  const std::string bytes = readBytes(kData + "/" + name);
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = bytes.find("\r\n", start);
    if (end == std::string::npos) end = bytes.size();
    lines.push_back(bytes.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

std::string lower(std::string s) {
  // The cast to unsigned char keeps std::tolower defined for bytes above 0x7f.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// compare clips to the string's length, so a string shorter than the prefix compares unequal
// instead of throwing.
bool startsWith(const std::string& s, const std::string& prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

// Only the first character decides; the closing bracket is checked where counties.ini is parsed.
bool isSection(const std::string& line) { return startsWith(line, "["); }

// A CSV file of the public tables: header row, fields quoted where they hold a comma.
std::vector<std::map<std::string, std::string>> readCsv(const std::string& path) {
  // Each text line is one record, so a quoted field can hold commas but not a line break.
  std::istringstream in(readBytes(path));
  std::vector<std::vector<std::string>> rows;
  std::string line;
  while (std::getline(in, line)) {
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
      const char c = line[i];
      if (quoted) {
        // Inside quotes a doubled quote stands for one literal quote, so "a ""b""" reads as a "b".
        if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
          fields.back() += '"';
          ++i;
        } else if (c == '"') {
          quoted = false;
        } else {
          fields.back() += c;
        }
      } else if (c == '"') {
        quoted = true;
      } else if (c == ',') {
        fields.emplace_back();
      } else {
        fields.back() += c;
      }
    }
    // fields starts with one empty element, so an empty line still gives one empty field.
    rows.push_back(fields);
  }
  std::vector<std::map<std::string, std::string>> out;
  // Row 0 is the header, and each later row becomes a map from column name to value. A row shorter
  // than the header lacks the missing columns, so row.at on them throws; extra fields are dropped.
  // An empty file gives no rows.
  for (size_t r = 1; r < rows.size(); ++r) {
    std::map<std::string, std::string> row;
    for (size_t c = 0; c < rows[0].size() && c < rows[r].size(); ++c) row[rows[0][c]] = rows[r][c];
    out.push_back(row);
  }
  return out;
}

std::vector<std::string> split(const std::string& s, char sep) {
  // Starting with one element means the result always has at least one entry: "" gives {""},
  // "a,,b" gives {"a","","b"}, and a trailing separator gives a trailing empty entry.
  std::vector<std::string> out(1);
  for (char c : s) {
    if (c == sep)
      out.emplace_back();
    else
      out.back() += c;
  }
  return out;
}

// The state list of the location window, in order, with each state's code.
const std::vector<std::pair<std::string, std::string>> kStates = {
    {"Alabama", "AL"},        {"Arizona", "AZ"},       {"Arkansas", "AR"},       {"California", "CA"},
    {"Colorado", "CO"},       {"Connecticut", "CT"},   {"Delaware", "DE"},       {"District of Columbia", "DC"},
    {"Florida", "FL"},        {"Georgia", "GA"},       {"Hawaii", "HI"},         {"Idaho", "ID"},
    {"Illinois", "IL"},       {"Indiana", "IN"},       {"Iowa", "IA"},           {"Kansas", "KS"},
    {"Kentucky", "KY"},       {"Louisiana", "LA"},     {"Maine", "ME"},          {"Maryland", "MD"},
    {"Massachusetts", "MA"},  {"Michigan", "MI"},      {"Minnesota", "MN"},      {"Mississippi", "MS"},
    {"Missouri", "MO"},       {"Montana", "MT"},       {"Nebraska", "NE"},       {"Nevada", "NV"},
    {"New Hampshire", "NH"},  {"New Jersey", "NJ"},    {"New Mexico", "NM"},     {"New York", "NY"},
    {"North Carolina", "NC"}, {"North Dakota", "ND"},  {"Ohio", "OH"},           {"Oklahoma", "OK"},
    {"Oregon", "OR"},         {"Pennsylvania", "PA"},  {"Puerto Rico", "PR"},    {"Rhode Island", "RI"},
    {"South Carolina", "SC"}, {"South Dakota", "SD"},  {"Tennessee", "TN"},      {"Texas", "TX"},
    {"Utah", "UT"},           {"Vermont", "VT"},       {"Virgin Islands", "VI"}, {"Virginia", "VA"},
    {"Washington", "WA"},     {"West Virginia", "WV"}, {"Wisconsin", "WI"},      {"Wyoming", "WY"},
};

// The marine areas in order: a coastal state's code, or the zone prefixes of a lake.
const std::vector<std::pair<std::string, std::set<std::string>>> kMarineAreas = {
    {"Maine", {"ME"}},
    {"New Hampshire", {"NH"}},
    {"Massachusetts", {"MA"}},
    {"Rhode Island", {"RI"}},
    {"Connecticut", {"CT"}},
    {"New York", {"NY"}},
    {"New Jersey", {"NJ"}},
    {"Delaware", {"DE"}},
    {"Maryland", {"MD"}},
    {"Virginia", {"VA"}},
    {"North Carolina", {"NC"}},
    {"South Carolina", {"SC"}},
    {"Georgia", {"GA"}},
    {"Florida", {"FL"}},
    {"Alabama", {"AL"}},
    {"Mississippi", {"MS"}},
    {"Louisiana", {"LA"}},
    {"Texas", {"TX"}},
    {"California", {"CA"}},
    {"Oregon", {"OR"}},
    {"Washington", {"WA"}},
    {"Lake Erie", {"LE", "LC"}},
    {"Lake Huron", {"LH"}},
    {"Lake Michigan", {"LM"}},
    {"Lake Ontario", {"LO", "SL"}},
    {"Lake Superior", {"LS"}},
};

// The office entries of the location window's office list (their first three characters).
const std::vector<std::string> kOfficeList = {
    "BMX", "HUN", "MOB", "FGZ", "PSR", "TWC", "LZK", "EKA", "LOX", "STO", "SGX", "MTR", "HNX", "BOU", "GJT",
    "PUB", "JAX", "KEY", "MLB", "MFL", "TAE", "TBW", "FFC", "HFO", "BOI", "PIH", "LOT", "DVN", "ILX", "IND",
    "IWX", "DMX", "DDC", "GLD", "TOP", "ICT", "JKL", "PAH", "LMK", "LCH", "LIX", "SHV", "CAR", "GYX", "BOX",
    "APX", "DTX", "GRR", "MQT", "DLH", "MPX", "JAN", "EAX", "SGF", "LSX", "BYZ", "GGW", "TFX", "MSO", "GID",
    "LBF", "OAX", "LKN", "VEF", "REV", "ABQ", "ALY", "BGM", "BUF", "OKX", "MHX", "RAH", "ILM", "BIS", "FGF",
    "ISN", "CLE", "ILN", "OUN", "TSA", "MFR", "PDT", "PQR", "PHI", "PBZ", "CTP", "CAE", "CHS", "GSP", "ABR",
    "UNR", "FSD", "MRX", "MEG", "OHX", "AMA", "EWX", "BRO", "CRP", "FWD", "EPZ", "HGX", "LUB", "MAF", "SJT",
    "SLC", "BTV", "RNK", "LWX", "AKQ", "SEW", "OTX", "RLX", "GRB", "ARX", "MKX", "CYS", "RIW",
};

// Builds the four-letter id used as a catalogue section name. "DMX" becomes "KDMX", and "HFO" is
// the one case mapped to "PHFO".
std::string officeId(const std::string& office) { return office == "HFO" ? "PHFO" : "K" + office; }

// The catalogue's section line of an office ("[KDMX]").
std::string officeSection(const std::string& office) {
  std::string section(1, '[');
  section += officeId(office);
  section += ']';
  return section;
}

// One county line of counties.ini: the whole line, the name, the two-letter state, the
// three-letter office, the county code and the zone codes that follow it.
struct CountyLine {
  std::string line, name, state, office, county;
  std::vector<std::string> zones;
  std::string display() const { return name + "," + state; }
};

// One marine zone line; area is the section header it sits under.
struct ZoneLine {
  std::string line, name, state, office, code, area;
};

// counties.ini split into its parts.
struct CountyTable {
  std::vector<std::string> lines;
  std::vector<std::string> headers;                         // every section line, in order, without brackets
  std::map<std::string, std::vector<CountyLine>> counties;  // by state name
  std::vector<ZoneLine> zones;                              // marine part, in file order
  size_t marineLine = 0;                                    // index of "[Marine]"
};

const CountyTable& countyTable() {
  // Built once, on the first call, by a static lambda and shared read-only by every test. Parse
  // failures are reported by whichever test first triggers the build.
  static const CountyTable table = [] {
    CountyTable t;
    t.lines = readLines("counties.ini");
    // A county line is a name that starts with neither "[" nor a comma and holds no comma, then
    // the state, the office, and one or more codes of two letters, C or Z, and three digits. For
    // "Story,IA,DMX,IAC169,IAZ048" the groups are Story, IA, DMX and ",IAC169,IAZ048".
    const std::regex county(R"(([^,\[][^,]*),([A-Z]{2}),([A-Z]{3})((?:,[A-Z]{2}[CZ][0-9]{3})+))");
    // A zone name may contain commas, because .* is followed by the fixed tail of state, office
    // and Z code, which the whole-line match pins to the end.
    const std::regex zone(R"(([^\[].*),([A-Z]{2}),([A-Z]{3}),([A-Z]{2}Z[0-9]{3}))");
    std::string section;
    // Parsing switches from county lines to zone lines at the "[Marine]" header and never switches
    // back.
    bool marine = false;
    for (size_t i = 0; i < t.lines.size(); ++i) {
      const std::string& l = t.lines[i];
      std::smatch m;
      if (isSection(l)) {
        // isSection looks only at the first character, so the closing bracket is required here
        // before it is stripped.
        EXPECT_EQ(l.back(), ']') << l;
        section = l.substr(1, l.size() - 2);
        t.headers.push_back(section);
        if (section == "Marine") {
          marine = true;
          t.marineLine = i;
        }
      } else if (!marine) {
        EXPECT_TRUE(std::regex_match(l, m, county)) << "county line " << l;
        // After a failed regex_match the results are empty, so the line is skipped instead of
        // reading absent groups.
        if (m.empty()) continue;
        CountyLine c{l, m[1], m[2], m[3], "", {}};
        // Group 4 starts with a comma. Dropping it and splitting gives the codes, the first of
        // which is the county: from ",IAC169,IAZ048" the county is IAC169 and the zones are
        // {IAZ048}.
        const std::vector<std::string> codes = split(m[4].str().substr(1), ',');
        c.county = codes.front();
        c.zones.assign(codes.begin() + 1, codes.end());
        // Lines are grouped by the most recent header, so a county line above the first header
        // would land under the empty key.
        t.counties[section].push_back(c);
      } else {
        EXPECT_TRUE(std::regex_match(l, m, zone)) << "zone line " << l;
        if (m.empty()) continue;
        t.zones.push_back({l, m[1], m[2], m[3], m[4], section});
      }
    }
    return t;
  }();
  return table;
}

// The two-letter codes of kStates as a set, used to keep only the location window's states from
// the public tables.
std::set<std::string> stateCodes() {
  std::set<std::string> s;
  for (const auto& [name, code] : kStates) s.insert(code);
  return s;
}

TEST(DataFiles, TextFilesAreAsciiWithCrLfLineEnds) {
  for (const char* name : {"counties.ini", "zones.ini", "galecrest.ini", "Abbreviations.txt"}) {
    SCOPED_TRACE(name);
    const std::string bytes = readBytes(kData + "/" + name);
    // The file must end in CR LF, so it needs at least two bytes.
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n");
    for (size_t i = 0; i < bytes.size(); ++i) {
      const unsigned char c = static_cast<unsigned char>(bytes[i]);
      if (c == '\r') {
        // Each CR must be followed by LF and each LF preceded by CR. Every other byte must be
        // printable ASCII, so a tab or any byte above 0x7e fails.
        ASSERT_TRUE(i + 1 < bytes.size() && bytes[i + 1] == '\n') << "lone CR at " << i;
      } else if (c == '\n') {
        ASSERT_TRUE(i > 0 && bytes[i - 1] == '\r') << "lone LF at " << i;
      } else {
        ASSERT_TRUE(c >= 0x20 && c < 0x7f) << "byte " << int(c) << " at " << i;
      }
    }
  }
}

TEST(CountiesIni, SectionsFollowTheStateListThenTheMarineAreas) {
  const CountyTable& t = countyTable();
  // The expected header order is every state of kStates in its listed order, then "Marine", then
  // every area of kMarineAreas in order.
  std::vector<std::string> expected;
  for (const auto& [name, code] : kStates) expected.push_back(name);
  expected.push_back("Marine");
  for (const auto& [area, codes] : kMarineAreas) expected.push_back(area);
  EXPECT_EQ(t.headers, expected);
  // The marine part starts with the first area's header; every other section has lines.
  ASSERT_LT(t.marineLine + 1, t.lines.size());
  // "[Marine]" must be followed directly by the first area header; this is the only place one
  // header may follow another.
  EXPECT_EQ(t.lines[t.marineLine + 1], "[Maine]");
  for (size_t i = 0; i + 1 < t.lines.size(); ++i) {
    if (isSection(t.lines[i]) && i != t.marineLine) {
      EXPECT_FALSE(isSection(t.lines[i + 1])) << t.lines[i];
    }
  }
  // Together with the loop above, this rules out a section with no lines, including one at the end
  // of the file.
  EXPECT_FALSE(isSection(t.lines.back()));
}

TEST(CountiesIni, CountyLinesAreSortedByCodeWithinTheirState) {
  const CountyTable& t = countyTable();
  for (const auto& [state, code] : kStates) {
    SCOPED_TRACE(state);
    // at throws if a state has no section at all, and the empty check catches a section with no
    // lines.
    const auto& lines = t.counties.at(state);
    ASSERT_FALSE(lines.empty());
    for (size_t i = 0; i < lines.size(); ++i) {
      const CountyLine& c = lines[i];
      EXPECT_EQ(c.state, code) << c.line;
      // A county's code must start with its own state's code and C, as "IAC" for IA.
      EXPECT_EQ(c.county.substr(0, 3), code + "C") << c.line;
      EXPECT_TRUE(std::is_sorted(c.zones.begin(), c.zones.end())) << c.line;
      // On a sorted list, adjacent_find finds any duplicate, so the zones must be strictly
      // ascending.
      EXPECT_EQ(std::adjacent_find(c.zones.begin(), c.zones.end()), c.zones.end()) << c.line;
      for (const std::string& z : c.zones) EXPECT_EQ(z[2], 'Z') << c.line;
      if (i > 0) {
        // Counties must be strictly ascending by code within a state, which also rules out a
        // county listed twice in one state.
        EXPECT_LT(lines[i - 1].county, c.county) << c.line;
      }
    }
  }
}

// The location window lists a state's section, finds a chosen display line as
// the first line that begins with it (Add: exactly; Remove: ignoring case), and
// lists an office as every county line holding a comma and the office.
TEST(CountiesIni, EveryCountyIsFoundByTheLocationWindowsLookups) {
  const CountyTable& t = countyTable();
  const std::vector<std::string>& lines = t.lines;
  std::vector<std::string> lowered;
  for (const std::string& l : lines) lowered.push_back(lower(l));
  std::set<std::string> displays;
  std::set<std::string> offices(kOfficeList.begin(), kOfficeList.end());
  for (const auto& [state, code] : kStates) {
    // State listing: from the top to the section line (ignoring case), then up to the next "[".
    size_t i = 0;
    while (i < lines.size() && lower(lines[i]) != lower("[" + state + "]")) ++i;
    ASSERT_LT(i, lines.size()) << state;
    std::vector<std::string> listed;
    for (++i; i < lines.size() && !isSection(lines[i]); ++i)
      listed.push_back(lines[i].substr(0, lines[i].find(',') + 3));
    std::vector<std::string> expected;
    for (const CountyLine& c : t.counties.at(state)) {
      expected.push_back(c.display());
      offices.insert(c.office);
      // Display lines must be unique ignoring case across all states, since the Remove lookup
      // ignores case.
      EXPECT_TRUE(displays.insert(lower(c.display())).second) << "display line twice: " << c.display();
      const auto add =
          std::find_if(lines.begin(), lines.end(), [&](const std::string& l) { return startsWith(l, c.display()); });
      ASSERT_NE(add, lines.end());
      EXPECT_EQ(*add, c.line);
      const std::string key = lower(c.display());
      const auto remove =
          std::find_if(lowered.begin(), lowered.end(), [&](const std::string& l) { return startsWith(l, key); });
      ASSERT_NE(remove, lowered.end());
      EXPECT_EQ(lines[remove - lowered.begin()], c.line);
    }
    EXPECT_EQ(listed, expected) << state;
  }
  // The office set holds every office of kOfficeList plus every office in use, so an office with
  // no counties must match no line either.
  for (const std::string& office : offices) {
    std::vector<std::string> listed, expected;
    for (size_t i = 0; i < t.marineLine; ++i) {
      // A substring search for ",XXX" across every line above "[Marine]", as the window does. It
      // must find exactly the office's own county lines in file order, so no other field of any
      // line may contain a comma followed by that office's letters.
      if (lines[i].find("," + office) != std::string::npos) listed.push_back(lines[i]);
    }
    for (const auto& [state, code] : kStates) {
      for (const CountyLine& c : t.counties.at(state)) {
        if (c.office == office) expected.push_back(c.line);
      }
    }
    EXPECT_EQ(listed, expected) << office;
  }
}

TEST(CountiesIni, ListsEveryCountyWithTheZonesOfTheCorrelationTable) {
  const CountyTable& t = countyTable();
  const std::set<std::string> wanted = stateCodes();
  std::map<std::string, std::string> stateOfFips;
  std::set<std::string> expectedCounties;
  for (const auto& row : readCsv(kFixtures + "/counties.csv")) {
    // Each county row maps its state FIPS code to the state's letters; these are used below to
    // turn five-digit FIPS codes into county codes.
    stateOfFips[row.at("state_fips")] = row.at("state");
    if (wanted.count(row.at("state"))) expectedCounties.insert(row.at("ugc"));
  }
  std::map<std::string, std::set<std::string>> expectedZones;
  std::istringstream correlation(readBytes(kFixtures + "/zone_county.txt"));
  std::string row;
  size_t rows = 0;
  while (std::getline(correlation, row)) {
    const std::vector<std::string> f = split(row, '|');  // STATE|ZONE|FIPS
    ASSERT_EQ(f.size(), 3u) << row;
    // A FIPS code's first two digits give the state and the rest give the county number. If "19"
    // maps to IA, then "19169" becomes IAC169. at throws on a state FIPS code absent from
    // counties.csv.
    const std::string county = stateOfFips.at(f[2].substr(0, 2)) + "C" + f[2].substr(2);
    if (!wanted.count(county.substr(0, 2))) continue;
    // The zone code is the state letters, Z and the zone number: IA and 048 give IAZ048.
    expectedZones[county].insert(f[0] + "Z" + f[1]);
    // A county that appears only in the correlation table is still expected in counties.ini.
    expectedCounties.insert(county);
    ++rows;
  }
  // A lower bound on matched rows, so an empty or truncated fixture cannot pass vacuously.
  EXPECT_GT(rows, 4000u);
  std::set<std::string> listed;
  for (const auto& [state, lines] : t.counties) {
    for (const CountyLine& c : lines) {
      EXPECT_TRUE(listed.insert(c.county).second) << "county twice: " << c.county;
      // operator[] yields an empty set for a county with no correlation rows, so such a county
      // must list no zones.
      EXPECT_EQ(std::set<std::string>(c.zones.begin(), c.zones.end()), expectedZones[c.county]) << c.line;
    }
  }
  // Equality in both directions: no county is missing and none is extra.
  EXPECT_EQ(listed, expectedCounties);
}

TEST(CountiesIni, CountyNamesAndOfficesComeFromTheCountyTable) {
  // Deliberate differences from the table: whole-county names where the table
  // names a part, and offices that forecast most of a county shared by two.
  const std::map<std::string, std::string> renamed = {
      {"HIC001", "Hawaii"}, {"HIC003", "Honolulu"}, {"HIC007", "Kauai"}, {"HIC009", "Maui"}, {"FLC087", "Monroe"},
  };
  const std::map<std::string, std::string> reassigned = {{"FLC087", "KEY"}, {"CAC109", "STO"}};
  std::map<std::string, std::map<std::string, std::string>> table;
  for (const auto& row : readCsv(kFixtures + "/counties.csv")) table[row.at("ugc")] = row;
  for (const auto& [state, lines] : countyTable().counties) {
    for (const CountyLine& c : lines) {
      SCOPED_TRACE(c.line);
      ASSERT_TRUE(table.count(c.county));
      const auto& row = table.at(c.county);
      // Names must match the table exactly, except for the listed renames.
      EXPECT_EQ(c.name, renamed.count(c.county) ? renamed.at(c.county) : row.at("name"));
      EXPECT_EQ(c.office, reassigned.count(c.county) ? reassigned.at(c.county) : row.at("cwa"));
      const std::vector<std::string> all = split(row.at("cwa_all"), ' ');
      // Even a reassigned office must be one of those the table lists in its space-separated
      // cwa_all field.
      EXPECT_NE(std::find(all.begin(), all.end(), c.office), all.end());
    }
  }
}

TEST(CountiesIni, MarineZoneLinesAreTheNameAndFourteenCharacters) {
  const CountyTable& t = countyTable();
  std::set<std::string> codes;
  std::string previousArea, previousCode;
  for (const ZoneLine& z : t.zones) {
    SCOPED_TRACE(z.line);
    // The 14 characters after the name are ",XX,XXX,XXZ000": a comma, two state letters, a comma,
    // three office letters, a comma and a six-character code.
    EXPECT_EQ(z.line.size(), z.name.size() + 14);
    EXPECT_EQ(z.line.substr(z.name.size() + 1, 2), z.state);
    EXPECT_EQ(z.line.substr(z.name.size() + 4, 3), z.office);
    EXPECT_EQ(z.line.substr(z.line.size() - 6), z.code);
    // Marine zone codes must be unique across all areas, not just within one.
    EXPECT_TRUE(codes.insert(z.code).second);
    // Ascending order is required only within an area; the first zone of each area starts afresh.
    if (z.area == previousArea) {
      EXPECT_LT(previousCode, z.code);
    }
    previousArea = z.area;
    previousCode = z.code;
    const auto area =
        std::find_if(kMarineAreas.begin(), kMarineAreas.end(), [&](const auto& a) { return a.first == z.area; });
    ASSERT_NE(area, kMarineAreas.end());
    // A lake's zones by their prefix, a coastal state's by the state of the line.
    EXPECT_TRUE(area->second.count(startsWith(z.area, "Lake ") ? z.code.substr(0, 2) : z.state));
  }
}

// Listing an area finds its header as the first line after "[Marine]" whose
// characters 2 on spell the area; Add takes the first zone line whose name is
// the entry (ignoring case), Remove the first that contains it.
TEST(CountiesIni, EveryMarineZoneIsFoundByTheLocationWindowsLookups) {
  const CountyTable& t = countyTable();
  const std::vector<std::string>& lines = t.lines;
  for (const auto& [area, codes] : kMarineAreas) {
    size_t i = t.marineLine + 1;
    while (i < lines.size() && lower(lines[i].substr(1, area.size())) != lower(area)) ++i;
    ASSERT_LT(i, lines.size()) << area;
    EXPECT_EQ(lines[i], "[" + area + "]");
    std::vector<std::string> listed, expected;
    // Dropping the fixed 14-character tail leaves the zone's name.
    for (++i; i < lines.size() && !isSection(lines[i]); ++i) listed.push_back(lines[i].substr(0, lines[i].size() - 14));
    for (const ZoneLine& z : t.zones) {
      if (z.area == area) expected.push_back(z.name);
    }
    EXPECT_EQ(listed, expected) << area;
  }
  // The zone lines after "[Marine]", without headers, in file order; both lookups search this
  // list.
  std::vector<std::string> zoneLines;
  for (size_t i = t.marineLine + 1; i < lines.size(); ++i) {
    if (!isSection(lines[i])) zoneLines.push_back(lines[i]);
  }
  for (const ZoneLine& z : t.zones) {
    SCOPED_TRACE(z.line);
    const auto add = std::find_if(zoneLines.begin(), zoneLines.end(), [&](const std::string& l) {
      // Add compares the whole name, ignoring case.
      return lower(l.substr(0, l.size() - 14)) == lower(z.name);
    });
    ASSERT_NE(add, zoneLines.end());
    EXPECT_EQ(*add, z.line);
    const auto remove = std::find_if(zoneLines.begin(), zoneLines.end(),
                                     [&](const std::string& l) { return l.find(z.name) != std::string::npos; });
    ASSERT_NE(remove, zoneLines.end());
    EXPECT_EQ(*remove, z.line);
    for (const std::string& other : zoneLines) {
      if (other != z.line) {
        // A stronger rule than the Remove check needs: no other zone line contains this name, even
        // ignoring case, wherever it sits.
        EXPECT_EQ(lower(other).find(lower(z.name)), std::string::npos) << "inside " << other;
      }
    }
  }
}

TEST(CountiesIni, ListsTheCoastalAndGreatLakesZonesOfTheMarineAreas) {
  std::map<std::string, std::string> expected;  // code -> issuing office
  for (const auto& row : readCsv(kFixtures + "/marine_zones.csv")) {
    const std::string prefix = row.at("prefix");
    // Coastal prefixes are kept except for zones issued by SJU; every zone with a lake prefix is
    // kept.
    const bool coastal = prefix == "AN" || prefix == "AM" || prefix == "GM" || prefix == "PZ";
    const bool lakes = prefix == "LE" || prefix == "LC" || prefix == "LH" || prefix == "LM" || prefix == "LO" ||
                       prefix == "SL" || prefix == "LS";
    if ((coastal && row.at("wfo") != "SJU") || lakes) expected[row.at("ugc")] = row.at("wfo");
  }
  std::map<std::string, std::string> listed;
  for (const ZoneLine& z : countyTable().zones) listed[z.code] = z.office;
  // Comparing the maps checks both that the codes match exactly and that each zone's office
  // matches the table's.
  EXPECT_EQ(listed, expected);
}

TEST(ZonesIni, NamesEveryZoneOfTheCountyTableByCode) {
  std::set<std::string> used;
  std::map<std::string, std::string> marineNames;
  for (const auto& [state, lines] : countyTable().counties) {
    // used collects every zone a county line or marine line refers to. zones.ini must name exactly
    // these, plus the fixture's marine zones.
    for (const CountyLine& c : lines) used.insert(c.zones.begin(), c.zones.end());
  }
  for (const ZoneLine& z : countyTable().zones) {
    used.insert(z.code);
    marineNames[z.code] = z.name;
  }
  // Each line is a name with no leading "[" and no comma, then a comma and a zone code.
  const std::regex zone(R"(([^,\[][^,]*),([A-Z]{2}Z[0-9]{3}))");
  std::set<std::string> named;
  std::string previous;
  for (const std::string& line : readLines("zones.ini")) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(line, m, zone)) << line;
    const std::string code = m[2];
    // previous starts empty, which sorts below any code, so the first line always passes. After
    // that, codes must be strictly ascending, which also rules out duplicates.
    EXPECT_LT(previous, code) << line;
    previous = code;
    named.insert(code);
    if (marineNames.count(code)) {
      const std::string shown = marineNames.at(code);
      // The name shown for a marine zone in counties.ini is either the zones.ini name or that name
      // with " (CODE)" appended.
      EXPECT_TRUE(shown == m[1].str() || shown == m[1].str() + " (" + code + ")") << line;
    }
  }
  // Every marine zone is named, also those of no marine area of the location
  // window (Hawaii, Alaska, Puerto Rico): their offices' warnings name them.
  for (const auto& row : readCsv(kFixtures + "/marine_zones.csv")) used.insert(row.at("ugc"));
  EXPECT_EQ(named, used);
  // Spot checks that zones outside the location window's areas are named.
  EXPECT_TRUE(named.count("PHZ110") && named.count("PKZ710") && named.count("AMZ712"));
}

// --- galecrest.ini ---

// Product kinds of an office section, one line per local alarm row (the two watch rows share one).
const std::vector<std::string> kOfficeProducts = {"TOR", "SVR", "SVS", "WCN", "FFW", "FFS", "FFA", "FLW", "FLS", "NPW",
                                                  "SPS", "HWO", "CEM", "SMW", "MWS", "CFW", "WSW", "HLS", "LSR", "NOW"};

// The program's naming tables: identifiers and the stored name they give, in alarm-row order.
using NamingTable = std::vector<std::pair<std::string, std::vector<std::string>>>;
// Each row pairs a stored name with the identifiers that map to it; the row's position is its
// alarm row.
const NamingTable kNational = {
    {"SELMKC", {"WWUS20", "SELWNSUS"}},
    {"SAWMKC", {"WWUS30", "SAWWNSUS"}},
    {"WOUWNS", {"WOUS64", "WOUWNSUS"}},
    {"SWOMCD", {"SWOWKCUS", "SWOWNSUS"}},
    {"SWODY1", {"ACUS01", "DY1ONEUS", "SWODY1US"}},
    {"SWODY2", {"ACUS02", "DY2TWOUS", "SWODY2US"}},
    {"SWODY3", {"ACUS03", "DY3THRUS", "SWODY3US"}},
    {"PWOMKC", {"WWUS36", "PWOMKCUS", "PWOWNSUS"}},
    {"STAHRY", {"WWUS60", "NWUS22", "STAHRYUS"}},
};
const NamingTable kTropical = {
    {"ATLBUL",
     {"WTNT31", "WTNT32", "WTNT33", "WTNT34", "WTNT35", "WTNT61", "WTNT51", "WONT41", "HAPT31US", "HAPT32US",
      "HAPT33US", "HAPT34US", "HAPT35US", "HAPT61US", "HADDS1US", "TCET51US"}},
    {"ATLFCST",
     {"WTNT21", "WTNT22", "WTNT23", "WTNT24", "WTNT25", "HAFT21US", "HAFT22US", "HAFT23US", "HAFT24US", "HAFT25US"}},
    {"ATLDISC",
     {"WTNT41", "WTNT42", "WTNT43", "WTNT44", "WTNT45", "HADT41US", "HADT42US", "HADT43US", "HADT44US", "HADT45US"}},
    {"ATLSTRIKE",
     {"WTNT71", "WTNT72", "WTNT73", "WTNT74", "WTNT75", "HAAT71US", "HAAT72US", "HAAT73US", "HAAT74US", "HAAT75US"}},
    {"ATLTWO", {"ABNT20", "HAWTWOUS", "HAWT20US"}},
    {"ATLTWD", {"HATTWDUS", "HATT20US"}},
    {"EPACBUL",
     {"WTPZ31", "WTPZ32", "WTPZ33", "WTPZ34", "WTPZ35", "WTPZ61", "HEPZ31US", "HEPZ32US", "HEPZ33US", "HEPZ34US",
      "HEPZ35US", "HEPZ61US"}},
    {"EPACFCST",
     {"WTPZ21", "WTPZ22", "WTPZ23", "WTPZ24", "WTPZ25", "HEFZ21US", "HEFZ22US", "HEFZ23US", "HEFZ24US", "HEFZ25US"}},
    {"EPACDISC",
     {"WTPZ41", "WTPZ42", "WTPZ43", "WTPZ44", "WTPZ45", "HEDZ41US", "HEDZ42US", "HEDZ43US", "HEDZ44US", "HEDZ45US"}},
    {"EPACTWO", {"ABPZ20", "HEWZ20US"}},
    {"EPACTWD", {"AXPZ20", "HETNHCUS"}},
};

// Returns the name of the first row listing id, or an empty string if no row does.
std::string storedName(const NamingTable& table, const std::string& id) {
  for (const auto& [name, ids] : table) {
    if (std::find(ids.begin(), ids.end(), id) != ids.end()) return name;
  }
  return "";
}

// Lines after the whole-line section header, as the national and tropical cycles read them.
std::vector<std::string> catalogueSection(const std::vector<std::string>& lines, const std::string& header,
                                          size_t count) {
  // Only a line equal to the whole header counts.
  const auto at = std::find(lines.begin(), lines.end(), header);
  EXPECT_NE(at, lines.end()) << header;
  // Returns empty when the header is missing or fewer than count lines follow it. With the header
  // at index 5 of 10 lines, end minus at is 5, so 4 lines follow and a count of 5 returns empty.
  if (at == lines.end() || lines.end() - at <= static_cast<std::ptrdiff_t>(count)) return {};
  return std::vector<std::string>(at + 1, at + 1 + count);
}

TEST(GalecrestIni, HasAnOfficeSectionForEveryOfficeOfTheCountyTable) {
  std::set<std::string> expected;
  for (const auto& [state, lines] : countyTable().counties) {
    for (const CountyLine& c : lines) expected.insert(officeSection(c.office));
  }
  // Marine zone offices count too, which gives sections to offices outside the state list.
  for (const ZoneLine& z : countyTable().zones) expected.insert(officeSection(z.office));
  EXPECT_TRUE(expected.count("[KSJU]"));
  EXPECT_TRUE(expected.count("[PHFO]"));

  const std::vector<std::string> lines = readLines("galecrest.ini");
  std::set<std::string> sections;
  for (const std::string& l : lines) {
    // Every section line except the two EMWIN ones must be an office section, with none missing
    // and none extra.
    if (isSection(l) && l != "[EMWIN National Text]" && l != "[EMWIN Tropical Products]") sections.insert(l);
  }
  EXPECT_EQ(sections, expected);
  // The warning check takes the first line whose characters 2 to 5 are the office id.
  for (const std::string& section : expected) {
    const std::string id = section.substr(1, 4);
    const auto first = std::find_if(lines.begin(), lines.end(),
                                    [&](const std::string& l) { return l.size() >= 5 && l.substr(1, 4) == id; });
    ASSERT_NE(first, lines.end()) << id;
    // So no line above an office's section, including a product line, may carry that id in
    // characters 2 to 5.
    EXPECT_EQ(*first, section);
  }
}

TEST(GalecrestIni, OfficeLinesCarryTheOfficeAndTheEmwinIdentifierInAlarmRowOrder) {
  std::map<std::string, std::string> emwinState;  // office id -> two-letter state of its EMWIN names
  for (const auto& row : readCsv(kFixtures + "/emwin_wfo_state.csv"))
    emwinState[officeId(row.at("wfo"))] = row.at("suffix");
  const std::vector<std::string> lines = readLines("galecrest.ini");
  const std::regex identifier("[A-Z0-9]{8}");
  size_t sections = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (!isSection(lines[i]) || startsWith(lines[i], "[EMWIN")) continue;
    ++sections;
    const std::string id = lines[i].substr(1, 4);
    // The office's three letters are the id without its first letter: KOUN gives OUN.
    const std::string office = id.substr(1);
    ASSERT_TRUE(emwinState.count(id)) << id;
    // Requires all product rows to exist after the section line before they are read.
    ASSERT_LE(i + kOfficeProducts.size(), lines.size() - 1) << id;
    for (size_t row = 0; row < kOfficeProducts.size(); ++row) {
      const std::string& l = lines[i + 1 + row];
      SCOPED_TRACE(l);
      // The AWIPS id is the product kind plus the office. TOR and OUN give TOROUN, and with id
      // KOUN and suffix OK the full line is "TOROUN,KOUN,TOROUNOK".
      const std::string awips = kOfficeProducts[row] + office;
      // 6 + 1 + 4 + 1 + 8 = 20 characters.
      ASSERT_EQ(l.size(), 20u);
      EXPECT_EQ(l.substr(0, 6), awips);
      EXPECT_EQ(l.substr(7, 4), id);                          // characters 8 to 11
      EXPECT_EQ(l.substr(12, 8), awips + emwinState.at(id));  // characters 13 to 20
      EXPECT_TRUE(std::regex_match(l.substr(12, 8), identifier));
    }
    // The row after the last product kind must be the next section header.
    EXPECT_TRUE(isSection(lines[i + 1 + kOfficeProducts.size()]));
  }
  // A floor on the number of office sections, so a truncated file cannot pass.
  EXPECT_GT(sections, 100u);
  for (const auto& [line, id] : std::vector<std::pair<std::string, std::string>>{{"TOROUN,KOUN,TOROUNOK", "KOUN"},
                                                                                 {"SVRLWX,KLWX,SVRLWXDC", "KLWX"}}) {
    EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line;
  }
  // No line but a section line reads as an office's section line.
  for (const std::string& l : lines) {
    if (l.size() >= 5 && !isSection(l)) {
      // The lookup reads characters 2 to 5 of any line, so no other line may spell a known id
      // there.
      EXPECT_FALSE(emwinState.count(l.substr(1, 4))) << l;
    }
  }
}

TEST(GalecrestIni, NationalAndTropicalIdentifiersAreKnownToTheNamingTables) {
  const std::vector<std::string> lines = readLines("galecrest.ini");
  const std::vector<std::string> national = catalogueSection(lines, "[EMWIN National Text]", kNational.size());
  ASSERT_EQ(national.size(), kNational.size());
  for (size_t row = 0; row < national.size(); ++row) {
    // The first eight characters of each national row are its identifier; a shorter row fails the
    // size check.
    const std::string id = national[row].substr(0, 8);
    EXPECT_EQ(id.size(), 8u) << national[row];
    EXPECT_EQ(storedName(kNational, id), kNational[row].first) << national[row];
  }
  const std::vector<std::string> tropical = catalogueSection(lines, "[EMWIN Tropical Products]", kTropical.size());
  ASSERT_EQ(tropical.size(), kTropical.size());
  for (size_t row = 0; row < tropical.size(); ++row) {
    const std::string& l = tropical[row];
    SCOPED_TRACE(l);
    // A tropical row is a run of 9-character slots, each an 8-character identifier and one
    // separator, so its length is a multiple of 9.
    ASSERT_EQ(l.size() % 9, 0u);
    for (size_t slot = 0; slot < l.size(); slot += 9)
      EXPECT_EQ(storedName(kTropical, l.substr(slot, 8)), kTropical[row].first);
    // Every kind still issued has an identifier; the strike probabilities are gone.
    EXPECT_EQ(l.empty(), kTropical[row].first == "ATLSTRIKE");
  }
  // The tropical rows end the file.
  EXPECT_EQ(lines.back(), tropical.back());
}

// --- Abbreviations.txt ---

std::vector<std::pair<std::string, std::string>> abbreviations() {
  // Blank and "#" lines are skipped. Only the first comma splits, so a replacement may itself
  // contain commas.
  std::vector<std::pair<std::string, std::string>> out;
  for (const std::string& l : readLines("Abbreviations.txt")) {
    if (l.empty() || l.front() == '#') continue;
    const size_t comma = l.find(',');
    EXPECT_NE(comma, std::string::npos) << l;
    if (comma != std::string::npos) out.emplace_back(l.substr(0, comma), l.substr(comma + 1));
  }
  return out;
}

// The pager compression: each line in turn replaces every occurrence of its
// text, ignoring case.
std::string abbreviate(std::string text) {
  // Entries apply in file order, and each call rereads the file through abbreviations(). lower
  // keeps the string's length, so positions found in the lowered copy are valid in text.
  for (const auto& [from, to] : abbreviations()) {
    size_t at = 0;
    while ((at = lower(text).find(lower(from), at)) != std::string::npos) {
      text.replace(at, from.size(), to);
      // The search resumes after the inserted text, so an entry never rescans its own replacement.
      at += to.size();
    }
  }
  return text;
}

TEST(AbbreviationsTxt, LongerPhrasesComeFirstAndNoReplacementIsTouchedAgain) {
  const auto table = abbreviations();
  ASSERT_GT(table.size(), 20u);
  std::set<std::string> seen;
  for (size_t i = 0; i < table.size(); ++i) {
    const auto& [from, to] = table[i];
    SCOPED_TRACE(from);
    EXPECT_FALSE(from.empty());
    EXPECT_NE(from.front(), ' ');
    EXPECT_NE(from.back(), ' ');
    EXPECT_FALSE(to.empty());
    // Every replacement must be shorter than what it replaces.
    EXPECT_LT(to.size(), from.size());
    EXPECT_TRUE(seen.insert(lower(from)).second);
    if (i > 0) {
      // Phrase lengths never increase down the file, so a longer phrase runs before any shorter
      // one it contains.
      EXPECT_GE(table[i - 1].first.size(), from.size());
    }
    // No phrase may occur, ignoring case, in its own replacement or in any earlier entry's, so
    // once an entry has run, no later entry rewrites its output.
    for (size_t j = 0; j <= i; ++j)
      EXPECT_EQ(lower(table[j].second).find(lower(from)), std::string::npos) << "in " << table[j].second;
  }
}

TEST(AbbreviationsTxt, ShortensPagerTexts) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Severe Thunderstorm Warning", "SVR TSTM WRNG"},
      {"The National Weather Service in Norman has issued", "The NWS in Norman has issued"},
      {"winds of 60 miles per hour and quarter size hail", "winds of 60 MPH and quarter size hail"},
      {"Flash Flooding is expected through this evening", "Flash FLDG is EXPD THRU this EVE"},
      {"northwestern Cleveland County", "NWRN Cleveland CNTY"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(abbreviate(text), expected) << text;
}

// --- SWR.ini ---

// A roundup's EMWIN name is its AWIPS id (the "RWR" category and the
// office's letters) followed by the two-letter state that the catalogue
// gives the office that sends it, as the Montana roundup's RWRMTMT (RWRMT
// from Great Falls, MT): the state of the office named in the header's WMO
// heading, not the region's.
TEST(SwrIni, EachRoundupIdEndsWithTheEmwinStateOfItsOffice) {
  std::map<std::string, std::string> emwinState;  // station (KTFX) -> state of its EMWIN names
  for (const auto& row : readCsv(kFixtures + "/emwin_wfo_state.csv"))
    emwinState[row.at("station_id")] = row.at("suffix");
  // The groups are the section name, "RWR" with the office letters, the two-letter state, and the
  // four-letter station of the heading in parentheses.
  const std::regex header(R"(\[([^\]]+)\] (RWR[A-Z0-9]{2,3})([A-Z]{2}) *\(ASUS4[0-9] ([A-Z]{4})\))");
  size_t sections = 0;
  for (const std::string& line : readLines("SWR.ini")) {
    if (!isSection(line)) continue;
    ++sections;
    SCOPED_TRACE(line);
    std::smatch m;
    ASSERT_TRUE(std::regex_match(line, m, header));
    // For a five-character id such as RWRMT, the tail is the 7-character RWRMTMT, a space, "(",
    // six heading characters, a space, four station letters and ")", 21 characters in all. With a
    // three-letter office part the id is one longer, and no space precedes "(".
    ASSERT_EQ(line.size() - line.find("RWR"), 21u) << "the id and the heading are the last 21 characters";
    ASSERT_TRUE(emwinState.count(m[4])) << "the heading's office sends EMWIN products";
    // The trailing state must be the EMWIN suffix of the station in the heading.
    EXPECT_EQ(m[3], emwinState.at(m[4]));
  }
  EXPECT_EQ(sections, 59u);
}

// --- Audio/warning.wav ---

uint32_t le32(const std::string& b, size_t at) {
  // Little-endian: the first byte is the lowest.
  return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16 |
         uint32_t(uint8_t(b[at + 3])) << 24;
}
// Bytes 0x40 and 0x1F give 0x1F40, which is 8000.
uint16_t le16(const std::string& b, size_t at) { return uint16_t(uint8_t(b[at]) | uint8_t(b[at + 1]) << 8); }

TEST(WarningWav, IsAShortMonoPcmTone) {
  const std::string b = readBytes(kData + "/Audio/warning.wav");
  ASSERT_GT(b.size(), 44u);
  EXPECT_LT(b.size(), 200u * 1024u);
  EXPECT_EQ(b.substr(0, 4), "RIFF");
  EXPECT_EQ(b.substr(8, 4), "WAVE");
  // The RIFF size field counts everything after the first 8 bytes.
  EXPECT_EQ(le32(b, 4), b.size() - 8);
  uint16_t format = 0, channels = 0, bits = 0;
  uint32_t rate = 0, dataSize = 0;
  size_t data = 0;
  // Chunks start after the 12-byte RIFF header. Each is an id, a size and its body, padded to an
  // even length.
  for (size_t at = 12; at + 8 <= b.size();) {
    const std::string id = b.substr(at, 4);
    const uint32_t size = le32(b, at + 4);
    if (id == "fmt ") {
      format = le16(b, at + 8);
      channels = le16(b, at + 10);
      rate = le32(b, at + 12);
      // A byte rate of twice the sample rate holds for mono 16-bit samples.
      EXPECT_EQ(le32(b, at + 16), rate * 2);  // bytes per second
      bits = le16(b, at + 22);
    } else if (id == "data") {
      data = at + 8;
      dataSize = size;
    }
    // An odd-sized chunk is followed by one pad byte.
    at += 8 + size + (size & 1);
  }
  EXPECT_EQ(format, 1);
  EXPECT_EQ(channels, 1);
  EXPECT_EQ(bits, 16);
  EXPECT_GE(rate, 8000u);
  EXPECT_LE(rate, 22050u);
  ASSERT_GT(data, 0u);
  ASSERT_LE(data + dataSize, b.size());
  // Two bytes per sample: 44100 data bytes at 11025 Hz last 2 seconds.
  const double seconds = double(dataSize) / (rate * 2.0);
  EXPECT_GE(seconds, 1.0);
  EXPECT_LE(seconds, 6.0);
  int peak = 0;
  // Samples are read as signed 16-bit values, and only whole samples inside the data chunk are
  // visited.
  for (size_t at = data; at + 1 < data + dataSize; at += 2) peak = std::max(peak, std::abs(int(int16_t(le16(b, at)))));
  EXPECT_GT(peak, 8000);
}

}  // namespace

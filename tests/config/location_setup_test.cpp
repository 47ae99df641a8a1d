// The location set-up's table logic: listings of the county table by state,
// office and marine area, and the adds and removes that keep the user's
// offices, states, counts and codes consistent.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QSet>
#include <map>

#include "config/location_setup.h"
#include "support/test_env.h"

using testing_support::writeFile;

namespace {

// A small county table: two states, a county of an office in another state,
// two counties sharing a zone code, Honolulu, the District of Columbia, two
// marine areas.
const QByteArray kTable =
    "[District of Columbia]\r\n"
    "District of Columbia,DC,LWX,DCC001,DCZ001\r\n"
    "[Hawaii]\r\n"
    "Honolulu,HI,HFO,HIC003,HIZ005\r\n"
    "[Oklahoma]\r\n"
    "Cleveland,OK,OUN,OKC027,OKZ025\r\n"
    "Comanche,OK,OUN,OKC031,OKZ033\r\n"
    "Tulsa,OK,TSA,OKC143,OKZ060\r\n"
    "Twin,OK,OUN,OKC998,OKZ025\r\n"
    "[Texas]\r\n"
    "Hardeman,TX,OUN,TXC197,TXZ083\r\n"
    "Broken,TX,OUN,TXC999,TXZ9\r\n"
    "[Marine]\r\n"
    "[New York]\r\n"
    "Long Island Sound East of New Haven CT/Port Jefferson NY,NY,OKX,ANZ330\r\n"
    "Peconic and Gardiners Bays,NY,OKX,ANZ340\r\n"
    "[Lake Erie]\r\n"
    "Lake Erie open waters from Ripley to Buffalo NY,NY,BUF,LEZ040\r\n";

// State lives in set and display, not in the editor: Editor() builds a new editor over them on
// each call, and the changes accumulate across calls.
class LocationSetupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // SetUp writes the small table to counties.ini under the test root and loads it; the ASSERT
    // stops the test if the write fails.
    ASSERT_TRUE(writeFile(env.root() + "/counties.ini", kTable));
    table = CountyTable::Load(env.root() + "/counties.ini");
  }
  LocationEditor Editor() { return LocationEditor(set, display, table); }
  testing_support::ScopedProgramEnv env;
  CountyTable table;
  LocationSet set;
  LocationDisplayLines display;
};

TEST_F(LocationSetupTest, Listings) {
  // The state is matched regardless of case, and the heading repeats the name as passed ("All of
  // oklahoma"), followed by one "county,state" line per county in file order.
  EXPECT_EQ(table.StateListing("oklahoma", false),
            QStringList({"All of oklahoma", "Cleveland,OK", "Comanche,OK", "Tulsa,OK", "Twin,OK"}));
  // With the second argument true, no "All of" heading is produced.
  EXPECT_EQ(table.StateListing("District of Columbia", true), QStringList({"District of Columbia,DC"}));
  // An unknown state yields an empty list, heading included.
  EXPECT_TRUE(table.StateListing("Alaska", false).isEmpty());
  // Every county of every state that names the office, in file order.
  EXPECT_EQ(table.OfficeListing("OUN Oklahoma, Oklahoma City"),
            QStringList(
                {"Entire county warning area", "Cleveland,OK", "Comanche,OK", "Twin,OK", "Hardeman,TX", "Broken,TX"}));
  // Marine listings give bare zone names under an "All of" heading; Lake Erie's single zone plus
  // the heading makes two.
  EXPECT_EQ(table.MarineListing("New York"),
            QStringList({"All of New York", "Long Island Sound East of New Haven CT/Port Jefferson NY",
                         "Peconic and Gardiners Bays"}));
  EXPECT_EQ(table.MarineListing("Lake Erie").size(), 2);
  // OfficeId prefixes the three letters: HFO gets "P", OUN gets "K".
  EXPECT_EQ(OfficeId("HFO"), "PHFO");
  EXPECT_EQ(OfficeId("OUN"), "KOUN");

  // The fixed lists.
  EXPECT_EQ(LocationStateList().size(), 52);
  EXPECT_EQ(LocationStateList()[kDistrictOfColumbiaEntry], "District of Columbia");
  EXPECT_EQ(LocationStateList().indexOf("Virgin Islands") + 1, LocationStateList().indexOf("Virginia"));
  EXPECT_FALSE(LocationStateList().contains("Alaska"));
  // Each of the 118 offices begins with a three-capital-letter id and a space, as OfficeListing's
  // argument does.
  EXPECT_EQ(LocationOfficeList().size(), 118);
  EXPECT_EQ(LocationOfficeList()[0], "BMX Alabama, Birmingham");
  EXPECT_EQ(LocationOfficeList()[23], "HFO Hawaii, Honolulu");
  EXPECT_EQ(LocationOfficeList()[117], "RIW Wyoming, Riverton");
  for (const QString& e : LocationOfficeList())
    EXPECT_TRUE(QRegularExpression("^[A-Z]{3} ").match(e).hasMatch()) << e.toStdString();
  EXPECT_EQ(MarineAreaList().size(), 26);
  // The percent for position i of n entries is i*100/(n-1), rounded half to even: 1 of 3 gives 50,
  // 1 of 5 gives 25, 1 of 9 gives 12.5, which rounds to 12.
  EXPECT_EQ(ProgressPercent(1, 3), 50);
  EXPECT_EQ(ProgressPercent(1, 5), 25);
  EXPECT_EQ(ProgressPercent(1, 9), 12) << "12.5 to the even number";
}

TEST_F(LocationSetupTest, AddAndRemoveKeepCountsAndCodes) {
  // One county gives its office id, a count of 1, its state, and its county and zone codes.
  EXPECT_TRUE(Editor().AddCounties({"Cleveland,OK"}).ok());
  EXPECT_EQ(set.offices, QStringList({"KOUN"}));
  EXPECT_EQ(set.officeCounts, QStringList({"1"}));
  EXPECT_EQ(set.states, QStringList({"OK"}));
  EXPECT_EQ(set.countyCodes, QStringList({"OKC027", "OKZ025"}));
  // "cleveland,ok" matches the chosen Cleveland regardless of case and is skipped, so KOUN counts
  // 2 (Cleveland, Comanche) rather than 3; the display keeps the case first added.
  EXPECT_TRUE(Editor().AddCounties({"Comanche,OK", "cleveland,ok", "Honolulu,HI"}).ok());
  EXPECT_EQ(set.offices, QStringList({"KOUN", "PHFO"}));
  EXPECT_EQ(set.officeCounts, QStringList({"2", "1"}));
  EXPECT_EQ(set.stateCounts, QStringList({"2", "1"}));
  EXPECT_EQ(display.counties, QStringList({"Cleveland,OK", "Comanche,OK", "Honolulu,HI"}));

  // A marine zone counts for its office and state like a county.
  EXPECT_TRUE(Editor().AddMarine({"Peconic and Gardiners Bays", "Peconic and Gardiners Bays"}).ok());
  // The zone named twice counts once, adding KOKX and NY at the ends of the parallel lists.
  EXPECT_EQ(set.offices, QStringList({"KOUN", "PHFO", "KOKX"}));
  EXPECT_EQ(set.states, QStringList({"OK", "HI", "NY"}));
  EXPECT_EQ(set.marineCodes, QStringList({"ANZ340"}));

  // KOUN drops to 1; PHFO reaches 0 and leaves both offices and officeCounts; Cleveland's two
  // codes go.
  EXPECT_TRUE(Editor().RemoveCounties({"Cleveland,OK", "Honolulu,HI"}).ok());
  EXPECT_EQ(set.offices, QStringList({"KOUN", "KOKX"}));
  EXPECT_EQ(set.officeCounts, QStringList({"1", "1"}));
  EXPECT_EQ(set.countyCodes, QStringList({"OKC031", "OKZ033"}));
  // Removing the last marine zone drops KOKX as well.
  EXPECT_TRUE(Editor().RemoveMarine({"Peconic and Gardiners Bays"}).ok());
  EXPECT_EQ(set.offices, QStringList({"KOUN"}));
  EXPECT_TRUE(set.marineCodes.isEmpty());

  // RemoveAll returns the set and the display lines to their default-constructed values.
  Editor().RemoveAll();
  EXPECT_EQ(set, LocationSet());
  EXPECT_EQ(display, LocationDisplayLines());
}

// Two chosen counties list the zone OKZ025: removing one keeps the code
// while the other still needs it.
TEST_F(LocationSetupTest, ASharedCodeStaysWhileAChosenCountyListsIt) {
  // Twin's zone OKZ025 is already listed by Cleveland, so it is stored once: three codes, not
  // four.
  ASSERT_TRUE(Editor().AddCounties({"Cleveland,OK", "Twin,OK"}).ok());
  EXPECT_EQ(set.countyCodes, QStringList({"OKC027", "OKZ025", "OKC998"}));
  // OKZ025 stays because Twin still lists it; only Cleveland's county code goes.
  ASSERT_TRUE(Editor().RemoveCounties({"Cleveland,OK"}).ok());
  EXPECT_EQ(set.countyCodes, QStringList({"OKZ025", "OKC998"}));
  ASSERT_TRUE(Editor().RemoveCounties({"Twin,OK"}).ok());
  EXPECT_TRUE(set.countyCodes.isEmpty());
}

// An entry that cannot be taken is named, changes nothing, and the others go on.
TEST_F(LocationSetupTest, FailingEntriesAreNamedAndLeaveNoHalfChange) {
  // Entries are handled one by one: Nowhere is not in the table, and Broken's row is reported as
  // damaged, and neither leaves a trace, so Oklahoma alone counts 2 and no TX appears.
  const LocationEditor::Result add = Editor().AddCounties({"Cleveland,OK", "Nowhere,OK", "Broken,TX", "Tulsa,OK"});
  EXPECT_EQ(add.failed,
            QStringList({"Nowhere,OK: not in counties.ini", "Broken,TX: its codes in counties.ini are damaged"}));
  EXPECT_EQ(display.counties, QStringList({"Cleveland,OK", "Tulsa,OK"}));
  EXPECT_EQ(set.offices, QStringList({"KOUN", "KTSA"}));
  EXPECT_EQ(set.states, QStringList({"OK"}));
  EXPECT_EQ(set.stateCounts, QStringList({"2"}));

  // A count that is no number (a hand-edited galecrest.cfg).
  set.officeCounts[0] = "x";
  const LocationEditor::Result remove = Editor().RemoveCounties({"Cleveland,OK", "Tulsa,OK"});
  ASSERT_EQ(remove.failed.size(), 1);
  EXPECT_TRUE(remove.failed[0].startsWith("Cleveland,OK: "));
  EXPECT_EQ(display.counties, QStringList({"Cleveland,OK"}));
  EXPECT_EQ(set.offices, QStringList({"KOUN"}));
  EXPECT_EQ(set.states, QStringList({"OK"}));
  EXPECT_EQ(set.stateCounts, QStringList({"1"}));
  EXPECT_EQ(set.countyCodes, QStringList({"OKC027", "OKZ025"}));
}

// The selection vector parallels the listing; the unselected heading still gets a progress call,
// so five positions report 0, 25, 50, 75 and 100 while four counties are added.
TEST_F(LocationSetupTest, ProgressCoversEveryPositionOfTheListing) {
  const QStringList listing = table.StateListing("Oklahoma", false);
  std::vector<bool> selected(size_t(listing.size()), true);
  selected[0] = false;
  QList<int> seen;
  Editor().AddCounties(listing, selected, [&](int p) { seen << p; });
  EXPECT_EQ(seen, QList<int>({0, 25, 50, 75, 100}));
  EXPECT_EQ(display.counties.size(), 4);
}

// --- the shipped table -----------------------------------------------------

// What the lists must hold for the chosen display lines.
void ExpectConsistent(const LocationSet& set, const LocationDisplayLines& display, const CountyTable& table,
                      const std::string& what) {
  // Rebuilds from the display lines alone what the set must hold: use counts per office and per
  // state, plus the distinct county and marine codes.
  std::map<QString, int> offices, states;
  QSet<QString> county, marine;
  for (const QString& d : display.counties) {
    // ASSERT inside a void helper returns only from the helper; the calling test continues.
    const CountyTable::County* c = table.FindCounty(d);
    ASSERT_NE(c, nullptr) << what;
    ++offices[OfficeId(c->office)];
    // A county line ends in its two-letter state ("Cleveland,OK" gives "OK"); marine zones take
    // the state from their table record.
    ++states[d.right(2)];
    for (const QString& code : c->codes) county.insert(code);
  }
  for (const QString& name : display.marine) {
    const CountyTable::Zone* z = table.FindZoneNamed(name);
    ASSERT_NE(z, nullptr) << what;
    ++offices[OfficeId(z->office)];
    ++states[z->state];
    marine.insert(z->code);
  }
  // The names and their counts are parallel lists and must match in length before being paired.
  ASSERT_EQ(set.offices.size(), set.officeCounts.size()) << what;
  ASSERT_EQ(set.states.size(), set.stateCounts.size()) << what;
  std::map<QString, int> listedOffices, listedStates;
  // toInt gives 0 for a count that is not a number, so such a count appears as a mismatch rather
  // than an error.
  for (qsizetype i = 0; i < set.offices.size(); ++i) listedOffices[set.offices[i]] = set.officeCounts[i].toInt();
  for (qsizetype i = 0; i < set.states.size(); ++i) listedStates[set.states[i]] = set.stateCounts[i].toInt();
  EXPECT_EQ(listedOffices, offices) << what;
  EXPECT_EQ(listedStates, states) << what;
  // Set equality alone would hide a repeat; the size check below proves that no code is listed
  // twice.
  EXPECT_EQ(QSet<QString>(set.countyCodes.begin(), set.countyCodes.end()), county) << what;
  EXPECT_EQ(set.countyCodes.size(), county.size()) << what << ": no code twice";
  EXPECT_EQ(QSet<QString>(set.marineCodes.begin(), set.marineCodes.end()), marine) << what;
  EXPECT_EQ(set.marineCodes.size(), marine.size()) << what;
}

// Runs each sequence against the shipped table and checks after every step that nothing failed and
// that the lists still agree with the display.
TEST(LocationSetupShipped, AnySequenceOfAddsAndRemovesKeepsTheInvariants) {
  testing_support::ScopedProgramEnv env;
  const CountyTable table = CountyTable::Load(QStringLiteral(GALECREST_SOURCE_DATA_DIR "/counties.ini"));
  ASSERT_FALSE(table.Empty());
  // mid(1) drops the heading line so only real places are passed.
  const QStringList oklahoma = table.StateListing("Oklahoma", false).mid(1);
  const QStringList oun = table.OfficeListing("OUN Oklahoma, Oklahoma City").mid(1);
  const QStringList newYork = table.MarineListing("New York").mid(1);
  ASSERT_FALSE(oklahoma.isEmpty());
  ASSERT_FALSE(newYork.isEmpty());
  enum Op { AddC, RemoveC, AddM, RemoveM, All };
  const struct {
    const char* what;
    std::vector<std::pair<Op, QStringList>> steps;
  } sequences[] = {
      {"a state, then an office that overlaps it", {{AddC, oklahoma}, {AddC, oun}}},
      {"an office, half of it removed", {{AddC, oun}, {RemoveC, oun.mid(0, oun.size() / 2)}}},
      {"counties and marine zones of one office",
       {{AddC, table.OfficeListing("OKX New York, New York City").mid(1)},
        {AddM, newYork},
        {RemoveC, table.OfficeListing("OKX New York, New York City").mid(1)}}},
      {"the same places twice, in another case",
       {{AddC, oklahoma.mid(0, 5)}, {AddC, QStringList({oklahoma[0].toUpper(), oklahoma[1].toLower()})}}},
      {"removing what was never chosen", {{AddC, oklahoma.mid(0, 3)}, {RemoveC, oklahoma.mid(3, 3)}}},
      {"marine zones added and removed", {{AddM, newYork}, {RemoveM, newYork.mid(1)}, {AddM, newYork.mid(0, 2)}}},
      {"everything, then nothing", {{AddC, oklahoma}, {AddM, newYork}, {All, {}}, {AddC, oun.mid(0, 2)}}},
      {"Honolulu and the District of Columbia",
       {{AddC, table.StateListing("Hawaii", false).mid(1)},
        {AddC, table.StateListing("District of Columbia", true)},
        {RemoveC, table.StateListing("Hawaii", false).mid(1, 1)}}},
  };
  // Each sequence starts from an empty set and display with its own editor.
  for (const auto& sequence : sequences) {
    LocationSet set;
    LocationDisplayLines display;
    LocationEditor editor(set, display, table);
    for (const auto& [op, entries] : sequence.steps) {
      // The All step leaves result default-constructed, and the check below expects that to count
      // as ok.
      LocationEditor::Result result;
      switch (op) {
        case AddC:
          result = editor.AddCounties(entries);
          break;
        case RemoveC:
          result = editor.RemoveCounties(entries);
          break;
        case AddM:
          result = editor.AddMarine(entries);
          break;
        case RemoveM:
          result = editor.RemoveMarine(entries);
          break;
        case All:
          editor.RemoveAll();
          break;
      }
      EXPECT_TRUE(result.ok()) << sequence.what << ": " << result.failed.join("; ").toStdString();
      ExpectConsistent(set, display, table, sequence.what);
    }
  }
  // Honolulu's office id.
  LocationSet set;
  LocationDisplayLines display;
  // mid(1, 1) takes Hawaii's first county alone, whose office must come out with the "P" prefix.
  LocationEditor(set, display, table).AddCounties(table.StateListing("Hawaii", false).mid(1, 1));
  EXPECT_EQ(set.offices, QStringList({"PHFO"}));
}

}  // namespace

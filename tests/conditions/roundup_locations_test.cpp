// The location table: the shipped SWR.ini, its reading rules, the panels'
// region and location handlers and the METAR page.
#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include "conditions/conditions_panel.h"
#include "conditions/roundup_locations.h"
#include "platform/message_box.h"
#include "platform/program_folder.h"
#include "shell/neighbours.h"
#include "support/test_env.h"

using testing_support::writeFile;

namespace {

// Reads the SWR.ini shipped with the source. A failed read adds a failure and gives an empty list.
QStringList Shipped() {
  const std::optional<QStringList> lines = ReadRoundupTable(QStringLiteral(GALECREST_SOURCE_DATA_DIR "/SWR.ini"));
  EXPECT_TRUE(lines.has_value());
  return lines.value_or(QStringList());
}

TEST(RoundupTable, EveryRegionFindsItsOwnSectionOfWellFormedLines) {
  const QStringList lines = Shipped();
  QStringList headers;
  for (const QString& line : lines)
    if (line.startsWith('[')) headers << line;
  // The shipped table has exactly 59 section headers. Region i of ConditionsRegions is matched
  // against header i, so the two lists must keep the same order.
  ASSERT_EQ(headers.size(), 59);
  for (int i = 0; i < ConditionsRegions().size(); ++i) {
    SCOPED_TRACE(ConditionsRegions()[i].toStdString());
    // The first header that contains the region is the region's own, in list order.
    EXPECT_TRUE(headers[i].startsWith("[" + ConditionsRegions()[i] + "]")) << headers[i].toStdString();
    // Each region's section must have a product id of RWR plus four or five capitals or digits,
    // and at least three locations.
    const std::optional<RoundupSection> section = FindRoundupSection(lines, ConditionsRegions()[i]);
    ASSERT_TRUE(section.has_value());
    EXPECT_TRUE(QRegularExpression("^RWR[A-Z0-9]{4,5}$").match(section->productId).hasMatch())
        << section->productId.toStdString();
    EXPECT_GE(section->locations.size(), 3);
  }
  EXPECT_EQ(FindRoundupSection(lines, "Montana")->productId, "RWRMTMT");
  // Two regions can share one product.
  EXPECT_EQ(FindRoundupSection(lines, "Saskatchewan")->productId, "RWRMTMT");
  EXPECT_TRUE(FindRoundupSection(lines, "Montana")->locations.contains("Kalispell"));
  // A region whose name lies inside another's ("Virginia/DC" and "West Virginia", "Mexico" and
  // "New Mexico") still finds its own section.
  EXPECT_NE(FindRoundupSection(lines, "Virginia/DC")->productId, FindRoundupSection(lines, "West Virginia")->productId);
  EXPECT_NE(FindRoundupSection(lines, "Mexico")->productId, FindRoundupSection(lines, "New Mexico")->productId);

  // The set is cleared at each header, so a name may repeat across sections, but not within one,
  // ignoring case.
  QSet<QString> seen;
  QString region;
  for (const QString& line : lines) {
    if (line.startsWith('[')) {
      region = line;
      seen.clear();
      continue;
    }
    SCOPED_TRACE(line.toStdString());
    // A location line has five comma fields: the listed name, the name as the roundup prints it
    // (at most 14 characters), the station, the latitude and the longitude. The station field is
    // not checked here.
    const QStringList f = line.split(',');
    ASSERT_EQ(f.size(), 5);
    EXPECT_FALSE(f[0].isEmpty());
    EXPECT_FALSE(f[1].isEmpty());
    EXPECT_LE(f[1].size(), 14);
    EXPECT_FALSE(seen.contains(f[0].toLower())) << "listed twice";
    seen.insert(f[0].toLower());
    bool okLat = false, okLon = false;
    const double lat = f[3].toDouble(&okLat), lon = f[4].toDouble(&okLon);
    EXPECT_TRUE(okLat && okLon);
    EXPECT_TRUE(lat > 10 && lat < 72);
    EXPECT_TRUE(lon > -180 && lon < -50);
    // The location is found where the region's list shows it.
    const QString regionText = region.mid(1, region.indexOf(']') - 1);
    const LocationSearch found = FindRoundupLocation(lines, regionText, f[0]);
    ASSERT_TRUE(found.location.has_value());
    EXPECT_EQ(found.location->roundupName, f[1]);
  }
}

TEST(RoundupTable, TheRealRoundupsNamesAreTheirsAsPrinted) {
  const QStringList lines = Shipped();
  // Looking up "KALISPELL" finds the entry listed as "Kalispell", so the lookup ignores case.
  const LocationSearch kalispell = FindRoundupLocation(lines, "Montana", "KALISPELL");
  ASSERT_TRUE(kalispell.location.has_value());
  EXPECT_EQ(kalispell.location->roundupName, "Kalispell");
  const std::optional<RoundupSection> washington = FindRoundupSection(lines, "Washington");
  ASSERT_TRUE(washington.has_value());
  bool everett = false;
  for (const QString& location : washington->locations)
    everett |= FindRoundupLocation(lines, "Washington", location).location->roundupName == "EVERETT";
  EXPECT_TRUE(everett);
}

// A small table that shows the reading rules.
const char* kTable =
    "[Kansas] RWRKSKS (ASUS43 KTOP)\r\n"
    "Topeka,TOPEKA,KTOP,39.0686,-95.6264\r\n"
    "No Station,NOSTATION,,38.5,-97.5\r\n"
    "Short Lat,SHORTLAT,KXXX,0,-98.25\r\n"
    "Bad Lat,BADLAT,KYYY,north,-98.0\r\n"
    "[Arkansas] RWRARAR (ASUS44 KLZK)\r\n"
    "Little Rock,LITTLE ROCK,KLIT,34.7294,-92.2243\r\n"
    "[Last] RWRLSTL (ASUS45 KXXX)\r\n"
    "One,ONE,KONE,40.1,-100.1\r\n"
    "Two,TWO,KTWO,40.2,-100.2\r\n";

class PanelChoiceTest : public ::testing::Test {
 protected:
  // Writes the small table where the program looks for it and collects each message box's text
  // instead of showing it. It then clears both panels' names and shows their METAR buttons, so
  // each test starts from the same panels.
  void SetUp() override {
    ASSERT_TRUE(writeFile(RoundupTablePath(), kTable));
    platform::setMessageHandler([this](const QString& t, const QString&, platform::MsgIcon) { messages << t; });
    for (int i = 0; i < 2; ++i) {
      Panel(i).location = Panel(i).roundupName = Panel(i).metarStation = QString();
      Panel(i).cmdMETARVisible = true;
    }
  }
  void TearDown() override { platform::setMessageHandler({}); }
  testing_support::ScopedProgramEnv env;
  QStringList messages;
};

TEST_F(PanelChoiceTest, ARegionListsItsLocationsAndAHeaderEndsTheList) {
  // ChooseRegion returns the section's location names in file order, up to the next header, and
  // records the section's product id.
  EXPECT_EQ(ChooseRegion(0, "Kansas"), (QStringList{"Topeka", "No Station", "Short Lat", "Bad Lat"}));
  EXPECT_EQ(LastRoundupPlace().productId, "RWRKSKS");
  EXPECT_EQ(ChooseRegion(1, "Last"), (QStringList{"One", "Two"})) << "the file's last section, to its end";
  EXPECT_EQ(LastRoundupPlace().productId, "RWRLSTL");
  EXPECT_EQ(ChooseRegion(1, "Arkansas"), QStringList{"Little Rock"});
  EXPECT_EQ(LastRoundupPlace().productId, "RWRARAR") << "a seven-character id, trimmed";
}

TEST_F(PanelChoiceTest, ALocationIsReadIntoThePanelsGlobals) {
  ConditionsPanel& panel = Panel(0);
  panel.lblWeather = " Sunny";
  panel.imgWxGraphic = {66, true};
  panel.imgMoon = 40;
  // The location keeps the text as typed, while the roundup name and station come from the table
  // line found.
  ChooseLocation(0, "Kansas", "topeka");
  EXPECT_EQ(Panel(0).location, "topeka");
  EXPECT_EQ(Panel(0).roundupName, "TOPEKA");
  EXPECT_EQ(Panel(0).metarStation, "KTOP");
  EXPECT_DOUBLE_EQ(LastRoundupPlace().latitude, 39.0686);
  EXPECT_DOUBLE_EQ(LastRoundupPlace().longitude, -95.6264);
  // A new choice empties the texts and hides the weather picture, but not the moon.
  EXPECT_TRUE(panel.lblWeather.isEmpty()) << "a new choice empties the panel";
  EXPECT_FALSE(panel.imgWxGraphic.visible);
  EXPECT_EQ(panel.imgMoon, 40) << "the moon stays";
  EXPECT_TRUE(panel.cmdMETARVisible);

  ChooseLocation(0, "Kansas", "No Station");
  // An empty station field hides the METAR button.
  EXPECT_FALSE(panel.cmdMETARVisible);
  ChooseLocation(0, "Kansas", "Short Lat");
  EXPECT_TRUE(panel.cmdMETARVisible);
  // The 38.5 is the latitude of "No Station", chosen just before. Reading "Short Lat" keeps it
  // because its latitude field is one character.
  EXPECT_DOUBLE_EQ(LastRoundupPlace().latitude, 38.5) << "a one-character latitude keeps the old one";
  EXPECT_DOUBLE_EQ(LastRoundupPlace().longitude, -98.25);

  // A latitude that is no number ends the reading: the fields read so far stay.
  panel.lblWeather = " Sunny";
  ChooseLocation(0, "Kansas", "Bad Lat");
  EXPECT_EQ(Panel(0).roundupName, "BADLAT");
  EXPECT_DOUBLE_EQ(LastRoundupPlace().longitude, -98.25);
  // The panel is not emptied when reading stops at a bad latitude, and the longitude stays -98.25
  // from "Short Lat".
  EXPECT_EQ(panel.lblWeather, " Sunny");

  // The next header ends the search; the file's last line is found.
  ChooseLocation(0, "Kansas", "Little Rock");
  EXPECT_EQ(Panel(0).roundupName, "BADLAT") << "the Arkansas header ends the search";
  ChooseLocation(1, "Last", "Two");
  EXPECT_EQ(Panel(1).roundupName, "TWO");
}

TEST_F(PanelChoiceTest, ARegionWithoutASectionAndAMissingTable) {
  ChooseLocation(0, "Kansas", "No Station");
  ConditionsPanel& panel = Panel(0);
  panel.lblTemp = " 45";
  // A region with no section gives an empty list, not nullopt, and still empties the panel.
  EXPECT_EQ(ChooseRegion(0, "Nebraska"), QStringList());
  EXPECT_TRUE(panel.lblTemp.isEmpty());
  ChooseLocation(0, "Nebraska", "");
  EXPECT_FALSE(panel.cmdMETARVisible) << "the previous station's visibility stays";

  // With the table gone, ChooseRegion gives nullopt. ChooseLocation keeps the typed location but
  // sets no roundup name. Each of the two calls shows one message.
  ASSERT_TRUE(QFile::remove(RoundupTablePath()));
  EXPECT_EQ(ChooseRegion(0, "Kansas"), std::nullopt);
  ChooseLocation(1, "Kansas", "Topeka");
  EXPECT_EQ(Panel(1).location, "Topeka");
  EXPECT_TRUE(Panel(1).roundupName.isEmpty());
  ASSERT_EQ(messages.size(), 2);
  EXPECT_TRUE(messages[0].startsWith("Looks like you deleted SWR.ini. That was NOT smart. Please email "));
  EXPECT_TRUE(messages[0].contains(" for a new copy or go to "));
}

TEST_F(PanelChoiceTest, TheMetarPageOfTheStation) {
  Panel(1).metarStation = "KRDU";
  // The page is built from the panel's station: here the station fills both the q and stn values.
  const QUrl page = MetarPage(1);
  EXPECT_EQ(page.path(), "/uswx/text.php");
  EXPECT_EQ(page.query(), "q=KRDU&stn=KRDU&h=24");
  Panel(1).metarStation = "K&X";
  EXPECT_EQ(MetarPage(1).query(QUrl::FullyEncoded), "q=K%26X&stn=K%26X&h=24") << "the station cannot add to the query";
}

}  // namespace

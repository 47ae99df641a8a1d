// Area names for a product's codes, from the shipped tables and from small
// tables that show the switch between them.
#include <gtest/gtest.h>

#include <QFile>

#include "platform/program_folder.h"
#include "shell/log.h"
#include "support/test_env.h"
#include "warnings/county_zone.h"
#include "warnings/ugc_codes.h"

namespace {

// Each test starts from copies of the shipped counties.ini and zones.ini in the program folder,
// and names gathers every name GetCountyZone finds.
class CountyZoneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // QFile::copy leaves an existing file as it is, so a test that wants its own tables writes
    // them after SetUp.
    for (const char* f : {"counties.ini", "zones.ini"})
      QFile::copy(QStringLiteral(GALECREST_SOURCE_DATA_DIR "/") + f, platform::programPath(f));
  }
  // file is a copy here, so when GetCountyZone switches tables, the caller's path stays as it was.
  QString Names(const QStringList& codes, QString file) { return GetCountyZone(codes, file, &names); }
  QString Path(const char* name) { return platform::programPath(name); }
  testing_support::ScopedProgramEnv env;
  QStringList names;
};

TEST_F(CountyZoneTest, NamesFromTheShippedTables) {
  struct Case {
    const char* what;
    QStringList codes;
    const char* file;
    const char* names;
  } cases[] = {
      {"counties in file order", {"ILC031", "ILC043"}, "counties.ini", "Cook, DuPage."},
      {"counties in the other order", {"ILC043", "ILC031"}, "counties.ini", "DuPage, Cook."},
      {"codes of two states, unsorted", {"TXC197", "ILC043", "ILC031"}, "counties.ini", "Hardeman, DuPage, Cook."},
      {"zones", {"OKZ036", "TXZ083"}, "zones.ini", "Jackson, Hardeman."},
      {"a county code while looking in zones.ini", {"OKZ036", "ILC031"}, "zones.ini", "Jackson, Cook."},
      {"a marine zone", {"ANZ530"}, "zones.ini", "Chesapeake Bay north of Pooles Island MD."},
      // Honolulu's special marine warnings name Hawaii's marine zones.
      {"Hawaii's marine zones", {"PHZ110", "PHZ112"}, "zones.ini", "Kauai Northwest Waters, Kauai Leeward Waters."},
      {"a whole state", {"ILZALL", "ILC031"}, "counties.ini", "Entire State, Cook."},
      {"no codes", {}, "counties.ini", ""},
  };
  // The names follow the order of the codes, not the order of the tables, and each code's kind
  // picks its table whatever file is passed.
  for (const Case& c : cases) EXPECT_EQ(Names(c.codes, Path(c.file)), c.names) << c.what;
}

TEST_F(CountyZoneTest, SwitchesToTheTableOfTheCodesKind) {
  testing_support::writeFile(Path("counties.ini"), "[Illinois]\r\nCook,IL,LOT,ILC031\r\n");
  testing_support::writeFile(Path("zones.ini"), "Lake Michigan south of Wilmette,LMZ740\r\nCentral Cook,ILZ104\r\n");
  QString file = Path("counties.ini");
  // ILC031 is found in counties.ini; ILZ104 switches the lookup to zones.ini, where LMZ740 is
  // found as well.
  EXPECT_EQ(GetCountyZone({"ILC031", "ILZ104", "LMZ740"}, file),
            "Cook, Central Cook, Lake Michigan south of Wilmette.");
  EXPECT_EQ(file, Path("zones.ini")) << "the caller sees the switch";
}

TEST_F(CountyZoneTest, ACodeInNeitherTableEndsWithNothing) {
  // Verbose logging writes the failed lookup to the log file read below.
  gVerboseLog = true;
  // ILZ999 is looked for in zones.ini and found in neither table, so the whole result is empty.
  EXPECT_EQ(Names({"ILC031", "ILZ999"}, Path("counties.ini")), "");
  gVerboseLog = false;
  EXPECT_EQ(names, QStringList({"Cook"})) << "names found so far stay";
  const QString log = QString::fromUtf8(testing_support::readFile(LogFilePath()));
  EXPECT_TRUE(log.contains("Verbose Logging in Function: GetCZ at "));
  EXPECT_TRUE(log.contains("Could not access zone/county ILZ999 in filename: " + Path("zones.ini")));
  // A table that can't be read gives the empty string too.
  EXPECT_EQ(Names({"ILC031"}, Path("missing.ini")), "");
}

}  // namespace

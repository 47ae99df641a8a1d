// The product browser's catalogue: the regions and their category sets,
// listing a category out of small EMWIN.ini files and out of the shipped
// one, what a list line retrieves, and the stored Internet tick.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QSet>

#include "library/product_catalogue.h"
#include "platform/registry.h"
#include "shell/log.h"
#include "shell/program_state.h"
#include "shell/reg_settings.h"
#include "support/test_env.h"

using testing_support::readFile;
using testing_support::writeFile;

namespace {

// Pins the region list and each region's ordered category set. The totals below check the whole
// tree, so adding or dropping any region or category changes 400 and 30 along with it.
TEST(BrowserTree, RegionsAndTheirCategorySets) {
  const QList<BrowserRegion>& regions = BrowserRegions();
  ASSERT_EQ(regions.size(), 53);
  EXPECT_EQ(regions.first().text, "National Products");
  EXPECT_EQ(regions.first().key, "US");
  EXPECT_EQ(regions[6].text, "Canada");
  EXPECT_EQ(regions[40].text, "Puerto Rico/US Virgin Islands");
  EXPECT_EQ(regions[40].key, "PR");
  EXPECT_EQ(regions.last().key, "WY");

  // Collects a region's category texts in order, so the comparisons below also check the order of
  // the categories, not only which ones are present.
  auto texts = [](const QString& key) {
    QStringList list;
    for (const BrowserCategory& c : CategoriesOf(key)) list << c.text;
    return list;
  };
  EXPECT_EQ(texts("US"), QStringList({"Graphics", "Observations", "Forecasts", "Discussions/Summaries/Outlooks",
                                      "Aviation", "Space Weather", "Marine", "Miscellaneous"}));
  // The two sets differ only by Marine, which sits between Fire Weather and Climate Data in the
  // coastal list.
  const QStringList coastal = {"Observations", "Forecasts",           "Fire Weather", "Marine",
                               "Climate Data", "Hydromet/River Data", "Miscellaneous"};
  const QStringList inland = {"Observations", "Forecasts",           "Fire Weather",
                              "Climate Data", "Hydromet/River Data", "Miscellaneous"};
  for (const char* key : {"AK", "CT", "MD", "MN", "PR", "WI"}) EXPECT_EQ(texts(key), coastal) << key;
  for (const char* key : {"AZ", "OK", "VT", "WV", "WY"}) EXPECT_EQ(texts(key), inland) << key;
  EXPECT_EQ(texts("HI"),
            QStringList({"Observations", "Forecasts", "Climate Data", "Tropical Weather", "Marine", "Miscellaneous"}));
  EXPECT_EQ(texts("CN"), QStringList({"Observations", "Forecasts", "Marine"}));

  // 400 nodes, every key unique.
  QSet<QString> keys;
  // Each region counts as one node and each of its categories as one more. The set receives the
  // region key and every region key plus code, so a repeated key would leave keys.size() below
  // nodes.
  int nodes = 0, coastalCount = 0;
  for (const BrowserRegion& region : regions) {
    keys.insert(region.key);
    ++nodes;
    // A region counts as coastal only if its list equals the coastal list exactly, including the
    // order.
    if (texts(region.key) == coastal) ++coastalCount;
    for (const BrowserCategory& c : CategoriesOf(region.key)) {
      keys.insert(region.key + c.code);
      ++nodes;
    }
  }
  EXPECT_EQ(nodes, 400);
  EXPECT_EQ(keys.size(), 400);
  EXPECT_EQ(coastalCount, 30);
  // For example, region "OK" with code "FIRE" gives "OKFIRE", and "HI" with "TROP" gives "HITROP".
  EXPECT_TRUE(keys.contains("OKFIRE") && keys.contains("USGRAPHIC") && keys.contains("HITROP"))
      << "key = region + code";
}

// Each List call overwrites EMWIN.ini in the scoped environment's root with the given text, then
// lists from that file. This lets every case share one path.
class CatalogueFiles : public ::testing::Test {
 protected:
  QStringList List(const QByteArray& ini, const QString& region, const QString& category) {
    const QString path = env.root() + "/EMWIN.ini";
    EXPECT_TRUE(writeFile(path, ini));
    return ListCategory(path, region, category);
  }
  testing_support::ScopedProgramEnv env;
};

TEST_F(CatalogueFiles, ListingCases) {
  // Lines end in CRLF, and the last line has none, so listing [Texas]/[Observations] shows whether
  // a final unterminated line is still read.
  const QByteArray two =
      "[Oklahoma]\r\n"
      "[Observations]\r\n"
      "RWROUNOK/Regional Weather Roundup - Norman OK\r\n"
      "-/*** Tulsa office ***\r\n"
      "RWRTSAOK/Regional Weather Roundup - Tulsa OK\r\n"
      "[Forecasts]\r\n"
      "ZFPOUNOK/Zone Forecast Product - Norman OK\r\n"
      "a line without a slash\r\n"
      "AFDOUNOK/Area Forecast Discussion/Norman\r\n"
      "\r\n"
      "AFDTSAOK/Area Forecast Discussion - Tulsa OK\r\n"
      "[Texas]\r\n"
      "[Marine]\r\n"
      "CWFHGXTX/Coastal Waters Forecast - Houston TX\r\n"
      "[Observations]\r\n"
      "RWRFWDTX/Regional Weather Roundup - Fort Worth TX";
  // Oklahoma has no [Marine], so that lookup runs on past [Texas] and returns Texas's Marine
  // entry. The shipped-catalogue test guards against this fallthrough.
  const struct {
    const char* what;
    const char* region;
    const char* category;
    QStringList lines;
  } cases[] = {
      {"entries with a heading alone",
       "Oklahoma",
       "Observations",
       {"Regional Weather Roundup - Norman OK (RWROUNOK)", "*** Tulsa office ***",
        "Regional Weather Roundup - Tulsa OK (RWRTSAOK)"}},
      {"an empty line ends, a line without / is skipped, the first / splits",
       "Oklahoma",
       "Forecasts",
       {"Zone Forecast Product - Norman OK (ZFPOUNOK)", "Area Forecast Discussion/Norman (AFDOUNOK)"}},
      {"a missing section lists the next region's",
       "Oklahoma",
       "Marine",
       {"Coastal Waters Forecast - Houston TX (CWFHGXTX)"}},
      {"the file's last line is listed",
       "Texas",
       "Observations",
       {"Regional Weather Roundup - Fort Worth TX (RWRFWDTX)"}},
      {"a missing region lists nothing", "Kansas", "Observations", {}},
      {"a missing category lists nothing", "Texas", "Climate Data", {}},
      {"comparisons keep case", "oklahoma", "Observations", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(List(two, c.region, c.category), c.lines);
  }
  // A file that is not there lists nothing, and says so in the log once.
  EXPECT_TRUE(ListCategory(env.root() + "/missing.ini", "Oklahoma", "Observations").isEmpty());
  EXPECT_TRUE(ListCategory(env.root() + "/missing.ini", "Oklahoma", "Observations").isEmpty());
  // The log is read back after both calls on the missing file, so a count of one means the second
  // call wrote nothing new.
  const QString log = QString::fromLatin1(readFile(LogFilePath()));
  EXPECT_EQ(log.count("missing.ini"), 1) << log.toStdString();
}

// A line splits at its parenthesis: the description keeps the space before it, and the code is
// what lies inside. Only an upper-case .GIF or .JPG makes a Picture; a lower-case "radallus.gif"
// is Text with code "radallus". A line without a parenthesis is a Heading with both fields empty.
TEST(BrowserEntries, WhatAListLineRetrieves) {
  using Kind = BrowserEntry::Kind;
  const struct {
    const char* line;
    Kind kind;
    const char* description;
    const char* code;
  } cases[] = {
      {"Zone Forecast Product - Norman OK (ZFPOUNOK)", Kind::Text, "Zone Forecast Product - Norman OK ", "ZFPOUNOK"},
      {"US Radar Cloud Tops (RADALLUS.GIF)", Kind::Picture, "US Radar Cloud Tops ", "RADALLUS.GIF"},
      {"Satellite IR (G16CIRUS.JPG)", Kind::Picture, "Satellite IR ", "G16CIRUS.JPG"},
      {"A picture named in lower case (radallus.gif)", Kind::Text, "A picture named in lower case ", "radallus"},
      {"*** Tulsa office ***", Kind::Heading, "", ""},
      {"no parenthesis", Kind::Heading, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const BrowserEntry entry = EntryOfLine(c.line);
    EXPECT_EQ(entry.kind, c.kind);
    EXPECT_EQ(entry.description, c.description);
    EXPECT_EQ(entry.code, c.code);
    if (c.kind != Kind::Heading) {
      // For example, the title of the Zone Forecast entry is " - Zone Forecast Product - Norman OK
      // ".
      EXPECT_EQ(entry.title, QStringLiteral(" - ") + c.description);
    }
  }
}

// Every region's categories are found inside the region's own part of the
// shipped catalogue (a missing one would list another region's products),
// and every entry is a well-formed text or picture entry.
TEST(ShippedCatalogue, EveryCategoryListsItsOwnRegionsEntries) {
  const QString path = QStringLiteral(GALECREST_SOURCE_DATA_DIR "/EMWIN.ini");
  const QStringList lines = QString::fromLatin1(readFile(path)).split("\r\n");
  ASSERT_GT(lines.size(), 100);
  // A text code is exactly eight upper-case letters or digits, and a picture code is the same
  // followed by .GIF or .JPG.
  const QRegularExpression text("^[A-Z0-9]{8}$"), picture("^[A-Z0-9]{8}\\.(GIF|JPG)$");
  int entries = 0;
  for (const BrowserRegion& region : BrowserRegions()) {
    const qsizetype start = lines.indexOf("[" + region.text + "]");
    ASSERT_GE(start, 0) << region.text.toStdString();
    qsizetype end = start + 1;
    for (const BrowserRegion& other : BrowserRegions())
      if (qsizetype at = lines.indexOf("[" + other.text + "]", start + 1); at > start && (end == start + 1 || at < end))
        end = at;
    if (end == start + 1) end = lines.size();
    for (const BrowserCategory& category : CategoriesOf(region.key)) {
      SCOPED_TRACE(region.text.toStdString() + " / " + category.text.toStdString());
      // The search begins at the region's own heading. ASSERT_GT rejects both a category that is
      // absent (-1) and one found before the region.
      const qsizetype at = lines.indexOf("[" + category.text + "]", start);
      ASSERT_GT(at, start);
      EXPECT_LT(at, end) << "the category's section lies in its region's part";
      for (const QString& line : ListCategory(path, region.text, category.text)) {
        ++entries;
        // Lines holding '*' are headings such as "*** Tulsa office ***". They are counted but not
        // parsed.
        if (line.contains('*')) continue;
        const BrowserEntry entry = EntryOfLine(line);
        const QRegularExpression& form = entry.kind == BrowserEntry::Kind::Picture ? picture : text;
        EXPECT_TRUE(form.match(entry.code).hasMatch()) << line.toStdString();
        EXPECT_TRUE(line.endsWith(entry.code + ")")) << "the code is read back whole: " << line.toStdString();
        // Only the national Graphics category may hold picture entries; every other listed entry
        // must be Text.
        if (region.key != "US" || category.code != "GRAPHIC") {
          EXPECT_EQ(entry.kind, BrowserEntry::Kind::Text) << line.toStdString();
        }
      }
    }
  }
  EXPECT_GT(entries, 1000);
}

// The local settings object is installed as the global gSettings, which is why it is reset to null
// before the test returns.
TEST(InternetTickSetting, StoredStatesAndSaving) {
  testing_support::ScopedProgramEnv env;
  platform::Registry registry{env.registryPath()};
  CRegSettings settings{"Galecrest", &registry};
  gSettings = &settings;
  EXPECT_TRUE(StoredInternetTick()) << "absent: ticked";
  const struct {
    const char* stored;
    bool ticked;
  } cases[] = {{"True", true}, {"False", false}, {"false", false}, {"1", true}, {"maybe", true}, {"", true}};
  for (const auto& c : cases) {
    settings.SaveSetting("Settings", "EMWINInternet", c.stored);
    EXPECT_EQ(StoredInternetTick(), c.ticked) << c.stored;
    // With no browser loaded, UseInternetForMissing follows the stored tick in each case.
    EXPECT_EQ(UseInternetForMissing(), c.ticked) << "no browser loaded: the stored tick";
  }
  // The default "x" would come back only if nothing had been stored; saving writes the strings
  // "False" and "True".
  SaveInternetTick(false);
  EXPECT_EQ(settings.GetSetting("Settings", "EMWINInternet", "x"), "False");
  SaveInternetTick(true);
  EXPECT_EQ(settings.GetSetting("Settings", "EMWINInternet", "x"), "True");
  gSettings = nullptr;
}

}  // namespace

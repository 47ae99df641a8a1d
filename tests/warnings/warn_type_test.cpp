// Classification of real products into grid rows, and the rules of the
// table on small texts.
#include <gtest/gtest.h>

#include <QFile>

#include "support/test_env.h"
#include "warnings/warn_type.h"

namespace {

QString Fixture(const char* name) {
  QFile f(QStringLiteral(GALECREST_TEST_FIXTURES "/") + name);
  EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
  return QString::fromLatin1(f.readAll()).replace(QStringLiteral("\r\r\n"), QStringLiteral("\r\n"));
}

struct Classified {
  QString name, label;
  int back, fore;
  std::array<bool, 5> flags;
};

Classified Classify(const QString& text, const QString& id) {
  QString name;
  EXPECT_EQ(NewWarnType(text, id, name), name);
  const decoder::Kind kind = ClassifyProduct(text, id);
  EXPECT_EQ(kind.displayName, name);
  NewProductFlags flags{};
  NoteNewProductKinds(flags, kind.newKinds);
  return {name, kind.label, kind.back, kind.fore, flags};
}

constexpr int W = Rgb(255, 255, 255), K = Rgb(0, 0, 0);
using F = std::array<bool, 5>;  // watches, advisories, warnings, statements, storm reports
constexpr F kWatch{true, false, false, false, false}, kAdvisory{false, true, false, false, false},
    kWarning{false, false, true, false, false}, kStatement{false, false, false, true, false},
    kWarningStatement{false, false, true, true, false}, kWatchStatement{true, false, false, true, false},
    kReport{false, false, false, false, true}, kNone{};

TEST(NewWarnType, RealProducts) {
  struct Case {
    const char* file;  // what the product is
    const char* id;
    const char* name;
    const char* label;
    int back, fore;
    F flags;
  } cases[] = {
      // Tornado emergency, 2018, mixed case.
      {"TORDMX_201807192054.txt", "TORDMX", "Tornado Warning", "TOR", Rgb(255, 0, 0), W, kWarning},
      // Its follow-up, continuing one county and cancelling another.
      {"SVSDMX_201807192105.txt", "SVSDMX", "Tornado Warning - Update", "SVS", Rgb(160, 80, 0), W, kWarningStatement},
      // A tornado warning cancelled.
      {"SVSFWD_201801220230.txt", "SVSFWD", "Tornado Warning - Cancellation", "SVS", Rgb(160, 80, 0), W,
       kWarningStatement},
      // The statewide test tornado warning.
      {"TORILX_201503031602.txt", "TORILX", "Tornado Warning - TEST", "TOR", Rgb(255, 0, 0), W, kWarning},
      // Severe thunderstorm warning (its text also says "STORM WARNING").
      {"SVROUN_201505070521_RRA.txt", "SVROUN", "Severe Thunderstorm Warning", "SVW", Rgb(255, 255, 0), K, kWarning},
      // Tornado watch county notice, continued and cancelled in parts.
      {"WCNDMX_201406040254.txt", "WCNDMX", "Tornado Watch - Update", "TOA", Rgb(208, 0, 0), W, kWatchStatement},
      // Flash flood warning: new, extended, expired (the last one also mentions a flood watch).
      {"FFWOKX_202307091611.txt", "FFWOKX", "Flash Flood Warning", "FFW", Rgb(0, 255, 0), K, kWarning},
      {"FFWOKX_202307091814.txt", "FFWOKX", "Flash Flood Warning - Extension", "FFW", Rgb(0, 255, 0), K, kWarning},
      {"FFSOKX_202307100110.txt", "FFSOKX", "Flash Flood Warning - Expiration", "FFS", Rgb(0, 255, 0), K,
       kWarningStatement},
      // A river flood warning (its correction).
      {"FLWMHX_201501150145_CCA.txt", "FLWMHX", "River Flood Warning", "FLW", Rgb(0, 255, 0), K, kWarning},
      // Flood watch in five segments (its text also speaks of flood warnings).
      {"FFAEKA_201412092325.txt", "FFAEKA", "Flood Watch", "FFA", Rgb(0, 128, 0), W, kWatch},
      // Areal flood advisory.
      {"FLSLBF_201412291904.txt", "FLSLBF", "Flood Advisory", "FLS", Rgb(0, 192, 0), K, kAdvisory},
      // Heat advisory, 2025.
      {"NPWMRX_202506231542.txt", "NPWMRX", "Heat Advisory", "NPW", Rgb(255, 96, 0), K, kAdvisory},
      // Ice storm warning replacing a winter weather advisory.
      {"WSWOUN_201501020959.txt", "WSWOUN", "Ice Storm Warning", "WSW", Rgb(255, 0, 128), W, kWarning},
      // Special marine warning from Honolulu, and a marine follow-up statement.
      {"SMWHFOHI.TXT", "SMWHFOHI", "Special Marine Warning", "SMW", Rgb(64, 192, 192), W, kWarning},
      {"MWSKEY_201606192212.txt", "MWSKEY", "Special Marine Warning - Update", "MWS", Rgb(32, 224, 224), K,
       kWarningStatement},
      // A marine weather statement without VTEC.
      {"MWSMFL_201705011913.txt", "MWSMFL", "Marine Weather Statement", "MWS", Rgb(32, 160, 160), K, kStatement},
      // Gale warning upgraded from a watch.
      {"MWWCAR_201501300721.txt", "MWWCAR", "Gale Warning", "CFW", Rgb(32, 160, 160), K, kWarning},
      // Child abduction emergency.
      {"CAEJAN_201503030307.txt", "CAEJAN", "Amber Alert Message", "CEM", K, W, kStatement},
      // A flash flood warning cancelled, 2020, mixed case: its prose says a flash flood watch remains.
      {"FFSLCH_202009231517.txt", "FFSLCH", "Flash Flood Warning - Cancellation", "FFS", Rgb(0, 255, 0), K,
       kWarningStatement},
      // Special weather statement, 2021, mixed case.
      {"SPSOKX_202103150006.txt", "SPSOKX", "Special Weather Statement", "SPS", Rgb(128, 128, 128), W, kStatement},
      {"HWORNK_201502012114.txt", "HWORNK", "Hazardous Weather Outlook", "HWO", Rgb(128, 128, 128), W, kStatement},
      {"NOWARX_201504221603.txt", "NOWARX", "Short Term Forecast", "NOW", Rgb(255, 128, 0), K, kNone},
      // Local storm report, 2024, mixed case.
      {"LSROUN_202405012113.txt", "LSROUN", "Local Storm Report", "LSR", Rgb(160, 160, 160), K, kReport},
      // Kinds the table has no row for, named by their VTEC code, coloured by its significance.
      {"SQWBTV_202202272244.txt", "SQWBTV", "Snow Squall Warning", "CHK", Rgb(255, 176, 255), K, kWarning},
      {"MWWCAR_201501291916.txt", "MWWCAR", "Gale Watch", "CHK", Rgb(224, 192, 224), K, kWatch},
      {"CFWMOB_201505272345.txt", "CFWMOB", "Rip Current Statement - Update", "CHK", Rgb(128, 128, 128), W, kStatement},
  };
  for (const Case& c : cases) {
    const Classified got = Classify(Fixture(c.file), c.id);
    EXPECT_EQ(got.name, c.name) << c.file;
    EXPECT_EQ(got.label, c.label) << c.file;
    EXPECT_EQ(got.back, c.back) << c.file;
    EXPECT_EQ(got.fore, c.fore) << c.file;
    EXPECT_EQ(got.flags, c.flags) << c.file;
  }
}

TEST(NewWarnType, RulesOfTheTable) {
  struct Case {
    const char* what;
    const char* text;
    const char* id;
    const char* name;
    const char* label;
  } cases[] = {
      {"TO.W. beats SV.W.", "/O.NEW.KLOT.SV.W.0001/ /O.NEW.KLOT.TO.W.0002/", "TORLOT", "Tornado Warning", "TOR"},
      {".CAN. then .NEW.: no suffix", "/O.CAN.KLOT.SV.W.0001/ /O.NEW.KLOT.SV.W.0002/", "SVRLOT",
       "Severe Thunderstorm Warning", "SVS"},
      {".EXP. and .CON.", "/O.EXP.KLOT.FF.W.0001/ /O.CON.KLOT.FF.W.0002/", "FFSLOT", "Flash Flood Warning - Update",
       "FFS"},
      {"a correction", "/O.COR.KLOT.WS.W.0001/", "WSWLOT", "Winter Storm Warning - Correction", "WSW"},
      {"an expansion", "/O.EXB.KLOT.WS.A.0001/", "WSWLOT", "Winter Storm Watch - Expansion", "WSW"},
      {"LS.W. is a lakeshore flood warning", "/O.NEW.KLOT.LS.W.0001/ LAKESHORE", "CFWLOT", "Lakeshore Flood Warning",
       "CFW"},
      {"CF.Y. coastal", "/O.NEW.KLOT.CF.Y.0001/", "CFWLOT", "Coastal Flood Advisory", "CFW"},
      // The product's own VTEC codes decide, whatever its prose says.
      {"SU.Y. is the advisory though HEAVY SURF is in the text", "/O.NEW.KLOT.SU.Y.0001/ HEAVY SURF", "CFWLOT",
       "Heavy Surf Advisory", "CFW"},
      {"a tornado warning that speaks of a hurricane warning",
       "/O.NEW.KLIX.TO.W.0001/ A HURRICANE WARNING REMAINS IN EFFECT", "TORLIX", "Tornado Warning", "TOR"},
      {"a flash flood warning cancelled while a flash flood watch goes on",
       "/O.CAN.KLCH.FF.W.0026/ A FLASH FLOOD WATCH REMAINS IN EFFECT", "FFSLCH", "Flash Flood Warning - Cancellation",
       "FFS"},
      {"without VTEC, HEAVY SURF is the warning row", "HEAVY SURF", "CFWLOT", "Heavy Surf Warning", "CFW"},
      {"VTEC codes no row names: the headline words", "/O.NEW.KBTV.SQ.W.0001/ ...SNOW SQUALL... WINTER STORM WARNING",
       "SQWBTV", "Winter Storm Warning", "WSW"},
      {"urban and small stream", "URBAN AND SMALL STREAM FLOOD ADVISORY", "FLSLOT", "Urban/Small Stream Flood Advisory",
       "FLS"},
      {"urban", "URBAN FLOOD ADVISORY", "FLSLOT", "Urban Flood Advisory", "FLS"},
      {"small stream", "SMALL STREAM FLOOD ADVISORY", "FLSLOT", "Small Stream Flood Advisory", "FLS"},
      // Headline words as the table writes them; prose in mixed case is no headline.
      {"an upper-case headline in a mixed-case product",
       "...SIGNIFICANT WEATHER ADVISORY FOR COOK COUNTY...\r\n"
       "At 305 PM CDT, Doppler radar was tracking a strong thunderstorm",
       "SPSLOT", "Significant Weather Advisory", "SPS"},
      {"mixed-case prose names no kind", "\r\nA Significant Weather Advisory was issued earlier", "SPSLOT",
       "Special Weather Statement", "SPS"},
      {"a mixed-case title without VTEC",
       "665\r\nWOUS44 KLIX 121400\r\nCEMLIX\r\n\r\nCivil Emergency Message\r\n"
       "National Weather Service New Orleans LA\r\n\r\nAn Amber Alert is not this",
       "CEMLIX", "Civil Emergency Message", "CEM"},
      {"a line break joins words", "FLASH FLOOD\r\nWATCH", "FFALOT", "Flash Flood Watch", "FFA"},
      {"the category alone", "no keywords at all", "  HWOLOT", "Hazardous Weather Outlook", "HWO"},
      {"unrecognised", "nothing to see", "XYZLOT", "Unknown", "CHK"},
      {"unrecognised test", "/T.NEW.KLOT.XX.W.0001/", "XYZLOT", "Unknown - TEST", "CHK"},
      {"a VTEC code no row names", "/O.NEW.KLWX.SM.Y.0001/ /O.NEW.KLWX.XX.W.0002/", "NPWLWX", "Dense Smoke Advisory",
       "NPW"},
      {"a phenomenon the table lacks", "/O.EXT.KCHS.RP.S.0001/", "CFWCHS", "Rip Current Statement - Extension", "CHK"},
      {"the first code that names a kind", "/O.NEW.KLOT.XX.W.0001/ /O.NEW.KLOT.BH.S.0002/ /O.NEW.KLOT.SE.W.0003/",
       "CFWLOT", "Beach Hazards Statement", "CHK"},
      {"an outlook is not named", "/O.NEW.KLOT.HY.O.0001/", "ESFLOT", "Unknown", "CHK"},
      {"...TEST alone is no test", "THIS IS A ...TEST", "XYZLOT", "Unknown", "CHK"},
      {"...TEST... is", "...TEST...", "XYZLOT", "Unknown - TEST", "CHK"},
      {"the misspelt cold watch", "/O.NEW.KLOT.EC.A.0001/", "NPWLOT", "Exteme Cold Watch", "NPW"},
  };
  for (const Case& c : cases) {
    const Classified got = Classify(c.text, c.id);
    EXPECT_EQ(got.name, c.name) << c.what;
    EXPECT_EQ(got.label, c.label) << c.what;
  }
}

// Rows without colours of their own, and products no row names, look the
// same whatever was classified before.
TEST(NewWarnType, ColoursNeverCarryOver) {
  for (const char* before : {"/O.NEW.KLOT.TO.A.0001/", "/O.NEW.KLOT.HT.Y.0001/"}) {
    Classify(before, "WCNLOT");
    const Classified air = Classify("/O.NEW.KLOT.AS.Y.0001/", "NPWLOT");
    EXPECT_EQ(air.name, "Air Stagnation Advisory");
    EXPECT_EQ(air.back, kUnknownBackColor);
    EXPECT_EQ(air.fore, kUnknownForeColor);
    EXPECT_EQ(air.flags, kNone);
    Classify(before, "WCNLOT");
    const Classified unknown = Classify("nothing", "XYZLOT");
    EXPECT_EQ(unknown.back, kUnknownBackColor);
    EXPECT_EQ(unknown.fore, kUnknownForeColor);
  }
}

}  // namespace

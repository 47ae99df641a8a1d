#include "warn_type.h"

#include <initializer_list>
#include <optional>

std::array<bool, 5> gNewProductFlags{};
int gWarnBackColor = kUnknownBackColor;
int gWarnForeColor = kUnknownForeColor;
QString gPILHeader;

namespace {

enum class Special { None, Statement, FloodLabel, Lakeshore, UrbanAdvisory };

struct Row {
  const char* category;  // or nullptr
  std::initializer_list<const char*> texts;
  const char* name;
  const char* label;
  const char* label2;  // the second label of the flood rows, the follow-up label of rows 16, 17, 69
  std::optional<int> back, fore;
  std::optional<NewProductFlag> flag;
  Special special = Special::None;
};

constexpr int W = Rgb(255, 255, 255), K = Rgb(0, 0, 0);
const auto none = std::nullopt;

const Row kRows[] = {
    {"HWO", {"HAZARDOUS WEATHER OUTLOOK"}, "Hazardous Weather Outlook", "HWO", nullptr, Rgb(128, 128, 128), W, kFlagStatements},
    {nullptr, {"SIGNIFICANT WEATHER ADVISORY", "SIGNIFICANT WEATHER ALERT"}, "Significant Weather Advisory", "SPS", nullptr, Rgb(128, 128, 128), W, kFlagStatements},
    {"SPS", {"SPECIAL WEATHER STATEMENT"}, "Special Weather Statement", "SPS", nullptr, Rgb(128, 128, 128), W, kFlagStatements},
    {nullptr, {"AMBER ALERT", "CHILD ABDUCTION"}, "Amber Alert Message", "CEM", nullptr, K, W, kFlagStatements},
    {nullptr, {"CIVIL EMERGENCY MESSAGE"}, "Civil Emergency Message", "CEM", nullptr, K, W, kFlagStatements},
    {nullptr, {".NOW...", "SHORT TERM FORECAST"}, "Short Term Forecast", "NOW", nullptr, Rgb(255, 128, 0), K, none},
    {nullptr, {"HI.A.", "INLAND HURRICANE WATCH"}, "Inland Hurricane Watch", "NPW", nullptr, Rgb(224, 192, 224), K, kFlagWatches},
    {nullptr, {"HI.W.", "INLAND HURRICANE WARNING"}, "Inland Hurricane Warning", "NPW", nullptr, Rgb(255, 176, 255), K, kFlagWarnings},
    {nullptr, {"EXTREME WIND WARNING", "EW.W."}, "Extreme Wind Warning", "NPW", nullptr, Rgb(255, 0, 0), K, kFlagWarnings},
    {nullptr, {"HU.W.", "HURRICANE WARNING"}, "Hurricane Warning", "HLS", nullptr, Rgb(255, 176, 255), K, kFlagWarnings},
    {nullptr, {"HU.A.", "HURRICANE WATCH"}, "Hurricane Watch", "HLS", nullptr, Rgb(224, 192, 224), K, kFlagWatches},
    {nullptr, {"TI.A.", "INLAND TROPICAL STORM WATCH"}, "Inland Tropical Storm Watch", "NPW", nullptr, Rgb(224, 192, 224), K, kFlagWatches},
    {nullptr, {"TI.W.", "INLAND TROPICAL STORM WARNING"}, "Inland Tropical Storm Warning", "NPW", nullptr, Rgb(255, 176, 255), K, kFlagWarnings},
    {nullptr, {"TR.W.", "TROPICAL STORM WARNING"}, "Tropical Storm Warning", "HLS", nullptr, Rgb(224, 192, 224), K, kFlagWarnings},
    {nullptr, {"TR.A.", "TROPICAL STORM WATCH"}, "Tropical Storm Watch", "HLS", nullptr, Rgb(224, 192, 224), K, kFlagWatches},
    {nullptr, {"TO.W."}, "Tornado Warning", "TOR", "SVS", Rgb(255, 0, 0), W, kFlagWarnings, Special::Statement},
    {nullptr, {"SV.W."}, "Severe Thunderstorm Warning", "SVW", "SVS", Rgb(255, 255, 0), K, kFlagWarnings, Special::Statement},
    {nullptr, {"TO.A."}, "Tornado Watch", "TOA", nullptr, Rgb(208, 0, 0), W, kFlagWatches},
    {nullptr, {"SV.A."}, "Severe Thunderstorm Watch", "SVA", nullptr, Rgb(224, 224, 32), K, kFlagWatches},
    {nullptr, {"FF.A.", "FLASH FLOOD WATCH"}, "Flash Flood Watch", "FFA", nullptr, Rgb(0, 128, 0), W, kFlagWatches},
    {nullptr, {"FF.W."}, "Flash Flood Warning", "FFW", "FFS", Rgb(0, 255, 0), K, kFlagWarnings, Special::FloodLabel},
    {nullptr, {"FL.W."}, "River Flood Warning", "FLW", "FLS", Rgb(0, 255, 0), K, kFlagWarnings, Special::FloodLabel},
    {nullptr, {"FA.W."}, "Areal Flood Warning", "FLW", "FLS", Rgb(0, 255, 0), K, kFlagWarnings, Special::FloodLabel},
    {nullptr, {"LAKESHORE FLOOD WARNING", "COASTAL FLOOD WARNING", "CF.W.", "LS.W."}, "Flood Warning", "CFW", nullptr, Rgb(32, 160, 160), K, kFlagWarnings, Special::Lakeshore},
    {nullptr, {"LAKESHORE FLOOD WATCH", "COASTAL FLOOD WATCH", "CF.A.", "LS.A."}, "Flood Watch", "CFW", nullptr, Rgb(32, 160, 160), K, kFlagWatches, Special::Lakeshore},
    {nullptr, {"LAKESHORE FLOOD ADVISORY", "COASTAL FLOOD ADVISORY", "CF.Y.", "LS.Y."}, "Flood Advisory", "CFW", nullptr, Rgb(32, 160, 160), K, kFlagAdvisories, Special::Lakeshore},
    {nullptr, {"FA.A.", "FLOOD WATCH", "FL.A."}, "Flood Watch", "FFA", nullptr, Rgb(0, 128, 0), W, kFlagWatches},
    {nullptr, {"URBAN AND SMALL STREAM FLOOD ADVISORY", "URBAN/SMALL STREAM FLOOD ADVISORY", "URBAN FLOOD ADVISORY", "SMALL STREAM FLOOD ADVISORY", "FLOOD ADVISORY", "FL.Y.", "FA.Y"}, "Flood Advisory", "FLS", nullptr, Rgb(0, 192, 0), K, kFlagAdvisories, Special::UrbanAdvisory},
    {nullptr, {"FLOOD WARNING"}, "River Flood Warning", "FLW", nullptr, Rgb(0, 255, 0), K, kFlagWarnings},
    {nullptr, {"BZ.W.", "BLIZZARD WARNING"}, "Blizzard Warning", "WSW", nullptr, Rgb(255, 0, 0), W, kFlagWarnings},
    {nullptr, {"BZ.A.", "BLIZZARD WATCH"}, "Blizzard Watch", "WSW", nullptr, Rgb(16, 128, 224), W, kFlagWatches},
    {nullptr, {"WS.W.", "WINTER STORM WARNING"}, "Winter Storm Warning", "WSW", nullptr, Rgb(0, 0, 255), W, kFlagWarnings},
    {nullptr, {"HS.W.", "HEAVY SNOW WARNING"}, "Heavy Snow Warning", "WSW", nullptr, Rgb(0, 0, 255), W, kFlagWarnings},
    {nullptr, {"IS.W.", "ICE STORM WARNING"}, "Ice Storm Warning", "WSW", nullptr, Rgb(255, 0, 128), W, kFlagWarnings},
    {nullptr, {"LAKE SNOW WARNING", "LAKE EFFECT SNOW WARNING", "LE.W."}, "Lake Effect Snow Warning", "WSW", nullptr, Rgb(0, 0, 255), W, kFlagWarnings},
    {nullptr, {"LAKE SNOW ADVISORY", "LAKE EFFECT SNOW ADVISORY", "LAKE EFFECT SNOW AND BLOWING SNOW ADVISORY", "LE.Y.", "LB.Y."}, "Lake Effect Snow Advisory", "WSW", nullptr, Rgb(32, 192, 255), K, kFlagAdvisories},
    {nullptr, {"LE.A.", "LAKE EFFECT SNOW WATCH"}, "Lake Effect Snow Watch", "WSW", nullptr, Rgb(80, 128, 192), W, kFlagWatches},
    {nullptr, {"WS.A.", "WINTER STORM WATCH"}, "Winter Storm Watch", "WSW", nullptr, Rgb(16, 128, 224), W, kFlagWatches},
    {nullptr, {"WW.Y.", "WINTER WEATHER ADVISORY"}, "Winter Weather Advisory", "WSW", nullptr, Rgb(32, 192, 255), K, kFlagAdvisories},
    {nullptr, {"ZR.Y.", "FREEZING RAIN ADVISORY"}, "Freezing Rain Advisory", "WSW", nullptr, Rgb(255, 0, 128), W, kFlagAdvisories},
    {nullptr, {"IP.W.", "SLEET WARNING"}, "Sleet Warning", "WSW", nullptr, Rgb(255, 0, 128), W, kFlagAdvisories},
    {nullptr, {"IP.Y.", "SLEET ADVISORY"}, "Sleet Advisory", "WSW", nullptr, Rgb(255, 0, 128), W, kFlagAdvisories},
    {nullptr, {"SB.Y.", "SNOW AND BLOWING SNOW ADVISORY"}, "Snow and Blowing Snow Advisory", "WSW", nullptr, Rgb(32, 192, 255), K, kFlagAdvisories},
    {nullptr, {"BS.Y.", "BLOWING SNOW ADVISORY"}, "Blowing Snow Advisory", "WSW", nullptr, Rgb(32, 192, 255), K, kFlagAdvisories},
    {nullptr, {"SN.Y.", "SNOW ADVISORY"}, "Snow Advisory", "WSW", nullptr, Rgb(32, 192, 255), K, kFlagAdvisories},
    {nullptr, {"FG.Y.", "DENSE FOG ADVISORY"}, "Dense Fog Advisory", "NPW", nullptr, Rgb(255, 255, 176), K, none},
    {nullptr, {"ZF.Y.", "FREEZING FOG ADVISORY"}, "Freezing Fog Advisory", "NPW", nullptr, Rgb(255, 255, 176), K, kFlagAdvisories},
    {nullptr, {"AS.Y.", "AIR STAGNATION ADVISORY"}, "Air Stagnation Advisory", "NPW", nullptr, none, none, none},
    {nullptr, {"HW.W.", "HIGH WIND WARNING"}, "High Wind Warning", "NPW", nullptr, Rgb(255, 176, 255), K, kFlagWarnings},
    {nullptr, {"WI.Y.", "WIND ADVISORY", "LW.Y.", "BW.Y."}, "Wind Advisory", "NPW", nullptr, Rgb(224, 192, 224), K, kFlagAdvisories},
    {nullptr, {"DU.Y.", "BLOWING DUST ADVISORY"}, "Blowing Dust Advisory", "NPW", nullptr, Rgb(224, 192, 224), K, kFlagAdvisories},
    {nullptr, {"DS.W.", "DUST STORM WARNING"}, "Dust Storm Warning", "NPW", nullptr, Rgb(224, 192, 224), K, kFlagAdvisories},
    {nullptr, {"SM.Y.", "DENSE SMOKE ADVISORY"}, "Dense Smoke Advisory", "NPW", nullptr, none, none, none},
    {nullptr, {"FW.W.", "RED FLAG WARNING"}, "Fire Weather Warning", "NPW", nullptr, none, none, none},
    {nullptr, {"HW.A.", "HIGH WIND WATCH"}, "High Wind Watch", "NPW", nullptr, Rgb(224, 192, 224), K, kFlagWatches},
    {nullptr, {"FW.A."}, "Fire Weather Watch", "NPW", nullptr, Rgb(255, 160, 60), K, kFlagWatches},
    {nullptr, {"WC.Y.", "WIND CHILL ADVISORY"}, "Wind Chill Advisory", "WSW", nullptr, Rgb(224, 0, 224), W, kFlagAdvisories},
    {nullptr, {"WC.W.", "WIND CHILL WARNING"}, "Wind Chill Warning", "WSW", nullptr, Rgb(160, 80, 208), W, kFlagWarnings},
    {nullptr, {"WC.A.", "WIND CHILL WATCH"}, "Wind Chill Watch", "WSW", nullptr, Rgb(208, 60, 208), W, kFlagAdvisories},
    {nullptr, {"FZ.W.", "FREEZE WARNING", "HZ.W."}, "Freeze Warning", "NPW", nullptr, Rgb(160, 80, 208), W, kFlagWarnings},
    {nullptr, {"HZ.A.", "HARD FREEZE WATCH"}, "Hard Freeze Watch", "NPW", nullptr, none, none, none},
    {nullptr, {"FZ.A.", "FREEZE WATCH"}, "Freeze Watch", "NPW", nullptr, none, none, none},
    {nullptr, {"FR.Y.", "FROST ADVISORY"}, "Frost Advisory", "NPW", nullptr, Rgb(224, 0, 224), W, kFlagAdvisories},
    {nullptr, {"EH.W.", "HEAT WARNING"}, "Excessive Heat Warning", "NPW", nullptr, Rgb(255, 96, 0), K, kFlagWarnings},
    {nullptr, {"HT.Y.", "HEAT ADVISORY"}, "Heat Advisory", "NPW", nullptr, Rgb(255, 96, 0), K, kFlagAdvisories},
    {nullptr, {"EH.A.", "HEAT WATCH"}, "Excessive Heat Watch", "NPW", nullptr, Rgb(255, 96, 0), K, none},
    {nullptr, {"EC.W.", "COLD WARNING"}, "Extreme Cold Warning", "NPW", nullptr, none, none, none},
    {nullptr, {"EC.A.", "COLD WATCH"}, "Exteme Cold Watch", "NPW", nullptr, none, none, none},
    {nullptr, {"MA.W.", "SPECIAL MARINE WARNING", "LS.W."}, "Special Marine Warning", "SMW", "MWS", Rgb(64, 192, 192), W, kFlagWarnings, Special::Statement},
    {nullptr, {"GL.W.", "GALE WARNING"}, "Gale Warning", "CFW", nullptr, Rgb(32, 160, 160), K, kFlagWarnings},
    {nullptr, {"SR.W.", "STORM WARNING"}, "Storm Warning", "CFW", nullptr, Rgb(32, 160, 160), K, kFlagWarnings},
    {nullptr, {"SC.Y.", "SMALL CRAFT ADVISORY", "SW.Y.", "SI.Y.", "RB.Y."}, "Small Craft Advisory", "CFW", nullptr, Rgb(32, 160, 160), K, kFlagAdvisories},
    {nullptr, {"SU.W.", "HEAVY SURF"}, "Heavy Surf Warning", "CFW", nullptr, Rgb(32, 160, 160), K, kFlagWarnings},
    {nullptr, {"SU.Y.", "HEAVY SURF"}, "Heavy Surf Advisory", "CFW", nullptr, Rgb(32, 160, 160), K, kFlagAdvisories},
    {nullptr, {"CF.S."}, "Coastal Flood Statement", "CFW", nullptr, Rgb(32, 160, 160), K, kFlagStatements},
    {"MWS", {}, "Marine Weather Statement", "MWS", nullptr, Rgb(32, 160, 160), K, kFlagStatements},
    {nullptr, {"AIRPORT WEATHER WARNING"}, "Airport Weather Warning", "SPS", nullptr, Rgb(255, 255, 0), K, kFlagWarnings},
    {"LSR", {"LOCAL STORM REPORT"}, "Local Storm Report", "LSR", nullptr, Rgb(160, 160, 160), K, kFlagStormReports},
};

bool Has(const QString& upperText, const char* key) { return upperText.contains(QLatin1String(key)); }

bool Holds(const Row& row, const QString& upperText, const QString& category) {
  if (row.category && category == QLatin1String(row.category)) return true;
  for (const char* t : row.texts)
    if (Has(upperText, t)) return true;
  return false;
}

}  // namespace

QString NewWarnType(const QString& productText, const QString& productId, QString& displayName) {
  QString prepared = productText;
  prepared.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
  prepared.replace(QStringLiteral("  "), QStringLiteral(" "));
  // Products are mixed case since about 2021: compare in upper case.
  const QString text = prepared.toUpper();
  const QString category = productId.trimmed().left(3).toUpper();
  displayName.clear();

  const Row* match = nullptr;
  for (const Row& row : kRows) {
    if (Holds(row, text, category)) {
      match = &row;
      break;
    }
  }
  if (!match) {
    displayName = QStringLiteral("Unknown");
    gPILHeader = QStringLiteral("CHK");
    gWarnBackColor = kUnknownBackColor;
    gWarnForeColor = kUnknownForeColor;
  } else {
    QString name = QString::fromLatin1(match->name);
    QString label = QString::fromLatin1(match->label);
    int back = match->back.value_or(kUnknownBackColor);
    int fore = match->fore.value_or(kUnknownForeColor);
    if (match->flag) gNewProductFlags[*match->flag] = true;
    switch (match->special) {
      case Special::None:
        break;
      case Special::Statement:
        // A follow-up statement of a warning.
        if (Has(text, ".CAN.") || Has(text, ".CON.") || Has(text, ".EXP.")) {
          label = QString::fromLatin1(match->label2);
          if (label == QLatin1String("SVS")) {
            back = Rgb(160, 80, 0);
            fore = Rgb(255, 255, 255);
          } else {
            back = Rgb(32, 224, 224);
            fore = Rgb(0, 0, 0);
          }
          gNewProductFlags[kFlagStatements] = true;
        }
        break;
      case Special::FloodLabel:
        if (!(Has(text, ".EXT.") || Has(text, ".NEW.") || Has(text, ".EXA.") || Has(text, ".EXB.")))
          label = QString::fromLatin1(match->label2);
        break;
      case Special::Lakeshore:
        name = (Has(text, "LAKESHORE") ? QStringLiteral("Lakeshore ") : QStringLiteral("Coastal ")) + name;
        break;
      case Special::UrbanAdvisory:
        if (Has(text, "URBAN AND SMALL STREAM FLOOD ADVISORY") || Has(text, "URBAN/SMALL STREAM FLOOD ADVISORY"))
          name = QStringLiteral("Urban/Small Stream Flood Advisory");
        else if (Has(text, "URBAN FLOOD ADVISORY"))
          name = QStringLiteral("Urban Flood Advisory");
        else if (Has(text, "SMALL STREAM FLOOD ADVISORY"))
          name = QStringLiteral("Small Stream Flood Advisory");
        break;
    }
    displayName = name;
    gPILHeader = label;
    gWarnBackColor = back;
    gWarnForeColor = fore;
  }

  // The VTEC action; each test that holds replaces the one before.
  QString suffix;
  if (Has(text, ".CAN.")) {
    suffix = QStringLiteral(" - Cancellation");
    gNewProductFlags[kFlagStatements] = true;
  }
  if (Has(text, ".EXP.")) {
    suffix = QStringLiteral(" - Expiration");
    gNewProductFlags[kFlagStatements] = true;
  }
  if (Has(text, ".COR.")) suffix = QStringLiteral(" - Correction");
  if (Has(text, ".EXA.") || Has(text, ".EXB.")) suffix = QStringLiteral(" - Expansion");
  if (Has(text, ".EXT.")) suffix = QStringLiteral(" - Extension");
  if (Has(text, ".CON.")) suffix = QStringLiteral(" - Update");
  if (Has(text, ".NEW.")) suffix.clear();
  displayName += suffix;
  if (Has(text, "/T.") || (Has(text, "...TEST") && Has(text, "TEST..."))) displayName += QStringLiteral(" - TEST");
  return displayName;
}

/*
 * Builds the product browser's tree and lists. Regions come from a fixed table, and each region's
 * categories are picked out of one category table by its key. A category's entries are scanned
 * line by line out of EMWIN.ini on every listing. EntryOfLine turns a listed line back into what a
 * click retrieves. The Use Internet answer comes from the installed browser tick, or from the
 * stored setting when no tick is installed. Catalogue problems are logged once for each distinct
 * message in a run.
 */
#include "product_catalogue.h"

#include <QSet>

#include "library/product_text.h"
#include "platform/file_roads.h"
#include "platform/program_folder.h"
#include "shell/log.h"
#include "shell/program_state.h"
#include "shell/reg_settings.h"
#include "shell/settings_schema.h"

namespace {

// Each code appears here once, so Pick yields exactly one category for each known code it is
// given.
const QList<BrowserCategory>& AllCategories() {
  static const QList<BrowserCategory> categories = {
      {QStringLiteral("Graphics"), QStringLiteral("GRAPHIC")},
      {QStringLiteral("Observations"), QStringLiteral("OBS")},
      {QStringLiteral("Forecasts"), QStringLiteral("FCST")},
      {QStringLiteral("Discussions/Summaries/Outlooks"), QStringLiteral("DISC")},
      {QStringLiteral("Aviation"), QStringLiteral("AVN")},
      {QStringLiteral("Space Weather"), QStringLiteral("SPACE")},
      {QStringLiteral("Marine"), QStringLiteral("MAR")},
      {QStringLiteral("Climate Data"), QStringLiteral("CLI")},
      {QStringLiteral("Tropical Weather"), QStringLiteral("TROP")},
      {QStringLiteral("Fire Weather"), QStringLiteral("FIRE")},
      {QStringLiteral("Hydromet/River Data"), QStringLiteral("HYDRO")},
      {QStringLiteral("Miscellaneous"), QStringLiteral("MISC")},
  };
  return categories;
}

// The output follows the order of the requested codes, not the table's order; an unknown code is
// dropped and a repeated code appears twice. Pick({"OBS", "MAR"}) gives Observations, then Marine.
QList<BrowserCategory> Pick(std::initializer_list<const char*> codes) {
  QList<BrowserCategory> picked;
  for (const char* code : codes)
    for (const BrowserCategory& category : AllCategories())
      if (category.code == QLatin1String(code)) picked << category;
  return picked;
}

// Logs a problem of the catalogue the first time it is met in this run.
void LogOnce(const QString& text) {
  // The set is never emptied, so the same message logs only once per run, while a message naming
  // another file, region or category is new and logs again.
  static QSet<QString> logged;
  if (logged.contains(text)) return;
  logged.insert(text);
  LogEvent(QStringLiteral("Browser"), 1, text);
}

}  // namespace

const QList<BrowserRegion>& BrowserRegions() {
  // Built once, on the first call, from a plain table; the Latin-1 conversion is enough because
  // every name is ASCII.
  static const QList<BrowserRegion> regions = [] {
    const char* const table[][2] = {
        {"National Products", "US"},
        {"Alabama", "AL"},
        {"Alaska", "AK"},
        {"Arizona", "AZ"},
        {"Arkansas", "AR"},
        {"California", "CA"},
        {"Canada", "CN"},
        {"Colorado", "CO"},
        {"Connecticut", "CT"},
        {"Delaware", "DE"},
        {"Florida", "FL"},
        {"Georgia", "GA"},
        {"Hawaii", "HI"},
        {"Idaho", "ID"},
        {"Illinois", "IL"},
        {"Indiana", "IN"},
        {"Iowa", "IA"},
        {"Kansas", "KS"},
        {"Kentucky", "KY"},
        {"Louisiana", "LA"},
        {"Maine", "ME"},
        {"Maryland", "MD"},
        {"Massachusetts", "MA"},
        {"Michigan", "MI"},
        {"Minnesota", "MN"},
        {"Mississippi", "MS"},
        {"Missouri", "MO"},
        {"Montana", "MT"},
        {"Nebraska", "NE"},
        {"Nevada", "NV"},
        {"New Hampshire", "NH"},
        {"New Jersey", "NJ"},
        {"New Mexico", "NM"},
        {"New York", "NY"},
        {"North Carolina", "NC"},
        {"North Dakota", "ND"},
        {"Ohio", "OH"},
        {"Oklahoma", "OK"},
        {"Oregon", "OR"},
        {"Pennsylvania", "PA"},
        {"Puerto Rico/US Virgin Islands", "PR"},
        {"Rhode Island", "RI"},
        {"South Carolina", "SC"},
        {"South Dakota", "SD"},
        {"Tennessee", "TN"},
        {"Texas", "TX"},
        {"Utah", "UT"},
        {"Vermont", "VT"},
        {"Virginia", "VA"},
        {"Washington", "WA"},
        {"West Virginia", "WV"},
        {"Wisconsin", "WI"},
        {"Wyoming", "WY"},
    };
    QList<BrowserRegion> list;
    for (const auto& row : table) list.append({QString::fromLatin1(row[0]), QString::fromLatin1(row[1])});
    return list;
  }();
  return regions;
}

QList<BrowserCategory> CategoriesOf(const QString& regionKey) {
  // The tests run in order: US first, then this set. HI and CN are not in the set, so they reach
  // their own tests, and any other key, an unknown one included, gets the inland set. For example,
  // CategoriesOf("CO") gives Observations, Forecasts, Fire Weather, Climate Data, Hydromet/River
  // Data and Miscellaneous.
  static const QSet<QString> coastal = {
      QStringLiteral("AK"), QStringLiteral("AL"), QStringLiteral("CA"), QStringLiteral("CT"), QStringLiteral("DE"),
      QStringLiteral("FL"), QStringLiteral("GA"), QStringLiteral("IL"), QStringLiteral("IN"), QStringLiteral("LA"),
      QStringLiteral("ME"), QStringLiteral("MD"), QStringLiteral("MA"), QStringLiteral("MI"), QStringLiteral("MN"),
      QStringLiteral("MS"), QStringLiteral("NH"), QStringLiteral("NJ"), QStringLiteral("NY"), QStringLiteral("NC"),
      QStringLiteral("OH"), QStringLiteral("OR"), QStringLiteral("PA"), QStringLiteral("PR"), QStringLiteral("RI"),
      QStringLiteral("SC"), QStringLiteral("TX"), QStringLiteral("VA"), QStringLiteral("WA"), QStringLiteral("WI")};
  if (regionKey == QLatin1String("US")) return Pick({"GRAPHIC", "OBS", "FCST", "DISC", "AVN", "SPACE", "MAR", "MISC"});
  if (coastal.contains(regionKey)) return Pick({"OBS", "FCST", "FIRE", "MAR", "CLI", "HYDRO", "MISC"});
  if (regionKey == QLatin1String("HI")) return Pick({"OBS", "FCST", "CLI", "TROP", "MAR", "MISC"});
  if (regionKey == QLatin1String("CN")) return Pick({"OBS", "FCST", "MAR"});
  return Pick({"OBS", "FCST", "FIRE", "CLI", "HYDRO", "MISC"});
}

QString CatalogueFile() { return platform::programPath(QStringLiteral("EMWIN.ini")); }

QStringList ListCategory(const QString& file, const QString& region, const QString& category) {
  QStringList lines;
  platform::ReadFailure failure = platform::ReadFailure::None;
  // The whole file is read up to kReadCap on each listing; failure tells the log whether the file
  // was missing or could not be read.
  const std::optional<QByteArray> bytes = platform::readWholeFile(file, platform::kReadCap, &failure);
  if (!bytes) {
    LogOnce(failure == platform::ReadFailure::Missing
                ? QStringLiteral("The product catalogue ") + file + QStringLiteral(" is missing.")
                : QStringLiteral("The product catalogue ") + platform::cannotReadText(file, failure) +
                      QLatin1Char('.'));
    return lines;
  }
  LatinLines fileLines(*bytes);
  auto next = [&fileLines](QString& line) { return fileLines.Next(line); };
  // A line matches when it contains "[" followed by the text anywhere in it. A section whose name
  // begins with the same text therefore matches too, and the first matching line wins.
  const QString regionMark = QLatin1Char('[') + region;
  const QString categoryMark = QLatin1Char('[') + category;
  QString line;
  bool found = false;
  // The loop consumes lines, so afterwards line holds the region's own line, and the category
  // search starts from it.
  while (next(line))
    if (line.contains(regionMark)) {
      found = true;
      break;
    }
  if (!found) {
    LogOnce(QStringLiteral("The product catalogue has no region ") + region + QLatin1Char('.'));
    return lines;
  }
  // The region's own line is tested first.
  found = line.contains(categoryMark);
  while (!found && next(line)) found = line.contains(categoryMark);
  // Being here means no category line was found anywhere from the region's line to the file's end.
  // The search does not stop at the next region, so when this region lacks the category but a
  // later region has it, the later region's entries are listed.
  if (!found) {
    LogOnce(QStringLiteral("The product catalogue has no category ") + category + QStringLiteral(" after region ") +
            region + QLatin1Char('.'));
    return lines;
  }
  // Each entry is split at its first "/" into code and description. For example, "CODE1234/Zone
  // text" lists as "Zone text (CODE1234)", while a description holding "*" is a heading and is
  // listed alone. The entries end at an empty line or the next section.
  while (next(line)) {
    if (line.isEmpty() || line.startsWith(QLatin1Char('['))) break;
    const qsizetype slash = line.indexOf(QLatin1Char('/'));
    if (slash < 0) continue;
    const QString code = line.left(slash);
    const QString description = line.mid(slash + 1);
    if (description.contains(QLatin1Char('*')))
      lines << description;
    else
      lines << description + QStringLiteral(" (") + code + QLatin1Char(')');
  }
  return lines;
}

// Reverses ListCategory's format. A line with "*" or without "(" stays a Heading with empty
// fields. Otherwise the description keeps the blank before "(". For example, "Zone text
// (CODE1234)" gives the description "Zone text ", the title " - Zone text " and the code
// "CODE1234". Only an upper-case ".JPG" or ".GIF" makes a Picture, whose code is the 12 characters
// after "(".
BrowserEntry EntryOfLine(const QString& line) {
  BrowserEntry entry;
  const qsizetype paren = line.indexOf(QLatin1Char('('));
  if (line.contains(QLatin1Char('*')) || paren < 0) return entry;
  entry.description = line.left(paren);
  entry.title = QStringLiteral(" - ") + entry.description;
  if (line.contains(QLatin1String(".JPG")) || line.contains(QLatin1String(".GIF"))) {
    entry.kind = BrowserEntry::Kind::Picture;
    entry.code = line.mid(paren + 1, 12);
  } else {
    entry.kind = BrowserEntry::Kind::Text;
    entry.code = line.mid(paren + 1, 8);
  }
  return entry;
}

namespace {
// The pointer is not owned: the browser window has to install nullptr before it is destroyed, or
// UseInternetForMissing calls into a freed object.
InternetTick*& CurrentTick() {
  static InternetTick* tick = nullptr;
  return tick;
}
}  // namespace

void SetInternetTick(InternetTick* tick) { CurrentTick() = tick; }

bool UseInternetForMissing() { return CurrentTick() ? CurrentTick()->Ticked() : StoredInternetTick(); }

bool StoredInternetTick() {
  // With no settings object the tick counts as set. Only "False", in any letter case, clears it,
  // so "0" or "No" leave it ticked.
  if (!gSettings) return true;
  return setting::Get(*gSettings, setting::EMWINInternet).compare(QLatin1String("False"), Qt::CaseInsensitive) != 0;
}

void SaveInternetTick(bool ticked) {
  // With no settings object nothing is saved.
  if (gSettings)
    setting::Save(*gSettings, setting::EMWINInternet, ticked ? QStringLiteral("True") : QStringLiteral("False"));
}

/*
 * Reads the stored convective outlook texts for days 1 to 3 and summarises each one: the highest
 * risk category found in any line, and a headline built from the lines framed by "..." or "---".
 * The category indexes the label and colour tables.
 */
#include "national_bundle.h"

#include <algorithm>
#include <optional>

#include "platform/file_roads.h"
#include "platform/program_folder.h"
#include "platform/text_file.h"

namespace {

// Every word capitalised, two-letter words in capitals (the outlook's own rule).
QString Capitalised(const QString& lower) {
  QString out = lower;
  auto separator = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('/') || c == QLatin1Char(','); };
  // Each piece of the headline ends with ", ", so the last word is also followed by a separator;
  // for example "tx, ok, " becomes "TX, OK, ".
  for (qsizetype i = 0; i < lower.size(); ++i) {
    bool upper = i == 0;
    if (i > 0 && separator(lower[i - 1])) upper = true;
    // This is the second letter of a two-letter word at the start, such as "tx" in "tx, ".
    if (i == 1 && lower.size() > 2 && separator(lower[2])) upper = true;
    // This is the second letter of a two-letter word after a space or slash.
    if (i >= 2 && (lower[i - 2] == QLatin1Char(' ') || lower[i - 2] == QLatin1Char('/')) && i + 1 < lower.size() &&
        separator(lower[i + 1]))
      upper = true;
    if (upper) out[i] = lower[i].toUpper();
  }
  return out;
}

}  // namespace

OutlookSummary SummariseOutlook(int day, const QString& text) {
  OutlookSummary summary;
  summary.day = day;
  QString headline;
  for (const QString& raw : platform::splitLines(text.toLatin1())) {
    int level = 0;
    // Only the first matching test counts for each line, while max keeps the highest level over
    // all lines; with no match the category stays 0.
    if (raw.contains(QLatin1String("GEN TSTMS")))
      level = 1;
    else if (raw.contains(QLatin1String("SLGT RISK OF")) || raw.contains(QLatin1String("SLIGHT RISK OF")))
      level = 2;
    else if (raw.contains(QLatin1String("MDT RISK OF")) || raw.contains(QLatin1String("MODERATE RISK OF")))
      level = 3;
    else if (raw.contains(QLatin1String("HIGH RISK OF")))
      level = 4;
    else if (raw.contains(QLatin1String("RISK OF SVR")) || raw.contains(QLatin1String("RISK OF SEVERE")))
      level = 2;
    summary.category = std::max(summary.category, level);
    const QString line = raw.trimmed();
    const bool framed = (line.startsWith(QLatin1String("...")) && line.endsWith(QLatin1String("..."))) ||
                        (line.startsWith(QLatin1String("---")) && line.endsWith(QLatin1String("---")));
    // A frame of six characters or more: the text between the two frames.
    if (framed && line.size() >= 6 && !line.contains(QLatin1String("SYNOPSIS")))
      headline += line.mid(3, line.size() - 6).trimmed() + QStringLiteral(", ");
  }
  headline = Capitalised(headline.toLower());
  // These replacements rely on the capitalisation above, which turns "to" and "hi" into "TO" and
  // "HI" and "u.s." into "U.s.".
  headline.replace(QLatin1String(" The "), QLatin1String(" "));
  headline.replace(QLatin1String(" TO "), QLatin1String(" to "));
  headline.replace(QLatin1String(" HI "), QLatin1String(" High "));
  headline.replace(QLatin1String("U.s."), QLatin1String("US"));
  headline.replace(QLatin1Char(','), QLatin1Char(';'));
  // Removes the "; " that the last piece leaves behind.
  if (!headline.isEmpty()) headline.chop(2);
  summary.headline = headline;
  static const char* texts[] = {"No Tstms", "No Svr Tstms", "Slight Risk", "Mdt Risk", "High Risk"};
  static const int colours[] = {-1, -1, 65280, 65535, 255};
  summary.categoryText = QLatin1String(texts[summary.category]);
  summary.backColor = colours[summary.category];
  return summary;
}

int ProcessSWODY(std::array<OutlookSummary, 4>& grid) {
  // Stops at the first day whose file is missing or unreadable and returns the number of days
  // read, for example 2 when only days 1 and 2 are stored; grid[0] is never written.
  for (int day = 1; day <= 3; ++day) {
    // The stored names keep their own letter case.
    const QString path = platform::findFileNoCase(platform::programPath(QStringLiteral("national")),
                                                  QStringLiteral("SWODY%1.TXT").arg(day));
    const auto bytes = path.isEmpty() ? std::nullopt : platform::readWholeFile(path);
    if (!bytes) return day - 1;
    grid[size_t(day)] = SummariseOutlook(day, QString::fromLatin1(*bytes));
  }
  return 3;
}

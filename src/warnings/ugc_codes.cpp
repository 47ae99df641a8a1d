#include "ugc_codes.h"

#include "warnings/product_lines.h"

QStringList ProductUgcCodes;
QString gUgcStates;
bool gUgcIsZone = false;

namespace {

bool IsDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

bool AllDigits(const QString& s) {
  if (s.isEmpty()) return false;
  for (QChar c : s)
    if (!IsDigit(c)) return false;
  return true;
}

// 1-based character of a line, or a NUL when the line is shorter.
QChar At(const QString& line, int position) {
  return position <= line.size() ? line[position - 1] : QChar();
}

// A line that starts a UGC block: third character "Z" or "C", seventh "-"
// or ">", and a digit sixth or "ALL" fourth to sixth.
bool StartsUgcBlock(const QString& line) {
  const QChar third = At(line, 3), seventh = At(line, 7);
  if (third != QLatin1Char('Z') && third != QLatin1Char('C')) return false;
  if (seventh != QLatin1Char('-') && seventh != QLatin1Char('>')) return false;
  return IsDigit(At(line, 6)) || line.mid(3, 3) == QLatin1String("ALL");
}

void AddCode(const QString& code) {
  if (!ProductUgcCodes.contains(code, Qt::CaseInsensitive)) ProductUgcCodes << code;
}

}  // namespace

bool HasUgcExpiry(const QString& text) { return text.size() >= 6 && AllDigits(text.right(6)); }

QString DecodeUgcFile(const QString& path) {
  QString result = QStringLiteral("0");
  QString ugcText;
  auto lines = ReadProductLines(path);
  if (!lines) {
    ProductUgcCodes.clear();
    return result;
  }
  // Takes one UGC line: the part before its last "-", less the expiry when it ends in one.
  auto take = [&](const QString& line) {
    const qsizetype dash = line.lastIndexOf(QLatin1Char('-'));
    const QString cut = dash < 0 ? line : line.left(dash);
    if (HasUgcExpiry(cut)) {
      result = cut.right(6).trimmed();
      ugcText += cut.left(cut.size() - 6);
    } else {
      ugcText += line;
    }
  };
  const qsizetype n = lines->size();
  for (qsizetype i = 0; i < n; ++i) {
    if (!StartsUgcBlock((*lines)[i])) continue;
    take((*lines)[i]);
    // Continuation lines, until an empty line or one without "-".
    while (++i < n) {
      const QString& line = (*lines)[i];
      if (line.trimmed().isEmpty() || !line.contains(QLatin1Char('-'))) break;
      if (StartsUgcBlock(line)) take(line);
      if ((At(line, 4) == QLatin1Char('-') || At(line, 4) == QLatin1Char('>')) && IsDigit(At(line, 1))) take(line);
      if (line.endsWith(QLatin1Char('-')) && line.size() <= 7) {
        const QString expiry = line.left(line.size() - 1);
        if (HasUgcExpiry(expiry)) result = expiry;
      }
    }
  }
  ProductUgcCodes.clear();
  if (!ugcText.isEmpty()) ExpandUgcCodes(ugcText);
  return result;
}

void ExpandUgcCodes(const QString& ugcText) {
  QString prefix;
  int last = -1;
  bool range = false;
  qsizetype i = 0;
  const qsizetype n = ugcText.size();
  while (i < n) {
    const QChar c = ugcText[i];
    if (c == QLatin1Char('-')) {
      ++i;
      continue;
    }
    if (c == QLatin1Char('>')) {
      range = true;
      ++i;
      continue;
    }
    const QString group = ugcText.mid(i, 3);
    i += 3;
    if (group.size() == 3 && AllDigits(group)) {
      const int number = group.toInt();
      if (range && last >= 0) {
        // Every number of the range, in ascending order; the range's start
        // stays the last single number.
        for (int k = last + 1; k < number; ++k) AddCode(prefix + QStringLiteral("%1").arg(k, 3, 10, QLatin1Char('0')));
        AddCode(prefix + group);
      } else {
        AddCode(prefix + group);
        last = number;
      }
      range = false;
    } else if (group == QLatin1String("ALL")) {
      AddCode(prefix + group);
    } else {
      prefix = group;
      last = -1;
      const QString state = group.left(2);
      if (gUgcStates.isEmpty())
        gUgcStates = state;
      else if (!gUgcStates.contains(state))
        gUgcStates += QStringLiteral(", ") + state;
      gUgcIsZone = group.size() >= 3 && group[2] == QLatin1Char('Z');
    }
  }
}

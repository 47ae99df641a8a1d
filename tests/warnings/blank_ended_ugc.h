#pragma once
// Real products whose UGC lines end in a blank after their last
// "-", built in memory from the fixtures (fixtures/NOTICE): a tornado watch
// outline update over three states, a severe thunderstorm watch county
// notification whose county lines are wrapped where Pennsylvania begins,
// and a river product's two UGC lines.  And real products with a tab after
// the last "-" of a segment's first UGC line, as one byte changed by a relay
// or a receiver makes one: a river flood statement of twelve segments, a
// watch county notification of land and marine segments, a wind product
// whose High Wind Warning and Wind Advisory are two segments, a tornado
// warning and the statement that cancels it for one of its counties.

#include <QByteArray>
#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include "support/test_env.h"

namespace blank_ended_ugc {

inline QByteArray Fixture(const char* name) {
  return testing_support::readFile(QStringLiteral(GALECREST_TEST_FIXTURES "/") + name);
}

// Every UGC line of the text (one that starts a block or goes on with one,
// ending in "-") with end appended, whatever its line end.
inline QByteArray WithEndAfterUgcLines(const QByteArray& text, const QByteArray& end) {
  static const QRegularExpression ugcLine(QStringLiteral("^((?:[A-Z]{2}[CZ]\\d{3}|\\d{3})[->][0-9A-Z>-]*-)(\\r*)$"),
                                          QRegularExpression::MultilineOption);
  QString out = QString::fromLatin1(text);
  out.replace(ugcLine, QStringLiteral("\\1") + QString::fromLatin1(end) + QStringLiteral("\\2"));
  return out.toLatin1();
}

// The codes a list of numbers of one prefix names ("PAZ", {10, 11}).
inline QStringList Codes(const QString& prefix, std::initializer_list<int> numbers) {
  QStringList codes;
  for (int n : numbers) codes << prefix + QStringLiteral("%1").arg(n, 3, 10, QLatin1Char('0'));
  return codes;
}

// The watch outline update of tornado watch 26 (Indiana, Kentucky, Ohio,
// each state's counties over two to four lines), each UGC line ending in a
// blank.
inline QByteArray WatchOutline() { return WithEndAfterUgcLines(Fixture("WOU6_201804031713.txt"), " "); }

// The county notification of severe thunderstorm watch 418 (Mount Holly:
// Delaware, Maryland, New Jersey, Pennsylvania and coastal waters), its
// county lines wrapped so that Pennsylvania's counties begin a line, each
// UGC line ending in a blank.
inline QByteArray WatchCountyNotification() {
  QByteArray text = Fixture("WCNPHI_201407141725.txt");
  const QByteArray as =
      "019-021-023-025-027-029-033-035-037-041-PAC011-017-025-029-045-\n077-089-091-095-101-150000-\n";
  const QByteArray wrapped =
      "019-021-023-025-027-029-033-035-037-041-\nPAC011-017-025-029-045-077-089-091-095-101-150000-\n";
  if (!text.contains(as)) return {};
  text.replace(as, wrapped);
  return WithEndAfterUgcLines(text, " ");
}
// The codes of its county segment, in the order named.
inline QStringList WatchCountyNotificationCodes() {
  return Codes("DEC", {1, 3, 5}) + Codes("MDC", {11, 15, 29, 35, 41}) +
         Codes("NJC", {1, 5, 7, 9, 11, 15, 19, 21, 23, 25, 27, 29, 33, 35, 37, 41}) +
         Codes("PAC", {11, 17, 25, 29, 45, 77, 89, 91, 95, 101});
}

// A river flood statement of Indianapolis (twelve segments) with the two
// UGC lines of a State College river product in place of its second
// segment's own, the first ending in a blank: "...-056>059- " and
// "063-065>066-071647-".
inline QByteArray RiverProduct() {
  QByteArray text = Fixture("FLSIND_201412061647.txt");
  const QByteArray own = "\nINC081-071647-\n";
  if (text.count(own) != 1) return {};
  return text.replace(own,
                      "\nPAZ010>012-017>019-024>028-033>037-041-042-045-046-049>053-056>059- \n"
                      "063-065>066-071647-\n");
}
// The codes of its second segment.
inline QStringList RiverProductCodes() {
  return Codes("PAZ", {10, 11, 12, 17, 18, 19, 24, 25, 26, 27, 28, 33, 34, 35, 36, 37,
                       41, 42, 45, 46, 49, 50, 51, 52, 53, 56, 57, 58, 59, 63, 65, 66});
}

// The text with a tab after the last "-" of the first UGC line of its
// segment (0 for the first), whatever its line end; empty when the text has
// no such segment.  A segment's first UGC line begins with a state.
inline QByteArray WithTabAfterFirstUgcLine(const QByteArray& text, int segment) {
  static const QRegularExpression firstLine(QStringLiteral("^[A-Z]{2}[CZ](?:\\d{3}|ALL)[->][0-9A-Z>-]*-(?=\\r*$)"),
                                            QRegularExpression::MultilineOption);
  QRegularExpressionMatchIterator it = firstLine.globalMatch(QString::fromLatin1(text));
  for (int k = 0; it.hasNext(); ++k) {
    const QRegularExpressionMatch m = it.next();
    if (k == segment) return QByteArray(text).insert(m.capturedEnd(), '\t');
  }
  return {};
}

// The river flood statement of Indianapolis, a tab after its first
// segment's UGC line (Jackson, Lawrence and Washington counties, INC071,
// 093 and 175, which its third segment names too).
inline QByteArray TabbedRiverStatement() { return WithTabAfterFirstUgcLine(Fixture("FLSIND_201412061647.txt"), 0); }
// The county notification of watch 418, a tab after its first UGC line:
// that of the county segment, whose codes go on for two more lines before
// the coastal waters' segment.
inline QByteArray TabbedWatchCountyNotification() {
  return WithTabAfterFirstUgcLine(Fixture("WCNPHI_201407141725.txt"), 0);
}
// The wind product of Boston that upgrades a Wind Advisory to a High Wind
// Warning for five zones (its first segment, a tab after its UGC line) and
// goes on with the advisory for two others.
inline QByteArray TabbedWindProduct() { return WithTabAfterFirstUgcLine(Fixture("NPWBOX_201410222311.txt"), 0); }
// The tornado warning of Des Moines for Marshall and Story counties, and
// the statement that cancels it for Story (its first segment) and goes on
// with it for Marshall, each with a tab after its first UGC line.
inline QByteArray TabbedTornadoWarning() { return WithTabAfterFirstUgcLine(Fixture("TORDMX_201807192054.txt"), 0); }
inline QByteArray TabbedTornadoStatement() { return WithTabAfterFirstUgcLine(Fixture("SVSDMX_201807192105.txt"), 0); }

}  // namespace blank_ended_ugc

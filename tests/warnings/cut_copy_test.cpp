// A product the server cut short (a reply cut off that reads as whole) and
// then served whole: wherever the cut falls (in the header, in a UGC line,
// in a segment's text, in a "$$" line or right after it), the check that
// takes in the whole copy leaves the list, the stored files and the next
// start's reload as the whole copy alone leaves them, and every place is
// alerted once, with its own part.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <map>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "check_fixture.h"
#include "platform/clock.h"
#include "stat_count.h"
#include "store_settled.h"
#include "warnings/product_decoder.h"

namespace {

using namespace check_testing;

struct CutProduct {
  const char* name;    // the test's name
  const char* office;  // the office whose bundle serves it
  const char* id;      // its identifier in the catalogue
  QByteArray (*text)();
  QDateTime issued;  // the minute it was issued (UTC)
};

QByteArray Public(const char* path) {
  return readFile(QStringLiteral(GALECREST_PUBLIC_PRODUCTS "/warnings/") + QLatin1String(path));
}

// A tornado warning of two segments, both of one expiry: Marshall, then Story.
QByteArray TornadoTwice() {
  const QByteArray warning = WithUgc(Fixture("TORDMX_201807192054.txt"), "IAC127-169-192145-", "IAC127-192145-");
  const qsizetype ugc = warning.indexOf("IAC127-192145-"), end = warning.indexOf("$$", ugc) + 2;
  return warning.left(end) + "\n\n" + QByteArray(warning.mid(ugc, end - ugc)).replace("IAC127-", "IAC169-") +
         warning.mid(end);
}

const CutProduct kProducts[] = {
    // A cancellation for Taylor, then Ringgold's warning that goes on; a trailer after the last "$$".
    {"StatementWithATrailer", "KDMX", "SVSDMXIA", [] { return Public("SVS/SVSDMX_201406040331.txt"); },
     Utc(2014, 6, 4, 3, 31)},
    // Four segments of three expiries.
    {"CoastalFloodOfFourSegments", "KLWX", "CFWLWXDC", [] { return Public("CFW/CFWLWX_201508110719.txt"); },
     Utc(2015, 8, 11, 7, 19)},
    // Two segments of the same expiry.
    {"TornadoWarningOfTwoSegments", "KDMX", "TORDMXIA", TornadoTwice, Utc(2018, 7, 19, 20, 54)},
    // Five segments, two of them for the same county.
    {"FloodWatchOfFiveSegments", "KEKA", "FFAEKACA", [] { return Fixture("FFAEKA_201412092325.txt"); },
     Utc(2014, 12, 9, 23, 25)},
    // Marine zones.
    {"MarineStatement", "KKEY", "MWSKEYFL", [] { return Fixture("MWSKEY_201606192212.txt"); },
     Utc(2016, 6, 19, 22, 12)},
};

// Where a product is cut: at the start of every line after the first, or
// in the middle of every line of two characters or more.
enum class Cut { AtLineStarts, InsideLines };

void PrintTo(const CutProduct& product, std::ostream* out) { *out << product.name; }
void PrintTo(Cut where, std::ostream* out) { *out << (where == Cut::AtLineStarts ? "at line starts" : "inside lines"); }

std::vector<qsizetype> Cuts(const QByteArray& text, Cut where) {
  std::vector<qsizetype> cuts;
  qsizetype start = 0;
  while (start < text.size()) {
    qsizetype end = text.indexOf('\n', start);
    if (end < 0) end = text.size();
    const qsizetype length = end - start;
    if (where == Cut::InsideLines && length >= 2) cuts.push_back(start + length / 2);
    if (where == Cut::AtLineStarts && end + 1 < text.size()) cuts.push_back(end + 1);
    start = end + 1;
  }
  return cuts;
}

// What a check leaves: the rows, the stored files with their bytes, and
// the rows the next start's reload lists.
struct Left {
  QStringList rows;
  std::map<QString, QByteArray> store;
  QStringList reloaded;
};

class CutCopyTest : public CheckTest, public ::testing::WithParamInterface<std::tuple<CutProduct, Cut>> {
 protected:
  Left WhatIsLeft() {
    Left left;
    left.rows = RowTexts();
    for (const QString& name : Stored()) left.store[name] = readFile(WarningsFolder() + "/" + name);
    const WarningList before = ActiveWarningList;
    ActiveWarningsModel::Instance().Replace({});
    ReloadStoredWarnings();
    left.reloaded = RowTexts();
    ActiveWarningsModel::Instance().Replace(before);
    return left;
  }
  // Every alert as the place it names and the part it shows.
  static std::multimap<QString, QString> Alerted(const std::vector<MatchedPart>& parts) {
    std::multimap<QString, QString> alerted;
    for (const MatchedPart& part : parts)
      for (const QString& code : part.codes) alerted.emplace(code.toUpper(), part.partText);
    return alerted;
  }
  // Whether every place is alerted as the whole copy alone alerts it: once
  // for each part that names it, with that part or a beginning of it (the
  // copy's part cut short, ended as the text's first "$$" ends it).
  static bool AsAlone(const std::multimap<QString, QString>& alerted, const std::multimap<QString, QString>& alone) {
    if (alerted.size() != alone.size()) return false;
    for (auto place = alone.cbegin(); place != alone.cend(); place = alone.upper_bound(place->first)) {
      const auto [from, to] = alone.equal_range(place->first);
      QStringList parts;
      for (auto it = from; it != to; ++it) parts << it->second;
      const auto [first, last] = alerted.equal_range(place->first);
      for (auto it = first; it != last; ++it) {
        QString part = it->second;
        if (part.endsWith(QLatin1String("\r\n\r\n$$")) && part.count(QLatin1String("$$")) == 1) part.chop(6);
        const auto own =
            std::find_if(parts.begin(), parts.end(), [&part](const QString& p) { return p.startsWith(part); });
        if (own == parts.end()) return false;
        parts.erase(own);
      }
      if (!parts.isEmpty()) return false;
    }
    return true;
  }
};

TEST_P(CutCopyTest, IsPutRightByItsWholeCopyWhereverTheCutFalls) {
  const CutProduct& product = std::get<0>(GetParam());
  const QByteArray whole = product.text();
  ASSERT_FALSE(whole.isEmpty());
  // The user has every place the product names.
  const QByteArray id(product.id);
  const decoder::DecodedProduct decoded =
      decoder::DecodeProduct(std::string_view(whole.constData(), size_t(whole.size())),
                             std::string_view(id.constData(), size_t(id.size())), platform::clock(), true);
  ASSERT_GE(decoded.segments.parts.size(), 2u);
  const QStringList codes = decoded.ugc.codes;
  const QStringList offices = {QString::fromLatin1(product.office)};
  const QDateTime first = product.issued.addSecs(60), second = product.issued.addSecs(120),
                  third = product.issued.addSecs(180);

  // The whole copy alone.
  StartAfresh(offices, codes);
  SetClock(second);
  server.AddProduct(product.id, whole);
  ASSERT_EQ(Check(), CheckEnd::Finished);
  const Left alone = WhatIsLeft();
  const std::multimap<QString, QString> alertedAlone = Alerted(alerts.parts);
  ASSERT_FALSE(alone.rows.isEmpty());
  for (const QString& code : codes) ASSERT_TRUE(alertedAlone.count(code.toUpper()) > 0) << code.toStdString();

  QStringList failures;
  for (const qsizetype cut : Cuts(whole, std::get<1>(GetParam()))) {
    const QByteArray shortCopy = whole.left(cut);
    const QByteArray lastLine = shortCopy.mid(shortCopy.lastIndexOf('\n', shortCopy.size() - 2) + 1);
    StartAfresh(offices, codes);
    SetClock(first);
    server.AddProduct(product.id, shortCopy);
    ASSERT_EQ(Check(), CheckEnd::Finished);
    std::vector<MatchedPart> parts = alerts.parts;
    // (A copy cut in its header names no place: it concerns every place until its whole copy comes.)
    std::erase_if(parts, [](const MatchedPart& part) { return part.codes.isEmpty(); });
    alerts.parts.clear();
    SetClock(second);
    server.AddProduct(product.id, whole);
    ASSERT_EQ(Check(), CheckEnd::Finished);
    parts.insert(parts.end(), alerts.parts.begin(), alerts.parts.end());

    const Left left = WhatIsLeft();
    const std::multimap<QString, QString> alerted = Alerted(parts);
    QStringList wrong;
    if (left.rows != alone.rows) wrong << "rows";
    if (left.store != alone.store) wrong << "store";
    if (left.reloaded != alone.reloaded) wrong << "reload";
    if (!AsAlone(alerted, alertedAlone)) wrong << "alerts";

    // The copy cut short again, after the whole: a copy of what the store holds.
    alerts.parts.clear();
    SetClock(third);
    server.AddProduct(product.id, shortCopy);
    ASSERT_EQ(Check(), CheckEnd::Finished);
    if (!alerts.parts.empty()) wrong << "alerts again";
    if (RowTexts() != alone.rows) wrong << "rows after";
    if (Stored().size() != qsizetype(alone.store.size())) wrong << "store after";
    if (!wrong.isEmpty())
      failures << QStringLiteral("%1 (%2): %3")
                      .arg(cut)
                      .arg(QString::fromLatin1(lastLine.trimmed().left(30)), wrong.join(","));
  }
  EXPECT_TRUE(failures.isEmpty()) << failures.size() << " cuts:\n" << failures.join("\n").toStdString();
}

// The copies of a new statement are looked for among the stored products
// of its office (a copy cut short may carry another expiry stamp and
// label) without a look at each: with 8,000 statements of the office in
// the store (read by the start's reload), a new one costs the check the
// same looks at stored files by name and openings of them as with 100.
TEST_F(CheckTest, ACopyIsLookedForWithoutALookAtEachStoredProductOfItsOffice) {
  const QByteArray svs = Fixture("SVSDMX_201807192105.txt");
  const QByteArray next = QByteArray(svs).replace("WWUS53 KDMX 192105", "WWUS53 KDMX 192106");
  ASSERT_NE(next, svs);
  std::map<int, std::pair<long, long>> cost;  // stored -> looks, openings
  for (const int stored : {100, 8000}) {
    SCOPED_TRACE(stored);
    StartAfresh({"KDMX"}, {"IAC127", "IAC169"});
    server.AddProduct("SVSDMXIA", svs);
    ASSERT_EQ(Check(), CheckEnd::Finished);
    // Statements of the office of other minutes, stored under other stamps.
    for (int i = 0; i < stored; ++i) {
      const QByteArray other =
          QByteArray(svs).replace("KDMX 192105", QStringLiteral("KDMX %1").arg(i, 6, 10, QLatin1Char('0')).toLatin1());
      ASSERT_TRUE(
          writeFile(WarningsFolder() + QStringLiteral("/2099%1DMXSVS.TXT").arg(i, 8, 10, QLatin1Char('0')), other));
    }
    // The program started again: its reload reads every stored file.
    ActiveWarningsModel::Instance().Replace({});
    ReloadStoredWarnings();
    ASSERT_TRUE(testing_support::WaitUntil(StoreFolderSettled));
    ASSERT_EQ(Check(), CheckEnd::Finished);
    alerts.parts.clear();

    SetClock(Utc(2018, 7, 19, 21, 7));
    server.AddProduct("SVSDMXIA", next);
    const long looks = testing_support::StoreNameLooks(), opens = testing_support::StoreNameOpens();
    ASSERT_EQ(Check(), CheckEnd::Finished);
    cost[stored] = {testing_support::StoreNameLooks() - looks, testing_support::StoreNameOpens() - opens};
    EXPECT_EQ(alerts.parts.size(), 2u) << "a new statement";
  }
  EXPECT_EQ(cost[8000], cost[100]) << cost[100].first << " looks, " << cost[100].second << " openings among 100";
  EXPECT_GT(cost[100].second, 0);
}

INSTANTIATE_TEST_SUITE_P(RealProducts, CutCopyTest,
                         ::testing::Combine(::testing::ValuesIn(kProducts),
                                            ::testing::Values(Cut::AtLineStarts, Cut::InsideLines)),
                         [](const ::testing::TestParamInfo<std::tuple<CutProduct, Cut>>& param) {
                           return std::string(std::get<0>(param.param).name) +
                                  (std::get<1>(param.param) == Cut::AtLineStarts ? "AtLineStarts" : "InsideLines");
                         });

}  // namespace

/*
 * Ties the stored text products to the View items, the alerts and the viewers. The alarm row
 * number indexes kRows, which gives each row's item, stored name and submenu; kViewers maps an
 * item to its folder pattern and caption. The text cycles call the StoredProducts steps when a
 * product is stored and at each run's end. ReloadStoredProducts purges expired products and then
 * repeats the enabling at start-up. ShowStoredTexts rebuilds a viewer's text from the files every
 * time it is asked.
 */
#include "stored_products.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include "config/alarm_table.h"
#include "config/email_settings.h"
#include "library/product_items.h"
#include "national/graphics_cycle.h"
#include "platform/file_roads.h"
#include "platform/message_box.h"
#include "platform/program_folder.h"
#include "shell/commands.h"
#include "shell/log.h"
#include "shell/main_frame.h"
#include "shell/neighbours.h"
#include "warnings/alert_dispatch.h"
#include "warnings/alert_outputs.h"
#include "warnings/mail_alerts.h"
#include "warnings/print_text.h"
#include "warnings/product_expiry.h"
#include "warnings/time_stamps.h"

namespace {

// Alarm rows 1 to 20: the View item and the stored name of each kind.
struct RowKind {
  const char* item;
  const char* storedName;
  const char* submenu;  // enabled with the item, or nullptr
};
// The position is the row minus one, so the order must follow the alarm grid: rows 1 to 9 are
// national and rows 10 to 20 tropical. The three watch items share mnuWWBox, and the day outlooks
// share mnuSPCOutlook.
const RowKind kRows[] = {
    {"mnuWWPub", "SELMKC", "mnuWWBox"},        {"mnuWWPrelim", "SAWMKC", "mnuWWBox"},
    {"mnuWWStatus", "WOUWNS", "mnuWWBox"},     {"mnuDisc", "SWOMCD", nullptr},
    {"mnuSWODY1T", "SWODY1", "mnuSPCOutlook"}, {"mnuSWODY2T", "SWODY2", "mnuSPCOutlook"},
    {"mnuSWODY3T", "SWODY3", "mnuSPCOutlook"}, {"mnuPublicSWO", "PWOMKC", nullptr},
    {"mnuSPCSevere", "STAHRY", nullptr},       {"mnuATLBul", "ATLBUL", nullptr},
    {"mnuATLFcst", "ATLFCST", nullptr},        {"mnuATLDisc", "ATLDISC", nullptr},
    {"mnuATLStrike", "ATLSTRIKE", nullptr},    {"mnuATLTWO", "ATLTWO", nullptr},
    {"mnuATLTWD", "ATLTWD", nullptr},          {"mnuEPACBul", "EPACBUL", nullptr},
    {"mnuEPACFcst", "EPACFCST", nullptr},      {"mnuEPACDisc", "EPACDISC", nullptr},
    {"mnuEPACTWO", "EPACTWO", nullptr},        {"mnuEPACTWD", "EPACTWD", nullptr},
};

// Null outside 1 to 20, which lets EnableNewProductItems ignore unknown rows; row 5, for example,
// gives kRows[4], which is SWODY1.
const RowKind* KindOfRow(int row) { return row >= 1 && row <= 20 ? &kRows[row - 1] : nullptr; }

QString StoreOf(Group group) {
  return platform::programPath(group == Group::National ? QStringLiteral("national") : QStringLiteral("tropical"));
}

// The regular files of the store that match the pattern, letter case ignored.
QStringList Matching(const QString& store, const QString& pattern) {
  return QDir(store).entryList({pattern}, QDir::Files | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
}

void SetBoth(const QString& item, bool enabled) {
  ProductItems::Instance().SetEnabled(ProductItems::Main, item, enabled);
  ProductItems::Instance().SetEnabled(ProductItems::Text, item, enabled);
}

Stamp NowUtc() { return LocalStampToUtc(LocalClockStampText()); }

// A stray file of the purge is logged once per run of the program.
void LogOnce(const QString& text) {
  // Holds every text logged so far for the life of the program, so a file that stays stray or
  // cannot be deleted is reported once rather than at every purge.
  static QSet<QString> logged;
  if (logged.contains(text)) return;
  logged.insert(text);
  LogEvent(QStringLiteral("Purge"), 1, text);
}

// The viewers: item, pattern in its folder, caption.
struct Viewer {
  const char* item;
  const char* folder;
  const char* pattern;
  const char* caption;
};
const Viewer kViewers[] = {
    {"mnuWWPub", "national", "*SELMKC.TXT", "Latest Public Weather Watch Box Information"},
    {"mnuWWStatus", "national", "*WOUWNS.TXT", "Latest Weather Watch Box Status Report"},
    {"mnuWWPrelim", "national", "*SAWMKC.TXT", "Latest Preliminary Weather Watch Box Information"},
    {"mnuDisc", "national", "*SWOMCD.TXT", "SPC Mesoscale Convective Outlook"},
    {"mnuSWODY1T", "national", "*SWODY1.TXT", "SPC Day 1 Convective Outlook"},
    {"mnuSWODY2T", "national", "*SWODY2.TXT", "SPC Day 2 Convective Outlook"},
    {"mnuSWODY3T", "national", "*SWODY3.TXT", "SPC Day 3 Convective Outlook"},
    {"mnuPublicSWO", "national", "*PWOMKC.TXT", "Public Severe Weather Outlook"},
    {"mnuATLBul", "tropical", "*ATLBUL.TXT", "Latest Atlantic Storm Public Bulletins"},
    {"mnuATLFcst", "tropical", "*ATLFCST.TXT", "Latest Atlantic Storm Forecasts/Advisories"},
    {"mnuATLDisc", "tropical", "*ATLDISC.TXT", "Latest Atlantic Storm Discussions"},
    {"mnuATLStrike", "tropical", "*ATLSTRIKE.TXT", "Latest Atlantic Storm Strike Probabilities"},
    {"mnuATLTWO", "tropical", "*ATLTWO.TXT", "Latest Atlantic Tropical Weather Outlook"},
    {"mnuATLTWD", "tropical", "*ATLTWD.TXT", "Latest Atlantic Tropical Weather Discussion"},
    {"mnuEPACBul", "tropical", "*EPACBUL.TXT", "Latest E. Pacific Storm Public Bulletins"},
    {"mnuEPACFcst", "tropical", "*EPACFCST.TXT", "Latest E. Pacific Storm Forecasts/Advisories"},
    {"mnuEPACDisc", "tropical", "*EPACDISC.TXT", "Latest E. Pacific Storm Discussions"},
    {"mnuEPACTWO", "tropical", "*EPACTWO.TXT", "Latest E. Pacific Tropical Weather Outlook"},
    {"mnuEPACTWD", "tropical", "*EPACTWD.TXT", "Latest E. Pacific Tropical Weather Discussion"},
};

}  // namespace

// Rows outside 1 to 20 do nothing. The Main window's item and submenu are enabled first. For row 9
// the stored text is then read and handed to the frame, with an unreadable file giving empty text.
// Only after that are the Text window's item and submenu enabled.
void StoredProducts::EnableNewProductItems(int row, const QString& storedPath) {
  const RowKind* kind = KindOfRow(row);
  if (!kind) return;
  ProductItems& items = ProductItems::Instance();
  const QString item = QLatin1String(kind->item);
  items.SetEnabled(ProductItems::Main, item, true);
  if (kind->submenu) items.SetEnabled(ProductItems::Main, QLatin1String(kind->submenu), true);
  if (row == 9) {
    const auto bytes = platform::readWholeFile(storedPath);
    Frame().ShowNationalStormReportText(bytes ? QString::fromLatin1(*bytes) : QString());
  }
  items.SetEnabled(ProductItems::Text, item, true);
  if (kind->submenu) items.SetEnabled(ProductItems::Text, QLatin1String(kind->submenu), true);
}

QString NewProductCrawlerText(const QString& kind) {
  return QString(10, QLatin1Char(' ')) + QStringLiteral("There is a new ") + kind +
         QStringLiteral("....Click VIEW To See Actual Text");
}

// Runs the row's chosen outputs in the order save, print, email, crawler. It returns whether the
// row wants its sound, and the caller records that row as the run's sound row; row 8 never sounds.
QCoro::Task<bool> StoredProducts::RaiseAlerts(int row, QString storedPath, QString archiveName) {
  const AlarmTable& alarms = LiveAlarmTable();
  auto yes = [&alarms, row](int column) { return alarms.IsOn(kNationalGrid, row, column); };
  const QString kind = alarms.TextMatrix(kNationalGrid, row, kColName);
  const auto bytes = platform::readWholeFile(storedPath);
  // The product's own text, held for the whole of this step.
  const QString text = bytes ? QString::fromLatin1(*bytes) : QString();
  const bool sound = yes(kColAudio) && row != 8;
  if (yes(kColSave)) MediaSave(archiveName, storedPath);
  if (yes(kColPrint)) PrintRichText(text, 1440, 720, 1440, 720);
  if (yes(kColEmail)) {
    // Incomplete email settings only show a message, and the crawler still runs.
    if (!LiveEmailSettings().Complete()) {
      platform::showMessageModeless(QStringLiteral("Please setup your email settings"),
                                    QStringLiteral("Galecrest Error"), platform::MsgIcon::Critical);
    } else {
      // Awaited, so the crawler opens only after the mail step has finished.
      co_await SendEmailAlert(kind, text, true, text);
    }
  }
  if (alarms.IsOn(kNationalGrid, row, kColCrawler)) {
    CrawlerRequest request;
    request.caption = kind;
    request.file = storedPath;
    request.text = NewProductCrawlerText(kind);
    OpenAlertCrawler(request);
  }
  co_return sound;
}

// National file names carry the issue stamp, so their expiry is read from each file. Tropical
// names begin with the expiry stamp itself, so their first twelve characters are parsed instead.
void StoredProducts::PurgeExpiredProducts(Group group) {
  const QString store = StoreOf(group);
  const Stamp now = NowUtc();
  for (const QString& name : Matching(store, QStringLiteral("*.TXT"))) {
    const QString path = QDir(store).filePath(name);
    Stamp expiry = 0;
    if (group == Group::National) {
      expiry = GetProductExpiry(path);
    } else {
      bool ok = false;
      expiry = name.left(12).toLongLong(&ok);
      // A name that is shorter than twelve characters or does not parse as a number is logged once
      // and never deleted.
      if (!ok || name.size() < 12) {
        LogOnce(QStringLiteral("A stored file that is no product of the program is left alone: ") + path);
        continue;
      }
    }
    // Only an expiry strictly before now deletes a file. A failed removal is logged once per path,
    // and the file stays for the next purge.
    if (expiry < now && !QFile::remove(path)) LogOnce(QStringLiteral("A stored product cannot be deleted: ") + path);
  }
}

// Only disables: an item is turned off in both windows when no file of its kind is left, and
// nothing is turned back on here.
void StoredProducts::DisableMissingProductItems(Group group) {
  const QString store = StoreOf(group);
  ProductItems& items = ProductItems::Instance();
  auto present = [&store](const char* storedName) {
    return !Matching(store, QStringLiteral("*") + QLatin1String(storedName) + QStringLiteral(".TXT")).isEmpty();
  };
  auto kind = [&](int row) {
    const RowKind* k = KindOfRow(row);
    bool there = present(k->storedName);
    // ATLBUL also counts files matching *WTNT6*.TXT, the same extra pattern the reload adds for
    // row 10.
    if (row == 10 && !there) there = !Matching(store, QStringLiteral("*WTNT6*.TXT")).isEmpty();
    if (!there) SetBoth(QLatin1String(k->item), false);
  };
  // True when none of the named items is enabled in the Main window; the Text window is not
  // consulted.
  auto allOff = [&items](std::initializer_list<const char*> names) {
    for (const char* n : names)
      if (items.Enabled(ProductItems::Main, QLatin1String(n))) return false;
    return true;
  };
  if (group == Group::National) {
    // Rows 1 to 3 are settled before mnuWWBox is judged, and rows 4 to 7 before mnuSPCOutlook,
    // because each group check reads the states those rows have just set.
    for (int row : {1, 2, 3}) kind(row);
    if (allOff({"mnuWWPub", "mnuWWPrelim", "mnuWWStatus", "mnuWW"})) SetBoth(QStringLiteral("mnuWWBox"), false);
    for (int row : {4, 5, 6, 7}) kind(row);
    if (allOff({"mnuSWODY1T", "mnuSWODY2T", "mnuSWODY3T", "mnuSWODY1G", "mnuSWODY2G", "mnuSWODY3G"}))
      SetBoth(QStringLiteral("mnuSPCOutlook"), false);
    for (int row : {8, 9}) kind(row);
  } else {
    for (int row = 10; row <= 20; ++row) kind(row);
  }
}

// The purge comes first, so an expired product enables nothing. Each row's files are matched by
// stored name, and for row 10 the WTNT6 files are added. Only the last file in case-insensitive
// name order is passed on, and for row 9 that is the text the frame shows.
void ReloadStoredProducts() {
  NationalSteps& steps = Steps();
  for (Group group : {Group::National, Group::Tropical}) {
    steps.PurgeExpiredProducts(group);
    const QString store = StoreOf(group);
    for (int row = group == Group::National ? 1 : 10; row <= (group == Group::National ? 9 : 20); ++row) {
      QStringList found =
          Matching(store, QStringLiteral("*") + QLatin1String(KindOfRow(row)->storedName) + QStringLiteral(".TXT"));
      if (row == 10) found += Matching(store, QStringLiteral("*WTNT6*.TXT"));
      if (found.isEmpty()) continue;
      // The newest by its stamp, as the viewers order them.
      std::sort(found.begin(), found.end(),
                [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
      steps.EnableNewProductItems(row, QDir(store).filePath(found.last()));
    }
  }
}

// A linear scan of kViewers; for an item not listed there it returns false at once, so the caller
// can try the pictures.
bool ShowStoredTexts(const QString& item) {
  const Viewer* viewer = nullptr;
  for (const Viewer& v : kViewers)
    if (item == QLatin1String(v.item)) viewer = &v;
  if (!viewer) return false;
  LibraryService& library = *Services().library;
  // When the library accumulates, the new texts go in front of what the shared window already
  // holds; otherwise the window starts empty.
  QString text = library.SharedTextAccumulates() ? library.SharedText() : QString();
  const QString store = platform::programPath(QLatin1String(viewer->folder));
  QStringList kept;
  for (const QString& name : Matching(store, QLatin1String(viewer->pattern))) {
    const QString path = QDir(store).filePath(name);
    // Every kind here reads its expiry from the file itself, the tropical ones included. A product
    // expiring at exactly now is deleted, not shown.
    if (GetProductExpiry(path) > NowUtc())
      kept << name;
    else
      QFile::remove(path);
  }
  // Ascending by name (the stamp): each new text goes in front, so the newest shows first.
  std::sort(kept.begin(), kept.end(),
            [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
  for (const QString& name : kept) {
    const auto bytes = platform::readWholeFile(QDir(store).filePath(name));
    if (!bytes) continue;  // gone since the listing: skipped
    // Prepending in ascending order leaves the last name first: files A, B and C give C, B, A,
    // followed by any accumulated text.
    text = QString::fromLatin1(*bytes) + text;
  }
  library.ShowSharedText(QLatin1String(viewer->caption), text);
  return true;
}

// The static steps live as long as the program, so the cycles may keep the pointer. The command's
// index picks a name from ProductItemNames, and an index out of range does nothing.
void InstallNationalProducts() {
  static StoredProducts steps;
  SetNationalSteps(&steps);
  TextCycles::Instance().SetGraphicsCycle(&SPCGDL);
  CommandTable::Instance().Install(Command::StoredProduct, [](int index) {
    const QStringList& names = ProductItemNames();
    if (index >= 0 && index < names.size()) Services().national->ShowStoredProduct(names[index]);
  });
}

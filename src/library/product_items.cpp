/*
 * Keeps one enabled flag per product item for each of two windows, the main window and the shared
 * text window. Changes to the main window are passed on to the frame's menu, and every change is
 * announced through the changed signal. The text window's flags are built lazily: the first
 * SetEnabled on it calls the installed hook to make the window, and then runs the load rule itself
 * if TextWindowLoaded has still not run. The load rule enables each item whose stored file is
 * present, and also two group items.
 */
#include "product_items.h"

#include <QDir>

#include "platform/program_folder.h"
#include "shell/main_frame.h"

const std::vector<ProductItemInfo>& ProductItemTable() {
  // The pattern decides enabling: text items match any file with the given ending, and picture
  // items match one fixed file name.
  static const std::vector<ProductItemInfo> table = {
      {"mnuWW", "Active Weather Watch Boxes (Graphic)", "national", "ww.png"},
      {"mnuWWPub", "Active Public Watch Box Info", "national", "*SELMKC.TXT"},
      {"mnuWWStatus", "Active Watch Box County Listings", "national", "*WOUWNS.TXT"},
      {"mnuWWPrelim", "Active Preliminary Watch Box Info (Aviation)", "national", "*SAWMKC.TXT"},
      {"mnuDisc", "Current Mesoscale Discussions (Technical)", "national", "*SWOMCD.TXT"},
      {"mnuSWODY1T", "Day 1 Outlook (Text)", "national", "*SWODY1.TXT"},
      {"mnuSWODY1G", "Day 1 Outlook (Graphic)", "national", "swody1.png"},
      {"mnuSWODY1GPT", "Day 1 Tornado Probabilities (Graphic)", "national", "swody1torn.png"},
      {"mnuSWODY1GPW", "Day 1 Wind Probabilities (Graphic)", "national", "swody1wind.png"},
      {"mnuSWODY1GPH", "Day 1 Hail Probabilities (Graphic)", "national", "swody1hail.png"},
      {"mnuSWODY2T", "Day 2 Outlook (Text)", "national", "*SWODY2.TXT"},
      {"mnuSWODY2G", "Day 2 Outlook (Graphic)", "national", "swody2.png"},
      {"mnuSWODY2GP", "Day 2 Probabilities (Graphic)", "national", "swody2prob.png"},
      {"mnuSWODY3T", "Day 3 Outlook (Text)", "national", "*SWODY3.TXT"},
      {"mnuSWODY3G", "Day 3 Outlook (Graphic)", "national", "swody3.png"},
      {"mnuSWODY3GP", "Day 3 Probabilities (Graphic)", "national", "swody3prob.png"},
      {"mnuPublicSWO", "Public Severe Weather Outlook", "national", "*PWOMKC.TXT"},
      {"mnuSPCSevere", "Today's US Storm Reports (Text)", "national", "*STAHRY.TXT"},
      {"mnuSPCSevereG", "Today's US Storm Reports (Graphic)", "national", "spcreports.png"},
      {"mnuATLBul", "Atlantic Storm Bulletins", "tropical", "*ATLBUL.TXT"},
      {"mnuATLFcst", "Atlantic Storm Advisory/Forecast", "tropical", "*ATLFCST.TXT"},
      {"mnuATLDisc", "Atlantic Storm Discussion", "tropical", "*ATLDISC.TXT"},
      {"mnuATLStrike", "Atlantic Storm Strike Probabilities", "tropical", "*ATLSTRIKE.TXT"},
      {"mnuATLTWO", "Atlantic Tropical Weather Outlook", "tropical", "*ATLTWO.TXT"},
      {"mnuATLTWD", "Atlantic Tropical Weather Discussion", "tropical", "*ATLTWD.TXT"},
      {"mnuEPACBul", "Eastern Pacific Storm Bulletins", "tropical", "*EPACBUL.TXT"},
      {"mnuEPACFcst", "Eastern Pacific Storm Forecast/Advisory", "tropical", "*EPACFCST.TXT"},
      {"mnuEPACDisc", "Eastern Pacific Storm Discussion", "tropical", "*EPACDISC.TXT"},
      {"mnuEPACTWO", "Eastern Pacific Tropical Weather Outlook", "tropical", "*EPACTWO.TXT"},
      {"mnuEPACTWD", "Eastern Pacific Tropical Weather Discussion", "tropical", "*EPACTWD.TXT"},
  };
  return table;
}

// A linear search of the table; an unknown name gives nullptr.
const ProductItemInfo* FindProductItem(const QString& name) {
  for (const ProductItemInfo& item : ProductItemTable())
    if (name == QLatin1String(item.name)) return &item;
  return nullptr;
}

bool StoredFileExists(const QString& folder, const QString& pattern) {
  // The folder lies under the program folder. For example, ("national", "*SWODY1.TXT") is true
  // when national/ holds any file ending in SWODY1.TXT.
  const QDir dir(platform::programPath(folder));
  // Regular files only: no folders, no hidden or system files.
  return !dir.entryList({pattern}, QDir::Files | QDir::NoDotAndDotDot, QDir::NoSort).isEmpty();
}

// An unknown name is never enabled, and only mnuATLBul has a second pattern.
bool ItemFileExists(const QString& name) {
  const ProductItemInfo* item = FindProductItem(name);
  if (!item) return false;
  if (StoredFileExists(QLatin1String(item->folder), QLatin1String(item->pattern))) return true;
  return name == QLatin1String("mnuATLBul") &&
         StoredFileExists(QStringLiteral("tropical"), QStringLiteral("*WTNT6*.TXT"));
}

ProductItems& ProductItems::Instance() {
  // Never deleted, so the object is still there for any caller late in the program's exit.
  static auto* items = new ProductItems;  // lives as long as the program
  return *items;
}

// A name that was never set reads as disabled.
bool ProductItems::Enabled(Window window, const QString& name) const { return flags_[window].value(name, false); }

void ProductItems::SetEnabled(Window window, const QString& name, bool enabled) {
  // The hook should make the window, which then calls TextWindowLoaded. If no hook is installed,
  // or it did not lead there, the load rule runs here. This must happen before the insert below,
  // because the load rule clears the text flags and would wipe this change.
  if (window == Text && !textLoaded_) {
    if (ensureTextWindow) ensureTextWindow();
    if (!textLoaded_) TextWindowLoaded();
  }
  flags_[window].insert(name, enabled);
  // Only the main window's items reach the frame; the text window follows the changed signal.
  if (window == Main) Frame().SetMenuItemEnabled(name, enabled);
  emit changed(window, name, enabled);
}

void ProductItems::TextWindowLoaded() {
  textLoaded_ = true;
  // Clearing first means an item whose file has gone since the last load reads as disabled. Such
  // an item gets no entry and no signal.
  flags_[Text].clear();
  bool box = false, outlook = false;
  for (const ProductItemInfo& item : ProductItemTable()) {
    const QString name = QLatin1String(item.name);
    if (!ItemFileExists(name)) continue;
    flags_[Text].insert(name, true);
    emit changed(Text, name, true);
    if (name == QLatin1String("mnuWW") || name == QLatin1String("mnuWWPub") || name == QLatin1String("mnuWWStatus") ||
        name == QLatin1String("mnuWWPrelim"))
      box = true;
    // The outlook group counts the mnuSWODY items but not the probability ones: mnuSWODY2G counts,
    // while mnuSWODY2GP and mnuSWODY1GPT do not.
    if (name.startsWith(QLatin1String("mnuSWODY")) && !name.contains(QLatin1String("GP"))) outlook = true;
  }
  // The group items are set after the loop, so each gets one signal however many of its members
  // are enabled.
  if (box) {
    flags_[Text].insert(QStringLiteral("mnuWWBox"), true);
    emit changed(Text, QStringLiteral("mnuWWBox"), true);
  }
  if (outlook) {
    flags_[Text].insert(QStringLiteral("mnuSPCOutlook"), true);
    emit changed(Text, QStringLiteral("mnuSPCOutlook"), true);
  }
}

// No signals are sent here. The next SetEnabled on the text window rebuilds its flags through the
// load rule.
void ProductItems::TextWindowGone() {
  textLoaded_ = false;
  flags_[Text].clear();
}

void ProductItems::Reset() {
  // The frame is not told, so the main window's menu items keep the state they were last given.
  flags_[Main].clear();
  flags_[Text].clear();
  textLoaded_ = false;
}

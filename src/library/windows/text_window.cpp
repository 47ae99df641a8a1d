/*
 * Implements the text viewer window: a read-only plain-text pane, an Accumulate check box, and
 * menus whose product items are built from static tables and kept in items_ by object name.
 * Construction builds the menus first and then enables items whose stored files exist. Choosing an
 * item is passed by name to the national service. One shared instance lives in a static QPointer
 * that is emptied when it closes. That instance follows the ProductItems model and is reached by
 * other modules through the hooks installed in InstallLibraryWindows. OpenTextWindow creates
 * independent throwaway windows.
 */
#include "text_window.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QDir>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QShortcut>
#include <QTextDocumentFragment>
#include <QVBoxLayout>

#include <iterator>

#include "library/library_services.h"
#include "library/product_items.h"
#include "library/windows/bookmark_editor.h"
#include "library/windows/browser_window.h"
#include "library/windows/help_windows.h"
#include "library/windows/viewer_tab.h"
#include "library/windows/weather_tabs.h"
#include "platform/message_box.h"
#include "platform/program_folder.h"
#include "platform/windows/window_size.h"
#include "shell/commands.h"
#include "shell/neighbours.h"
#include "warnings/print_text.h"

namespace {

// Emptied by closeEvent and by the destructor, so SharedTextWindow never hands out a window that
// is closing.
QPointer<TextWindow>& SharedSlot() {
  static QPointer<TextWindow> shared;
  return shared;
}

// A product item: its caption and the stored file that enables it, a
// pattern in national/ or tropical/ of the program folder.
struct ProductItem {
  // The object name given to the menu action, and the key under which it is stored in items_.
  const char* name;
  const char* caption;
  const char* folder;
  const char* file;
};

// In menu order; an empty name is a separator.
constexpr ProductItem kWatchBoxItems[] = {
    {"mnuWW", "Active Weather Watch Boxes (Graphic)", "national", "ww.png"},
    {"mnuWWPub", "Active Public Watch Box Info", "national", "*SELMKC.TXT"},
    {"mnuWWStatus", "Active Watch Box County Listings", "national", "*WOUWNS.TXT"},
    {"mnuWWPrelim", "Active Preliminary Watch Box Info (Aviation)", "national", "*SAWMKC.TXT"},
};
// A single item, passed to addItems as the one-element range from its address to its address plus
// one.
constexpr ProductItem kDiscussionItem = {"mnuDisc", "Current Mesoscale Discussions (Technical)", "national",
                                         "*SWOMCD.TXT"};
constexpr ProductItem kOutlookItems[] = {
    {"mnuSWODY1T", "Day 1 Outlook (Text)", "national", "*SWODY1.TXT"},
    {"mnuSWODY1G", "Day 1 Outlook (Graphic)", "national", "swody1.png"},
    {"mnuSWODY1GPT", "Day 1 Tornado Probabilities (Graphic)", "national", "swody1torn.png"},
    {"mnuSWODY1GPW", "Day 1 Wind Probabilities (Graphic)", "national", "swody1wind.png"},
    {"mnuSWODY1GPH", "Day 1 Hail Probabilities (Graphic)", "national", "swody1hail.png"},
    {"", "", "", ""},
    {"mnuSWODY2T", "Day 2 Outlook (Text)", "national", "*SWODY2.TXT"},
    {"mnuSWODY2G", "Day 2 Outlook (Graphic)", "national", "swody2.png"},
    {"mnuSWODY2GP", "Day 2 Probabilities (Graphic)", "national", "swody2prob.png"},
    {"", "", "", ""},
    {"mnuSWODY3T", "Day 3 Outlook (Text)", "national", "*SWODY3.TXT"},
    {"mnuSWODY3G", "Day 3 Outlook (Graphic)", "national", "swody3.png"},
    {"mnuSWODY3GP", "Day 3 Probabilities (Graphic)", "national", "swody3prob.png"},
};
constexpr ProductItem kNationalTailItems[] = {
    {"mnuPublicSWO", "Public Severe Weather Outlook", "national", "*PWOMKC.TXT"},
    {"mnuSPCSevere", "Today's US Storm Reports (Text)", "national", "*STAHRY.TXT"},
    {"mnuSPCSevereG", "Today's US Storm Reports (Graphic)", "national", "spcreports.png"},
};
constexpr ProductItem kAtlanticItems[] = {
    {"mnuATLBul", "Atlantic Storm Bulletins", "tropical", "*ATLBUL.TXT"},
    {"mnuATLFcst", "Atlantic Storm Advisory/Forecast", "tropical", "*ATLFCST.TXT"},
    {"mnuATLDisc", "Atlantic Storm Discussion", "tropical", "*ATLDISC.TXT"},
    {"mnuATLStrike", "Atlantic Storm Strike Probabilities", "tropical", "*ATLSTRIKE.TXT"},
    {"mnuATLTWO", "Atlantic Tropical Weather Outlook", "tropical", "*ATLTWO.TXT"},
    {"mnuATLTWD", "Atlantic Tropical Weather Discussion", "tropical", "*ATLTWD.TXT"},
};
constexpr ProductItem kPacificItems[] = {
    {"mnuEPACBul", "Eastern Pacific Storm Bulletins", "tropical", "*EPACBUL.TXT"},
    {"mnuEPACFcst", "Eastern Pacific Storm Forecast/Advisory", "tropical", "*EPACFCST.TXT"},
    {"mnuEPACDisc", "Eastern Pacific Storm Discussion", "tropical", "*EPACDISC.TXT"},
    {"mnuEPACTWO", "Eastern Pacific Tropical Weather Outlook", "tropical", "*EPACTWO.TXT"},
    {"mnuEPACTWD", "Eastern Pacific Tropical Weather Discussion", "tropical", "*EPACTWD.TXT"},
};

QFont CourierNew9() {
  QFont font(QStringLiteral("Courier New"), 9);
  // The TypeWriter hint asks Qt's font matching for a fixed-pitch substitute when Courier New is
  // not installed.
  font.setStyleHint(QFont::TypeWriter);
  return font;
}

QFrame* Line(const char* name) {
  auto* line = new QFrame;
  line->setObjectName(QLatin1String(name));
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Sunken);
  return line;
}

}  // namespace

TextWindow::TextWindow(QWidget* parent) : QMainWindow(parent, Qt::Window) {
  setObjectName(QStringLiteral("frmTEXT"));
  setAttribute(Qt::WA_DeleteOnClose);

  auto* central = new QWidget(this);
  auto* layout = new QVBoxLayout(central);
  layout->setContentsMargins(6, 2, 6, 6);
  layout->setSpacing(3);
  chkAccum = new QCheckBox(QStringLiteral("Accumulate"), central);
  chkAccum->setObjectName(QStringLiteral("chkAccum"));
  chkAccum->setFont(QFont(QStringLiteral("Arial"), 9, QFont::Bold));
  chkAccum->setChecked(false);
  RichTextBox1 = new QPlainTextEdit(central);
  RichTextBox1->setObjectName(QStringLiteral("RichTextBox1"));
  RichTextBox1->setReadOnly(true);
  RichTextBox1->setFont(CourierNew9());
  RichTextBox1->document()->setDefaultFont(CourierNew9());
  // Routes the text area's events through eventFilter, where the copy key is redirected to the
  // Copy menu action.
  RichTextBox1->installEventFilter(this);
  layout->addWidget(Line("Line1"));
  layout->addWidget(chkAccum);
  layout->addWidget(Line("Line2"));
  layout->addWidget(RichTextBox1, 1);
  setCentralWidget(central);

  // The menus are built before the enabling rule runs, because the rule finds actions through
  // items_, which BuildMenus fills. Without them, every lookup would find nothing.
  BuildMenus();
  // Escape closes the window, as File, Close does.
  connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this, &TextWindow::CloseText);
  resize(700, 520);
  ApplyEnablingRule();  // Form_Load
}

TextWindow::~TextWindow() {
  if (SharedSlot() == this) SharedSlot() = nullptr;
  // The menus are windows of their own.  They go a little later, so that
  // whoever deletes windows from a list of the program's windows does not
  // meet them deleted with this one.
  for (QMenu* menu : findChildren<QMenu*>()) {
    // Detaching each menu keeps its own window flags. deleteLater then defers the deletion to the
    // event loop instead of deleting it along with this window.
    menu->setParent(nullptr, menu->windowFlags());
    menu->deleteLater();
  }
}

void TextWindow::BuildMenus() {
  // The object name goes on both the menu and its menu action, so the submenu's action can later
  // be registered in items_ under the menu's name.
  auto addMenu = [](QMenu* parent, const char* name, const QString& caption) {
    QMenu* menu = parent->addMenu(caption);
    menu->setObjectName(QLatin1String(name));
    menu->menuAction()->setObjectName(QLatin1String(name));
    return menu;
  };
  auto addTopMenu = [this](const char* name, const QString& caption) {
    QMenu* menu = menuBar()->addMenu(caption);
    menu->setObjectName(QLatin1String(name));
    menu->menuAction()->setObjectName(QLatin1String(name));
    return menu;
  };
  auto addCommand = [this](QMenu* menu, const char* name, const QString& caption, const QKeySequence& key,
                           void (TextWindow::*handler)()) {
    QAction* action = menu->addAction(caption);
    action->setObjectName(QLatin1String(name));
    action->setShortcut(key);
    connect(action, &QAction::triggered, this, handler);
  };
  auto addItems = [this](QMenu* menu, const ProductItem* first, const ProductItem* last) {
    for (const ProductItem* p = first; p != last; ++p) {
      // An entry with an empty name becomes a separator and gets no action and no entry in items_.
      if (!*p->name) {
        menu->addSeparator();
        continue;
      }
      const QString name = QLatin1String(p->name);
      QAction* action = menu->addAction(QLatin1String(p->caption));
      action->setObjectName(name);
      // Every product item starts disabled; only the enabling rule or the shared model turns it
      // on.
      action->setEnabled(false);
      // The name is captured by value, so each action reports its own item when triggered.
      connect(action, &QAction::triggered, this, [this, name] { RunProductItem(name); });
      items_.insert(name, action);
    }
  };

  QMenu* file = addTopMenu("mnuFile", QStringLiteral("&File"));
  addCommand(file, "mnuClear", QStringLiteral("Clear Text Box"), QKeySequence(Qt::Key_F12), &TextWindow::ClearText);
  addCommand(file, "mnuPrint", QStringLiteral("&Print..."), QKeySequence(Qt::CTRL | Qt::Key_P), &TextWindow::PrintText);
  addCommand(file, "mnuClose", QStringLiteral("&Close"), QKeySequence(Qt::Key_F4), &TextWindow::CloseText);

  QMenu* edit = addTopMenu("mnuEdit", QStringLiteral("&Edit"));
  addCommand(edit, "mnuCopy", QStringLiteral("Copy"), QKeySequence(Qt::CTRL | Qt::Key_C), &TextWindow::CopyText);

  QMenu* national = addTopMenu("mnuNational", QStringLiteral("&National"));
  QMenu* watchBoxes = addMenu(national, "mnuWWBox", QStringLiteral("Weather Watch Box Info"));
  addItems(watchBoxes, std::begin(kWatchBoxItems), std::end(kWatchBoxItems));
  addItems(national, &kDiscussionItem, &kDiscussionItem + 1);
  QMenu* outlooks = addMenu(national, "mnuSPCOutlook", QStringLiteral("Storm Prediction Center Convective Outlooks"));
  addItems(outlooks, std::begin(kOutlookItems), std::end(kOutlookItems));
  addItems(national, std::begin(kNationalTailItems), std::end(kNationalTailItems));
  // Only these two submenus are disabled and registered. The Atlantic and Eastern Pacific submenus
  // are not in items_, so they stay enabled and setting them by name does nothing.
  for (QMenu* submenu : {watchBoxes, outlooks}) {
    submenu->menuAction()->setEnabled(false);
    items_.insert(submenu->objectName(), submenu->menuAction());
  }

  QMenu* tropical = addTopMenu("mnuTropical", QStringLiteral("&Tropical"));
  addItems(addMenu(tropical, "mnuAtlantic", QStringLiteral("&Atlantic")), std::begin(kAtlanticItems),
           std::end(kAtlanticItems));
  addItems(addMenu(tropical, "mnuEPAC", QStringLiteral("&Eastern Pacific")), std::begin(kPacificItems),
           std::end(kPacificItems));
}

// The enabling rule: enables each item whose stored file exists (whatever
// its expiry) and the submenus that have something to reach; it never
// disables.
void TextWindow::ApplyEnablingRule() {
  // Each name is checked with the file test, and a match enables it. Names missing from items_ are
  // ignored by SetProductItemEnabled.
  auto test = [this](std::initializer_list<const char*> names) {
    for (const char* name : names)
      if (::ItemFileExists(QLatin1String(name))) SetProductItemEnabled(QLatin1String(name), true);
  };
  auto anyEnabled = [this](std::initializer_list<const char*> names) {
    for (const char* name : names)
      if (ProductItemEnabled(QLatin1String(name))) return true;
    return false;
  };
  test({"mnuATLBul", "mnuATLFcst", "mnuATLDisc", "mnuATLStrike", "mnuATLTWO", "mnuATLTWD", "mnuEPACBul", "mnuEPACFcst",
        "mnuEPACDisc", "mnuEPACTWO", "mnuEPACTWD", "mnuWWPub", "mnuWWPrelim", "mnuWWStatus", "mnuWW"});
  // Each submenu is checked only after its items' files have been tested, because anyEnabled reads
  // the enabled state that the tests just set.
  if (anyEnabled({"mnuWWPub", "mnuWWPrelim", "mnuWWStatus", "mnuWW"}))
    SetProductItemEnabled(QStringLiteral("mnuWWBox"), true);
  test({"mnuDisc", "mnuSWODY1T", "mnuSWODY2T", "mnuSWODY3T", "mnuSWODY1G", "mnuSWODY1GPT", "mnuSWODY1GPW",
        "mnuSWODY1GPH", "mnuSWODY2G", "mnuSWODY2GP", "mnuSWODY3G", "mnuSWODY3GP", "mnuSPCSevereG"});
  // The probability pictures alone do not open the outlook submenu.
  if (anyEnabled({"mnuSWODY1T", "mnuSWODY2T", "mnuSWODY1G", "mnuSWODY2G", "mnuSWODY3T", "mnuSWODY3G"}))
    SetProductItemEnabled(QStringLiteral("mnuSPCOutlook"), true);
  test({"mnuPublicSWO", "mnuSPCSevere"});
}

// Whichever window the item is chosen in, the main window's viewer runs:
// texts go to the shared window, pictures to picture windows.
void TextWindow::RunProductItem(const QString& item) {
  // The US storm reports text item runs the program's NationalStormReports command instead of
  // going to the national service.
  if (item == QLatin1String("mnuSPCSevere")) {
    CommandTable::Instance().Run(Command::NationalStormReports);
    return;
  }
  // Every other item, tropical ones included, is passed by name to the national service. When no
  // national service is registered, the choice does nothing.
  if (NationalService* national = Services().national) national->ShowStoredProduct(item);
}

void TextWindow::SetText(const QString& text) { RichTextBox1->setPlainText(text); }

void TextWindow::SetRichText(const QString& html) {
  RichTextBox1->clear();
  RichTextBox1->document()->setHtml(html);
}

QString TextWindow::Text() const { return RichTextBox1->toPlainText(); }

bool TextWindow::Accumulate() const { return chkAccum->isChecked(); }

void TextWindow::SetProductItemEnabled(const QString& item, bool enabled) {
  // An unknown name yields a null action from the hash and is ignored.
  if (QAction* action = items_.value(item)) action->setEnabled(enabled);
}

bool TextWindow::ProductItemEnabled(const QString& item) const {
  const QAction* action = items_.value(item);
  // An unknown name counts as disabled.
  return action && action->isEnabled();
}

void TextWindow::ClearText() { RichTextBox1->setPlainText(QString()); }

void TextWindow::CloseText() {
  // The text is emptied before the window closes. A window closed this way is then deleted,
  // because WA_DeleteOnClose is set.
  RichTextBox1->setPlainText(QString());
  close();
}

void TextWindow::CopyText() {
  QClipboard* clipboard = QGuiApplication::clipboard();
  // The clipboard is cleared first. With nothing selected, the clipboard ends up holding empty
  // text.
  clipboard->clear();
  clipboard->setText(RichTextBox1->textCursor().selection().toPlainText());
}

// The plain text, formatting dropped, in the printer's own Courier New
// 9 pt, one inch from the sides and half an inch from top and bottom.  A
// printer that fails is reported; OK tries again, Cancel gives up.
void TextWindow::PrintText() {
  // The text is taken once; each retry prints that same text.
  const QString text = RichTextBox1->toPlainText();
  if (!PrinterAvailable()) {
    SayNoPrinter();
    return;
  }
  // Loops until printing succeeds or the user answers anything other than OK.
  while (!PrintRichText(text, 1440, 720, 1440, 720)) {
    const platform::Answer answer = platform::askChoice(
        QStringLiteral("An error has occured with the printer. Make sure your printer is online and that there is "
                       "paper in the tray. Click OK to try again."),
        QStringLiteral("Galecrest"), platform::Buttons::OkCancel, platform::MsgIcon::NoIcon);
    if (answer != platform::Answer::Ok) return;
  }
}

// Form_Unload: the shared window's closing empties its slot.
void TextWindow::closeEvent(QCloseEvent* event) {
  // The slot is cleared at close, while the deletion is still pending, so a SharedTextWindow call
  // made in between builds a new window instead of returning this one.
  if (SharedSlot() == this) SharedSlot() = nullptr;
  QMainWindow::closeEvent(event);
}

// The copy key in the text area runs the Edit menu's Copy, so that it
// behaves as the menu item does (nothing selected: the clipboard emptied).
bool TextWindow::eventFilter(QObject* watched, QEvent* event) {
  // When the text area is about to claim the copy key, ignoring the override and filtering the
  // event keeps the edit from handling it. The key then reaches the window's Copy action through
  // its Ctrl+C shortcut.
  if (watched == RichTextBox1 && event->type() == QEvent::ShortcutOverride &&
      static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy)) {
    event->ignore();
    return true;
  }
  return QMainWindow::eventFilter(watched, event);
}

TextWindow& SharedTextWindow() {
  QPointer<TextWindow>& slot = SharedSlot();
  if (slot) return *slot;
  // The new window is not shown here; it stays hidden until one of the show hooks displays it.
  auto* window = new TextWindow;
  slot = window;
  // The shared window's items follow the program's model of them, made by
  // this window's load rule.
  ProductItems& items = ProductItems::Instance();
  // Only changes for the Text target are applied. Passing window as the context object disconnects
  // this lambda when the window is destroyed.
  QObject::connect(&items, &ProductItems::changed, window, [window](int which, const QString& name, bool enabled) {
    if (which == ProductItems::Text) window->SetProductItemEnabled(name, enabled);
  });
  // The changed connection is made first, so whatever TextWindowLoaded emits already reaches this
  // window.
  items.TextWindowLoaded();
  // Tells the model when the shared window is deleted; a later SharedTextWindow call makes a new
  // window and reports it loaded again.
  QObject::connect(window, &QObject::destroyed, [] { ProductItems::Instance().TextWindowGone(); });
  return *window;
}

TextWindow* OpenTextWindow(const QString& caption, const QString& text) {
  // Each call creates a new parentless window that deletes itself on close. The returned pointer
  // is valid only until the user closes that window.
  auto* window = new TextWindow;
  window->SetText(text);
  window->setWindowTitle(caption);
  PlaceOverMainWindow(window);
  window->show();
  return window;
}

void InstallLibraryWindows() {
  // Every hook goes through SharedTextWindow, so using a hook after the shared window was closed
  // makes a new one.
  ProductItems::Instance().ensureTextWindow = [] { SharedTextWindow(); };
  SetSharedTextHooks({[] { return SharedTextWindow().Accumulate(); }, [] { return SharedTextWindow().Text(); },
                      [](const QString& caption, const QString& text) {
                        TextWindow& window = SharedTextWindow();
                        window.SetText(text);
                        window.setWindowTitle(caption);
                        // The window is placed over the main window only when it is hidden, so a
                        // window already on screen keeps the position the user gave it; raise()
                        // brings it to the front.
                        if (!window.isVisible()) PlaceOverMainWindow(&window);
                        window.show();
                        window.raise();
                      }});
  InstallViewerTab();
  InstallBrowserWindows();
  InstallBookmarkWindows();
  InstallWeatherPages();
  InstallHelpWindows();
  SetTextWindowOpener([](const QString& caption, const QString& text) { OpenTextWindow(caption, text); });
}

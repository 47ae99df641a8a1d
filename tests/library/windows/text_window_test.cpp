// The text viewer window frmTEXT: its menus, the enabling rule over the
// stored national and tropical products, the shared window, and the File
// and Edit commands, driven offscreen.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>

#include "library/library_services.h"
#include "library/windows/text_window.h"
#include "platform/message_box.h"
#include "shell/commands.h"
#include "shell/neighbours.h"
#include "support/find_control.h"
#include "support/test_env.h"
#include "support/wait.h"
#include "warnings/print_text.h"
#include "warnings/windows/text_printer.h"

using testing_support::Action;
using testing_support::Find;

namespace {

// Every item whose state the enabling rule sets: the 30 product items and
// the two submenus.
const QStringList kRuleItems = {
    "mnuWWBox",    "mnuWW",       "mnuWWPub",     "mnuWWStatus",  "mnuWWPrelim",  "mnuDisc",      "mnuSPCOutlook",
    "mnuSWODY1T",  "mnuSWODY1G",  "mnuSWODY1GPT", "mnuSWODY1GPW", "mnuSWODY1GPH", "mnuSWODY2T",   "mnuSWODY2G",
    "mnuSWODY2GP", "mnuSWODY3T",  "mnuSWODY3G",   "mnuSWODY3GP",  "mnuPublicSWO", "mnuSPCSevere", "mnuSPCSevereG",
    "mnuATLBul",   "mnuATLFcst",  "mnuATLDisc",   "mnuATLStrike", "mnuATLTWO",    "mnuATLTWD",    "mnuEPACBul",
    "mnuEPACFcst", "mnuEPACDisc", "mnuEPACTWO",   "mnuEPACTWD"};

// Deletes each top-level widget named frmTEXT, both separate and shared windows, so none carries
// over into the next test.
void DeleteTextWindows() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == "frmTEXT") delete w;
}

// A menu as lines "name|caption", separators "-", a submenu's entries
// indented by ">".
QStringList Describe(const QMenu* menu, const QString& indent = QString()) {
  QStringList lines;
  for (QAction* a : menu->actions()) {
    if (a->isSeparator()) {
      lines << indent + "-";
      continue;
    }
    lines << indent + a->objectName() + "|" + a->text();
    // The submenu's own item is listed first, and its entries follow with one more ">" per level
    // of nesting.
    if (a->menu()) lines << Describe(a->menu(), indent + ">");
  }
  return lines;
}

// There is no SetUp: env gives each test its own program folder, and every test opens the windows
// it needs.
class TextWindowTest : public ::testing::Test {
 protected:
  // Undoes whatever a test may have installed. The storm-report command is removed even by tests
  // that never installed it.
  void TearDown() override {
    DeleteTextWindows();
    SetTextPrinter(nullptr);
    SetTextWindowOpener({});
    platform::setMessageHandler({});
    platform::setChoiceHandler({});
    ResetServices();
    CommandTable::Instance().Remove(Command::NationalStormReports);
  }
  // A stored file in the program folder ("national/...", "tropical/...").
  void Store(const QString& relative) {
    // Every stored file has the same content, so the rule cases differ only in the file's folder
    // and name.
    const QString path = env.home() + "/" + relative;
    QDir().mkpath(QFileInfo(path).path());
    ASSERT_TRUE(testing_support::writeFile(path, "stored product\n"));
  }
  // Walks kRuleItems in order, so the list it returns is in kRuleItems order, the same order
  // RuleCase::enabled uses.
  QStringList EnabledItems(const TextWindow& w) const {
    QStringList enabled;
    for (const QString& item : kRuleItems)
      if (w.ProductItemEnabled(item)) enabled << item;
    return enabled;
  }

  testing_support::ScopedProgramEnv env;
};

TEST_F(TextWindowTest, ControlsAndMenusAsDesigned) {
  TextWindow* w = OpenTextWindow("Tornado Warning", "TORNADO WARNING");
  EXPECT_EQ(w->objectName(), "frmTEXT");
  EXPECT_EQ(w->windowTitle(), "Tornado Warning");
  EXPECT_TRUE(w->isVisible());
  // WA_DeleteOnClose means closing destroys the window, which the later QPointer checks depend on.
  EXPECT_TRUE(w->testAttribute(Qt::WA_DeleteOnClose));

  auto* box = Find<QPlainTextEdit>(*w, "RichTextBox1");
  ASSERT_TRUE(box);
  EXPECT_TRUE(box->isReadOnly());
  EXPECT_EQ(box->font().family(), "Courier New");
  EXPECT_EQ(box->font().pointSize(), 9);
  auto* accum = Find<QCheckBox>(*w, "chkAccum");
  ASSERT_TRUE(accum);
  EXPECT_EQ(accum->text(), "Accumulate");
  EXPECT_FALSE(accum->isChecked());
  EXPECT_FALSE(w->Accumulate());
  EXPECT_EQ(accum->font().family(), "Arial");
  EXPECT_EQ(accum->font().pointSize(), 9);
  EXPECT_TRUE(accum->font().bold());
  // Clicking the box is enough for Accumulate() to report true.
  accum->click();
  EXPECT_TRUE(w->Accumulate());

  QStringList bar;
  for (QAction* a : w->menuBar()->actions()) bar << a->objectName() + "|" + a->text();
  EXPECT_EQ(bar, QStringList({"mnuFile|&File", "mnuEdit|&Edit", "mnuNational|&National", "mnuTropical|&Tropical"}));
  EXPECT_EQ(Describe(Find<QMenu>(*w, "mnuFile")),
            QStringList({"mnuClear|Clear Text Box", "mnuPrint|&Print...", "mnuClose|&Close"}));
  EXPECT_EQ(Action(*w, "mnuClear")->shortcut(), QKeySequence(Qt::Key_F12));
  EXPECT_EQ(Action(*w, "mnuPrint")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_P));
  EXPECT_EQ(Action(*w, "mnuClose")->shortcut(), QKeySequence(Qt::Key_F4));
  EXPECT_EQ(Describe(Find<QMenu>(*w, "mnuEdit")), QStringList({"mnuCopy|Copy"}));
  EXPECT_EQ(Action(*w, "mnuCopy")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_C));
  EXPECT_EQ(Describe(Find<QMenu>(*w, "mnuNational")),
            QStringList({"mnuWWBox|Weather Watch Box Info",
                         ">mnuWW|Active Weather Watch Boxes (Graphic)",
                         ">mnuWWPub|Active Public Watch Box Info",
                         ">mnuWWStatus|Active Watch Box County Listings",
                         ">mnuWWPrelim|Active Preliminary Watch Box Info (Aviation)",
                         "mnuDisc|Current Mesoscale Discussions (Technical)",
                         "mnuSPCOutlook|Storm Prediction Center Convective Outlooks",
                         ">mnuSWODY1T|Day 1 Outlook (Text)",
                         ">mnuSWODY1G|Day 1 Outlook (Graphic)",
                         ">mnuSWODY1GPT|Day 1 Tornado Probabilities (Graphic)",
                         ">mnuSWODY1GPW|Day 1 Wind Probabilities (Graphic)",
                         ">mnuSWODY1GPH|Day 1 Hail Probabilities (Graphic)",
                         ">-",
                         ">mnuSWODY2T|Day 2 Outlook (Text)",
                         ">mnuSWODY2G|Day 2 Outlook (Graphic)",
                         ">mnuSWODY2GP|Day 2 Probabilities (Graphic)",
                         ">-",
                         ">mnuSWODY3T|Day 3 Outlook (Text)",
                         ">mnuSWODY3G|Day 3 Outlook (Graphic)",
                         ">mnuSWODY3GP|Day 3 Probabilities (Graphic)",
                         "mnuPublicSWO|Public Severe Weather Outlook",
                         "mnuSPCSevere|Today's US Storm Reports (Text)",
                         "mnuSPCSevereG|Today's US Storm Reports (Graphic)"}));
  EXPECT_EQ(
      Describe(Find<QMenu>(*w, "mnuTropical")),
      QStringList(
          {"mnuAtlantic|&Atlantic", ">mnuATLBul|Atlantic Storm Bulletins",
           ">mnuATLFcst|Atlantic Storm Advisory/Forecast", ">mnuATLDisc|Atlantic Storm Discussion",
           ">mnuATLStrike|Atlantic Storm Strike Probabilities", ">mnuATLTWO|Atlantic Tropical Weather Outlook",
           ">mnuATLTWD|Atlantic Tropical Weather Discussion", "mnuEPAC|&Eastern Pacific",
           ">mnuEPACBul|Eastern Pacific Storm Bulletins", ">mnuEPACFcst|Eastern Pacific Storm Forecast/Advisory",
           ">mnuEPACDisc|Eastern Pacific Storm Discussion", ">mnuEPACTWO|Eastern Pacific Tropical Weather Outlook",
           ">mnuEPACTWD|Eastern Pacific Tropical Weather Discussion"}));

  // Nothing stored: every product item and the two submenus are disabled;
  // the menus and the Atlantic and Eastern Pacific submenus are not.
  EXPECT_EQ(EnabledItems(*w), QStringList());
  for (const char* name : {"mnuFile", "mnuEdit", "mnuNational", "mnuTropical", "mnuAtlantic", "mnuEPAC"})
    EXPECT_TRUE(Action(*w, name)->isEnabled()) << name;
  for (const char* name : {"mnuClear", "mnuPrint", "mnuClose", "mnuCopy"})
    EXPECT_TRUE(Action(*w, name)->isEnabled()) << name;
  // Submenus are checked through their menuAction(), the item that shows in the parent menu.
  EXPECT_FALSE(Find<QMenu>(*w, "mnuWWBox")->menuAction()->isEnabled());
  EXPECT_FALSE(Find<QMenu>(*w, "mnuSPCOutlook")->menuAction()->isEnabled());

  // The fetch cycles set items and submenus by name; unknown names do nothing.
  w->SetProductItemEnabled("mnuSWODY1T", true);
  w->SetProductItemEnabled("mnuSPCOutlook", true);
  w->SetProductItemEnabled("mnuNoSuchItem", true);
  EXPECT_TRUE(Action(*w, "mnuSWODY1T")->isEnabled());
  EXPECT_TRUE(Find<QMenu>(*w, "mnuSPCOutlook")->menuAction()->isEnabled());
  // The expected order is kRuleItems order, with mnuSPCOutlook before mnuSWODY1T, and the unknown
  // name has added nothing.
  EXPECT_EQ(EnabledItems(*w), QStringList({"mnuSPCOutlook", "mnuSWODY1T"}));
  w->SetProductItemEnabled("mnuSPCOutlook", false);
  EXPECT_FALSE(w->ProductItemEnabled("mnuSPCOutlook"));
  EXPECT_FALSE(w->ProductItemEnabled("mnuNoSuchItem"));
}

// Product text is plain text: nothing in it is taken as markup.
TEST_F(TextWindowTest, OpenersShowPlainTextAndRichTextOnlyWhenAsked) {
  // The product holds tags and an entity that must come back character for character from Text().
  const QString product = "WFUS53 KDMX 192054\n<b>not bold</b> &amp; <img src=x>\n";
  TextWindow* w = OpenTextWindow("Tornado Warning", product);
  EXPECT_EQ(w->Text(), product);
  // Each OpenTextWindow call makes a new window, and none of them is the shared one.
  TextWindow* second = OpenTextWindow("Other", "other");
  EXPECT_NE(w, second);
  EXPECT_NE(w, &SharedTextWindow());

  // The services' opener opens such windows once installed.
  InstallLibraryWindows();
  // Exactly one visible window with that title must exist, and it must hold the given text.
  ProductLibraryServices library;
  library.ShowTextWindow("Severe Weather Statement", "SVSDMX");
  int shown = 0;
  for (QWidget* top : QApplication::topLevelWidgets())
    if (auto* t = dynamic_cast<TextWindow*>(top);
        t && t->isVisible() && t->windowTitle() == "Severe Weather Statement") {
      ++shown;
      EXPECT_EQ(t->Text(), "SVSDMX");
    }
  EXPECT_EQ(shown, 1);

  // SetRichText does read HTML. charFormat() gives the format of the character before the
  // position. In "License agreement", position 1 follows "L" (bold) and position 10 follows the
  // "g" of "agreement" (not bold).
  w->SetRichText("<p><b>License</b> agreement</p>");
  EXPECT_EQ(w->Text(), "License agreement");
  QTextCursor cursor(Find<QPlainTextEdit>(*w, "RichTextBox1")->document());
  cursor.setPosition(1);
  EXPECT_EQ(cursor.charFormat().fontWeight(), QFont::Bold);
  cursor.setPosition(10);
  EXPECT_NE(cursor.charFormat().fontWeight(), QFont::Bold);
  // After SetRichText, SetText goes back to literal text, so the tags stay as characters.
  w->SetText("<b>x</b>");
  EXPECT_EQ(w->Text(), "<b>x</b>");
}

// A rule case: files to store, directories to create under the same kind of names, and the items
// expected to be enabled.
struct RuleCase {
  const char* name;
  QStringList files;    // relative to the program folder
  QStringList folders;  // folders that carry a product's name
  QStringList enabled;  // in the order of kRuleItems
};

class EnablingRule : public TextWindowTest, public ::testing::WithParamInterface<RuleCase> {};

TEST_P(EnablingRule, EnablesWhatIsStored) {
  const RuleCase& c = GetParam();
  for (const QString& file : c.files) Store(file);
  // These are directories carrying a product file's name, made to show that only files count.
  for (const QString& folder : c.folders) ASSERT_TRUE(QDir().mkpath(env.home() + "/" + folder));
  TextWindow* separate = OpenTextWindow("Tornado Warning", "text");
  // A separate window and the shared window are both checked, so one rule must hold for both kinds
  // of window.
  EXPECT_EQ(EnabledItems(*separate), c.enabled);
  // The shared window applies the same rule.
  EXPECT_EQ(EnabledItems(SharedTextWindow()), c.enabled);
}

// The cases show that the submenus are not enabled by every item under them. A hail-probability
// picture alone leaves mnuSPCOutlook off, while Day 3 text turns it on, and the watch picture
// alone turns on mnuWWBox. WTNT files count for mnuATLBul only as WTNT6x in tropical/. An old
// timestamp still counts, and matching ignores case.
const RuleCase kRuleCases[] = {
    {"NothingStored", {}, {}, {}},
    {"EveryNationalText",
     {"national/202407012000SELMKC.TXT", "national/202407012000SAWMKC.TXT", "national/202407012000WOUWNS.TXT",
      "national/202407012000SWOMCD.TXT", "national/202407021200SWODY1.TXT", "national/202407031200SWODY2.TXT",
      "national/202407041200SWODY3.TXT", "national/202407021200PWOMKC.TXT", "national/202407021200STAHRY.TXT"},
     {},
     {"mnuWWBox", "mnuWWPub", "mnuWWStatus", "mnuWWPrelim", "mnuDisc", "mnuSPCOutlook", "mnuSWODY1T", "mnuSWODY2T",
      "mnuSWODY3T", "mnuPublicSWO", "mnuSPCSevere"}},
    {"EveryNationalPicture",
     {"national/ww.png", "national/swody1.png", "national/swody1torn.png", "national/swody1wind.png",
      "national/swody1hail.png", "national/swody2.png", "national/swody2prob.png", "national/swody3.png",
      "national/swody3prob.png", "national/spcreports.png"},
     {},
     {"mnuWWBox", "mnuWW", "mnuSPCOutlook", "mnuSWODY1G", "mnuSWODY1GPT", "mnuSWODY1GPW", "mnuSWODY1GPH", "mnuSWODY2G",
      "mnuSWODY2GP", "mnuSWODY3G", "mnuSWODY3GP", "mnuSPCSevereG"}},
    {"EveryTropicalText",
     {"tropical/202407012100ATLBUL.TXT", "tropical/202407012100ATLFCST.TXT", "tropical/202407012100ATLDISC.TXT",
      "tropical/202407012100ATLSTRIKE.TXT", "tropical/202407020000ATLTWO.TXT", "tropical/202407020000ATLTWD.TXT",
      "tropical/202407012100EPACBUL.TXT", "tropical/202407012100EPACFCST.TXT", "tropical/202407012100EPACDISC.TXT",
      "tropical/202407020000EPACTWO.TXT", "tropical/202407020000EPACTWD.TXT"},
     {},
     {"mnuATLBul", "mnuATLFcst", "mnuATLDisc", "mnuATLStrike", "mnuATLTWO", "mnuATLTWD", "mnuEPACBul", "mnuEPACFcst",
      "mnuEPACDisc", "mnuEPACTWO", "mnuEPACTWD"}},
    {"NamesMatchWhateverTheirCase",
     {"national/202407012000selmkc.txt", "national/WW.PNG", "national/Swody2.Png", "tropical/202407020000AtlTwo.Txt",
      "national/202407021200stahry.TXT"},
     {},
     {"mnuWWBox", "mnuWW", "mnuWWPub", "mnuSPCOutlook", "mnuSWODY2G", "mnuSPCSevere", "mnuATLTWO"}},
    {"AStormBulletinAlsoCountsForTheAtlanticBulletins",
     {"tropical/202407012100WTNT61.TXT", "tropical/202407012100ATLFCST.TXT"},
     {},
     {"mnuATLBul", "mnuATLFcst"}},
    {"StormBulletinMatchesInAnyCase", {"tropical/202407012100wtnt62knhc.txt"}, {}, {"mnuATLBul"}},
    {"AtlanticBulletinsWithoutAStormBulletin",
     {"tropical/202407012100ATLBUL.TXT", "tropical/202407012100WTNT51.TXT", "national/202407012100WTNT61.TXT"},
     {},
     {"mnuATLBul"}},
    {"ExpiredFilesCountUntilPurged", {"tropical/200001010000ATLBUL.TXT"}, {}, {"mnuATLBul"}},
    {"HailProbabilitiesOnlyLeaveTheSubmenuDisabled", {"national/swody1hail.png"}, {}, {"mnuSWODY1GPH"}},
    {"WatchPictureOnly", {"national/ww.png"}, {}, {"mnuWWBox", "mnuWW"}},
    {"ProbabilitiesAndDiscussionOpenNoSubmenu",
     {"national/swody1torn.png", "national/swody1wind.png", "national/swody2prob.png", "national/swody3prob.png",
      "national/202407012000SWOMCD.TXT"},
     {},
     {"mnuDisc", "mnuSWODY1GPT", "mnuSWODY1GPW", "mnuSWODY2GP", "mnuSWODY3GP"}},
    {"Day3TextOpensTheOutlooks", {"national/202407041200SWODY3.TXT"}, {}, {"mnuSPCOutlook", "mnuSWODY3T"}},
    {"WrongFolderNameOrKind",
     {"tropical/ww.png", "national/202407020000ATLTWO.TXT", "national/oldww.png", "national/ww.png.bak",
      "national/202407021200SWODY1.TXT.old", "national/SWODY1.TXTX"},
     {"national/202407012000SWOMCD.TXT", "national/swody1.png"},
     {}},
};

// Each instance is named after its case's name field, so those names must be unique and valid as
// test names.
INSTANTIATE_TEST_SUITE_P(Files, EnablingRule, ::testing::ValuesIn(kRuleCases),
                         [](const ::testing::TestParamInfo<RuleCase>& param_info) { return std::string(param_info.param.name); });

// The rule only enables: a later file does not reach an open window, and a
// window made after it sees it.
TEST_F(TextWindowTest, TheRuleRunsWhenAWindowIsMade) {
  TextWindow* before = OpenTextWindow("A", "a");
  Store("national/202407012000SWOMCD.TXT");
  // A file stored after a window was made does not reach that window.
  EXPECT_FALSE(before->ProductItemEnabled("mnuDisc"));
  TextWindow* after = OpenTextWindow("B", "b");
  EXPECT_TRUE(after->ProductItemEnabled("mnuDisc"));
  // Removing the file leaves the already enabled item on, because the rule only enables and runs
  // when a window is made.
  QFile::remove(env.home() + "/national/202407012000SWOMCD.TXT");
  EXPECT_TRUE(after->ProductItemEnabled("mnuDisc"));
}

// A national service whose downloads do nothing. All three transfers return the same idle
// transfer, and each item name passed to ShowStoredProduct is recorded.
struct RecordingNational : NationalService {
  QStringList shown;
  IdleTransfer transfer;
  void SPCDL() override {}
  void SPCTDL() override {}
  void SPCGDL() override {}
  void TPCDL() override {}
  Transfer& NationalTransfer() override { return transfer; }
  Transfer& TropicalTransfer() override { return transfer; }
  Transfer& NationalPictureTransfer() override { return transfer; }
  void ShowStoredProduct(const QString& item) override { shown << item; }
};

// A product item runs the main window's viewer, whichever window it is
// chosen in; "Today's US Storm Reports (Text)" runs the storm-report command.
TEST_F(TextWindowTest, ProductItemsRunTheMainWindowsViewers) {
  RecordingNational national;
  // The recorder fills the second of the six service slots, and the other five are left null.
  InstallServices({nullptr, &national, nullptr, nullptr, nullptr, nullptr});
  int stormReports = 0;
  // TearDown removes this command again.
  CommandTable::Instance().Install(Command::NationalStormReports, [&](int) { ++stormReports; });

  TextWindow* w = OpenTextWindow("Tornado Warning", "TORNADO WARNING");
  // Disabled items do nothing.
  Action(*w, "mnuATLTWO")->trigger();
  EXPECT_TRUE(national.shown.isEmpty());

  QStringList products;
  for (const QString& item : kRuleItems) {
    // The two submenus are skipped because their items open menus, not products.
    if (item == "mnuWWBox" || item == "mnuSPCOutlook") continue;
    w->SetProductItemEnabled(item, true);
    Action(*w, item)->trigger();
    // Enabling and then triggering all 30 product items gives 29 recorded viewers, since
    // mnuSPCSevere runs the storm-report command instead.
    if (item != "mnuSPCSevere") products << item;
  }
  EXPECT_EQ(national.shown.size(), 29);
  EXPECT_EQ(national.shown, products);
  EXPECT_EQ(stormReports, 1);
  // The window in which the item was chosen keeps its own text.
  EXPECT_EQ(w->Text(), "TORNADO WARNING");
}

// One shared window until it closes; then a new one, not accumulating, with
// the rule applied afresh.
TEST_F(TextWindowTest, TheSharedWindowSlot) {
  // A watch picture is stored before the shared window is first made, so the rule enables mnuWW in
  // it.
  Store("national/ww.png");
  TextWindow& first = SharedTextWindow();
  EXPECT_EQ(&SharedTextWindow(), &first);
  EXPECT_FALSE(first.isVisible()) << "made hidden; the viewers show it";
  EXPECT_TRUE(first.ProductItemEnabled("mnuWW"));
  EXPECT_FALSE(first.ProductItemEnabled("mnuATLTWO"));
  // Checking the box is seen through the slot, because SharedTextWindow() still returns the same
  // window.
  Find<QCheckBox>(first, "chkAccum")->setChecked(true);
  EXPECT_TRUE(SharedTextWindow().Accumulate());
  first.SetText("SWODY1");
  first.show();

  // A separate window's closing leaves the slot alone.
  TextWindow* separate = OpenTextWindow("Tornado Warning", "text");
  Action(*separate, "mnuClose")->trigger();
  EXPECT_EQ(&SharedTextWindow(), &first);

  // Close empties the text, then closes; the window goes and so does the slot.
  Store("tropical/202407020000ATLTWO.TXT");
  // QPointer turns null once the window is destroyed, which is how its deletion is observed.
  QPointer<TextWindow> old(&first);
  Action(first, "mnuClose")->trigger();
  EXPECT_EQ(first.Text(), "");
  EXPECT_FALSE(first.isVisible());
  // The next window is made fresh and runs the rule again, so it sees the ATLTWO file stored after
  // the first window was made.
  TextWindow& second = SharedTextWindow();
  EXPECT_NE(&second, old.data());
  EXPECT_FALSE(second.Accumulate());
  EXPECT_FALSE(Find<QCheckBox>(second, "chkAccum")->isChecked());
  EXPECT_TRUE(second.ProductItemEnabled("mnuATLTWO"));
  // The old window is destroyed only after the close returns, so the check polls for it.
  EXPECT_TRUE(testing_support::WaitUntil([&] { return old.isNull(); }));

  // The close box empties the slot as well.
  second.show();
  QPointer<TextWindow> closed(&second);
  // The window's own close(), not the menu item, also empties the slot.
  second.close();
  EXPECT_NE(&SharedTextWindow(), closed.data());
  EXPECT_TRUE(testing_support::WaitUntil([&] { return closed.isNull(); }));
}

TEST_F(TextWindowTest, ClearEmptiesTheText) {
  TextWindow* w = OpenTextWindow("Tornado Warning", "TORNADO WARNING\nDES MOINES");
  Action(*w, "mnuClear")->trigger();
  EXPECT_EQ(w->Text(), "");
  EXPECT_TRUE(w->isVisible());
  w->SetText("again");
  QPointer<TextWindow> gone(w);
  // CloseText empties the text before closing, and the window is destroyed afterwards.
  w->CloseText();
  EXPECT_EQ(w->Text(), "");
  EXPECT_TRUE(testing_support::WaitUntil([&] { return gone.isNull(); }));
}

TEST_F(TextWindowTest, CopyPutsTheSelectionOnTheClipboardAsPlainText) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  TextWindow* w = OpenTextWindow("Tornado Warning", "TORNADO WARNING\nNATIONAL WEATHER SERVICE");
  // In the plain text "TORNADO WARNING" takes positions 0 to 14, the paragraph break 15, and
  // "NATIONAL" 16 to 23. Selecting 8 to 24 therefore copies "WARNING\nNATIONAL", with the break
  // turned into a newline.
  w->SetRichText("<p>TORNADO <b>WARNING</b></p><p>NATIONAL WEATHER SERVICE</p>");
  auto* box = Find<QPlainTextEdit>(*w, "RichTextBox1");
  QTextCursor cursor = box->textCursor();
  cursor.setPosition(8);
  cursor.setPosition(24, QTextCursor::KeepAnchor);
  box->setTextCursor(cursor);
  clipboard->setText("old");
  Action(*w, "mnuCopy")->trigger();
  EXPECT_EQ(clipboard->text(), "WARNING\nNATIONAL");
  // The selection covers bold text, yet the clipboard must receive plain text only.
  EXPECT_FALSE(clipboard->mimeData()->hasHtml());

  // Nothing selected: the clipboard is left empty.
  cursor.clearSelection();
  box->setTextCursor(cursor);
  // With no selection, the copy must replace "old" with an empty clipboard.
  Action(*w, "mnuCopy")->trigger();
  EXPECT_EQ(clipboard->text(), "");

  // The copy key in the text area does what the menu item does.
  clipboard->setText("old");
  // The window must be active before the key press, so that Ctrl+C reaches the text box.
  w->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(w));
  box->setFocus();
  QTest::keyClick(box, Qt::Key_C, Qt::ControlModifier);
  // With no selection, the copy key empties the clipboard in the same way the menu item does.
  EXPECT_EQ(clipboard->text(), "");
  cursor.setPosition(0);
  cursor.setPosition(7, QTextCursor::KeepAnchor);
  box->setTextCursor(cursor);
  QTest::keyClick(box, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(clipboard->text(), "TORNADO");
}

// This version keeps the PDF's layout (-layout) and does not collapse whitespace, so each printed
// line stays on one line of the result.
QString PdfText(const QString& pdf) {
  QProcess process;
  process.start("pdftotext", {"-layout", pdf, "-"});
  if (!process.waitForFinished(30000)) return "pdftotext did not finish";
  return QString::fromUtf8(process.readAllStandardOutput());
}

TEST_F(TextWindowTest, PrintPrintsThePlainText) {
  const QString pdf = env.root() + "/viewer.pdf";
  QtTextPrinter printer;
  printer.SetPrepare([&](QPrinter& p) {
    p.setOutputFormat(QPrinter::PdfFormat);
    p.setOutputFileName(pdf);
    return true;
  });
  SetTextPrinter(&printer);
  int asked = 0;
  // Any printer error question is answered Cancel and counted; a successful print must ask
  // nothing.
  platform::setChoiceHandler([&](const QString&, const QString&, platform::Buttons, platform::MsgIcon) {
    ++asked;
    return platform::Answer::Cancel;
  });

  // The window starts empty, and rich text is then set; the PDF must carry both lines as text.
  TextWindow* w = OpenTextWindow("Tornado Warning", "");
  w->SetRichText("<p><b>TORNADO WARNING</b></p><p><i>NATIONAL WEATHER SERVICE DES MOINES IA</i></p>");
  Action(*w, "mnuPrint")->trigger();
  EXPECT_EQ(asked, 0);
  ASSERT_TRUE(QFile::exists(pdf));
  const QString text = PdfText(pdf);
  EXPECT_TRUE(text.contains("TORNADO WARNING")) << text.toStdString();
  EXPECT_TRUE(text.contains("NATIONAL WEATHER SERVICE DES MOINES IA")) << text.toStdString();
}

// A printer that fails as often as it is told to, and what it was given.
struct FailingPrinter : TextPrinter {
  int failures = 0;
  int calls = 0;
  QString text;
  QList<int> margins;
  bool Print(const QString& t, int left, int top, int right, int bottom) override {
    ++calls;
    text = t;
    margins = {left, top, right, bottom};
    // Fails the first `failures` calls. With failures 2, calls 1 and 2 return false and call 3
    // returns true.
    return calls > failures;
  }
};

// A print case: how often the printer fails, the answers given in turn to the error question, and
// the printer calls expected.
struct PrintCase {
  const char* name;
  int failures;
  QList<platform::Answer> answers;
  int calls;
};

class PrintFailure : public TextWindowTest, public ::testing::WithParamInterface<PrintCase> {};

// The printer error is asked about with OK and Cancel: OK tries again,
// Cancel ends the print.
TEST_P(PrintFailure, OkRetriesCancelEnds) {
  const PrintCase& c = GetParam();
  FailingPrinter printer;
  printer.failures = c.failures;
  SetTextPrinter(&printer);
  QList<platform::Answer> answers = c.answers;
  int asked = 0;
  // Each question must carry this exact text, title and OK/Cancel buttons. Once the scripted
  // answers run out, the reply is Cancel.
  platform::setChoiceHandler([&](const QString& text, const QString& title, platform::Buttons buttons,
                                 platform::MsgIcon) {
    ++asked;
    EXPECT_EQ(text,
              "An error has occured with the printer. Make sure your printer is online and that there is paper in the "
              "tray. Click OK to try again.");
    EXPECT_EQ(title, "Galecrest");
    EXPECT_EQ(buttons, platform::Buttons::OkCancel);
    return answers.isEmpty() ? platform::Answer::Cancel : answers.takeFirst();
  });
  TextWindow* w = OpenTextWindow("Tornado Warning", "TORNADO WARNING\nDES MOINES");
  Action(*w, "mnuPrint")->trigger();
  EXPECT_EQ(printer.calls, c.calls);
  // The number of questions must equal the number of scripted answers, so no answer goes unused
  // and none is added.
  EXPECT_EQ(asked, int(c.answers.size()));
  EXPECT_EQ(printer.text, "TORNADO WARNING\nDES MOINES");
  // The text box's text goes to the printer unchanged, with margins 1440, 720, 1440, 720 in left,
  // top, right, bottom order.
  EXPECT_EQ(printer.margins, QList<int>({1440, 720, 1440, 720}));
  EXPECT_TRUE(w->isVisible());
}

// OkTriesAgainUntilItPrints: fail, OK, fail, OK, then success, giving 3 calls and 2 questions.
// OkThenCancelWhileTheErrorLasts: three failures answered OK, OK and Cancel, giving 3 calls and 3
// questions.
const PrintCase kPrintCases[] = {
    {"PrintsAtOnce", 0, {}, 1},
    {"CancelEndsAtOnce", 1000, {platform::Answer::Cancel}, 1},
    {"OkTriesAgainUntilItPrints", 2, {platform::Answer::Ok, platform::Answer::Ok}, 3},
    {"OkThenCancelWhileTheErrorLasts", 1000, {platform::Answer::Ok, platform::Answer::Ok, platform::Answer::Cancel}, 3},
};

// Each instance is named after its case's name field.
INSTANTIATE_TEST_SUITE_P(Printer, PrintFailure, ::testing::ValuesIn(kPrintCases),
                         [](const ::testing::TestParamInfo<PrintCase>& param_info) { return std::string(param_info.param.name); });

// With GALECREST_SCREENSHOT_DIR set: a window showing a real product.
TEST_F(TextWindowTest, Screenshot) {
  const QByteArray shots = qgetenv("GALECREST_SCREENSHOT_DIR");
  if (shots.isEmpty()) GTEST_SKIP() << "GALECREST_SCREENSHOT_DIR is not set";
  // A watch picture and Day 1 text are stored so that some menu items show enabled in the grab.
  Store("national/ww.png");
  Store("national/202407021200SWODY1.TXT");
  const QByteArray product = testing_support::readFile(GALECREST_TEST_FIXTURES "/TORDMX_201807192054.txt");
  ASSERT_FALSE(product.isEmpty());
  // The fixture product is read as Latin-1, and an empty read stops the test before any grab.
  TextWindow* w = OpenTextWindow("Tornado Warning", QString::fromLatin1(product));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
  EXPECT_TRUE(w->grab().save(QString::fromLocal8Bit(shots) + "/viewer.png"));
}

}  // namespace

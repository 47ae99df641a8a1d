// The product browser and the picture windows, offscreen, over the shipped
// catalogue or a small one and a real product server: the tree, listing by
// mouse and keys, retrieving text products onto the "Text Data" tab and
// pictures into their windows, the Internet tick, and printing a picture.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QTreeWidget>

#include "library/library_services.h"
#include "library/product_catalogue.h"
#include "library/product_retrieval.h"
#include "library/windows/browser_window.h"
#include "library/windows/graphics_window.h"
#include "library/windows/text_window.h"
#include "platform/message_box.h"
#include "platform/program_folder.h"
#include "platform/registry.h"
#include "shell/commands.h"
#include "shell/neighbours.h"
#include "shell/program_settings.h"
#include "shell/program_state.h"
#include "shell/reg_settings.h"
#include "shell/tasks.h"
#include "shell/windows/main_window.h"
#include "support/find_control.h"
#include "support/in_place.h"
#include "support/product_server.h"
#include "support/test_env.h"
#include "support/wait.h"

using testing_support::Action;
using testing_support::Find;
using testing_support::ProductServer;
using testing_support::readFile;
using testing_support::WaitUntil;
using testing_support::writeFile;

namespace {

// Reads a test fixture by file name from the shared fixtures folder; Gif below reads the one GIF
// that the picture tests serve and then compare against.
QByteArray Fixture(const char* name) { return readFile(QStringLiteral(GALECREST_TEST_FIXTURES "/") + name); }
QByteArray Gif() { return readFile(QStringLiteral(GALECREST_LIBRARY_FIXTURES "/RADALLUS.GIF")); }

// Counts only visible top-level GraphicsWindow widgets, so a picture window that is closed but not
// yet deleted drops out of the list that tests wait on.
QList<GraphicsWindow*> PictureWindows() {
  QList<GraphicsWindow*> found;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* g = qobject_cast<GraphicsWindow*>(w); g && g->isVisible()) found << g;
  return found;
}

// A catalogue in the browser's own format, each line ending in CRLF: bracketed lines start a
// region or category, and the other lines are CODE/title. A line with "-" as its code becomes a
// heading that shows without a code. Oklahoma holds three categories here: Observations lists 2
// lines, Forecasts 2 and Fire Weather 1.
const QByteArray kSmallCatalogue =
    "[National Products]\r\n"
    "[Graphics]\r\n"
    "RADALLUS.GIF/US Radar Cloud Tops\r\n"
    "[Oklahoma]\r\n"
    "[Observations]\r\n"
    "-/*** Norman office ***\r\n"
    "RWROUNOK/Regional Weather Roundup - Norman OK\r\n"
    "[Forecasts]\r\n"
    "TORDMXIA/Tornado Warning - Des Moines IA\r\n"
    "SVSDMXIA/Severe Weather Statement - Des Moines IA\r\n"
    "[Fire Weather]\r\n"
    "FWFOUNOK/Fire Weather Planning Forecast - Norman OK\r\n";

// Each test gets a fresh program home and registry, a main window, and a local product server
// named as the primary Internet source. Message boxes are captured into messages instead of being
// shown.
class BrowserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Installs the shipped data, including the shipped catalogue, into the test home. Tests that
    // call UseSmallCatalogue overwrite that file afterwards.
    ASSERT_TRUE(platform::installShippedData(QStringLiteral(GALECREST_SOURCE_DATA_DIR), env.home()));
    // Points the primary server setting at the local server, so retrievals never go beyond it.
    qputenv("GALECREST_PRIMARY_SERVER", server.Url().toUtf8());
    // One handler serves both modal and modeless boxes, and it only records the text; tests assert
    // that messages stays empty when nothing should be reported.
    auto message = [this](const QString& text, const QString&, platform::MsgIcon) { messages << text; };
    platform::setMessageHandler(message);
    platform::setModelessMessageHandler(message);
    gSettings = &settings;
    // With the Internet as the data source, the browser's Internet menu item is hidden, as
    // TheTreeTheListAndTheMenu expects.
    OptionsForTests().dataSource = DataSource::Internet;
    // Only the primary URL is set and the other two are empty, with the version index at 0. This
    // is why the version label stays blank after a retrieval.
    gServerURLs = {server.PrimaryUrl(), QString(), QString()};
    gVersionIndex = 0;
    // Clears both flags, so that no stop or exit request left over from another test cuts a
    // retrieval short.
    gStopRequested = gExiting = false;
    RunningTasks::Instance().Reset();
    // Only the library slot of the services is filled; the other four are null.
    InstallServices({nullptr, nullptr, &library, nullptr, nullptr});
    InstallLibraryWindows();
    // A do-nothing handler for BookmarkAdd; TearDown removes it again.
    CommandTable::Instance().Install(Command::BookmarkAdd, [](int) {});
    window = std::make_unique<MainWindow>(settings, CommandTable::Instance());
    window->show();
  }
  void TearDown() override {
    // Picture windows and the browser are deleted before the main window is reset, and the
    // services are reset only after that.
    for (GraphicsWindow* g : PictureWindows()) delete g;
    delete BrowserIfLoaded();
    window.reset();
    CommandTable::Instance().Remove(Command::BookmarkAdd);
    ResetServices();
    gSettings = nullptr;
    platform::setMessageHandler({});
    platform::setModelessMessageHandler({});
    qunsetenv("GALECREST_PRIMARY_SERVER");
    RunningTasks::Instance().Reset();
  }
  // The tree is not built from this file, since regions such as Texas still appear with it in
  // place. The file is read again whenever a category is listed, so writing it after Open still
  // takes effect.
  void UseSmallCatalogue() { ASSERT_TRUE(writeFile(CatalogueFile(), kSmallCatalogue)); }
  // Dereferences BrowserIfLoaded directly; the OpenBrowser command is expected to have loaded the
  // browser.
  BrowserWindow& Open() {
    CommandTable::Instance().Run(Command::OpenBrowser);
    BrowserWindow& browser = *BrowserIfLoaded();
    EXPECT_TRUE(browser.isVisible());
    return browser;
  }
  // Looks up the region by its exact text among the top-level items and then the category among
  // its children. It returns the region when no category is given, and null when either one is
  // missing.
  static QTreeWidgetItem* Node(BrowserWindow& b, const QString& region, const QString& category = {}) {
    const QList<QTreeWidgetItem*> roots = b.NWSTree->findItems(region, Qt::MatchExactly);
    if (roots.isEmpty()) return nullptr;
    if (category.isEmpty()) return roots.first();
    for (int i = 0; i < roots.first()->childCount(); ++i)
      if (roots.first()->child(i)->text(0) == category) return roots.first()->child(i);
    return nullptr;
  }
  // A mouse click on a node, as the user makes it.
  static void Click(BrowserWindow& b, QTreeWidgetItem* node) {
    // A fatal assertion in a void helper ends only this helper; the calling test goes on.
    ASSERT_NE(node, nullptr);
    // The parent is expanded and the item scrolled into view so that visualItemRect gives a real
    // on-screen rectangle to click in the middle of.
    if (node->parent()) node->parent()->setExpanded(true);
    b.NWSTree->scrollToItem(node);
    QTest::mouseClick(b.NWSTree->viewport(), Qt::LeftButton, {}, b.NWSTree->visualItemRect(node).center());
  }
  // The list texts in display order, headings included.
  static QStringList Listed(BrowserWindow& b) {
    QStringList lines;
    for (int i = 0; i < b.listProducts->count(); ++i) lines << b.listProducts->item(i)->text();
    return lines;
  }
  // Clicks a line of the list and waits for its retrieval to end.
  void Pick(BrowserWindow& b, int row) {
    const QRect rect = b.listProducts->visualItemRect(b.listProducts->item(row));
    QTest::mouseClick(b.listProducts->viewport(), Qt::LeftButton, {}, rect.center());
    // While a retrieval runs, the list is disabled and the status panel shows "Retrieving ...";
    // both states clearing marks its end. Picking a heading satisfies the condition at once.
    ASSERT_TRUE(WaitUntil([&] { return b.listProducts->isEnabled() && b.StatusPanel->text().isEmpty(); }));
  }
  // The retrieved text is read from the main window's rtfEMWIN editor.
  QString Shown() const { return Find<QTextEdit>(*window, "rtfEMWIN")->toPlainText(); }

  testing_support::ScopedProgramEnv env;
  platform::Registry registry{env.registryPath()};
  CRegSettings settings{"Galecrest", &registry};
  ProductServer server;
  ProductLibraryServices library;
  std::unique_ptr<MainWindow> window;
  QStringList messages;
};

TEST_F(BrowserTest, TheTreeTheListAndTheMenu) {
  BrowserWindow& b = Open();
  EXPECT_EQ(b.windowTitle(), " Weather Information Browser");
  // The shipped catalogue gives 53 regions and 400 nodes in all (regions plus categories), counted
  // below.
  ASSERT_EQ(b.NWSTree->topLevelItemCount(), 53);
  int nodes = 0;
  QStringList keys;
  for (int i = 0; i < b.NWSTree->topLevelItemCount(); ++i) {
    QTreeWidgetItem* root = b.NWSTree->topLevelItem(i);
    ++nodes;
    keys << root->data(0, Qt::UserRole).toString();
    // The loop header counts each child; the UserRole data holds node keys such as "US" for the
    // first region and "USGRAPHIC" for its first category.
    for (int j = 0; j < root->childCount(); ++j, ++nodes) keys << root->child(j)->data(0, Qt::UserRole).toString();
  }
  EXPECT_EQ(nodes, 400);
  EXPECT_EQ(b.NWSTree->topLevelItem(0)->text(0), "National Products");
  EXPECT_EQ(keys.first(), "US");
  EXPECT_EQ(keys[1], "USGRAPHIC");
  EXPECT_TRUE(keys.contains("HITROP") && keys.contains("CNMAR") && keys.contains("OKHYDRO"));
  EXPECT_EQ(Node(b, "Oklahoma")->childCount(), 6);
  EXPECT_EQ(Node(b, "Maryland")->childCount(), 7);

  EXPECT_EQ(b.listProducts->toolTip(), "Click any product to load");
  EXPECT_EQ(b.mnuInternet->text(), "Use Internet to retrieve files not found on harddrive?");
  EXPECT_TRUE(b.mnuInternet->isCheckable());
  // No EMWINInternet value is stored yet, so the tick defaults to set.
  EXPECT_TRUE(b.mnuInternet->isChecked()) << "no stored setting: ticked";
  EXPECT_FALSE(b.mnuInternet->isVisible()) << "the Internet servers need no fall-back";
  EXPECT_EQ(b.mnuExit->text(), "&Close Browser");
  EXPECT_TRUE(Find<QPushButton>(*window, "cmdBrowser")->isEnabled());
}

// The browser opens over the main window, not at the screen's corner, and
// Escape closes it as "&Close Browser" does (its tick saved, the next use
// loads it anew).
TEST_F(BrowserTest, ItOpensOverTheMainWindowAndEscapeClosesIt) {
  // Places the main window away from the screen corner, so that a browser centred on it can be
  // told apart from one placed at the corner.
  window->setGeometry(420, 160, 820, 520);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  // Two rounds: the first leaves the tick set and expects "True" to be stored, the second clears
  // it and expects "False". The second round also shows that Escape fully unloads the browser,
  // since the next Open loads it again.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    BrowserWindow& browser = Open();
    const QPoint offset = browser.frameGeometry().center() - window->frameGeometry().center();
    // The centres may differ by at most 2 pixels across and 25 pixels down.
    EXPECT_LE(std::abs(offset.x()), 2) << browser.frameGeometry().x();
    EXPECT_LE(std::abs(offset.y()), 25) << browser.frameGeometry().y();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&browser));
    browser.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&browser));
    browser.mnuInternet->setChecked(round == 0);
    QTest::keyClick(browser.NWSTree, Qt::Key_Escape);
    // Runs pending deferred deletions, so a browser that deletes itself later on close is gone
    // before BrowserIfLoaded is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(BrowserIfLoaded(), nullptr) << "Escape closes the browser";
    EXPECT_EQ(settings.GetSetting("Settings", "EMWINInternet", ""), round == 0 ? "True" : "False");
  }
}

// The catalogue EMWIN.ini replaced by what is no file to read (a named
// pipe, a link to /dev/zero, a file the program may not read): a click on a
// category neither waits on the pipe nor reads the device without end; it
// lists nothing, and the log says that the catalogue cannot be read and why.
TEST_F(BrowserTest, ACatalogueThatCannotBeReadListsNothingAndIsLogged) {
  using testing_support::InPlaceOfFile;
  // The small catalogue is also the content handed to each InPlaceOfFile below, so the kinds
  // differ only in what sits at the path.
  UseSmallCatalogue();
  BrowserWindow& b = Open();
  for (const InPlaceOfFile::Kind kind : InPlaceOfFile::kAll) {
    SCOPED_TRACE(InPlaceOfFile::Name(kind));
    {
      // Scoped so that the object's destructor runs before the log is read and the real file is
      // written back.
      InPlaceOfFile there(CatalogueFile(), kind, kSmallCatalogue);
      ASSERT_TRUE(there.made());
      // With a readable file, Forecasts would list 2 lines, so an empty list shows that the
      // unreadable path was taken.
      Click(b, Node(b, "Oklahoma", "Forecasts"));
      EXPECT_TRUE(Listed(b).isEmpty()) << Listed(b).join("\n").toStdString();
      EXPECT_FALSE(there.WaitedOn()) << "the listing waited on the pipe";
      EXPECT_TRUE(there.Intact());
    }
    const QString log = QString::fromUtf8(readFile(env.home() + "/galecrest.log"));
    // The reason depends on the kind: NoRight gives "no right to read it", and every other kind
    // gives "not a file".
    EXPECT_TRUE(log.contains("The product catalogue " + CatalogueFile() + " cannot be read (" +
                             (kind == InPlaceOfFile::NoRight ? "no right to read it" : "not a file") + ")."))
        << log.toStdString();
    // The file back, a click lists again.
    QFile::remove(CatalogueFile());
    // Writes the catalogue back after the path is removed; Observations must then list its heading
    // and one product, 2 lines.
    UseSmallCatalogue();
    Click(b, Node(b, "Oklahoma", "Observations"));
    EXPECT_EQ(Listed(b).size(), 2);
  }
}

// The shipped Forecasts listing may begin with headings, so the loop below skips to the first
// entry of Text kind.
TEST_F(BrowserTest, TheShippedCatalogueListsAndRetrievesATextProduct) {
  BrowserWindow& b = Open();
  Click(b, Node(b, "Oklahoma", "Forecasts"));
  const QStringList lines = Listed(b);
  ASSERT_FALSE(lines.isEmpty());
  int row = 0;
  while (row < lines.size() && EntryOfLine(lines[row]).kind != BrowserEntry::Kind::Text) ++row;
  ASSERT_LT(row, lines.size());
  const BrowserEntry entry = EntryOfLine(lines[row]);
  const QByteArray tor = Fixture("TORDMX_201807192054.txt");
  // The server serves the document under the entry's code, and the only request expected is
  // /weather/<code>.TXT.
  server.AddDocument(entry.code, tor);

  Pick(b, row);
  EXPECT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();
  EXPECT_EQ(server.Requests(), QStringList({"/weather/" + entry.code + ".TXT"}));
  EXPECT_TRUE(Shown().contains("WFUS53 KDMX 192054")) << Shown().left(300).toStdString();
  // gLastRequest is the code and the title joined with no separator.
  EXPECT_EQ(gLastRequest, entry.code + entry.title);
  // Served by the primary server (version index 0), so the version label stays empty.
  EXPECT_EQ(Find<QLabel>(*window, "lblVersion")->text(), "");
  EXPECT_EQ(gVersionIndex, 0);
  EXPECT_TRUE(Find<QPushButton>(*window, "cmdRefresh")->isEnabled());
}

// Assumes that the first line listed under National Products / Graphics is a picture entry; the
// ASSERT below reports the line when it is not.
TEST_F(BrowserTest, AShippedPictureEntryOpensAPictureWindow) {
  BrowserWindow& b = Open();
  Click(b, Node(b, "National Products", "Graphics"));
  const QStringList lines = Listed(b);
  ASSERT_FALSE(lines.isEmpty());
  const BrowserEntry entry = EntryOfLine(lines.first());
  ASSERT_EQ(entry.kind, BrowserEntry::Kind::Picture) << lines.first().toStdString();
  server.AddPicture(entry.code, Gif());

  Pick(b, 0);
  EXPECT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();
  const QList<GraphicsWindow*> pictures = PictureWindows();
  ASSERT_EQ(pictures.size(), 1);
  // The window title must equal the description exactly, without trimming.
  EXPECT_EQ(pictures.first()->windowTitle(), entry.description) << "the description, its blank included";
  // 40 by 24 is the size of the served GIF, so the pixmap is the whole picture.
  EXPECT_EQ(pictures.first()->Image1->pixmap().size(), QSize(40, 24));
  // The retrieved bytes are stored under national/<code> in the program folder, unchanged.
  EXPECT_EQ(readFile(platform::programPath("national/" + entry.code)), Gif());
  // The list is enabled again once the picture is shown.
  EXPECT_TRUE(b.listProducts->isEnabled());
}

TEST_F(BrowserTest, ClicksAndKeysInTheTreeAndTheList) {
  UseSmallCatalogue();
  BrowserWindow& b = Open();
  Click(b, Node(b, "Oklahoma", "Observations"));
  // A heading is listed as its bare text, and a product as "title (code)".
  EXPECT_EQ(Listed(b), QStringList({"*** Norman office ***", "Regional Weather Roundup - Norman OK (RWROUNOK)"}));

  // A region lists nothing.
  Click(b, Node(b, "Oklahoma"));
  // Clicking a region clears the list.
  EXPECT_TRUE(Listed(b).isEmpty());

  // Down and Up list the category they reach; Left and Right do not list.
  Click(b, Node(b, "Oklahoma", "Observations"));
  // Down from Observations reaches Forecasts, whose two entries start with Tornado Warning.
  QTest::keyClick(b.NWSTree, Qt::Key_Down);
  EXPECT_EQ(b.NWSTree->currentItem(), Node(b, "Oklahoma", "Forecasts"));
  EXPECT_EQ(Listed(b).size(), 2);
  EXPECT_TRUE(Listed(b).value(0).startsWith("Tornado Warning")) << Listed(b).join("|").toStdString();
  QTest::keyClick(b.NWSTree, Qt::Key_Down);
  EXPECT_EQ(Listed(b), QStringList({"Fire Weather Planning Forecast - Norman OK (FWFOUNOK)"}));
  // Left moves to the region but keeps the Fire Weather listing (1 line). Down from the expanded
  // region then reaches Observations.
  QTest::keyClick(b.NWSTree, Qt::Key_Left);  // to the region
  EXPECT_EQ(b.NWSTree->currentItem(), Node(b, "Oklahoma"));
  EXPECT_EQ(Listed(b).size(), 1);
  QTest::keyClick(b.NWSTree, Qt::Key_Down);
  EXPECT_EQ(Listed(b).value(0), "*** Norman office ***");
  QTest::keyClick(b.NWSTree, Qt::Key_Down);
  QTest::keyClick(b.NWSTree, Qt::Key_Up);
  EXPECT_EQ(Listed(b).value(0), "*** Norman office ***");

  // Expanding a region selects it and leaves the list alone.
  Node(b, "Texas")->setExpanded(true);
  // Expanding a region by code makes it the current item, yet the Observations listing stays.
  EXPECT_EQ(b.NWSTree->currentItem(), Node(b, "Texas"));
  EXPECT_EQ(Listed(b).value(0), "*** Norman office ***");
  Click(b, Node(b, "Oklahoma", "Forecasts"));

  // Moving through the list with the keys retrieves every entry reached.
  server.AddDocument("TORDMXIA", Fixture("TORDMX_201807192054.txt"));
  // The rows are Tornado Warning (TORDMXIA) then Severe Weather Statement (SVSDMXIA), so row 0 and
  // the row reached by Down fetch these two in that order.
  server.AddDocument("SVSDMXIA", Fixture("SVSDMX_201807192105.txt"));
  Pick(b, 0);
  EXPECT_TRUE(Shown().contains("WFUS53 KDMX 192054"));
  QTest::keyClick(b.listProducts, Qt::Key_Down);
  // The same end-of-retrieval condition as in Pick, since the Down key starts a retrieval just as
  // a click does.
  ASSERT_TRUE(WaitUntil([&] { return b.listProducts->isEnabled() && b.StatusPanel->text().isEmpty(); }));
  EXPECT_EQ(server.Requests(), QStringList({"/weather/TORDMXIA.TXT", "/weather/SVSDMXIA.TXT"}));
  EXPECT_TRUE(Shown().contains("WWUS53 KDMX 192105")) << Shown().left(300).toStdString();

  // A heading retrieves nothing; it only takes the Bookmark and Refresh buttons away.
  auto* refresh = Find<QPushButton>(*window, "cmdRefresh");
  // Both buttons start enabled after the text retrievals above.
  auto* bookmark = Find<QPushButton>(*window, "cmdBookmark");
  EXPECT_TRUE(refresh->isEnabled() && bookmark->isEnabled());
  Click(b, Node(b, "Oklahoma", "Observations"));
  // Cleared so that any request made for the heading would show up.
  server.ClearRequests();
  Pick(b, 0);
  EXPECT_FALSE(refresh->isEnabled());
  EXPECT_FALSE(bookmark->isEnabled());
  EXPECT_TRUE(server.Requests().isEmpty());
  EXPECT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();
}

TEST_F(BrowserTest, TheStatusPanelsWhileAProductIsRetrieved) {
  UseSmallCatalogue();
  server.AddDocument("TORDMXIA", Fixture("TORDMX_201807192054.txt"));
  // Hold keeps the response back until Release, so the in-progress state can be checked; Held
  // counts the requests being held.
  server.SetFault("/weather/TORDMXIA.TXT", ProductServer::Hold{});
  BrowserWindow& b = Open();
  Click(b, Node(b, "Oklahoma", "Forecasts"));
  QTest::mouseClick(b.listProducts->viewport(), Qt::LeftButton, {},
                    b.listProducts->visualItemRect(b.listProducts->item(0)).center());
  ASSERT_TRUE(WaitUntil([&] { return server.Held() == 1; }));
  // The browser panel has two blanks and a dash before the title, while the main status bar has
  // neither.
  EXPECT_EQ(b.StatusPanel->text(), "Retrieving  - Tornado Warning - Des Moines IA ...");
  EXPECT_EQ(Find<QLabel>(*window, "StatusBar1Panel1")->text(), "Retrieving Tornado Warning - Des Moines IA ...");
  EXPECT_FALSE(b.listProducts->isEnabled());
  // The list is disabled and the wait cursor is shown only while the request is held.
  EXPECT_EQ(b.cursor().shape(), Qt::WaitCursor);
  server.Release("/weather/TORDMXIA.TXT");
  // After Release the list comes back, the panel clears and the cursor is restored.
  ASSERT_TRUE(WaitUntil([&] { return b.listProducts->isEnabled(); }));
  EXPECT_EQ(b.StatusPanel->text(), "");
  EXPECT_NE(b.cursor().shape(), Qt::WaitCursor);
}

TEST_F(BrowserTest, TheInternetTick) {
  // Retrieval reading the tick loads the browser, hidden, with the setting applied.
  settings.SaveSetting("Settings", "EMWINInternet", "False");
  // The stored value is "False" and no browser is loaded yet.
  EXPECT_EQ(BrowserIfLoaded(), nullptr);
  // Reading the tick loads the browser hidden, with the stored value applied.
  EXPECT_FALSE(UseInternetForMissing());
  BrowserWindow* hidden = BrowserIfLoaded();
  ASSERT_NE(hidden, nullptr);
  EXPECT_FALSE(hidden->isVisible());
  EXPECT_EQ(hidden->NWSTree->topLevelItemCount(), 53);

  // The settings dialog releases a browser loaded only for its tick.
  OptionsForTests().dataSource = DataSource::EmwinReceiver;
  // After the switch to the receiver, making the item visible unloads a browser that was loaded
  // only for its tick; the unload happens later, hence the wait.
  library.SetBrowserInternetVisible(true);
  ASSERT_TRUE(WaitUntil([&] { return BrowserIfLoaded() == nullptr; }));

  // Shown, the browser keeps its item, shown or hidden by the data source.
  BrowserWindow& b = Open();
  // Opened after that call, the item is visible and unchecked, as the stored "False" gives.
  EXPECT_TRUE(b.mnuInternet->isVisible());
  EXPECT_FALSE(b.mnuInternet->isChecked());
  library.SetBrowserInternetVisible(false);
  // Hiding the item in a shown browser keeps it loaded.
  EXPECT_EQ(BrowserIfLoaded(), &b);
  EXPECT_FALSE(b.mnuInternet->isVisible());
  library.SetBrowserInternetVisible(true);

  // A click toggles the tick; closing the window stores it, whatever closes it.
  b.mnuInternet->trigger();
  // The tick takes effect for retrieval at once, but the "x" default shows the stored value is
  // still "False".
  EXPECT_TRUE(b.mnuInternet->isChecked());
  EXPECT_TRUE(UseInternetForMissing());
  EXPECT_EQ(settings.GetSetting("Settings", "EMWINInternet", "x"), "False") << "stored only on unload";
  b.mnuExit->trigger();
  // Close Browser stores the tick at once, and the unload follows later.
  EXPECT_EQ(settings.GetSetting("Settings", "EMWINInternet", "x"), "True");
  ASSERT_TRUE(WaitUntil([&] { return BrowserIfLoaded() == nullptr; }));

  BrowserWindow& again = Open();
  EXPECT_TRUE(again.mnuInternet->isChecked());
  // InternetClick toggles the tick as a menu click does; close() then stores "False".
  again.InternetClick();
  again.close();
  EXPECT_EQ(settings.GetSetting("Settings", "EMWINInternet", "x"), "False");
}

// Runs pdfimages -list, which prints two header lines and then one line per image. If the program
// never finishes or never starts, the fixed text returned has one line, so the check below fails.
QString PdfImages(const QString& pdf) {
  QProcess process;
  process.start("pdfimages", {"-list", pdf});
  if (!process.waitForFinished(testing_support::kProgramDeadlineMs)) return "pdfimages did not finish";
  return QString::fromUtf8(process.readAllStandardOutput());
}

TEST_F(BrowserTest, APictureWindowPrintsItsPicture) {
  // The picture is written as a file, so the window is opened straight from a path with no server
  // involved.
  const QString picture = env.root() + "/RADALLUS.GIF";
  ASSERT_TRUE(writeFile(picture, Gif()));
  GraphicsWindow* w = OpenGraphicsWindow(picture, "US Radar Cloud Tops");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->windowTitle(), "US Radar Cloud Tops");
  // At least as wide as the 40-pixel picture.
  EXPECT_GE(w->width(), 40);
  EXPECT_EQ(Action(*w, "mnuPrint")->text(), "&Print");
  EXPECT_EQ(Action(*w, "mnuClose")->text(), "&Close");

  int printed = 0;
  // The hook numbers each print job, so the two triggers below write picture1.pdf and
  // picture2.pdf; returning true lets the print go on. It is reset to empty right after.
  GraphicsWindow::SetPrinterPrepare([&](QPrinter& p) {
    p.setOutputFormat(QPrinter::PdfFormat);
    p.setOutputFileName(env.root() + QString("/picture%1.pdf").arg(++printed));
    return true;
  });
  Action(*w, "mnuPrint")->trigger();
  Action(*w, "mnuPrint")->trigger();
  GraphicsWindow::SetPrinterPrepare({});
  for (int i = 1; i <= 2; ++i) {
    const QString list = PdfImages(env.root() + QString("/picture%1.pdf").arg(i));
    // Three or more lines means the header plus at least one image row in each PDF.
    EXPECT_GE(list.split('\n', Qt::SkipEmptyParts).size(), 3) << "a header of two lines, then an image\n"
                                                              << list.toStdString();
  }

  // A file that is no picture opens no window.
  ASSERT_TRUE(writeFile(env.root() + "/page.gif", "<html>Service Unavailable</html>"));
  // HTML bytes under a .gif name cannot be loaded as a picture, so no window is returned.
  EXPECT_EQ(OpenGraphicsWindow(env.root() + "/page.gif", "x"), nullptr);
  Action(*w, "mnuClose")->trigger();
  // The window is deleted after mnuClose, so the test waits for it to drop out of the list.
  ASSERT_TRUE(WaitUntil([&] { return PictureWindows().isEmpty(); }));
}

// A named pipe, a link to /dev/zero or a file the program may not read in
// a picture's place: a picture window neither waits on the pipe nor reads
// the device without end.  No window opens on it, and the window of a
// stored national picture opens empty.
TEST_F(BrowserTest, APictureThatCannotBeReadIsNotWaitedOn) {
  using testing_support::InPlaceOfFile;
  // The content for each kind is GIF bytes under a .png name.
  const QString picture = env.root() + "/swody1.png";
  for (const InPlaceOfFile::Kind kind : InPlaceOfFile::kAll) {
    SCOPED_TRACE(InPlaceOfFile::Name(kind));
    InPlaceOfFile there(picture, kind, Gif());
    ASSERT_TRUE(there.made());
    // OpenGraphicsWindow gives null for each kind, while OpenStoredPictureWindow still returns a
    // window, one with an empty pixmap.
    EXPECT_EQ(OpenGraphicsWindow(picture, "SPC Day 1 Convective Outlook"), nullptr);
    // A QPointer, so the test notices if the window is deleted while it is still in use.
    QPointer<GraphicsWindow> stored = OpenStoredPictureWindow(picture, "SPC Day 1 Convective Outlook", 120, 120);
    ASSERT_TRUE(stored);
    EXPECT_TRUE(stored->Image1->pixmap().isNull());
    // Closed before WaitedOn is checked, so any read the window starts on close counts too.
    stored->close();
    EXPECT_FALSE(there.WaitedOn()) << "the window waited on the pipe";
    EXPECT_TRUE(there.Intact());
  }
  ASSERT_TRUE(WaitUntil([&] { return PictureWindows().isEmpty(); }));
}

TEST_F(BrowserTest, Screenshot) {
  const QByteArray shots = qgetenv("GALECREST_SCREENSHOT_DIR");
  // Runs only when a screenshot folder is given; the image is saved there as browser.png.
  if (shots.isEmpty()) GTEST_SKIP() << "GALECREST_SCREENSHOT_DIR is not set";
  OptionsForTests().dataSource = DataSource::EmwinNetwork;
  BrowserWindow& b = Open();
  b.resize(820, 520);
  Click(b, Node(b, "Oklahoma", "Forecasts"));
  b.NWSTree->scrollToItem(Node(b, "Oklahoma", "Forecasts"), QAbstractItemView::PositionAtCenter);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&b));
  EXPECT_TRUE(b.grab().save(QString::fromLocal8Bit(shots) + "/browser.png"));
}

}  // namespace

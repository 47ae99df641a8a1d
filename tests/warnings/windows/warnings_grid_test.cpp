// The warnings grid in the main window, under the offscreen platform: a
// check against the loopback product server fills it with its rows,
// colours and areas; Remove and the Delete key; a double click opens the
// product as plain text; the summary prints.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPrinterInfo>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

#include <sys/stat.h>

#include "config/alarm_table.h"
#include "library/library_services.h"
#include "library/windows/text_window.h"
#include "platform/clock.h"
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
#include "support/pointer.h"
#include "support/product_server.h"
#include "support/test_env.h"
#include "support/wait.h"
#include "warnings/active_warnings_model.h"
#include "warnings/warning_alerts.h"
#include "warnings/warning_check.h"
#include "warnings/warning_lists.h"
#include "warnings/warnings_store.h"
#include "warnings/windows/text_printer.h"
#include "warnings/windows/warnings_grid.h"

using testing_support::Await;
using testing_support::Find;
using testing_support::ProductServer;
using testing_support::readFile;

namespace {

// Reads the named fixture from the folder the build passes in as GALECREST_TEST_FIXTURES, joining
// the two with a slash.
QByteArray Fixture(const char* name) { return readFile(QStringLiteral(GALECREST_TEST_FIXTURES "/") + name); }

// Every grid test starts from this: a scoped program home, a loopback product server holding three
// products, a manual clock, and a shown main window whose warnings grid is looked up once by name.
class GridTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The shipped data is installed into the home folder first, because the server's catalogue is
    // read from the galecrest.ini that this install puts there.
    ASSERT_TRUE(platform::installShippedData(QStringLiteral(GALECREST_SOURCE_DATA_DIR), env.home()));
    ASSERT_TRUE(server.LoadCatalogue(env.home() + "/galecrest.ini"));
    // Both the primary and the backup server name the loopback server, so a check reaches it
    // whichever of the two it uses.
    qputenv("GALECREST_PRIMARY_SERVER", server.Url().toUtf8());
    qputenv("GALECREST_BACKUP_SERVER", server.Url().toUtf8());
    const QDateTime now(QDate(2018, 7, 19), QTime(21, 6), Qt::UTC);
    clock.set(now);
    // The offset is the whole minutes from the real UTC time to the fixed evening. For example, if
    // the real time is 90 minutes later, secsTo gives -5400 and the offset is -90.
    server.SetClockOffsetMinutes(int(QDateTime::currentDateTimeUtc().secsTo(now) / 60));
    platform::setClock(&clock);
    // Text that would go to a message box is appended to messages, so a test can compare exactly
    // what the user was told.
    platform::setMessageHandler([this](const QString& text, const QString&, platform::MsgIcon) { messages << text; });

    // These globals outlive a single test. They are reset here so that no location, flag, row,
    // alarm table or task carries over from an earlier test.
    gLocationSet = LocationSet{};
    gLocationSet.offices = {"KDMX", "KOAX"};
    gLocationSet.countyCodes = {"IAC127", "IAC169"};
    OptionsForTests().dataSource = DataSource::Internet;
    gStopRequested = gExiting = false;
    ActiveWarningsModel::Instance().Replace({});
    ForgetLiveAlarmTable();
    RunningTasks::Instance().Reset();

    // The tornado fixture is kept in tor because it is served twice: once as it is, and once
    // edited below.
    const QByteArray tor = Fixture("TORDMX_201807192054.txt");
    server.AddProduct("TORDMXIA", tor);
    server.AddProduct("SVSDMXIA", Fixture("SVSDMX_201807192105.txt"));
    QByteArray iowa = tor;
    // replace edits the copy iowa in place and returns it, so tor itself is unchanged. The third
    // product names a whole-state area where the first names two counties.
    server.AddProduct("SVROAXNE", iowa.replace("IAC127-169-192145-", "IAZALL-192145-"));

    // Only the engine and the library fill slots; the other three are null. All services and
    // window installs come before the main window is built.
    InstallServices({&engine, nullptr, &library, nullptr, nullptr});
    InstallLibraryWindows();
    InstallWarningsWindows();
    // The grid alone: no alerts.
    SetWarningAlerts(nullptr);
    window = std::make_unique<MainWindow>(settings, CommandTable::Instance());
    window->show();
    grid = Find<QTableView>(*window, "WarningGrid");
  }
  // The main window goes first, while the hooks and services it may still use are installed. The
  // global hooks are cleared after it.
  void TearDown() override {
    window.reset();
    SetBulletinsTabHook({});
    SetTextWindowOpener({});
    SetTextPrinter(nullptr);
    ResetServices();
    platform::setClock(nullptr);
    platform::setMessageHandler({});
    platform::setAsyncQuestionHandler({});
    qunsetenv("GALECREST_PRIMARY_SERVER");
    qunsetenv("GALECREST_BACKUP_SERVER");
    ActiveWarningsModel::Instance().Replace({});
    // Text windows are top level, not children of the main window, so they are found by object
    // name and deleted one by one.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->objectName() == "frmTEXT") delete w;
  }
  // Returns the display text of a cell, read through the model rather than from what is painted.
  QString Cell(int row, int column) const { return grid->model()->index(row, column).data().toString(); }
  QColor Colour(int row, int column, int role) const {
    // A role with no colour set yields an invalid QColor, which compares unequal to any real
    // colour.
    return grid->model()->index(row, column).data(role).value<QColor>();
  }
  // Counts only text windows that are visible.
  QList<QWidget*> TextWindows() const {
    QList<QWidget*> found;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->objectName() == "frmTEXT" && w->isVisible()) found << w;
    return found;
  }

  // Members are built in declaration order. The registry uses env's path and settings uses the
  // registry, so env must stay first.
  testing_support::ScopedProgramEnv env;
  platform::Registry registry{env.registryPath()};
  CRegSettings settings{"Galecrest", &registry};
  // The clock's time matches the now used in SetUp; its zone decides the local times shown in the
  // grid.
  platform::ManualClock clock{QDateTime(QDate(2018, 7, 19), QTime(21, 6), Qt::UTC),
                              QTimeZone(QByteArray("America/Chicago"))};
  ProductServer server;
  WarningEngine engine;
  ProductLibraryServices library;
  std::unique_ptr<MainWindow> window;
  QTableView* grid = nullptr;
  QStringList messages;
};

TEST_F(GridTest, ACheckFillsTheGridWithItsRowsColoursAndAreas) {
  ASSERT_EQ(Await(RunWarningCheck(engine.Inet()), 60000), CheckEnd::Finished);
  ASSERT_EQ(grid->model(), &ActiveWarningsModel::Instance());
  // The three products give four rows. The cell checks below fix the order the model keeps them
  // in.
  ASSERT_EQ(grid->model()->rowCount(), 4);
  EXPECT_EQ(Cell(0, 0), "Tornado Warning");
  EXPECT_EQ(Cell(0, 1), "IA.");
  // Story has left the first row's area, so only Marshall remains.
  EXPECT_EQ(Cell(0, 2), "Marshall.") << "the statement of the same run cancels the warning for Story";
  EXPECT_EQ(Cell(0, 3), "4:45 PM CDT");
  EXPECT_EQ(Cell(1, 2), "Story.");
  EXPECT_EQ(Cell(2, 2), "Marshall.");
  EXPECT_EQ(Cell(3, 2), "Entire State.");
  // A cancellation row carries a suffix after the type.
  EXPECT_TRUE(Cell(1, 0).startsWith("Tornado Warning - ")) << Cell(1, 0).toStdString();

  // The first cell in the row's colours; the others black on white.
  for (int r = 0; r < 4; ++r) {
    // Each row's stored FG and BG strings are turned into colours by GridColour. Only the first
    // column uses them; the area column stays white.
    const WarningRow& row = ActiveWarningList[size_t(r)];
    EXPECT_EQ(Colour(r, 0, Qt::BackgroundRole), GridColour(row.BG));
    EXPECT_EQ(Colour(r, 0, Qt::ForegroundRole), GridColour(row.FG));
    EXPECT_EQ(Colour(r, 2, Qt::BackgroundRole), QColor(Qt::white));
  }
  EXPECT_EQ(Colour(0, 0, Qt::BackgroundRole), QColor(255, 0, 0)) << "a tornado warning is red";
  EXPECT_NE(Colour(1, 0, Qt::BackgroundRole), Colour(0, 0, Qt::BackgroundRole));

  // No header row, wrapped text in rows as high as it needs.
  EXPECT_FALSE(grid->horizontalHeader()->isVisible());
  EXPECT_TRUE(grid->wordWrap());
  // Row 1 is taller only because word wrap splits its longer type over two lines.
  EXPECT_GT(grid->rowHeight(1), grid->rowHeight(0)) << "\"Tornado Warning - Cancellation\" takes two lines";
  EXPECT_TRUE(Find<QPushButton>(*window, "cmdRemove")->isVisible());

  // Saves a screenshot only when the environment variable names a folder.
  const QByteArray shots = qgetenv("GALECREST_SCREENSHOT_DIR");
  if (!shots.isEmpty()) window->grab().save(QString::fromLocal8Bit(shots) + "/warnings.png");
}

// A check that brings rows and takes others away changes the grid by those
// rows: the chosen row stays chosen and the row at the top of the grid
// stays there.  Once the store has settled, a check that finds nothing new
// changes no row of the grid, and a file deleted by hand still takes its
// row away.
TEST_F(GridTest, RowsThatComeAndGoLeaveTheChosenRowAndTheRowsInView) {
  // Rows of earlier checks, more than the grid shows.
  ASSERT_TRUE(QDir().mkpath(WarningsFolder()));
  WarningList earlier;
  // Sixty rows, each backed by a real file, are more than the viewport holds. That lets both the
  // chosen row and the top row be checked after a change.
  for (int k = 0; k < 60; ++k) {
    WarningRow row;
    // Files are numbered 1 to 60 with k + 1, so every row has its own file name.
    row.Filename = WarningsFolder() + QStringLiteral("/201807192145DMXFLW%1.TXT").arg(k + 1);
    ASSERT_TRUE(testing_support::writeFile(row.Filename, "Flood warning " + QByteArray::number(k) + "\r\n"));
    row.WarningType = QStringLiteral("Flood Warning %1").arg(k);
    row.State = "IA.";
    row.Area = "Polk.";
    row.Expire = "201807192145";
    row.EnglishExpire = "4:45 PM CDT";
    row.FG = "0";
    row.BG = "16777215";
    earlier.push_back(row);
  }
  // Replace loads these rows into the model before any check has run.
  ActiveWarningsModel::Instance().Replace(earlier);
  auto fileAt = [&](int r) { return ActiveWarningList[size_t(r)].Filename; };
  grid->setCurrentIndex(grid->model()->index(30, 0));
  grid->scrollTo(grid->model()->index(20, 0), QAbstractItemView::PositionAtTop);
  // The view must show rows from 20 onward but stop before row 58. Otherwise keeping the top row
  // in place would prove nothing.
  ASSERT_EQ(grid->rowAt(0), 20);
  ASSERT_GT(grid->rowAt(grid->viewport()->height() - 1), 20) << "the grid shows several rows";
  ASSERT_LT(grid->rowAt(grid->viewport()->height() - 1), 58) << "and not all of them";
  const QString chosen = fileAt(30), top = fileAt(20);
  // Row 5's file is deleted outside the program, so the next check must drop that row on its own.
  ASSERT_TRUE(QFile::remove(fileAt(5)));  // above the rows in view, by hand

  QSignalSpy resets(grid->model(), &QAbstractItemModel::modelReset);
  ASSERT_EQ(Await(RunWarningCheck(engine.Inet()), 60000), CheckEnd::Finished);
  // 60 earlier rows, less the one whose file is gone, plus the check's four rows, gives 63.
  ASSERT_EQ(grid->model()->rowCount(), 60 - 1 + 4);
  EXPECT_EQ(Cell(0, 0), "Tornado Warning") << "the check's rows at the top";
  // No modelReset means the changes came as row inserts and removes. That is what lets the view
  // keep its current row and its scroll position.
  EXPECT_EQ(resets.count(), 0) << "no grid drawn anew";
  ASSERT_TRUE(grid->currentIndex().isValid());
  EXPECT_EQ(fileAt(grid->currentIndex().row()), chosen);
  EXPECT_EQ(fileAt(grid->rowAt(0)), top);
  EXPECT_TRUE(grid->selectionModel()->isRowSelected(grid->currentIndex().row(), QModelIndex()));

  // The store settles (its last change two seconds back, as the file
  // system's clock tells it).
  auto lastChange = [] {
    struct stat info {};
    ::stat(QFile::encodeName(WarningsFolder()).constData(), &info);
    // Milliseconds are rounded up by one, so the cut-off nanoseconds never make the change look
    // earlier. For example, 100 s and 999999999 ns become 101000.
    auto ms = [](const timespec& t) { return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000 + 1; };
    return QDateTime::fromMSecsSinceEpoch(std::max(ms(info.st_mtim), ms(info.st_ctim)), Qt::UTC);
  };
  ASSERT_TRUE(
      testing_support::WaitUntil([&] { return QDateTime::currentDateTimeUtc() > lastChange().addMSecs(2100); }, 10000));
  // This check runs against the settled store. The spies are created after it, so they count only
  // the next check.
  ASSERT_EQ(Await(RunWarningCheck(engine.Inet()), 60000), CheckEnd::Finished);  // looks at the settled store
  QSignalSpy inserted(grid->model(), &QAbstractItemModel::rowsInserted);
  QSignalSpy removed(grid->model(), &QAbstractItemModel::rowsRemoved);
  QSignalSpy changed(grid->model(), &QAbstractItemModel::dataChanged);
  // The last change counted by resets, taken before, is also included in the sum below.
  ASSERT_EQ(Await(RunWarningCheck(engine.Inet()), 60000), CheckEnd::Finished);
  EXPECT_EQ(inserted.count() + removed.count() + changed.count() + resets.count(), 0)
      << "nothing new, nothing laid out";
  EXPECT_EQ(grid->model()->rowCount(), 63);
  EXPECT_EQ(fileAt(grid->currentIndex().row()), chosen);

  // A file deleted by hand from the settled store.
  const QString gone = fileAt(40);
  ASSERT_TRUE(QFile::remove(gone));
  ASSERT_EQ(Await(RunWarningCheck(engine.Inet()), 60000), CheckEnd::Finished);
  EXPECT_EQ(grid->model()->rowCount(), 62);
  // The removal must come as exactly one rowsRemoved signal, not as a redraw of the grid.
  EXPECT_EQ(removed.count(), 1);
  for (const WarningRow& row : ActiveWarningList) EXPECT_NE(row.Filename, gone);
  EXPECT_EQ(fileAt(grid->currentIndex().row()), chosen);
}

TEST_F(GridTest, RemoveAndTheDeleteKeyTakeRowsOutButLeaveTheirFiles) {
  ASSERT_EQ(Await(RunWarningCheck(engine.Inet()), 60000), CheckEnd::Finished);
  auto* remove = Find<QPushButton>(*window, "cmdRemove");
  const QString second = ActiveWarningList[1].Filename;

  // Setting the current index and then emitting clicked copies what a mouse click on row 1 would
  // do.
  grid->setCurrentIndex(grid->model()->index(1, 0));
  emit grid->clicked(grid->model()->index(1, 0));
  EXPECT_TRUE(remove->isEnabled());
  remove->click();
  ASSERT_EQ(grid->model()->rowCount(), 3);
  EXPECT_TRUE(QFileInfo::exists(second)) << "the stored file stays";
  // Once row 1 is gone, the current row moves up to row 0.
  EXPECT_EQ(grid->currentIndex().row(), 0) << "the row above becomes the chosen one";
  EXPECT_TRUE(remove->isEnabled());

  // The Delete key works while a check runs, with the button greyed.
  window->SetCommandEnabled(Command::RemoveWarning, false);
  QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
  QApplication::sendEvent(grid, &del);
  EXPECT_EQ(grid->model()->rowCount(), 2);
  QApplication::sendEvent(grid, &del);
  QApplication::sendEvent(grid, &del);
  // Three Delete presses remove the remaining three rows. An empty grid then hides and disables
  // the button.
  EXPECT_EQ(grid->model()->rowCount(), 0);
  EXPECT_FALSE(remove->isVisible());
  EXPECT_FALSE(remove->isEnabled());
}

TEST_F(GridTest, ADoubleClickOpensTheProductAsPlainText) {
  ASSERT_EQ(Await(RunWarningCheck(engine.Inet()), 60000), CheckEnd::Finished);
  // A product whose text looks like markup is shown as it is.
  const QString file = ActiveWarningList[0].Filename;
  // The markup-like text must reach the editor unchanged. The expected text differs only in
  // turning each CRLF into LF.
  const QByteArray text = "WFUS53 KDMX 192054\r\nTORDMX\r\n<b>not bold</b> &amp; <img src=x>\r\n";
  ASSERT_TRUE(testing_support::writeFile(file, text));
  emit grid->doubleClicked(grid->model()->index(0, 0));
  ASSERT_EQ(TextWindows().size(), 1);
  QWidget* shown = TextWindows().first();
  // The window title is the row's type, not the file name.
  EXPECT_EQ(shown->windowTitle(), "Tornado Warning");
  EXPECT_EQ(shown->findChild<QPlainTextEdit*>("RichTextBox1")->toPlainText(),
            QString::fromLatin1(text).replace("\r\n", "\n"));

  // A second double click opens a further window; a deleted product says so.
  emit grid->doubleClicked(grid->model()->index(0, 0));
  // A second double click opens a new window instead of reusing the first.
  EXPECT_EQ(TextWindows().size(), 2);
  QFile::remove(file);
  // Once the file is gone, a double click opens no window and reports the deletion once through
  // the message handler.
  emit grid->doubleClicked(grid->model()->index(0, 0));
  EXPECT_EQ(TextWindows().size(), 2);
  EXPECT_EQ(messages, QStringList({"The product you are trying to view has been deleted."}));
}

// As a user reaches a row: by the keyboard (the arrows choose it, Enter
// opens it) or by a double click where the row is drawn; each opens one
// window with that row's product.
TEST_F(GridTest, EnterOnARowOpensItsTextAsADoubleClickDoes) {
  ASSERT_EQ(Await(RunWarningCheck(engine.Inet()), 60000), CheckEnd::Finished);
  ASSERT_GE(grid->model()->rowCount(), 2);
  grid->setFocus();
  QTest::keyClick(grid, Qt::Key_Home);
  QTest::keyClick(grid, Qt::Key_Down);
  // Home then Down leaves row 1 current. This checks that the arrow keys move the choice before
  // Return is pressed.
  ASSERT_EQ(grid->currentIndex().row(), 1);
  QTest::keyClick(grid, Qt::Key_Return);
  ASSERT_EQ(TextWindows().size(), 1);
  EXPECT_EQ(TextWindows().first()->windowTitle(), ActiveWarningList[1].WarningType);
  EXPECT_EQ(TextWindows().first()->findChild<QPlainTextEdit*>("RichTextBox1")->toPlainText(),
            QString::fromLatin1(readFile(ActiveWarningList[1].Filename)).replace("\r\n", "\n"));
  // Keypad Enter and Return both open a window, so the count goes to two.
  QTest::keyClick(grid, Qt::Key_Enter);  // the keypad's
  EXPECT_EQ(TextWindows().size(), 2);

  const QRect row0 = grid->visualRect(grid->model()->index(0, 2));
  // ClickAt returns the widget that received the double click. It must be the viewport, so the
  // click landed on row 0's area cell.
  EXPECT_EQ(testing_support::ClickAt(grid->viewport(), row0.center(), true), grid->viewport());
  // A single double click must open exactly one window, not one for each press.
  ASSERT_EQ(TextWindows().size(), 3) << "one window for one double click";
  QStringList titles;
  for (QWidget* w : TextWindows()) titles << w->windowTitle();
  EXPECT_TRUE(titles.contains(ActiveWarningList[0].WarningType)) << titles.join(" | ").toStdString();
}

TEST_F(GridTest, TheSummaryPrintsOnYesOnly) {
  ASSERT_EQ(Await(RunWarningCheck(engine.Inet()), 60000), CheckEnd::Finished);
  const QString pdf = env.root() + "/summary.pdf";
  QtTextPrinter printer;
  // The prepare hook sends output to a PDF file and returns true, so no real printer is involved.
  printer.SetPrepare([&](QPrinter& p) {
    p.setOutputFormat(QPrinter::PdfFormat);
    p.setOutputFileName(pdf);
    return true;
  });
  SetTextPrinter(&printer);
  bool answer = false;
  QStringList asked;
  // The handler records each question as title and text, then answers with whatever answer holds
  // at that moment. That lets one handler give both a no and a yes.
  platform::setAsyncQuestionHandler([&](const QString& text, const QString& title, std::function<void(bool)> reply) {
    asked << title + ": " + text;
    reply(answer);
  });

  // With the answer no, the awaited print reports false and writes no file.
  EXPECT_FALSE(Await(PrintWarningsSummary()));
  EXPECT_FALSE(QFileInfo::exists(pdf));
  answer = true;
  CommandTable::Instance().Run(Command::PrintSummary);
  // The command prints asynchronously, so the test waits for a non-empty file. "/Type /Page" shows
  // at least one PDF page object was written.
  ASSERT_TRUE(testing_support::WaitUntil([&] { return QFileInfo(pdf).size() > 0; }));
  EXPECT_TRUE(readFile(pdf).contains("/Type /Page"));
  // One question for each attempt: the refused one and the accepted one.
  ASSERT_EQ(asked.size(), 2);
  EXPECT_EQ(
      asked[0],
      "Galecrest Print Manager: Would you like to print a summary of all active watches, warnings, advisories, and "
      "statements?");
}

// With no printer set up, each print the user asks for says so: the Text
// Data tab's Print, the Storm Reports tab's Print and the bulletin summary.
TEST_F(GridTest, WithNoPrinterEveryPrintSaysSo) {
  // A machine with printers cannot show the no-printer path, so the test is skipped there.
  if (!QPrinterInfo::availablePrinters().isEmpty()) GTEST_SKIP() << "this computer has a printer";
  QtTextPrinter printer;  // the program's own, on the system's printers
  SetTextPrinter(&printer);
  QStringList said;
  // Modeless messages are collected here, apart from the fixture's modal ones in messages.
  platform::setModelessMessageHandler([&](const QString& text, const QString&, platform::MsgIcon) { said << text; });
  QStringList asked;
  platform::setAsyncQuestionHandler([&](const QString& text, const QString&, std::function<void(bool)> reply) {
    asked << text;
    reply(true);
  });
  ASSERT_EQ(Await(RunWarningCheck(engine.Inet()), 60000), CheckEnd::Finished);
  auto* tabs = Find<QTabWidget>(*window, "SSTab1");
  // Clicks the tab whose caption matches, then asserts it became current, just as a user would
  // open it.
  auto openTab = [&](const QString& caption) {
    for (int i = 0; i < tabs->count(); ++i)
      if (tabs->tabText(i) == caption) testing_support::ClickAt(tabs->tabBar(), tabs->tabBar()->tabRect(i).center());
    ASSERT_EQ(tabs->tabText(tabs->currentIndex()), caption);
  };
  const QString noPrinter =
      "No printer is set up on this computer, so nothing was printed. Set up a printer in your desktop's settings and "
      "print again.";
  openTab("Text Data");
  auto* print = Find<QPushButton>(*window, "cmdPrint");
  // ClickOn returns the widget hit, which must be the button itself.
  EXPECT_EQ(testing_support::ClickOn(print), print);
  EXPECT_EQ(said, QStringList({noPrinter}));
  openTab("Storm Reports");
  auto* printReports = Find<QPushButton>(*window, "cmdPrintLSR");
  EXPECT_EQ(testing_support::ClickOn(printReports), printReports);
  EXPECT_EQ(said, QStringList({noPrinter, noPrinter}));
  testing_support::Action(*window, "mnuPrintSummary")->trigger();
  // The summary's message arrives asynchronously, hence the wait for a third entry.
  ASSERT_TRUE(testing_support::WaitUntil([&] { return said.size() == 3; }));
  EXPECT_EQ(said.last(), noPrinter);
  EXPECT_TRUE(asked.isEmpty()) << "no question for a print that cannot be made";
  // TearDown does not clear this handler, so it is cleared here.
  platform::setModelessMessageHandler({});
}

}  // namespace

// The main window's "Text Data" tab, offscreen, over an EMWIN store of real
// products and a real product server: the request box, stepping through the
// stored versions, accumulating, Clear, Copy, Print, Find, the status
// message, and the current/not-current box.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>

#include "library/library_services.h"
#include "library/product_retrieval.h"
#include "library/windows/browser_window.h"
#include "library/windows/find_window.h"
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
#include "support/product_server.h"
#include "support/test_env.h"
#include "support/wait.h"
#include "warnings/print_text.h"

using testing_support::Action;
using testing_support::Find;
using testing_support::ProductServer;
using testing_support::readFile;
using testing_support::WaitUntil;
using testing_support::writeFile;

namespace {

QByteArray Fixture(const char* name) { return readFile(QStringLiteral(GALECREST_TEST_FIXTURES "/") + name); }

struct RecordingPrinter : TextPrinter {
  bool Print(const QString& t, int left, int top, int right, int bottom) override {
    texts << t;
    margins = {left, top, right, bottom};
    return true;
  }
  QStringList texts;
  QList<int> margins;
};

class ViewerTabTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(platform::installShippedData(QStringLiteral(GALECREST_SOURCE_DATA_DIR), env.home()));
    qputenv("GALECREST_PRIMARY_SERVER", server.Url().toUtf8());
    auto message = [this](const QString& text, const QString&, platform::MsgIcon) { messages << text; };
    platform::setMessageHandler(message);
    platform::setModelessMessageHandler(message);  // the retrieval's, which do not wait
    gSettings = &settings;
    OptionsForTests().dataSource = DataSource::EmwinReceiver;
    gServerURLs = {server.PrimaryUrl(), QString(), QString()};
    OptionsForTests().emwinTextDir = env.root() + "/store/";
    ASSERT_TRUE(QDir().mkpath(Options().emwinTextDir));
    OptionsForTests().emwinVersions = 3;
    gVersionIndex = 0;
    gStopRequested = gExiting = false;
    RunningTasks::Instance().Reset();
    settings.SaveSetting("Settings", "EMWINInternet", "False");

    wsw[0] = Fixture("WSWOUN_201501020959.txt");
    wsw[1] = Fixture("WSWOUN_201501010941_AAA.txt");
    wsw[2] = Fixture("WSWOUN_201412310932_AAA.txt");
    Store("WSWOUNOK.TXT", wsw[0]);
    Store("1_WSWOUNOK.TXT", wsw[1]);
    Store("2_WSWOUNOK.TXT", wsw[2]);
    Store("TORDMXIA.TXT", Fixture("TORDMX_201807192054.txt"));
    Store("SVSDMXIA.TXT", Fixture("SVSDMX_201807192105.txt"));

    InstallServices({nullptr, nullptr, &library, nullptr, nullptr});
    InstallLibraryWindows();
    // Bookmarks are not this test's: a handler so that their button can come on.
    CommandTable::Instance().Install(Command::BookmarkAdd, [](int) {});
    SetTextPrinter(&printer);
    window = std::make_unique<MainWindow>(settings, CommandTable::Instance());
    window->show();
    request = Find<QLineEdit>(*window, "txtRequest");
    viewer = Find<QTextEdit>(*window, "rtfEMWIN");
    previous = Find<QPushButton>(*window, "cmdPrevious");
    next = Find<QPushButton>(*window, "cmdNext");
    latest = Find<QPushButton>(*window, "cmdLatest");
    version = Find<QLabel>(*window, "lblVersion");
  }
  void TearDown() override {
    if (FindWindow* find = FindWindow::Current()) delete find;
    // A retrieval that reads the browser's Internet tick loads the browser
    // (hidden), with this test's settings: it goes with the test.
    delete BrowserIfLoaded();
    window.reset();
    CommandTable::Instance().Remove(Command::BookmarkAdd);
    SetTextPrinter(nullptr);
    ResetServices();
    gSettings = nullptr;
    platform::setMessageHandler({});
    platform::setModelessMessageHandler({});
    qunsetenv("GALECREST_PRIMARY_SERVER");
    RunningTasks::Instance().Reset();
  }
  void Store(const QString& name, const QByteArray& bytes) {
    ASSERT_TRUE(writeFile(Options().emwinTextDir + name, bytes));
  }
  // Types the identifier and Enter; waits for the display (or a message).
  void Ask(const QString& id) {
    request->clear();
    QTest::keyClicks(request, id);
    Press([&] { QTest::keyClick(request, Qt::Key_Return); });
  }
  // Runs a handler and waits until its request has ended: the version
  // buttons come back (a request takes them away at once), or a message
  // was shown.
  void Press(const std::function<void()>& handler) {
    const qsizetype before = messages.size();
    handler();
    ASSERT_TRUE(WaitUntil([&] { return previous->isEnabled() || messages.size() > before; }));
  }
  QByteArray Shown() const { return viewer->toPlainText().toLatin1(); }
  // The product's first line after its heading, as the viewer shows it.
  static bool Holds(const QByteArray& shown, const QByteArray& product) {
    return shown.contains(product.mid(product.indexOf("WWUS"), 18));
  }

  testing_support::ScopedProgramEnv env;
  platform::Registry registry{env.registryPath()};
  CRegSettings settings{"Galecrest", &registry};
  ProductServer server;
  ProductLibraryServices library;
  RecordingPrinter printer;
  std::unique_ptr<MainWindow> window;
  QLineEdit* request = nullptr;
  QTextEdit* viewer = nullptr;
  QPushButton *previous = nullptr, *next = nullptr, *latest = nullptr;
  QLabel* version = nullptr;
  QStringList messages;
  QByteArray wsw[3];
};

TEST_F(ViewerTabTest, StepsThroughTheStoredVersions) {
  auto* tabs = Find<QTabWidget>(*window, "SSTab1");
  EXPECT_FALSE(previous->isHidden() || next->isHidden() || latest->isHidden()) << "shown for the EMWIN store";
  EXPECT_FALSE(previous->isEnabled());

  Ask("wswounok");
  EXPECT_EQ(request->text(), "WSWOUNOK");
  EXPECT_EQ(request->selectedText(), "WSWOUNOK");
  EXPECT_EQ(tabs->tabText(tabs->currentIndex()), "Text Data");
  EXPECT_TRUE(Holds(Shown(), wsw[0]));
  EXPECT_TRUE(Find<QLabel>(*window, "lblCurrent")->isVisible());
  EXPECT_EQ(Find<QLabel>(*window, "lblCurrent")->text(), "Displayed product is not current");

  const struct {
    QPushButton* button;
    int shown;  // which version, or -1 for the refusal
    const char* label;
  } steps[] = {
      {previous, 1, "-1:"}, {previous, 2, "-2:"}, {previous, -1, "-2:"}, {next, 1, "-1:"},
      {next, 0, ""},        {next, 0, ""},        {previous, 1, "-1:"},  {latest, 0, ""},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.button->objectName().toStdString() + " " + step.label);
    messages.clear();
    Press([&] { step.button->click(); });
    if (step.shown < 0) {
      EXPECT_EQ(messages, QStringList({"There are no more versions of this product on your hard drive."}));
    } else {
      EXPECT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();
      EXPECT_TRUE(Holds(Shown(), wsw[step.shown])) << Shown().left(200).toStdString();
      EXPECT_EQ(request->text(), "WSWOUNOK") << "the box never shows the prefix";
    }
    EXPECT_EQ(version->text(), step.label);
  }

  // A change in the box starts over: the next Previous asks for "1_" again.
  Press([&] { previous->click(); });
  EXPECT_EQ(version->text(), "-1:");
  QTest::keyClick(request, Qt::Key_End);
  QTest::keyClick(request, Qt::Key_Backspace);
  QTest::keyClicks(request, "K");
  EXPECT_EQ(request->text(), "WSWOUNOK");
  EXPECT_FALSE(previous->isEnabled());
  EXPECT_FALSE(Find<QPushButton>(*window, "cmdRefresh")->isEnabled());
  EXPECT_EQ(version->text(), "");
  EXPECT_EQ(gVersionIndex, 0);
  Press([&] { QTest::keyClick(request, Qt::Key_Return); });
  EXPECT_TRUE(Holds(Shown(), wsw[0]));
  Press([&] { previous->click(); });
  EXPECT_TRUE(Holds(Shown(), wsw[1]));

  // With the store keeping one version, Previous only refuses.
  OptionsForTests().emwinVersions = 1;
  messages.clear();
  previous->click();
  EXPECT_EQ(messages, QStringList({"There are no more versions of this product on your hard drive."}));
}

TEST_F(ViewerTabTest, AMissingOlderVersionResetsTheIndex) {
  Ask("TORDMXIA");
  messages.clear();
  Press([&] { previous->click(); });
  EXPECT_EQ(messages, QStringList({"There is no version of this product available on your hard drive."}));
  EXPECT_EQ(gVersionIndex, 0);
  EXPECT_EQ(version->text(), "");
  EXPECT_FALSE(previous->isEnabled()) << "no display, no version buttons";
  EXPECT_TRUE(Find<QPushButton>(*window, "cmdRefresh")->isEnabled());
}

TEST_F(ViewerTabTest, TheRequestBox) {
  EXPECT_EQ(request->maxLength(), 8);
  QTest::keyClicks(request, "TORDMX");
  QTest::keyClick(request, Qt::Key_Return);
  EXPECT_EQ(messages, QStringList({"All EMWIN Products are required to have 8 characters."}));
  EXPECT_EQ(request->selectedText(), "TORDMX");
  EXPECT_TRUE(viewer->toPlainText().isEmpty());
  EXPECT_FALSE(Find<QPushButton>(*window, "cmdBookmark")->isEnabled());

  // A product shown enables Bookmark, "Add to Bookmarks", Refresh and the
  // versions; keys that leave the identifier as it is leave them, a key
  // that changes it takes them away.
  messages.clear();
  Ask("tordmxia");
  EXPECT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();
  auto shownControls = [&] {
    return QList<bool>({Find<QPushButton>(*window, "cmdBookmark")->isEnabled(),
                        Action(*window, "mnuBookmarkAdd")->isEnabled(),
                        Find<QPushButton>(*window, "cmdRefresh")->isEnabled(), previous->isEnabled()});
  };
  const QList<bool> on = {true, true, true, true}, off = {false, false, false, false};
  EXPECT_EQ(shownControls(), on);
  const struct {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
  } still[] = {{"Home", Qt::Key_Home, {}},
               {"Shift", Qt::Key_Shift, Qt::ShiftModifier},
               {"Left", Qt::Key_Left, {}},
               {"Shift+End", Qt::Key_End, Qt::ShiftModifier},
               {"Ctrl+C", Qt::Key_C, Qt::ControlModifier},
               {"Ctrl", Qt::Key_Control, Qt::ControlModifier}};
  request->setFocus();
  for (const auto& k : still) {
    SCOPED_TRACE(k.name);
    QTest::keyClick(window->focusWidget(), k.key, k.modifiers);
    EXPECT_EQ(request->text(), "TORDMXIA");
    EXPECT_EQ(shownControls(), on);
  }
  QTest::keyClick(window->focusWidget(), Qt::Key_Backspace);
  EXPECT_EQ(shownControls(), off);
  EXPECT_FALSE(next->isEnabled() || latest->isEnabled());
}

TEST_F(ViewerTabTest, AccumulateClearCopyPrintAndFind) {
  Find<QCheckBox>(*window, "chkAccum")->setChecked(true);
  Ask("WSWOUNOK");
  Ask("TORDMXIA");
  Ask("SVSDMXIA");
  const QByteArray shown = Shown();
  const qsizetype svs = shown.indexOf("WWUS53 KDMX 192105"), tor = shown.indexOf("WFUS53 KDMX 192054"),
                  wswAt = shown.indexOf("WWUS44 KOUN 020959");
  EXPECT_TRUE(svs >= 0 && svs < tor && tor < wswAt) << "newest first: " << svs << " " << tor << " " << wswAt;

  // Copy: the selection, or nothing.
  QTextCursor cursor = viewer->textCursor();
  cursor.setPosition(int(tor));
  cursor.setPosition(int(tor) + 18, QTextCursor::KeepAnchor);
  viewer->setTextCursor(cursor);
  Action(*window, "mnuEMWINCopy")->trigger();
  EXPECT_EQ(QApplication::clipboard()->text(), "WFUS53 KDMX 192054");
  cursor.clearSelection();
  viewer->setTextCursor(cursor);
  Action(*window, "mnuCopy")->trigger();
  EXPECT_EQ(QApplication::clipboard()->text(), "");

  // Print: the whole viewer as plain text, an inch at the sides.
  Find<QPushButton>(*window, "cmdPrint")->click();
  ASSERT_EQ(printer.texts.size(), 1);
  EXPECT_EQ(printer.texts[0], viewer->toPlainText());
  EXPECT_EQ(printer.margins, QList<int>({1440, 720, 1440, 720}));

  // Find searches the viewer.
  Find<QPushButton>(*window, "Command1")->click();
  FindWindow* find = FindWindow::Current();
  ASSERT_TRUE(find);
  Find<QLineEdit>(*find, "txtFind")->setText("kdmx 192054");
  find->FindNext();
  EXPECT_EQ(viewer->textCursor().selectedText(), "KDMX 192054");

  // Clear: the viewer, the box and the indicator; the versions off.
  Find<QPushButton>(*window, "cmdClear")->click();
  EXPECT_TRUE(viewer->toPlainText().isEmpty());
  EXPECT_TRUE(request->text().isEmpty());
  EXPECT_FALSE(Find<QFrame>(*window, "CurrentBox")->isVisible());
  EXPECT_FALSE(Find<QLabel>(*window, "lblCurrent")->isVisible());
  EXPECT_FALSE(previous->isEnabled() || next->isEnabled() || latest->isEnabled());
  EXPECT_TRUE(Find<QPushButton>(*window, "cmdBookmark")->isEnabled()) << "the bookmark controls stay";
  Find<QPushButton>(*window, "cmdPrint")->click();
  ASSERT_EQ(printer.texts.size(), 2);
  EXPECT_EQ(printer.texts[1], "") << "an empty viewer prints a blank page";
}

// The current/not-current box speaks of the product shown and of the time
// now.  A real tornado warning from the product server (Cameron Parish,
// valid until 22:00 UTC): green while it is valid and for ten minutes after
// (22:09 is expiry + 9), red within seconds once the clock reaches expiry +
// 10, without a new request.  An unknown
// identifier (the server answers 404) leaves nothing under it: no text of
// the product before, no box; with "Accumulate" the texts stay, the box goes.
TEST_F(ViewerTabTest, TheCurrentBoxFollowsTheProductShownAndTheTime) {
  OptionsForTests().dataSource = DataSource::Internet;
  const QByteArray stream = Fixture("streams/warnings_20210604_21.txt");
  const qsizetype start = stream.indexOf("WFUS54 KLCH 042130");
  const qsizetype end = stream.indexOf("$$", start);
  ASSERT_TRUE(start >= 0 && end > start);
  const QByteArray tor = stream.mid(start, end + 2 - start) + "\r\r\n";
  ASSERT_TRUE(tor.contains("LAC023-042200-"));
  server.AddDocument("TORLCHLA", tor);
  platform::ManualClock clock(QDateTime(QDate(2021, 6, 4), QTime(21, 50), Qt::UTC),
                              QTimeZone(QByteArray("America/Chicago")));
  platform::setClock(&clock);
  struct ClockBack {
    ~ClockBack() { platform::setClock(nullptr); }
  } back;
  auto* box = Find<QFrame>(*window, "CurrentBox");
  auto* label = Find<QLabel>(*window, "lblCurrent");
  auto green = [&] { return box->palette().color(QPalette::Window) == QColor(0, 255, 0); };

  Ask("TORLCHLA");
  ASSERT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();
  EXPECT_TRUE(Shown().contains("Central Cameron Parish"));
  EXPECT_TRUE(label->isVisible());
  EXPECT_EQ(label->text(), "Displayed product is current");
  EXPECT_TRUE(green());

  // 22:09, nine minutes past its expiry: still current, asked for again.
  clock.set(QDateTime(QDate(2021, 6, 4), QTime(22, 9), Qt::UTC));
  Ask("TORLCHLA");
  EXPECT_EQ(label->text(), "Displayed product is current");
  EXPECT_TRUE(green());
  // 22:10, expiry + 10: the box turns red by itself.
  clock.set(QDateTime(QDate(2021, 6, 4), QTime(22, 10), Qt::UTC));
  EXPECT_TRUE(WaitUntil([&] { return label->text() == "Displayed product is not current"; }, 15000));
  EXPECT_FALSE(green());
  EXPECT_TRUE(Shown().contains("Central Cameron Parish")) << "the product stays on display";
  // Asked again at that time it is not current either.
  Ask("TORLCHLA");
  EXPECT_EQ(label->text(), "Displayed product is not current");

  // An unknown identifier: the product before does not stay under it.
  clock.set(QDateTime(QDate(2021, 6, 4), QTime(21, 50), Qt::UTC));
  Ask("TORLCHLA");
  ASSERT_TRUE(green());
  messages.clear();
  Ask("ZZZXXXYY");
  EXPECT_EQ(messages, QStringList({"There is no version of this product available on the server."}));
  EXPECT_EQ(request->text(), "ZZZXXXYY");
  EXPECT_TRUE(Shown().isEmpty()) << Shown().left(100).toStdString();
  EXPECT_FALSE(label->isVisible());
  EXPECT_FALSE(box->isVisible());

  // Accumulating, the texts stay; the box, which spoke of one of them, goes.
  Find<QCheckBox>(*window, "chkAccum")->setChecked(true);
  Ask("TORLCHLA");
  ASSERT_TRUE(label->isVisible());
  messages.clear();
  Ask("ZZZXXXYY");
  ASSERT_EQ(messages.size(), 1);
  EXPECT_TRUE(Shown().contains("Central Cameron Parish"));
  EXPECT_FALSE(label->isVisible());
}

// With `temp` no folder (a file of that name in the program folder) the
// work file cannot be written: the product retrieved is shown all the same,
// from the EMWIN store and from the server, and the status line says that
// it was not kept, naming the work file and why.
TEST_F(ViewerTabTest, AProductWhoseWorkFileCannotBeWrittenIsShownAndSaidNotKept) {
  const QString temp = platform::programPath("temp");
  QDir(temp).removeRecursively();
  ASSERT_TRUE(writeFile(temp, "a file of the user's\r\n"));
  server.AddDocument("SVSDMXIA", Fixture("SVSDMX_201807192105.txt"));
  const QString said =
      "The product was retrieved but not kept: cannot write " + temp + "/tempEMWIN.txt: Not a directory";
  const struct {
    DataSource source;
    const char* id;
    const char* line;  // a line of the product
  } cases[] = {
      {DataSource::EmwinReceiver, "TORDMXIA", "IAC127-169-192145-"},
      {DataSource::Internet, "SVSDMXIA", "...THE TORNADO WARNING FOR NORTHEASTERN STORY COUNTY IS CANCELLED..."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    OptionsForTests().dataSource = c.source;
    messages.clear();
    viewer->clear();
    Ask(c.id);
    EXPECT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();
    EXPECT_TRUE(Shown().contains(c.line)) << Shown().left(300).toStdString();
    EXPECT_EQ(request->text(), c.id);
    EXPECT_EQ(window->Status(), said);
    EXPECT_TRUE(Find<QLabel>(*window, "lblCurrent")->isVisible());
  }
  EXPECT_EQ(readFile(temp), "a file of the user's\r\n");
  const QByteArray log = readFile(platform::programPath("galecrest.log"));
  EXPECT_EQ(log.count(("cannot write " + temp + "/tempEMWIN.txt").toUtf8()), 2) << log.toStdString();
}

// That a product was not kept stands on the status line, as the program's
// other failures do, beside the texts that follow (a request for a product
// that is not there), until a retrieval keeps a product again.
TEST_F(ViewerTabTest, AProductNotKeptStaysSaidUntilOneIsKept) {
  const QString temp = platform::programPath("temp");
  QDir(temp).removeRecursively();
  ASSERT_TRUE(writeFile(temp, "a file of the user's\r\n"));
  const QString said =
      "The product was retrieved but not kept: cannot write " + temp + "/tempEMWIN.txt: Not a directory";
  Ask("TORDMXIA");
  EXPECT_EQ(window->Status(), said);

  messages.clear();
  Ask("ZZZXXXYY");
  EXPECT_EQ(messages, QStringList({"There is no version of this product available on your hard drive."}));
  EXPECT_EQ(window->Status(), "Done | " + said);

  ASSERT_TRUE(QFile::remove(temp));
  ASSERT_TRUE(QDir().mkpath(temp));
  Ask("SVSDMXIA");
  EXPECT_TRUE(readFile(temp + "/tempEMWIN.txt").contains("NORTHEASTERN STORY COUNTY IS CANCELLED")) << "kept";
  EXPECT_EQ(window->Status(), "Done");
}

TEST_F(ViewerTabTest, TheStatusMessageComesFromTheServer) {
  OptionsForTests().dataSource = DataSource::Internet;
  server.AddDocument("GCSTATUS", "Galecrest status\r\nAll servers are running normally.\r\n");
  Press([&] { Action(*window, "mnuStatus")->trigger(); });
  EXPECT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();
  EXPECT_TRUE(viewer->toPlainText().contains("All servers are running normally.")) << Shown().toStdString();
  EXPECT_EQ(request->text(), "GCSTATUS");
  EXPECT_EQ(server.Requests(), QStringList({"/weather/GCSTATUS.TXT"}));
  EXPECT_EQ(window->Status(), "Done");
}

TEST_F(ViewerTabTest, Screenshot) {
  const QByteArray shots = qgetenv("GALECREST_SCREENSHOT_DIR");
  if (shots.isEmpty()) GTEST_SKIP() << "GALECREST_SCREENSHOT_DIR is not set";
  window->resize(900, 640);
  Ask("WSWOUNOK");
  Press([&] { previous->click(); });
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  EXPECT_TRUE(window->grab().save(QString::fromLocal8Bit(shots) + "/textdata.png"));
}

}  // namespace

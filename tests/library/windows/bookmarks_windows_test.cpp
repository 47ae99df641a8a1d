// Bookmarks with the main window, offscreen: the Bookmarks menu, the
// bookmark editor and the bookmark check against a real product server,
// a PDF printer, the archive folder and a real SMTP server on 127.0.0.1.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTest>
#include <QTextEdit>
#include <QWindow>

#include "config/alarm_table.h"
#include "config/email_settings.h"
#include "config/windows/alarm_window.h"
#include "config/windows/config_windows.h"
#include "library/bookmark_check.h"
#include "library/bookmarks.h"
#include "library/library_services.h"
#include "library/product_retrieval.h"
#include "library/windows/bookmark_editor.h"
#include "library/windows/text_window.h"
#include "platform/message_box.h"
#include "platform/program_folder.h"
#include "platform/registry.h"
#include "platform/text_file.h"
#include "shell/commands.h"
#include "shell/log.h"
#include "shell/neighbours.h"
#include "shell/program_settings.h"
#include "shell/program_state.h"
#include "shell/reg_settings.h"
#include "shell/tasks.h"
#include "shell/windows/main_window.h"
#include "support/find_control.h"
#include "support/in_place.h"
#include "support/pointer.h"
#include "support/product_server.h"
#include "support/smtp_test_server.h"
#include "support/test_env.h"
#include "support/wait.h"
#include "warnings/mail_alerts.h"
#include "warnings/windows/text_printer.h"

using testing_support::Action;
using testing_support::Await;
using testing_support::Find;
using testing_support::ProductServer;
using testing_support::readFile;
using testing_support::SmtpTestServer;
using testing_support::WaitUntil;
using testing_support::writeFile;

namespace {

QByteArray Fixture(const char* name) { return readFile(QStringLiteral(GALECREST_TEST_FIXTURES "/") + name); }
QByteArray LibraryFixture(const char* name) { return readFile(QStringLiteral(GALECREST_LIBRARY_FIXTURES "/") + name); }

QString PdfText(const QString& pdf) {
  QProcess process;
  process.start("pdftotext", {"-layout", pdf, "-"});
  if (!process.waitForFinished(30000)) return "pdftotext did not finish";
  return QString::fromUtf8(process.readAllStandardOutput());
}

// The e-mail settings windows in existence (the program has one at most).
QList<QWidget*> EmailWindows() {
  QList<QWidget*> found;
  for (QWidget* w : QApplication::allWidgets())
    if (w->objectName() == QLatin1String("FrmEmail")) found << w;
  return found;
}

class BookmarksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(platform::installShippedData(QStringLiteral(GALECREST_SOURCE_DATA_DIR), env.home()));
    ASSERT_TRUE(QDir().mkpath(BookmarkList::CopyFolder()));
    qputenv("GALECREST_PRIMARY_SERVER", server.Url().toUtf8());
    platform::setMessageHandler([this](const QString& text, const QString&, platform::MsgIcon) { messages << text; });
    platform::setModelessMessageHandler(
        [this](const QString& text, const QString&, platform::MsgIcon) { modeless << text; });
    platform::setChoiceHandler([this](const QString& text, const QString&, platform::Buttons, platform::MsgIcon) {
      messages << text;
      return answer;
    });
    gSettings = &settings;
    OptionsForTests().dataSource = DataSource::Internet;
    gServerURLs = {server.PrimaryUrl(), QString(), QString()};
    gVersionIndex = 0;
    gStopRequested = gExiting = false;
    gBookmarkPacer = {};
    gLastRequest.clear();
    RunningTasks::Instance().Reset();

    // The flagged actions: a PDF per print, the archive folder, a mail server.
    printer.SetPrepare([this](QPrinter& p) {
      p.setOutputFormat(QPrinter::PdfFormat);
      p.setOutputFileName(env.root() + QString("/print%1.pdf").arg(++prints));
      return true;
    });
    SetTextPrinter(&printer);
    ASSERT_TRUE(QDir().mkpath(archive()));
    settings.SaveSetting("Settings", "SavePath", archive());
    ASSERT_TRUE(smtp.Started());
    EmailSettingsForm& form = LiveEmailSettings();
    form.txtEmailFrom = "alerts@example.net";
    form.txtEmailServer = "127.0.0.1";
    form.txtSMTPPort = QString::number(smtp.Port());
    form.SetAuthenticate(0);
    gEmailEncryptFlag = 0;
    gEmailRecipients = {"watcher@example.org"};
    SetMailPacing({20, 10});

    InstallServices({nullptr, nullptr, &library, nullptr, nullptr});
    InstallLibraryWindows();
    window = std::make_unique<MainWindow>(settings, CommandTable::Instance());
    SetFrame(window.get());
    window->show();
  }
  void TearDown() override {
    delete BookmarkEditorIfLoaded();
    delete AlarmWindow::Loaded();
    for (QWidget* mail : EmailWindows()) mail->hide();
    for (Command c : {Command::AlarmSettings, Command::NationalConfig, Command::LocationSetup})
      CommandTable::Instance().Remove(c);
    ForgetLiveAlarmTable();
    window.reset();
    SetFrame(nullptr);
    SetTextPrinter(nullptr);
    SetMailPacing({});
    gEmailRecipients.clear();
    ResetServices();
    QFile::remove(BookmarkList::FilePath());
    BookmarkList::Instance().Load();
    gSettings = nullptr;
    gStopRequested = false;
    gVerboseLog = false;
    platform::setMessageHandler({});
    platform::setModelessMessageHandler({});
    platform::setChoiceHandler({});
    qunsetenv("GALECREST_PRIMARY_SERVER");
    RunningTasks::Instance().Reset();
  }
  QString archive() const { return env.root() + "/archive"; }
  void UseFile(const QByteArray& bytes) {
    ASSERT_TRUE(writeFile(BookmarkList::FilePath(), bytes));
    BookmarkList::Instance().Load();
  }
  QStringList Menu() const {
    QStringList captions;
    for (int i = 0;; ++i) {
      auto* a = window->findChild<QAction*>(QString("mnuBookmark%1").arg(i));
      if (!a) break;
      if (a->isVisible()) captions << a->text();
    }
    return captions;
  }
  QStringList Copies(const QString& header) const { return BookmarkCopies(BookmarkList::CopyFolder(), header); }
  // Five ticks of the pacing timer.
  static void FiveMinutes() {
    for (int i = 0; i < 5; ++i) gBookmarkPacer.Tick();
  }
  // Menu, grid, count and file all name the same bookmarks in the same order.
  void ExpectInStep(BookmarkEditor& editor) {
    const QList<Bookmark>& items = BookmarkList::Instance().Items();
    EXPECT_EQ(gBookmarkCount, items.size());
    EXPECT_EQ(Menu(), BookmarkList::Instance().Captions());
    for (int r = 0; r < items.size(); ++r) {
      SCOPED_TRACE(r);
      EXPECT_EQ(editor.BookmarkGrid->item(r, 0)->text(), items[r].header);
      EXPECT_EQ(editor.BookmarkGrid->item(r, 1)->text(), items[r].description);
      EXPECT_EQ(editor.BookmarkGrid->item(r, 2)->text(), items[r].print ? "YES" : "NO");
      EXPECT_TRUE(Menu()[r].contains(items[r].header + " - " + items[r].description));
    }
    EXPECT_EQ(editor.BookmarkGrid->item(int(items.size()), 0), nullptr) << "the rows after the last stay empty";
    const auto lines = platform::readLines(BookmarkList::FilePath());
    ASSERT_TRUE(lines.has_value());
    EXPECT_EQ(ParseBookmarks(*lines), [&] {
      QList<Bookmark> untimed = items;
      for (Bookmark& b : untimed) b.time = "--.----";
      return untimed;
    }());
  }

  testing_support::ScopedProgramEnv env;
  platform::Registry registry{env.registryPath()};
  CRegSettings settings{"Galecrest", &registry};
  ProductServer server;
  SmtpTestServer smtp{{"plain", "", {}}};
  ProductLibraryServices library;
  QtTextPrinter printer;
  int prints = 0;
  std::unique_ptr<MainWindow> window;
  QStringList messages, modeless;
  platform::Answer answer = platform::Answer::Yes;
};

TEST_F(BookmarksTest, TheCheckStoresAndActsOncePerVersion) {
  const QByteArray older = Fixture("WSWOUN_201501010941_AAA.txt"), newer = Fixture("WSWOUN_201501020959.txt");
  server.AddDocument("WSWOUNOK", older);
  UseFile("WSWOUNOK - Winter Weather Norman;PSE\r\n");
  EXPECT_EQ(Menu(), QStringList({"--.----  WSWOUNOK - Winter Weather Norman"}));

  // The first fetch stores a copy and prints, archives and mails it once.
  Await(CheckBookmarks(), 60000);
  QStringList copies = Copies("WSWOUNOK");
  ASSERT_EQ(copies.size(), 1);
  EXPECT_EQ(readFile(copies[0]), readFile(LibraryWorkFile()));
  const QString stamp = copies[0].section('/', -1).left(12);
  EXPECT_EQ(Menu()[0].left(7), UtcStampToLocalDayTime(stamp));
  EXPECT_EQ(prints, 1);
  EXPECT_TRUE(PdfText(env.root() + "/print1.pdf").contains("WINTER"))
      << PdfText(env.root() + "/print1.pdf").toStdString();
  EXPECT_EQ(QDir(archive()).entryList(QDir::Files), QStringList({"WSWOUN" + stamp + ".txt"}));
  ASSERT_TRUE(smtp.WaitForMessages(1));
  EXPECT_TRUE(smtp.Messages()[0].contains("Subject: Winter Weather Norman"))
      << smtp.Messages()[0].left(400).toStdString();
  EXPECT_EQ(Find<QLabel>(*window, "StatusBar1Panel1")->text(), "Status: OK");
  EXPECT_EQ(window->windowTitle(), " Galecrest V4.2");
  EXPECT_EQ(gLastRequest, "") << "a silent retrieval leaves the last request alone";

  // Nothing more in the same cycle.
  Await(CheckBookmarks(), 60000);
  EXPECT_EQ(server.RequestCount("/weather/WSWOUNOK.TXT"), 1);

  // The next cycle fetches again; an unchanged product does nothing.
  FiveMinutes();
  Await(CheckBookmarks(), 60000);
  EXPECT_EQ(server.RequestCount("/weather/WSWOUNOK.TXT"), 2);
  EXPECT_EQ(Copies("WSWOUNOK"), copies);
  EXPECT_EQ(prints, 1);
  EXPECT_EQ(QDir(archive()).entryList(QDir::Files).size(), 1);

  // A reissue replaces the copy and runs the actions once more.
  server.AddDocument("WSWOUNOK", newer);
  FiveMinutes();
  Await(CheckBookmarks(), 60000);
  const QStringList reissued = Copies("WSWOUNOK");
  ASSERT_EQ(reissued.size(), 1);
  EXPECT_NE(reissued, copies) << "the old copy is gone";
  EXPECT_EQ(prints, 2);
  EXPECT_EQ(QDir(archive()).entryList(QDir::Files).size(), 2);
  ASSERT_TRUE(smtp.WaitForMessages(2));

  // A file that is no usable product changes nothing.
  server.AddDocument("WSWOUNOK", "THIS IS NO PRODUCT\r\n");
  FiveMinutes();
  Await(CheckBookmarks(), 60000);
  EXPECT_EQ(Copies("WSWOUNOK"), reissued);
  EXPECT_EQ(prints, 2);
  EXPECT_EQ(smtp.Messages().size(), 2);
  EXPECT_TRUE(modeless.isEmpty()) << modeless.join("\n").toStdString();
}

TEST_F(BookmarksTest, AStopOrATimeOutEndsThePass) {
  server.AddDocument("WSWOUNOK", Fixture("WSWOUN_201501020959.txt"));
  server.AddDocument("TORDMXIA", Fixture("TORDMX_201807192054.txt"));
  UseFile("WSWOUNOK - Winter Weather;\r\nTORDMXIA - Tornado;\r\n");
  auto* status = Find<QLabel>(*window, "StatusBar1Panel1");

  gStopRequested = true;
  Await(CheckBookmarks(), 60000);
  EXPECT_EQ(status->text(), "Status: Error Processing Bookmarks");
  EXPECT_TRUE(server.Requests().isEmpty());
  EXPECT_FALSE(gBookmarkPacer.busy) << "the next warning check tries again";
  EXPECT_EQ(window->windowTitle(), " Galecrest V4.2");

  // A server that does not answer: the first bookmark ends the pass, which counts as one.
  gStopRequested = false;
  gVerboseLog = true;
  gServerURLs[0] = QString("http://127.0.0.1:%1/weather/").arg(SmtpTestServer::ClosedPort());
  Await(CheckBookmarks(), 60000);
  EXPECT_EQ(status->text(), "Status: Error Processing Bookmarks");
  EXPECT_TRUE(gBookmarkPacer.busy);
  const QString log = QString::fromLatin1(readFile(LogFilePath()));
  EXPECT_TRUE(log.contains("Begin DL Bookmarks WSWOUNOK")) << log.toStdString();
  EXPECT_FALSE(log.contains("Begin DL Bookmarks TORDMXIA")) << log.toStdString();

  FiveMinutes();
  gServerURLs[0] = server.PrimaryUrl();
  Await(CheckBookmarks(), 60000);
  EXPECT_EQ(status->text(), "Status: OK");
  EXPECT_EQ(Copies("WSWOUNOK").size(), 1);
  EXPECT_EQ(Copies("TORDMXIA").size(), 1);
}

TEST_F(BookmarksTest, MailWithoutSettingsIsReportedWithoutHoldingTheCheck) {
  server.AddDocument("WSWOUNOK", Fixture("WSWOUN_201501020959.txt"));
  server.AddDocument("TORDMXIA", Fixture("TORDMX_201807192054.txt"));
  UseFile("WSWOUNOK - Winter Weather;PE\r\nTORDMXIA - Tornado;E\r\n");
  LiveEmailSettings().txtEmailFrom.clear();
  Await(CheckBookmarks(), 60000);
  const QString message = "Cannot email/page bookmark product. Please setup your email settings";
  EXPECT_EQ(modeless, QStringList({message, message}));
  EXPECT_TRUE(messages.isEmpty()) << "no box that waits";
  EXPECT_EQ(prints, 1) << "the other actions still run";
  EXPECT_TRUE(QString::fromLatin1(readFile(LogFilePath())).contains(message));
}

TEST_F(BookmarksTest, TheFileTheMenuAndTheGridAgree) {
  UseFile(LibraryFixture("bookmarks.ini"));
  CommandTable::Instance().Run(Command::BookmarkEdit);
  BookmarkEditor* editor = BookmarkEditorIfLoaded();
  ASSERT_NE(editor, nullptr);
  EXPECT_TRUE(editor->isVisible());
  EXPECT_EQ(editor->windowTitle(), "Galecrest Bookmarks");
  EXPECT_EQ(editor->BookmarkGrid->rowCount(), 31) << "the grid grows past 29 rows";
  EXPECT_EQ(Menu().size(), 31);
  ExpectInStep(*editor);
  EXPECT_EQ(editor->BookmarkGrid->item(0, 4)->text(), "YES");
  EXPECT_EQ(editor->BookmarkGrid->item(3, 2)->text(), "NO") << "nothing after the ';'";
}

TEST_F(BookmarksTest, AddEditDeleteMoveAndCloseKeepEverythingInStep) {
  UseFile("WSWOUNOK - Winter Weather;P\r\nTORDMXIA - Tornado;\r\n");
  // Add what the viewer shows.
  gLastRequest = "AFDLOTIL - Area Forecast Discussion";
  CommandTable::Instance().Run(Command::BookmarkAdd);
  BookmarkEditor* e = BookmarkEditorIfLoaded();
  ASSERT_NE(e, nullptr);
  EXPECT_TRUE(e->isVisible());
  EXPECT_EQ(e->cmdOK->text(), "Add Bookmark");
  EXPECT_EQ(e->lblHeader->text(), "AFDLOTIL");
  EXPECT_EQ(e->txtRename->text(), "Area Forecast Discussion");
  e->chkSave->setChecked(true);
  QTest::keyClick(e->txtRename, Qt::Key_Return);
  EXPECT_FALSE(e->Editing());
  EXPECT_EQ(Menu().value(2), "--.----  AFDLOTIL - Area Forecast Discussion");
  EXPECT_EQ(e->SelectedRow(), 3);
  ExpectInStep(*e);

  // The same product again, and a second add while one is open, are refused.
  CommandTable::Instance().Run(Command::BookmarkAdd);
  EXPECT_EQ(messages.takeLast(), "You already have a bookmark by this name!");
  gLastRequest = "SWODY1US - Day 1";
  CommandTable::Instance().Run(Command::BookmarkAdd);
  ASSERT_TRUE(e->Editing());
  CommandTable::Instance().Run(Command::BookmarkAdd);
  EXPECT_EQ(messages.takeLast(),
            "You must first finish editing the previous bookmark before making another selection.");
  EXPECT_FALSE(e->CloseEditor());
  EXPECT_EQ(messages.takeLast(), "You must first finish editing the active bookmark before making another selection.");
  // Delete in add mode drops the offer and touches nothing.
  e->Delete();
  EXPECT_FALSE(e->Editing());
  EXPECT_EQ(gBookmarkCount, 3);
  ExpectInStep(*e);

  // Edit: rename and flag, an empty name refused.
  e->DoubleClickRow(2);
  EXPECT_EQ(e->cmdOK->text(), "Save Edits");
  EXPECT_EQ(e->txtRename->text(), "Tornado");
  e->txtRename->clear();
  e->Confirm();
  EXPECT_EQ(messages.takeLast(), "You must give the bookmark a valid name.");
  EXPECT_TRUE(e->Editing());
  e->txtRename->setText("Des Moines tornado");
  e->chkPrint->setChecked(true);
  e->chkEmail->setCheckState(Qt::PartiallyChecked);
  e->Confirm();
  EXPECT_EQ(BookmarkList::Instance().Items()[1].description, "Des Moines tornado");
  EXPECT_TRUE(BookmarkList::Instance().Items()[1].print);
  EXPECT_FALSE(BookmarkList::Instance().Items()[1].email) << "a greyed box is no tick";
  ExpectInStep(*e);
  e->DoubleClickRow(20);
  EXPECT_FALSE(e->Editing()) << "an empty row opens nothing";

  // Move: an edit in progress follows its bookmark.
  e->DoubleClickRow(3);
  e->SelectRow(3);
  e->MoveUp();
  EXPECT_EQ(e->SelectedRow(), 2);
  EXPECT_EQ(e->EditRow(), 2);
  e->txtRename->setText("Chicago discussion");
  e->Confirm();
  EXPECT_EQ(BookmarkList::Instance().Items()[1].header, "AFDLOTIL");
  EXPECT_EQ(BookmarkList::Instance().Items()[1].description, "Chicago discussion");
  EXPECT_EQ(BookmarkList::Instance().Items()[2].header, "TORDMXIA");
  ExpectInStep(*e);
  e->SelectRow(1);
  e->MoveUp();  // the first goes nowhere
  e->SelectRow(3);
  e->MoveDown();  // nor the last
  EXPECT_EQ(BookmarkList::Instance().Items()[2].header, "TORDMXIA");
  e->SelectRow(1);
  e->MoveDown();
  EXPECT_EQ(BookmarkList::Instance().Items()[1].header, "WSWOUNOK");
  ExpectInStep(*e);

  // Delete, with its stored copy; No keeps it.
  const QString copy = BookmarkCopyPath(BookmarkList::CopyFolder(), 201501020959, "WSWOUNOK");
  ASSERT_TRUE(writeFile(copy, Fixture("WSWOUN_201501020959.txt")));
  e->DoubleClickRow(2);
  answer = platform::Answer::No;
  e->Delete();
  EXPECT_EQ(messages.takeLast(), "Are you sure you want to delete this bookmark?");
  EXPECT_FALSE(e->Editing());
  EXPECT_EQ(gBookmarkCount, 3);
  e->DoubleClickRow(2);
  answer = platform::Answer::Yes;
  e->Delete();
  EXPECT_EQ(gBookmarkCount, 2);
  EXPECT_FALSE(QFile::exists(copy));
  ExpectInStep(*e);

  // Close writes and releases the window; the next use loads it afresh.
  EXPECT_TRUE(e->CloseEditor());
  ASSERT_TRUE(WaitUntil([] { return BookmarkEditorIfLoaded() == nullptr; }));
  EXPECT_EQ(readFile(BookmarkList::FilePath()),
            "AFDLOTIL - Chicago discussion;S\r\nTORDMXIA - Des Moines tornado;P\r\n");
}

// A bookmarks.ini that is there but cannot be read (a file the user may not
// read, one past the readers' cap) is said at the start on the status line
// and in the editor, and is never written over: a bookmark added, renamed,
// moved and deleted (in the menu for the run) and Close leave it as it is.
TEST_F(BookmarksTest, ABookmarksIniThatCannotBeReadIsSaidAndNeverWrittenOver) {
  using testing_support::UnreadableFile;
  for (const UnreadableFile::Kind kind : UnreadableFile::kAll) {
    UnreadableFile file(BookmarkList::FilePath(), kind, "WSWOUNOK - Winter Weather;P\r\nTORDMXIA - Tornado;\r\n");
    SCOPED_TRACE(file.Why());
    ASSERT_TRUE(file.made());
    const QString said =
        QString("bookmarks.ini cannot be read (%1): the bookmarks are not saved into it").arg(file.Why());

    window->InitForm();  // the start-up build of the Bookmarks menu
    EXPECT_EQ(Find<QLabel>(*window, "StatusBar1Panel1")->text(), said);
    EXPECT_TRUE(Menu().isEmpty());
    gLastRequest = "AFDLOTIL - Area Forecast Discussion";
    CommandTable::Instance().Run(Command::BookmarkAdd);
    BookmarkEditor* e = BookmarkEditorIfLoaded();
    ASSERT_NE(e, nullptr);
    auto* notSaved = Find<QLabel>(*e, "lblNotSaved");
    EXPECT_TRUE(notSaved->isVisible());
    EXPECT_EQ(notSaved->text(), said);
    QTest::keyClick(e->txtRename, Qt::Key_Return);
    gLastRequest = "SWODY1US - Day 1";
    CommandTable::Instance().Run(Command::BookmarkAdd);
    QTest::keyClick(e->txtRename, Qt::Key_Return);
    EXPECT_EQ(Menu(), QStringList({"--.----  AFDLOTIL - Area Forecast Discussion", "--.----  SWODY1US - Day 1"}))
        << "the run's bookmarks";
    e->DoubleClickRow(1);
    e->txtRename->setText("Chicago discussion");
    e->Confirm();
    e->SelectRow(2);
    e->MoveUp();
    e->DoubleClickRow(2);
    e->Delete();
    EXPECT_EQ(Menu(), QStringList({"--.----  SWODY1US - Day 1"}));
    EXPECT_TRUE(e->CloseEditor());
    ASSERT_TRUE(WaitUntil([] { return BookmarkEditorIfLoaded() == nullptr; }));
    EXPECT_TRUE(file.Unchanged()) << "written over";
  }
  // Once a load reads it (there is none now), nothing more is said.
  QFile::remove(BookmarkList::FilePath());
  BookmarkList::Instance().Load();
  EXPECT_EQ(Find<QLabel>(*window, "StatusBar1Panel1")->text(), "Status: OK");
}

TEST_F(BookmarksTest, ConfirmedChangesOutliveAWindowThatWasNeverClosed) {
  UseFile("WSWOUNOK - Winter Weather;P\r\n");
  gLastRequest = "TORDMXIA";
  CommandTable::Instance().Run(Command::BookmarkAdd);
  BookmarkEditor* e = BookmarkEditorIfLoaded();
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->txtRename->text(), "") << "a bare identifier offers no name";
  e->txtRename->setText("Tornado");
  e->Confirm();
  // "Printer..." keeps the chosen printer as the program's; cancelling keeps the old one.
  e->choosePrinter = [] { return QString("Office Printer"); };
  e->ChoosePrinter();
  e->choosePrinter = [] { return QString(); };
  e->ChoosePrinter();
  EXPECT_EQ(settings.GetSetting("Settings", "Printer", ""), "Office Printer");
  EXPECT_EQ(gPrinterName, "Office Printer");
  gPrinterName.clear();
  delete e;  // the program ends without Close
  BookmarkList::Instance().Load();
  EXPECT_EQ(BookmarkList::Instance().Captions(),
            QStringList({"--.----  WSWOUNOK - Winter Weather", "--.----  TORDMXIA - Tornado"}));
}

TEST_F(BookmarksTest, OpeningABookmarkShowsItsStoredCopy) {
  UseFile("WSWOUNOK - Winter Weather;\r\nTORDMXIA - Tornado;\r\n");
  const QString copy = BookmarkCopyPath(BookmarkList::CopyFolder(), 201501020959, "WSWOUNOK");
  ASSERT_TRUE(writeFile(copy, Fixture("WSWOUN_201501020959.txt")));
  auto* viewer = Find<QTextEdit>(*window, "rtfEMWIN");

  window->findChild<QAction*>("mnuBookmark0")->trigger();
  ASSERT_TRUE(WaitUntil([&] { return viewer->toPlainText().contains("WWUS44 KOUN"); }))
      << viewer->toPlainText().left(200).toStdString();
  EXPECT_TRUE(server.Requests().isEmpty()) << "nothing is fetched";
  EXPECT_EQ(Find<QLabel>(*window, "StatusBar1Panel1")->text(), "Status: OK");
  EXPECT_EQ(gLastRequest, "WSWOUNOKWinter Weather") << "the identifier and the caption joined";

  viewer->clear();
  window->findChild<QAction*>("mnuBookmark1")->trigger();
  ASSERT_TRUE(WaitUntil([&] { return !modeless.isEmpty(); }));
  EXPECT_EQ(modeless, QStringList({"No Current Version of Bookmark present on hard drive."}));
  EXPECT_TRUE(viewer->toPlainText().isEmpty());
}

// "E-mail/Page Setup" of the editor and "E-mail/Pager Options..." of the
// alarm settings show the one e-mail window, which outlives each of them:
// shown over the editor, it stays when the editor closes, and the alarm
// settings show it again, without owner, working as before.
TEST_F(BookmarksTest, TheEmailWindowOutlivesTheEditorThatOpenedIt) {
  InstallConfigurationWindows();
  Action(*window, "mnuBookmarkEdit")->trigger();
  QPointer<BookmarkEditor> editor = BookmarkEditorIfLoaded();
  ASSERT_TRUE(editor);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(editor.data()));
  EXPECT_EQ(testing_support::ClickOn(editor->cmdEmail), editor->cmdEmail);
  const QList<QWidget*> shown = EmailWindows();
  ASSERT_EQ(shown.size(), 1);
  QPointer<QWidget> mail = shown.first();
  EXPECT_TRUE(mail->isVisible());
  EXPECT_TRUE(mail->isWindow());
  ASSERT_NE(mail->windowHandle(), nullptr);
  EXPECT_EQ(mail->windowHandle()->transientParent(), editor->windowHandle()) << "over the editor";

  // The editor closes and is deleted; the e-mail window stays open.
  EXPECT_EQ(testing_support::ClickOn(editor->cmdClose), editor->cmdClose);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(editor.isNull()) << "the editor is gone";
  ASSERT_TRUE(mail) << "the e-mail window is not";
  EXPECT_TRUE(mail->isVisible());
  EXPECT_EQ(mail->windowHandle()->transientParent(), nullptr);

  // Setup, "Configuration/Alarm Settings...", "E-mail/Pager Options...".
  Action(*window, "mnuOptAlarm")->trigger();
  AlarmWindow* alarm = AlarmWindow::Loaded();
  ASSERT_NE(alarm, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(alarm));
  auto* options = Find<QPushButton>(*alarm, "cmdEmail");
  EXPECT_EQ(testing_support::ClickOn(options), options);
  EXPECT_EQ(EmailWindows(), QList<QWidget*>({mail.data()})) << "the same one window";
  ASSERT_TRUE(QTest::qWaitForWindowExposed(mail.data()));
  EXPECT_EQ(mail->windowHandle()->transientParent(), nullptr) << "without owner";

  // It works: a recipient added, then "Save And Exit".
  auto* address = Find<QLineEdit>(*mail, "txtToEmail");
  EXPECT_EQ(testing_support::ClickOn(address), address);
  QTest::keyClicks(address, "spotter@example.org");
  auto* add = Find<QPushButton>(*mail, "cmdAdd");
  EXPECT_EQ(testing_support::ClickOn(add), add);
  EXPECT_EQ(gEmailRecipients, QStringList({"watcher@example.org", "spotter@example.org,0,0,,,"}));
  auto* exit = Find<QPushButton>(*mail, "cmdExit");
  EXPECT_EQ(testing_support::ClickOn(exit), exit);
  EXPECT_FALSE(mail->isVisible());
  EXPECT_EQ(settings.GetSetting("Settings", "EmailServer", ""), "127.0.0.1");
  EXPECT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();
}

TEST_F(BookmarksTest, Screenshot) {
  const QByteArray shots = qgetenv("GALECREST_SCREENSHOT_DIR");
  if (shots.isEmpty()) GTEST_SKIP() << "GALECREST_SCREENSHOT_DIR is not set";
  UseFile(LibraryFixture("bookmarks.ini"));
  CommandTable::Instance().Run(Command::BookmarkEdit);
  BookmarkEditor* e = BookmarkEditorIfLoaded();
  ASSERT_NE(e, nullptr);
  e->DoubleClickRow(1);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(e));
  EXPECT_TRUE(e->grab().save(QString::fromLocal8Bit(shots) + "/bookmarks.png"));
}

}  // namespace

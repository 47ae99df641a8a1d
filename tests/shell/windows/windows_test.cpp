// The first-run wizard, the one-time message window and the archive
// folder dialog under the offscreen platform.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFileSystemModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTextBrowser>
#include <QTimer>
#include <QTreeView>

#include <sys/inotify.h>
#include <unistd.h>

#include "platform/message_box.h"
#include "platform/program_folder.h"
#include "platform/registry.h"
#include "shell/reg_settings.h"
#include "shell/settings_schema.h"
#include "shell/windows/archive_folder.h"
#include "shell/windows/open_message.h"
#include "shell/windows/setup_wizard.h"
#include "support/find_control.h"
#include "support/pointer.h"
#include "support/test_env.h"
#include "support/wait.h"

namespace {

using testing_support::Find;

// The message handler keeps only the text, so tests compare whole lists of texts; Get returns
// "none" for a setting never written, which keeps "absent" apart from an empty or blank value.
class WindowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::installShippedData(QStringLiteral(GALECREST_SOURCE_DATA_DIR), env.home());
    platform::setMessageHandler([this](const QString& text, const QString&, platform::MsgIcon) { messages << text; });
  }
  // The question handler is cleared although SetUp never sets one, because a test installs one
  // that captures its own locals by reference.
  void TearDown() override {
    platform::setMessageHandler({});
    platform::setQuestionHandler({});
  }
  QString Get(const char* name) { return settings.GetSetting("Settings", name, "none"); }
  testing_support::ScopedProgramEnv env;
  platform::Registry registry{env.registryPath()};
  CRegSettings settings{"Galecrest", &registry};
  QStringList messages;
};

// The welcome page refuses to go on without a name, a name is stored each time the first page is
// left, and agreeing is stored only by Agree.
TEST_F(WindowsTest, WizardPagesNameAndAgreement) {
  QString splashName;
  // The callback receives the name for the splash screen each time the first page is passed.
  SetupWizard wizard(settings, [&](const QString& n) { splashName = n; });
  wizard.show();
  EXPECT_TRUE(wizard.OnFirstPage());
  EXPECT_FALSE(Find<QPushButton>(wizard, "cmdAgree")->isVisible());
  EXPECT_FALSE(Find<QPushButton>(wizard, "cmdBack")->isEnabled());
  EXPECT_TRUE(Find<QLabel>(wizard, "Label1")->text().startsWith("Welcome to the Galecrest Setup Wizard!"));
  EXPECT_TRUE(Find<QLabel>(wizard, "Label1")->text().endsWith("in an easy to using integrated browsing environment."));

  // With an empty name Next shows one message, stays on the first page and stores nothing.
  wizard.Next();  // no name
  EXPECT_EQ(messages, QStringList({"Please enter your name to show correct ownership"}));
  EXPECT_TRUE(wizard.OnFirstPage());
  EXPECT_EQ(Get("Name"), "none");

  // A name made only of blanks counts as a name and is stored unchanged.
  Find<QLineEdit>(wizard, "txtName")->setText(" ");  // blanks are a name
  wizard.Next();
  EXPECT_FALSE(wizard.OnFirstPage());
  EXPECT_EQ(Get("Name"), " ");
  EXPECT_EQ(splashName, " ");
  EXPECT_TRUE(Find<QPushButton>(wizard, "cmdAgree")->isVisible());
  EXPECT_TRUE(Find<QPushButton>(wizard, "cmdDecline")->isEnabled());
  EXPECT_TRUE(Find<QTextBrowser>(wizard, "RichTextBox1")->toPlainText().contains("Galecrest License Agreement"));

  // After Back the welcome label ends with the other sentence, and the typed name is still there.
  wizard.Back();
  EXPECT_TRUE(wizard.OnFirstPage());
  EXPECT_TRUE(Find<QLabel>(wizard, "Label1")->text().endsWith("in an easy-to-use customizable interface."));
  EXPECT_EQ(Find<QLineEdit>(wizard, "txtName")->text(), " ");
  Find<QLineEdit>(wizard, "txtName")->setText("Pat Doe");
  // Passing the first page again overwrites the stored name; AppInfo stays unwritten until Agree.
  wizard.Next();
  EXPECT_EQ(Get("Name"), "Pat Doe");
  EXPECT_EQ(Get("AppInfo"), "none");
  Find<QPushButton>(wizard, "cmdAgree")->click();
  EXPECT_EQ(Get("AppInfo"), "1");
  EXPECT_EQ(wizard.result(), QDialog::Accepted);
}

// Declining makes Run return false and leaves AppInfo unwritten, while the name stored by Next
// remains.
TEST_F(WindowsTest, DecliningTheWizard) {
  SetupWizard wizard(settings, {});
  Find<QLineEdit>(wizard, "txtName")->setText("Pat");
  // Run does not return until the wizard closes, so the clicks are queued to run once its loop has
  // started.
  QTimer::singleShot(0, &wizard, [&] {
    wizard.Next();
    Find<QPushButton>(wizard, "cmdDecline")->click();
  });
  EXPECT_FALSE(wizard.Run());
  EXPECT_EQ(Get("AppInfo"), "none");
  EXPECT_EQ(Get("Name"), "Pat");
}

// Enter moves on and agrees; it never declines and so never ends the program.
TEST_F(WindowsTest, EnterInTheWizardGoesOnAndAgrees) {
  SetupWizard wizard(settings, {});
  wizard.show();
  Find<QLineEdit>(wizard, "txtName")->setText("Pat");
  // The first Enter works as Next, storing the name; the second, on the license page, works as
  // Agree, so Enter always reaches the accepting answer.
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(&wizard, &enter);
  EXPECT_FALSE(wizard.OnFirstPage());
  EXPECT_EQ(Get("Name"), "Pat");
  QKeyEvent again(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(&wizard, &again);
  EXPECT_EQ(wizard.result(), QDialog::Accepted);
  EXPECT_EQ(Get("AppInfo"), "1");
}

// Only the key passed to the last ShowNote receives the box's state when OK is pressed.
TEST_F(WindowsTest, OneTimeMessageStoresItsBoxUnderTheCallersKey) {
  // Before anything is stored, the note is to be shown.
  EXPECT_TRUE(OpenMessageWindow::ShouldShow(settings, setting::openmessage));
  OpenMessageWindow& w = OpenMessageWindow::Instance(settings);
  w.ShowNote("first note", setting::openmessage);
  EXPECT_EQ(w.windowTitle(), "Welcome to Galecrest");
  EXPECT_FALSE(Find<QCheckBox>(w, "chkMessage")->isChecked());
  // A second caller reuses the window: its note, caption and key replace the first.
  OpenMessageWindow::Instance(settings).ShowNote("second note", setting::EMWINMessage, "Galecrest Message");
  EXPECT_EQ(&OpenMessageWindow::Instance(settings), &w);
  EXPECT_EQ(Find<QLabel>(w, "lblMessage")->text(), "second note");
  EXPECT_EQ(w.windowTitle(), "Galecrest Message");
  Find<QCheckBox>(w, "chkMessage")->setChecked(true);
  Find<QPushButton>(w, "cmdOK")->click();
  // Pressing OK ends with a deferred delete; delivering it here lets Loaded report that no window
  // remains.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(OpenMessageWindow::Loaded(), nullptr);
  EXPECT_EQ(Get("EMWINMessage"), "1");
  // The first caller's key is never written, because the second call replaced it.
  EXPECT_EQ(Get("openmessage"), "none");
  EXPECT_FALSE(OpenMessageWindow::ShouldShow(settings, setting::EMWINMessage));

  // An unticked box stores "0", which still lets the note show next time.
  OpenMessageWindow::Instance(settings).ShowNote("again", setting::openmessage);
  Find<QPushButton>(*OpenMessageWindow::Loaded(), "cmdOK")->click();  // unticked
  EXPECT_EQ(Get("openmessage"), "0");
  EXPECT_TRUE(OpenMessageWindow::ShouldShow(settings, setting::openmessage));
}

// The program folder itself is refused as an archive folder; any other folder is stored as
// SaveDrive and SavePath.
TEST_F(WindowsTest, ArchiveFolderFirstUseAndRefusal) {
  auto* dialog = new ArchiveFolderDialog(settings);
  EXPECT_EQ(Find<QLineEdit>(*dialog, "Text1")->text(), env.home() + "/archive/")
      << "the stored (default) path, not the tree's folder";
  EXPECT_EQ(CurrentArchivePath(settings), env.home() + "/archive/");
  // The refusal shows one message, Ok returns false and SavePath stays unwritten.
  dialog->ChooseDir(env.home());
  EXPECT_FALSE(dialog->Ok());
  EXPECT_EQ(messages, QStringList({"You must choose a directory other than the Galecrest application directory"}));
  EXPECT_EQ(Get("SavePath"), "none");
  // Choosing a drive puts its root into Text1, and that is what Ok stores.
  dialog->ChooseDrive("/");
  EXPECT_EQ(Find<QLineEdit>(*dialog, "Text1")->text(), "/");
  EXPECT_TRUE(dialog->Ok());
  EXPECT_EQ(Get("SaveDrive"), "/");
  EXPECT_EQ(Get("SavePath"), "/");
}

// The folder tree loads in the background: once it has, the program folder
// is the current folder, shown in view, and a click there picks it.
TEST_F(WindowsTest, ArchiveFolderShowsTheProgramFolderOnFirstUse) {
  // Folders before the program folder, so that the tree must scroll to show it.
  for (int i = 0; i < 60; ++i) ASSERT_TRUE(QDir().mkpath(env.root() + QString("/a%1").arg(i, 2, 10, QChar('0'))));
  // The dialog must be shown, because otherwise the tree is not laid out and has no rows in view
  // to check.
  auto* dialog = new ArchiveFolderDialog(settings);
  dialog->show();
  auto* tree = Find<QTreeView>(*dialog, "Dir1");
  auto* model = qobject_cast<QFileSystemModel*>(tree->model());
  ASSERT_NE(model, nullptr);
  // True only when the current row is the program folder and its whole rectangle lies inside the
  // viewport.
  auto shown = [&] {
    const QModelIndex current = tree->currentIndex();
    return current.isValid() && model->filePath(current) == env.home() &&
           tree->viewport()->rect().contains(tree->visualRect(current));
  };
  // Once the folders above it have loaded (and pushed it down), it is still in view.
  ASSERT_TRUE(testing_support::WaitUntil([&] { return model->rowCount(model->index(env.root())) == 61; }, 15000));
  ASSERT_TRUE(testing_support::WaitUntil(shown, 5000))
      << "current: " << model->filePath(tree->currentIndex()).toStdString() << " at "
      << tree->visualRect(tree->currentIndex()).y() << " in " << tree->viewport()->height();
  const QRect row = tree->visualRect(tree->currentIndex());
  // The click must land on the viewport itself and not on a widget over it, and picking the row
  // puts its path into Text1.
  EXPECT_EQ(testing_support::ClickAt(tree->viewport(), row.center()), tree->viewport());
  EXPECT_EQ(Find<QLineEdit>(*dialog, "Text1")->text(), env.home());
  dialog->close();
}

// The archive folder dialog lists the folder that holds the settings file
// while the program has the store open; the user picks that folder, and
// another program (the sqlite3 shell, a backup tool) opens the store and
// closes it again.  Everything saved, before that visit and after it, is
// there once the program has closed the store.
TEST_F(WindowsTest, ListingTheSettingsFolderLosesNoSetting) {
  // Lists every value under the Settings key as name=value, read by another process straight from
  // the store file.
  const QString query =
      "SELECT v.name || '=' || CAST(v.data AS TEXT) FROM reg_values v JOIN reg_keys k ON v.key = k.id "
      "WHERE k.name = 'Settings'";
  // A failed or timed-out visitor gives a single "failed: " row with its standard error, so the
  // comparison that follows shows why.
  auto visit = [&] {
    QProcess visitor;
    visitor.start(testing_support::binDir() + "/store_visitor", {env.registryPath(), query});
    if (!visitor.waitForFinished(testing_support::kProgramDeadlineMs) || visitor.exitStatus() != QProcess::NormalExit ||
        visitor.exitCode() != 0)
      return QStringList{"failed: " + QString::fromLocal8Bit(visitor.readAllStandardError())};
    // NUL characters are removed from each row, and the rows are sorted to match expected, which
    // is kept sorted.
    QStringList rows = QString::fromUtf8(visitor.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    for (QString& row : rows) row.remove(QChar('\0'));
    rows.sort();
    return rows;
  };
  QStringList expected;
  {
    // The running program, its start: settings read, the version written.
    platform::Registry store(env.registryPath());
    CRegSettings running("Galecrest", &store);
    // A fresh store has no Version; writing it is the program's start.
    EXPECT_EQ(running.GetSetting("Settings", "Version", "none"), "none");
    ASSERT_TRUE(running.SaveSetting("Settings", "Version", "4200"));
    expected << "Version=4200";

    // A QPointer is used because OK may delete the dialog, which the check after the click allows
    // for.
    QPointer<ArchiveFolderDialog> dialog = new ArchiveFolderDialog(running);
    auto* tree = Find<QTreeView>(*dialog, "Dir1");
    auto* model = qobject_cast<QFileSystemModel*>(tree->model());
    ASSERT_NE(model, nullptr);
    // The spy records each folder the model finishes loading; the wait below needs env.root()
    // among them.
    QSignalSpy loaded(model, &QFileSystemModel::directoryLoaded);
    // What is opened in the settings file's folder while the tree lists it.
    const int opens = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(opens, 0);
    ASSERT_GE(::inotify_add_watch(opens, QFile::encodeName(env.root()).constData(), IN_OPEN), 0);
    dialog->show();
    // The tree shows the program folder, and so lists the folder above it,
    // the settings file's, which comes into view just above it.
    auto inView = [&] {
      const QModelIndex folder = model->index(env.root());
      return folder.isValid() && tree->viewport()->rect().contains(tree->visualRect(folder).center());
    };
    ASSERT_TRUE(testing_support::WaitUntil([&] { return loaded.contains(QVariantList{env.root()}) && inView(); }));
    QStringList opened;
    // Each event is a header followed by len bytes of name; an event with len 0 concerns the
    // watched folder itself and is skipped.
    alignas(inotify_event) char events[4096];
    for (ssize_t n; (n = ::read(opens, events, sizeof events)) > 0;)
      for (char* at = events; at < events + n; at += sizeof(inotify_event) + reinterpret_cast<inotify_event*>(at)->len)
        if (reinterpret_cast<inotify_event*>(at)->len > 0) opened << reinterpret_cast<inotify_event*>(at)->name;
    ::close(opens);
    // Listing the folder must not open any file whose name begins with registry.sqlite.
    EXPECT_TRUE(opened.filter(QRegularExpression("^registry\\.sqlite")).isEmpty())
        << "the listing opened " << opened.join(", ").toStdString();
    const QRect row = tree->visualRect(model->index(env.root()));
    EXPECT_EQ(testing_support::ClickAt(tree->viewport(), row.center()), tree->viewport());
    ASSERT_EQ(Find<QLineEdit>(*dialog, "Text1")->text(), env.root());
    // OK stores the folder without a trailing slash as SaveDir and SavePath, and "/" as SaveDrive.
    testing_support::ClickOn(Find<QPushButton>(*dialog, "cmdOK"));
    ASSERT_TRUE(dialog.isNull() || !dialog->isVisible()) << "OK closed the dialog";
    expected << "SaveDir=" + env.root() << "SaveDrive=/"
             << "SavePath=" + env.root();
    expected.sort();
    EXPECT_EQ(visit(), expected);

    // Settings saved after the visit, another visit between them.
    const char* const saved[][2] = {{"EMWINPort", "3"}, {"RapidcastFTP", "ftp.example.net"}, {"SWRLoc", "Tulsa"}};
    for (const auto& [name, value] : saved) {
      ASSERT_TRUE(running.SaveSetting("Settings", name, value));
      expected << QString(name) + "=" + value;
      expected.sort();
      EXPECT_EQ(visit(), expected) << name;
    }
  }  // File, Exit: the store closed

  // The block has destroyed the settings and the store, so this visit sees what remains once the
  // program has closed it.
  EXPECT_EQ(visit(), expected) << "after the program's end";
}

// When the stored folder no longer exists, the archive folder under the program folder and the
// program folder itself are used instead.
TEST_F(WindowsTest, ArchiveFolderFallsBackWhenTheStoredPathIsGone) {
  settings.SaveSetting("Settings", "SavePath", env.root() + "/deleted/");
  settings.SaveSetting("Settings", "SaveDir", env.root() + "/deleted");
  const ArchiveChoice c = LoadArchiveChoice(settings);
  EXPECT_EQ(c.path, env.home() + "/archive/");
  EXPECT_EQ(c.dir, env.home());
}

TEST_F(WindowsTest, AnUnreadyDriveAsksAndFallsBack) {
  auto* dialog = new ArchiveFolderDialog(settings);
  int asked = 0;
  // The handler answers true (retry) on the first question and false (cancel) on the second.
  platform::setQuestionHandler([&](const QString& text, const QString& title) {
    EXPECT_EQ(text, "Drive Unavaliable. Please insert disk and retry");
    EXPECT_EQ(title, "Auto Save Manager");
    return ++asked < 2;  // retry once, then cancel
  });
  // driveReady can be replaced, so only "/" counts as ready here and the CD drive is never ready.
  dialog->driveReady = [](const QString& d) { return d == "/"; };
  dialog->ChooseDrive("/media/cdrom");
  EXPECT_EQ(asked, 2);
  // After the refusal the drive list goes back to "/" and Text1 to the program folder; Cancel then
  // writes nothing.
  EXPECT_EQ(Find<QComboBox>(*dialog, "Drive1")->currentText(), "/");
  EXPECT_EQ(Find<QLineEdit>(*dialog, "Text1")->text(), env.home());
  Find<QPushButton>(*dialog, "cmdCancel")->click();
  EXPECT_EQ(Get("SaveDrive"), "none");
}

}  // namespace

// The settings store over the machine store and the secret service.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>

#include <functional>
#include <memory>

#include <sqlite3.h>

#include "platform/registry.h"
#include "platform/secret_store.h"
#include "shell/log.h"
#include "shell/main_frame.h"
#include "shell/program_settings.h"
#include "shell/reg_settings.h"
#include "support/in_place.h"
#include "support/store_holder.h"
#include "support/registry_values.h"
#include "support/test_env.h"
#include "support/wait.h"

using platform::Registry;
using platform::RegType;
using testing_support::PutValue;
using testing_support::ScopedProgramEnv;
using testing_support::StoreHolder;

namespace {

const QString kKey = "Software\\Kestrelon Inc\\Galecrest\\Settings";

class RegSettingsTest : public ::testing::Test {
 protected:
  ScopedProgramEnv env;
  Registry registry{env.registryPath()};
  CRegSettings settings{"Galecrest", &registry};
};

TEST_F(RegSettingsTest, ReadsBackWhatItStoresUnderTheSectionKey) {
  EXPECT_EQ(settings.Company(), "Kestrelon Inc");
  EXPECT_EQ(settings.AppName(), "Galecrest");
  ASSERT_TRUE(settings.SaveSetting("Settings", "CheckInterval", "5"));
  EXPECT_EQ(settings.GetSetting("Settings", "CheckInterval", "1"), "5");

  auto raw = registry.queryValue(kKey, "CheckInterval");
  ASSERT_TRUE(raw);
  EXPECT_EQ(raw->type, RegType::Sz);
  EXPECT_EQ(raw->data, QByteArray("5\0", 2));  // one terminating NUL in the stored size
}

TEST_F(RegSettingsTest, DefaultsEmptyTextAndOddValues) {
  PutValue(registry, kKey, "ZeroSize", RegType::Sz, QByteArray());
  PutValue(registry, kKey, "NoNul", RegType::Sz, QByteArray("abc"));
  PutValue(registry, kKey, "Number", RegType::Dword, QByteArray("\x07\0\0\0", 4));
  ASSERT_TRUE(settings.SaveSetting("Settings", "Empty", ""));
  ASSERT_TRUE(settings.SaveSetting("Settings", "Text", "Storm Watch, à la carte"));

  struct Case {
    const char* section;
    const char* name;
    const char* expected;
  } cases[] = {
      {"Missing", "Anything", "dflt"},                  // no such section key
      {"Settings", "Missing", "dflt"},                  // no such value
      {"Settings", "ZeroSize", "dflt"},                 // size 0
      {"Settings", "Empty", ""},                        // the empty text, not the default
      {"Settings", "NoNul", "ab"},                      // written without its NUL: loses the last character
      {"Settings", "TEXT", "Storm Watch, à la carte"},  // names ignore case
  };
  for (const Case& c : cases)
    EXPECT_EQ(settings.GetSetting(c.section, c.name, "dflt"), QString::fromUtf8(c.expected))
        << c.section << "/" << c.name;
  // The type is not looked at: a number reads as its bytes less the last.
  EXPECT_EQ(settings.GetSetting("Settings", "Number", "dflt"), QString::fromUtf8("\x07\0\0", 3));
}

TEST_F(RegSettingsTest, StarNamesTheKeysDefaultValue) {
  ASSERT_TRUE(settings.SaveSetting("Settings", "*", "default text"));
  EXPECT_EQ(registry.queryValue(kKey, "")->data, QByteArray("default text\0", 13));
  EXPECT_EQ(settings.GetSetting("Settings", "*", "x"), "default text");
  EXPECT_TRUE(settings.DeleteSetting("Settings", "*"));
  EXPECT_EQ(settings.GetSetting("Settings", "*", "x"), "x");
}

TEST_F(RegSettingsTest, CompanyAndAppNameTrimAndRestore) {
  settings.SetCompany("  Other Co  ");
  settings.SetAppName(" Tool ");
  EXPECT_EQ(settings.Company(), "Other Co");
  EXPECT_EQ(settings.AppName(), "Tool");
  ASSERT_TRUE(settings.SaveSetting("S", "v", "1"));
  EXPECT_TRUE(registry.queryValue("Software\\Other Co\\Tool\\S", "v"));

  settings.SetCompany("");
  settings.SetAppName("");
  EXPECT_EQ(settings.Company(), "Kestrelon Inc");
  EXPECT_EQ(settings.AppName(), "Galecrest");

  // Blanks only: an empty component, which no key can have.
  settings.SetCompany("   ");
  EXPECT_EQ(settings.Company(), "");
  EXPECT_FALSE(settings.SaveSetting("Settings", "v", "1"));
  EXPECT_EQ(settings.GetSetting("Settings", "v", "dflt"), "dflt");
}

TEST_F(RegSettingsTest, DeleteValueAndSection) {
  ASSERT_TRUE(settings.SaveSetting("Settings", "A", "1"));
  ASSERT_TRUE(settings.SaveSetting("Settings", "B", "2"));
  EXPECT_TRUE(settings.DeleteSetting("Settings", "a"));
  EXPECT_FALSE(settings.DeleteSetting("Settings", "a"));  // gone already
  EXPECT_FALSE(settings.DeleteSetting("Nowhere", "B"));
  EXPECT_EQ(settings.GetSetting("Settings", "B", "x"), "2");

  // A section with a subkey stays; without it the section goes whole.
  ASSERT_TRUE(settings.SaveSetting("Settings\\Sub", "C", "3"));
  EXPECT_FALSE(settings.DeleteSetting("Settings", ""));
  EXPECT_TRUE(settings.DeleteSetting("Settings\\Sub", ""));
  EXPECT_TRUE(settings.DeleteSetting("Settings", ""));
  EXPECT_EQ(settings.GetSetting("Settings", "B", "x"), "x");
  EXPECT_FALSE(settings.DeleteSetting("Settings", ""));
}

TEST_F(RegSettingsTest, GetAllSettingsListsTextValuesInStoredOrder) {
  EXPECT_FALSE(settings.GetAllSettings("Settings"));
  PutValue(registry, kKey, "Number", RegType::Dword, QByteArray("\1\0\0\0", 4));
  EXPECT_FALSE(settings.GetAllSettings("Settings"));  // no text value at all

  settings.SaveSetting("Settings", "Zulu", "z");
  settings.SaveSetting("Settings", "Alpha", "");
  settings.SaveSetting("Settings", "zulu", "z2");
  auto all = settings.GetAllSettings("Settings");
  ASSERT_TRUE(all);
  ASSERT_EQ(all->size(), 2u);
  EXPECT_EQ((*all)[0], std::make_pair(QString("Zulu"), QString("z2")));
  EXPECT_EQ((*all)[1], std::make_pair(QString("Alpha"), QString("")));
}

TEST_F(RegSettingsTest, ReadingNeedsOnlyReadAccess) {
  ASSERT_TRUE(settings.SaveSetting("Settings", "Server", "1"));
  Registry readOnly(env.registryPath(), Registry::Mode::ReadOnly);
  CRegSettings reader("Galecrest", &readOnly);
  EXPECT_EQ(reader.GetSetting("Settings", "Server", "0"), "1");
  EXPECT_FALSE(reader.SaveSetting("Settings", "Version", "4200"));
  EXPECT_FALSE(reader.DeleteSetting("Settings", "Server"));
}

// A second process writes one value over and over while this one reads it:
// every read sees a whole value, in the order written.
TEST_F(RegSettingsTest, SecondProcessWritesWhileThisOneReads) {
  CRegSettings machine;  // the machine store of the environment, as the probe uses it
  QProcess writer;
  writer.start(testing_support::binDir() + "/shell_probe", {"write-many", "Settings", "Counter", "400"});
  ASSERT_TRUE(writer.waitForStarted(testing_support::kProgramDeadlineMs));
  int last = 0, reads = 0;
  const QDeadlineTimer deadline(testing_support::kProgramDeadlineMs);
  while (writer.state() != QProcess::NotRunning || reads == 0) {
    ASSERT_FALSE(deadline.hasExpired()) << "the writer did not end";
    const QString v = machine.GetSetting("Settings", "Counter", "0");
    bool ok = false;
    const int n = v.toInt(&ok);
    ASSERT_TRUE(ok) << "torn read: " << v.toStdString();
    ASSERT_GE(n, last);
    last = n;
    ++reads;
    writer.waitForFinished(1);
  }
  writer.waitForFinished(testing_support::kProgramDeadlineMs);
  ASSERT_EQ(writer.exitCode(), 0) << writer.readAllStandardError().toStdString();
  EXPECT_EQ(machine.GetSetting("Settings", "Counter", "0"), "400");
  EXPECT_GT(reads, 1);
}

// Passwords go to the desktop's secret service.  The test run provides one
// (test.sh unlocks a keyring in a private session bus); elsewhere the test
// is skipped unless GALECREST_TEST_KEYRING asks for it.
TEST_F(RegSettingsTest, PasswordsLiveInTheSecretServiceNotTheFile) {
  platform::KeychainSecretStore keychain(testing_support::testSecretService());
  CRegSettings withKeychain("Galecrest", &registry, &keychain);
  if (!withKeychain.SaveSetting("Settings", "SMTPPass", "hunter2") || registry.queryValue(kKey, "SMTPPass")) {
    if (qEnvironmentVariableIsSet("GALECREST_TEST_KEYRING")) FAIL() << "no secret service answered";
    GTEST_SKIP() << "no secret service on this machine";
  }
  EXPECT_FALSE(registry.queryValue(kKey, "SMTPPass"));
  EXPECT_EQ(withKeychain.GetSetting("Settings", "smtppass", ""), "hunter2");
  ASSERT_TRUE(withKeychain.SaveSetting("Settings", "WWAFTPPassword", ""));
  EXPECT_EQ(withKeychain.GetSetting("Settings", "WWAFTPPassword", "dflt"), "");
  EXPECT_TRUE(withKeychain.DeleteSetting("Settings", "SMTPPASS"));
  EXPECT_EQ(withKeychain.GetSetting("Settings", "SMTPPass", "dflt"), "dflt");
  withKeychain.DeleteSetting("Settings", "WWAFTPPassword");
  // Other values stay in the file.
  ASSERT_TRUE(withKeychain.SaveSetting("Settings", "SMTPUser", "me"));
  EXPECT_TRUE(registry.queryValue(kKey, "SMTPUser"));
}

// Without a secret service the password falls back to the settings file,
// logged once; once the service answers again the value moves into it.
TEST_F(RegSettingsTest, WithoutSecretServicePasswordsFallBackToTheFile) {
  // A settings file made before, which others may read: the password goes
  // into it only once it is the user's alone.
  ASSERT_TRUE(settings.SaveSetting("Settings", "Server", "0"));
  ASSERT_EQ(::chmod(QFile::encodeName(env.registryPath()).constData(), 0644), 0);
  QProcessEnvironment noBus = QProcessEnvironment::systemEnvironment();
  noBus.remove("DBUS_SESSION_BUS_ADDRESS");
  noBus.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + env.root() + "/no-such-bus");
  QProcess probe;  // one run saves the password three times
  probe.setProcessEnvironment(noBus);
  probe.start(testing_support::binDir() + "/shell_probe", {"write-many", "Settings", "RapidcastPwd", "3"});
  ASSERT_TRUE(probe.waitForFinished(testing_support::kProgramDeadlineMs));
  ASSERT_EQ(probe.exitCode(), 0);
  Registry machine(env.registryPath());
  auto raw = machine.queryValue(kKey, "RapidcastPwd");
  ASSERT_TRUE(raw);
  EXPECT_EQ(raw->data, QByteArray("3\0", 2));
  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(env.registryPath()).constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  const QString log = QString::fromUtf8(testing_support::readFile(LogFilePath()));
  EXPECT_EQ(log.count("secret service did not answer"), 1);

  platform::KeychainSecretStore keychain(testing_support::testSecretService());
  CRegSettings withKeychain("Galecrest", &machine, &keychain);
  if (keychain.write("probe", "x") != platform::SecretStore::Result::Ok) GTEST_SKIP() << "no secret service";
  keychain.remove("probe");
  EXPECT_EQ(withKeychain.GetSetting("Settings", "RapidcastPwd", ""), "3");
  EXPECT_FALSE(machine.queryValue(kKey, "RapidcastPwd")) << "moved out of the file";
  EXPECT_EQ(withKeychain.GetSetting("Settings", "RapidcastPwd", ""), "3");
  withKeychain.DeleteSetting("Settings", "RapidcastPwd");
}

// A desktop whose keyring has no default collection: keeping a password
// asks the user to make a keyring ("Choose password for new keyring"; here
// no prompt can show, which declines it).  Declined once, the keyring is
// not asked again in the run, the password stays in the file and the log
// says it was declined.
TEST_F(RegSettingsTest, WithoutSecretServiceKeyringADeclinedKeyringIsAskedOnce) {
  if (QStandardPaths::findExecutable("gnome-keyring-daemon").isEmpty()) GTEST_SKIP() << "no gnome-keyring-daemon";
  {
    Registry machine(env.registryPath());
    ASSERT_TRUE(PutValue(machine, kKey, "SMTPPass", RegType::Sz, QByteArray("kept in the file\0", 17)));
  }
  QProcessEnvironment session = QProcessEnvironment::systemEnvironment();
  session.remove("DISPLAY");
  session.remove("WAYLAND_DISPLAY");
  session.insert("XDG_DATA_HOME", env.root() + "/data");
  session.insert("XDG_RUNTIME_DIR", env.root() + "/run");
  QDir().mkpath(env.root() + "/data");
  QDir().mkpath(env.root() + "/run");
  QFile::setPermissions(env.root() + "/run", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  QProcess probe;  // reads the password three times in one run, on a keyring with no collection
  probe.setProcessEnvironment(session);
  probe.start("dbus-run-session",
              {"--", "sh", "-c",
               "eval \"$(gnome-keyring-daemon --start --components=secrets)\"; \"$0\" read-many Settings SMTPPass 3; "
               "kill $GNOME_KEYRING_PID",
               testing_support::binDir() + "/shell_probe"});
  ASSERT_TRUE(probe.waitForFinished(testing_support::kProgramDeadlineMs));
  EXPECT_EQ(probe.readAllStandardOutput().trimmed(), "kept in the file");
  const QByteArray bus = probe.readAllStandardError();
  EXPECT_EQ(bus.count("Activating service name='org.gnome.keyring.SystemPrompter'"), 1) << bus.toStdString();
  const QString log = QString::fromUtf8(testing_support::readFile(LogFilePath()));
  EXPECT_EQ(log.count("keyring was declined"), 1) << log.toStdString();
  EXPECT_FALSE(log.contains("did not answer")) << log.toStdString();
  Registry machine(env.registryPath());
  EXPECT_TRUE(machine.queryValue(kKey, "SMTPPass")) << "the password stays in the file";
}

// --- the store that cannot take a save now -----------------------------------

// How long another program holds the store at most, and how long a window
// may take meanwhile: a moment, with room for a busy machine, far below
// what it holds.
constexpr int kHoldMs = 20000;
constexpr int kMomentMs = 5000;

// The standing failures as the main window's status line shows them.
struct RecordingFrame : SilentFrame {
  RecordingFrame() { SetFrame(this); }
  ~RecordingFrame() override { SetFrame(nullptr); }
  void SetFailure(StandingFailure which, const QString& text) override { failures[int(which)] = text; }
  QString Said() const { return failures.values().join(" | "); }
  QMap<int, QString> failures;
};

// What another connection finds in the store.
QString Stored(const QString& path, const char* name) {
  Registry other(path);
  const auto value = other.queryValue(kKey, name);
  return value ? QString::fromUtf8(value->data.chopped(1)) : QString("(none)");
}

// Another program holds the store while the program settings window opens
// and saves (as the running program has read its settings at its start):
// reading it, which holds off every write, or with a write lock, which
// holds off reads too.  Neither the opening nor "Save and Exit" waits on it
// more than a moment; the window shows what is stored; what was saved reads
// back as saved, is said on the status line and in the log (which settings,
// why), and is in the store once the other program lets go, the word gone.
TEST_F(RegSettingsTest, AWindowsSaveWaitsOnNoOtherProgramAndIsWrittenOnceItLetsGo) {
  RecordingFrame frame;
  for (const StoreHolder::Kind kind : {StoreHolder::Reading, StoreHolder::Writing}) {
    SCOPED_TRACE(StoreHolder::Name(kind));
    ASSERT_TRUE(settings.SaveSetting("Settings", "Time", "7"));
    ASSERT_TRUE(settings.SaveSetting("Settings", "SPCLocal", "0"));
    ProgramSettingsForm().Load(settings);  // the start
    QFile::remove(LogFilePath());

    StoreHolder other(env.registryPath(), kind, kHoldMs);
    ASSERT_TRUE(other.holding());
    QElapsedTimer took;
    took.start();
    ProgramSettingsForm window;
    window.Load(settings);
    EXPECT_EQ(window.txtTimer.Text(), "7");
    window.SetSPCLocal(1);
    window.txtTimer.SetText("9");
    EXPECT_EQ(window.Save(settings), std::nullopt);
    EXPECT_LT(took.elapsed(), kMomentMs) << "the window waited on the other program";
    EXPECT_EQ(settings.GetSetting("Settings", "SPCLocal", "x"), "1");
    EXPECT_EQ(settings.GetSetting("Settings", "Time", "x"), "9");
    // Named as the window shows them; on the status line, counted when they are many.
    const QString said = frame.Said();
    EXPECT_TRUE(said.contains("of Galecrest Program Settings") &&
                said.contains("the settings store is in use by another program"))
        << said.toStdString();
    EXPECT_LT(said.size(), 200) << said.toStdString();
    const QString log = QString::fromUtf8(testing_support::readFile(LogFilePath()));
    EXPECT_TRUE(log.contains("\"Alarm/Display only Storm Prediction Center weather watches\"") &&
                log.contains("\"Check for new warnings every\"") &&
                log.contains("the settings store is in use by another program"))
        << log.toStdString();

    other.LetGo();
    EXPECT_FALSE(other.LetGoByDeadline());
    EXPECT_TRUE(testing_support::WaitUntil([&] {
      return Stored(env.registryPath(), "SPCLocal") == "1" && Stored(env.registryPath(), "Time") == "9";
    })) << "SPCLocal "
        << Stored(env.registryPath(), "SPCLocal").toStdString();
    EXPECT_TRUE(testing_support::WaitUntil([&] { return !frame.Said().contains("not saved"); }))
        << frame.Said().toStdString();
  }
}

// A save kept while another program holds a write lock writes later only
// what the user changed in the window, and only over what the program knew
// when the user saved: values the other program changed by hand meanwhile
// stay as it left them (the others of the window's values, and one the
// user changed too: the other's change came later, and is said on the
// status line and in the log until the user saves it again), and a value
// put back before the store took it is not written at all.
TEST_F(RegSettingsTest, AKeptSaveWritesOnlyWhatTheUserChangedOverNothingChangedSince) {
  RecordingFrame frame;
  for (const char* name : {"Time", "SPCTIME", "TPCTIME", "SPCLocal", "CrawlTime"})
    ASSERT_TRUE(settings.SaveSetting("Settings", name, QMap<QString, QString>{{"Time", "7"},
                                                                               {"SPCTIME", "15"},
                                                                               {"TPCTIME", "30"},
                                                                               {"SPCLocal", "0"},
                                                                               {"CrawlTime", "5"}}[name]));
  {  // every value of the window stored, as after its first save
    ProgramSettingsForm first;
    first.Load(settings);
    ASSERT_EQ(first.Save(settings), std::nullopt);
  }
  ProgramSettingsForm window;
  window.Load(settings);
  QFile::remove(LogFilePath());

  // The other program: a write lock held on a connection of its own.
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(QFile::encodeName(env.registryPath()).constData(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  window.SetSPCLocal(1);
  window.txtTPCTime.SetText("45");
  window.txtCrawlerTime = "10";
  EXPECT_EQ(window.Save(settings), std::nullopt);
  // Only what the user changed is said.
  EXPECT_TRUE(frame.Said().startsWith("Settings not saved yet: 3 settings of Galecrest Program Settings ("))
      << frame.Said().toStdString();
  const QString kept = QString::fromUtf8(testing_support::readFile(LogFilePath()));
  EXPECT_TRUE(kept.contains("Not saved yet: \"Alarm/Display only Storm Prediction Center weather watches\", "
                            "\"Check for new tropical products every\" and \"Keep scroller/crawler active for\" "
                            "of Galecrest Program Settings ("))
      << kept.toStdString();
  // The user puts one back before the store takes it.
  ProgramSettingsForm again;
  again.Load(settings);
  EXPECT_EQ(again.txtCrawlerTime, "10");
  again.txtCrawlerTime = "5";
  EXPECT_EQ(again.Save(settings), std::nullopt);
  // The other program changes values by hand, the window's tropical interval among them, and lets go.
  for (const char* change : {"UPDATE reg_values SET data = CAST('3' || char(0) AS BLOB) WHERE name = 'Time'",
                             "UPDATE reg_values SET data = CAST('30' || char(0) AS BLOB) WHERE name = 'SPCTIME'",
                             "UPDATE reg_values SET data = CAST('60' || char(0) AS BLOB) WHERE name = 'TPCTIME'",
                             "UPDATE reg_values SET data = CAST('6' || char(0) AS BLOB) WHERE name = 'CrawlTime'"})
    ASSERT_EQ(sqlite3_exec(other, change, nullptr, nullptr, nullptr), SQLITE_OK) << change;
  ASSERT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(other);

  EXPECT_TRUE(testing_support::WaitUntil([&] { return Stored(env.registryPath(), "SPCLocal") == "1"; }));
  // The status line no longer promises to save it, and says why it was not.
  const QString passedOver =
      "Setting not saved: \"Check for new tropical products every\" of Galecrest Program Settings (another program "
      "changed it in the settings store since; it keeps that program's value).";
  EXPECT_TRUE(testing_support::WaitUntil([&] { return frame.Said() == passedOver; })) << frame.Said().toStdString();
  EXPECT_EQ(Stored(env.registryPath(), "Time"), "3");
  EXPECT_EQ(Stored(env.registryPath(), "SPCTIME"), "30");
  EXPECT_EQ(Stored(env.registryPath(), "TPCTIME"), "60");
  EXPECT_EQ(Stored(env.registryPath(), "CrawlTime"), "6");
  EXPECT_EQ(settings.GetSetting("Settings", "TPCTIME", "x"), "60");
  const QString log = QString::fromUtf8(testing_support::readFile(LogFilePath()));
  EXPECT_TRUE(log.contains("Not saved, as another program changed them in the settings store since: "
                           "\"Check for new tropical products every\" of Galecrest Program Settings"))
      << log.toStdString();

  // A save of another window's value leaves the word; the user's save of
  // that setting, though it changes nothing, ends it.
  ASSERT_TRUE(settings.SaveSetting("Settings", "EmailLead", "Take cover"));
  EXPECT_EQ(frame.Said(), passedOver);
  ProgramSettingsForm seen;
  seen.Load(settings);
  EXPECT_EQ(seen.txtTPCTime.Text(), "60");
  EXPECT_EQ(seen.Save(settings), std::nullopt);
  EXPECT_EQ(frame.Said(), "");
  EXPECT_EQ(Stored(env.registryPath(), "TPCTIME"), "60");
}

// Under another program's write lock the user changes a value and saves
// (kept, and said), then sets it back as the store holds it and saves
// again: nothing is kept any more, so the word goes at once, while the
// other program still holds the store, and it does not come back; the
// store keeps the value as it was.
TEST_F(RegSettingsTest, AValuePutBackBeforeTheStoreTookItLeavesNoWord) {
  RecordingFrame frame;
  ASSERT_TRUE(settings.SaveSetting("Settings", "CrawlTime", "5"));
  {  // every value of the window stored, as after its first save
    ProgramSettingsForm first;
    first.Load(settings);
    ASSERT_EQ(first.Save(settings), std::nullopt);
  }
  StoreHolder other(env.registryPath(), StoreHolder::Writing, kHoldMs);
  ASSERT_TRUE(other.holding());
  ProgramSettingsForm window;
  window.Load(settings);
  window.txtCrawlerTime = "10";
  EXPECT_EQ(window.Save(settings), std::nullopt);
  EXPECT_TRUE(
      frame.Said().startsWith("Setting not saved yet: \"Keep scroller/crawler active for\" of Galecrest "
                              "Program Settings ("))
      << frame.Said().toStdString();

  ProgramSettingsForm again;
  again.Load(settings);
  EXPECT_EQ(again.txtCrawlerTime, "10");
  again.txtCrawlerTime = "5";
  EXPECT_EQ(again.Save(settings), std::nullopt);
  EXPECT_EQ(frame.Said(), "") << "said while the other program holds the store";
  EXPECT_EQ(settings.GetSetting("Settings", "CrawlTime", "x"), "5");

  other.LetGo();
  EXPECT_FALSE(other.LetGoByDeadline());
  EXPECT_EQ(Stored(env.registryPath(), "CrawlTime"), "5");
  EXPECT_EQ(frame.Said(), "");
}

// A full disk, or a folder that may not be written, during a save: the
// values are kept (they read back as saved) and said with why; once the
// disk has room again, or the folder may be written, they are in the store.
TEST_F(RegSettingsTest, ASaveOnAFullDiskOrInAReadOnlyFolderIsKeptUntilTheStoreTakesIt) {
  RecordingFrame frame;
  if (!testing_support::NoReadOverride().without()) GTEST_SKIP() << "the rights that override file modes stay here";
  struct Case {
    const char* name;
    std::function<std::function<void()>()> fault;  // gives what ends it
    const char* why;
  } const cases[] = {
      {"a full disk",
       [] {
         auto disk = std::make_shared<testing_support::FullDisk>();
         return [disk]() mutable { disk.reset(); };
       },
       "full"},
      {"a folder that may not be written",
       [&] {
         // As root, without the rights that override file modes meanwhile.
         const QByteArray folder = QFile::encodeName(env.root());
         ::chmod(folder.constData(), 0555);
         auto plainUser = std::make_shared<testing_support::NoReadOverride>();
         return [plainUser, folder]() mutable {
           plainUser.reset();
           ::chmod(folder.constData(), 0755);
         };
       },
       "read-only"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(settings.SaveSetting("Settings", "Time", "7"));
    ProgramSettingsForm window;
    window.Load(settings);
    window.txtTimer.SetText("9");
    {
      std::function<void()> end = c.fault();
      QElapsedTimer took;
      took.start();
      EXPECT_EQ(window.Save(settings), std::nullopt);
      EXPECT_LT(took.elapsed(), kMomentMs);
      EXPECT_EQ(settings.GetSetting("Settings", "Time", "x"), "9");
      end();
    }
    EXPECT_EQ(Stored(env.registryPath(), "Time"), "7") << "written through the fault?";
    const QString said = frame.Said();
    EXPECT_TRUE(said.contains("of Galecrest Program Settings") && said.contains(c.why)) << said.toStdString();
    EXPECT_TRUE(testing_support::WaitUntil([&] { return Stored(env.registryPath(), "Time") == "9"; }));
    EXPECT_TRUE(testing_support::WaitUntil([&] { return !frame.Said().contains("not saved"); }))
        << frame.Said().toStdString();
    EXPECT_TRUE(
        QString::fromUtf8(testing_support::readFile(LogFilePath())).contains("\"Check for new warnings every\""));
  }
}

// Another tool keeps the store in write-ahead logging in a folder that may
// not be written, so that it cannot be taken out of it: saves go on
// through the log, and that is said once.
TEST_F(RegSettingsTest, AStoreKeptInWriteAheadLoggingInAReadOnlyFolderIsSaidOnce) {
  ASSERT_TRUE(settings.SaveSetting("Settings", "Time", "7"));
  sqlite3* tool = nullptr;
  ASSERT_EQ(sqlite3_open(QFile::encodeName(env.registryPath()).constData(), &tool), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(tool, "PRAGMA journal_mode=WAL; PRAGMA user_version = 7", nullptr, nullptr, nullptr),
            SQLITE_OK);
  const QByteArray folder = QFile::encodeName(env.root());
  ::chmod(folder.constData(), 0555);
  {
    testing_support::NoReadOverride plainUser;
    ASSERT_TRUE(plainUser.without());
    EXPECT_TRUE(settings.SaveSetting("Settings", "Time", "8"));
    EXPECT_TRUE(settings.SaveSetting("Settings", "Time", "9"));
  }
  ::chmod(folder.constData(), 0755);
  sqlite3_close(tool);
  EXPECT_EQ(Stored(env.registryPath(), "Time"), "9");
  const QString log = QString::fromUtf8(testing_support::readFile(LogFilePath()));
  EXPECT_EQ(log.count("write-ahead logging"), 1) << log.toStdString();
}

}  // namespace

// The start-up sequence, with a recording stand-in for its windows and the
// other parts of the program.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>

#include <sys/stat.h>

#include <functional>
#include <memory>

#include "platform/program_folder.h"
#include "platform/registry.h"
#include "shell/main_frame.h"
#include "shell/program_state.h"
#include "shell/reg_settings.h"
#include "shell/settings_schema.h"
#include "shell/startup.h"
#include "shell/tasks.h"
#include "support/in_place.h"
#include "support/store_holder.h"
#include "support/test_env.h"
#include "support/wait.h"

using testing_support::readFile;
using testing_support::writeFile;

namespace {

// Also the frame, which the start turns the polling timers on through.
struct RecordingHost : StartupHost, SilentFrame {
  // Registering itself as the frame makes the timer switches the sequence turns on through the
  // frame land in the same calls list as the host's own steps. The destructor clears the
  // registration so no later test reaches a destroyed host.
  RecordingHost() { SetFrame(this); }
  ~RecordingHost() override { SetFrame(nullptr); }
  // Each overridden step appends one entry in call order, with its arguments folded into the text,
  // so a test can compare the whole sequence with one expected list.
  QStringList calls;
  QStringList messages;  // the whole texts of the boxes shown
  // Set by a test before Main runs: otherCopy and folderWritable choose what AcquireSingleCopy
  // reports, and wizardAccepts is what RunFirstRunWizard returns.
  bool otherCopy = false, wizardAccepts = true, folderWritable = true;
  // What LoadConfiguration hands back: Read lets the start go on, while Unreadable and Damaged end
  // it with the critical error in the tests below.
  config_file::ReadOutcome config = config_file::ReadOutcome::Read;
  // Returned by LoadProgramSettings. In the expected call lists the second and third fields become
  // the two arguments of ApplyWindowMode, and GetWarnings appears only when the first is true.
  ProgramSettings program{true, false, false};
  // Read by PanelHasLocation by panel index, 0 or 1. Only panel 0 has a location by default, so
  // only RefreshPanel 0 shows up in the lists.
  bool panelLocation[2] = {true, false};

  // The folder check comes first: an unwritable folder reports FolderNotWritable even when
  // otherCopy is set.
  SingleCopy AcquireSingleCopy() override {
    calls << "AcquireSingleCopy";
    return folderWritable ? (otherCopy ? SingleCopy::OtherCopyRunning : SingleCopy::Acquired)
                          : SingleCopy::FolderNotWritable;
  }
  void InstallShippedData() override { calls << "InstallShippedData"; }
  void CreateSplash() override { calls << "CreateSplash"; }
  // The comma operator records the call and then returns the configured outcome; the other
  // value-returning steps use the same form.
  config_file::ReadOutcome LoadConfiguration() override { return calls << "LoadConfiguration", config; }
  void SetFlashInterval() override { calls << "SetFlashInterval"; }
  void SelectPrinter(const QString& name) override { calls << "SelectPrinter " + name; }
  void ShowMessage(const QString& text, const QString& title) override {
    // Only the first 40 characters go into calls, which keeps the expected entries short. The full
    // text goes to messages for the tests that look for a path in it.
    calls << "ShowMessage " + title + ": " + text.left(40);
    messages << text;
  }
  bool RunFirstRunWizard() override { return calls << "RunFirstRunWizard", wizardAccepts; }
  void ShowOwner(const QString& name) override { calls << "ShowOwner " + name; }
  void ProcessEvents() override { calls << "ProcessEvents"; }
  void ShowSplash() override { calls << "ShowSplash"; }
  void HideSplash() override { calls << "HideSplash"; }
  ProgramSettings LoadProgramSettings() override { return calls << "LoadProgramSettings", program; }
  void InitMainWindow() override { calls << "InitMainWindow"; }
  void ShowMainWindow() override { calls << "ShowMainWindow"; }
  void OpenRapidcast() override { calls << "OpenRapidcast"; }
  void OpenMap() override { calls << "OpenMap"; }
  void ShowOneTimeMessage(const QString& text, const setting::Key& key) override {
    calls << "ShowOneTimeMessage " + key.Name() + ": " + text;
  }
  // Not recorded: only the RefreshPanel it leads to shows in calls.
  bool PanelHasLocation(int panel) override { return panelLocation[panel]; }
  void RefreshPanel(int panel) override { calls << QString("RefreshPanel %1").arg(panel); }
  // arg prints the booleans as 0 or 1, giving entries such as ApplyWindowMode 0 1.
  void ApplyWindowMode(bool minimised, bool tray) override {
    calls << QString("ApplyWindowMode %1 %2").arg(minimised).arg(tray);
  }
  void LoadWarnings() override { calls << "LoadWarnings"; }
  void LoadStoredProducts() override { calls << "LoadStoredProducts"; }
  void GetWarnings() override { calls << "GetWarnings"; }
  void OpenEmwinAndStart() override { calls << "OpenEmwinAndStart"; }
  // These three arrive through the frame registered in the constructor rather than through
  // StartupHost.
  void SetMainTimerEnabled(bool on) override { calls << QString("main timer ") + (on ? "on" : "off"); }
  void SetNationalTimerEnabled(bool on) override { calls << QString("national timer ") + (on ? "on" : "off"); }
  void SetTropicalTimerEnabled(bool on) override { calls << QString("tropical timer ") + (on ? "on" : "off"); }
  void UnloadSplash() override { calls << "UnloadSplash"; }
};

// Members are built in declaration order, and each one uses the one above it: the environment
// gives the registry path, the registry backs settings, and the sequence takes both host and
// settings.
class StartupTest : public ::testing::Test {
 protected:
  void Set(const char* name, const char* value) { settings.SaveSetting("Settings", name, value); }
  // An unset value reads as none, so a test can tell that the start wrote no version at all.
  QString Get(const char* name) { return settings.GetSetting("Settings", name, "none"); }
  testing_support::ScopedProgramEnv env;
  platform::Registry registry{env.registryPath()};
  CRegSettings settings{"Galecrest", &registry};
  RecordingHost host;
  StartupSequence startup{host, settings};
};

// 4200 is also the value the other tests expect Main to store as Version.
TEST_F(StartupTest, VersionNumber) { EXPECT_EQ(StartupSequence::VersionNumber(), 4200); }

TEST_F(StartupTest, ASecondCopyEndsBeforeTouchingAnything) {
  host.otherCopy = true;
  EXPECT_EQ(startup.Main(), StartupSequence::Outcome::EndSilently);
  // The lock attempt is the only step taken, and Version stays none: nothing after it ran.
  EXPECT_EQ(host.calls, QStringList({"AcquireSingleCopy"}));
  EXPECT_EQ(Get("Version"), "none");
}

TEST_F(StartupTest, AProgramFolderThatCannotBeWrittenIsNamed) {
  host.folderWritable = false;
  EXPECT_EQ(startup.Main(), StartupSequence::Outcome::End);
  // Two entries: the lock attempt and the critical message, the message cut to 40 characters by
  // ShowMessage.
  ASSERT_EQ(host.calls.size(), 2);
  EXPECT_EQ(host.calls.last(), "ShowMessage Galecrest Critical Error: Galecrest cannot write to its program fo");
  // The message text is built from the folder it is given and contains that folder's path.
  EXPECT_TRUE(StartupSequence::FolderNotWritableText(env.home()).contains(env.home()));
  EXPECT_EQ(Get("Version"), "none");
}

// Neither AppInfo nor Version is stored, so this counts as a first start.
TEST_F(StartupTest, FirstStartShowsTheWizardBeforeTheSplash) {
  Set("Printer", "Office");
  Set("Name", "Pat");
  EXPECT_EQ(startup.Main(), StartupSequence::Outcome::Continue);
  // The stored Printer and Name reach SelectPrinter and ShowOwner. The wizard runs after the
  // printer is chosen and before the owner is shown, and the splash comes last.
  EXPECT_EQ(host.calls, QStringList({"AcquireSingleCopy", "InstallShippedData", "CreateSplash", "LoadConfiguration",
                                     "SetFlashInterval", "SelectPrinter Office", "RunFirstRunWizard", "ShowOwner Pat",
                                     "ProcessEvents", "ShowSplash"}));
  EXPECT_EQ(Get("Version"), "4200");
  // Main leaves this global at 60.
  EXPECT_EQ(gRequestTimeout, 60);
  EXPECT_TRUE(QFileInfo(env.home() + "/Incoming").isDir());
}

TEST_F(StartupTest, DecliningTheWizardEndsWithoutASplash) {
  host.wizardAccepts = false;
  EXPECT_EQ(startup.Main(), StartupSequence::Outcome::End);
  EXPECT_FALSE(host.calls.contains("ShowSplash"));
  // A declined wizard is the last step taken.
  EXPECT_EQ(host.calls.last(), "RunFirstRunWizard");
}

TEST_F(StartupTest, AfterTheWizardItIsNotShownAgain) {
  // AppInfo 1 marks the wizard as done.
  Set("AppInfo", "1");
  EXPECT_EQ(startup.Main(), StartupSequence::Outcome::Continue);
  EXPECT_FALSE(host.calls.contains("RunFirstRunWizard"));
}

TEST_F(StartupTest, ARefusedRegistryEndsWithTheConfigurationError) {
  Set("AppInfo", "1");
  // A second handle on the same file, opened read-only, so every write the sequence makes through
  // it is refused.
  platform::Registry readOnly(env.registryPath(), platform::Registry::Mode::ReadOnly);
  CRegSettings refused("Galecrest", &readOnly);
  StartupSequence s(host, refused);
  EXPECT_EQ(s.Main(), StartupSequence::Outcome::End);
  EXPECT_EQ(host.calls.last(), "ShowMessage Galecrest Configuration Error: Galecrest cannot keep its settings in it");
  // It names the file and why.
  ASSERT_FALSE(host.messages.isEmpty());
  // The text names the store's path and the reason it gives for refusing the write.
  EXPECT_TRUE(host.messages.last().contains(env.registryPath() + ": it or its folder may not be written"))
      << host.messages.last().toStdString();
  EXPECT_FALSE(host.messages.last().contains("Windows"));
}

// The first start of a new version writes it.  While another program reads
// the store (which holds off every write), or its disk is full, the start
// waits on it no more than a moment and goes on: the version reads back as
// written and is in the store once the store can take it.  A store that
// cannot be written at all (its folder may not be written), read (its folder
// may not be read) or opened ends the start with the configuration error,
// also when the version is not new.
TEST_F(StartupTest, TheStartGoesOnWhileTheStoreCannotTakeTheVersionNow) {
  using testing_support::StoreHolder;
  // The chmod cases depend on file modes being obeyed. When a NoReadOverride cannot take away the
  // rights that override them, the test is skipped.
  if (!testing_support::NoReadOverride().without()) GTEST_SKIP() << "the rights that override file modes stay here";
  struct Case {
    const char* name;
    const char* stored;                                   // the version that ran last
    // Called with the store's path before Main to set up the fault. The function it returns
    // removes the fault; the test runs it after Main and before reading the store back.
    std::function<std::function<void()>(const QString&)>  // the fault, given the store; gives what ends it
        fault;
    // Whether Main returns Continue for this case or ends with the configuration error.
    bool goesOn;
    const char* cause;  // what the configuration error says of the file
  } const cases[] = {
      {"another program reading the store", "4100",
       [](const QString& path) {
         // The holder keeps the store for up to 20000 ms, far past the 5000 ms Main is allowed, so
         // a start that waited for it fails the timing check. It is held by shared_ptr so the
         // returned lambda, copied into a std::function, keeps it alive.
         auto other = std::make_shared<StoreHolder>(path, StoreHolder::Reading, 20000);
         return [other] {
           // A true answer fails the case with this message. LetGo then frees the store so the
           // pending version can reach it.
           EXPECT_FALSE(other->LetGoByDeadline()) << "the start waited on the other program";
           other->LetGo();
         };
       },
       true, nullptr},
      {"a full disk", "4100",
       [](const QString&) {
         // The full disk lasts until the returned function resets the pointer; mutable lets the
         // lambda change its own copy.
         auto disk = std::make_shared<testing_support::FullDisk>();
         return [disk]() mutable { disk.reset(); };
       },
       true, nullptr},
      {"a folder that may not be written", "4200",
       [](const QString& path) {
         // The folder becomes read and execute only. The override object is made after the chmod,
         // and it is dropped before the mode goes back to 0755.
         const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
         ::chmod(folder.constData(), 0555);
         auto plainUser = std::make_shared<testing_support::NoReadOverride>();
         return [plainUser, folder]() mutable {
           plainUser.reset();
           ::chmod(folder.constData(), 0755);
         };
       },
       false, "it or its folder may not be written"},
      {"a folder that may not be read", "4200",
       [](const QString& path) {
         // Mode 0 takes away even listing the folder. This case and the one above store 4200, so
         // the error comes even when the version is not new.
         const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
         ::chmod(folder.constData(), 0);
         auto plainUser = std::make_shared<testing_support::NoReadOverride>();
         return [plainUser, folder]() mutable {
           plainUser.reset();
           ::chmod(folder.constData(), 0755);
         };
       },
       false, "it or its folder may not be read"},
      {"a file that is no store", nullptr,
       [](const QString& path) {
         // With no earlier store, the path holds 4096 bytes of x. The expected cause carries the
         // database library's own wording for such a file.
         writeFile(path, QByteArray(4096, 'x'));
         return [] {};
       },
       false, "it cannot be opened as a settings file (file is not a database)"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own folder, store1 to store5, so a changed mode or a stored version does
    // not carry into the next case.
    QDir().mkpath(env.root() + QStringLiteral("/store%1").arg(++n));
    const QString path = env.root() + QStringLiteral("/store%1/registry.sqlite").arg(n);
    // Seeds an earlier run with the wizard done and the previous version. For 4100 the version is
    // new and must be written.
    if (c.stored) {
      platform::Registry earlier(path);
      CRegSettings before("Galecrest", &earlier);
      ASSERT_TRUE(before.SaveSetting("Settings", "AppInfo", "1"));
      ASSERT_TRUE(before.SaveSetting("Settings", "Version", c.stored));
    }
    // Opens the file afresh on each call, so it shows what the file holds rather than what the
    // program's own settings object reports.
    auto stored = [&] {
      platform::Registry other(path);
      return CRegSettings("Galecrest", &other).GetSetting("Settings", "Version", "none");
    };
    platform::Registry store(path);
    CRegSettings program("Galecrest", &store);
    StartupSequence start(host, program);
    // The host is shared by all cases, so the calls are cleared and the error check sees only this
    // run. Messages are not cleared; only the last one is checked.
    host.calls.clear();
    {
      // The fault stays in place for the whole of Main and is removed by end() inside this block,
      // before the store is read back.
      const std::function<void()> end = c.fault(path);
      QElapsedTimer took;
      took.start();
      EXPECT_EQ(start.Main(), c.goesOn ? StartupSequence::Outcome::Continue : StartupSequence::Outcome::End);
      EXPECT_LT(took.elapsed(), 5000);  // far below what the other program holds
      if (c.goesOn) {
        // While the fault holds, the program's own settings already read the new version back.
        EXPECT_EQ(program.GetSetting("Settings", "Version", "none"), "4200");
      }
      end();
    }
    // The configuration error appears exactly when the case does not go on.
    EXPECT_EQ(
        host.calls.contains("ShowMessage Galecrest Configuration Error: Galecrest cannot keep its settings in it"),
        !c.goesOn)
        << host.calls.join(", ").toStdString();
    if (!c.goesOn) {
      ASSERT_FALSE(host.messages.isEmpty());
      EXPECT_TRUE(host.messages.last().contains(path + ": " + c.cause)) << host.messages.last().toStdString();
    }
    if (c.goesOn) {
      // Right after the fault is removed, the file still holds the earlier version, so nothing was
      // written through the fault. The pending write then reaches it within WaitUntil's limit.
      EXPECT_EQ(stored(), c.stored) << "written through the fault?";
      EXPECT_TRUE(testing_support::WaitUntil([&] { return stored() == "4200"; })) << stored().toStdString();
    }
  }
}

TEST_F(StartupTest, AnUnreadableConfigurationEndsTheProgram) {
  // Unreadable ends the start with the critical error; its entry is cut to 40 characters.
  host.config = config_file::ReadOutcome::Unreadable;
  EXPECT_EQ(startup.Main(), StartupSequence::Outcome::End);
  EXPECT_EQ(host.calls.last(), "ShowMessage Galecrest Critical Error: You have corrupted your galecrest.cfg fi");
}

// A damaged file is reported and kept aside, so that no exit overwrites it
// and the next start finds the shipped file again.
TEST_F(StartupTest, ADamagedConfigurationIsReportedAndKeptAside) {
  const QString cfg = env.home() + "/galecrest.cfg";
  // The 23 characters of the header line are followed by three NUL bytes, 26 bytes in all. The
  // explicit length keeps the NULs, which would otherwise end the string.
  ASSERT_TRUE(writeFile(cfg, QByteArray("[Alarm Configuration]\r\n\0\0\0", 26)));
  host.config = config_file::ReadOutcome::Damaged;
  EXPECT_EQ(startup.Main(), StartupSequence::Outcome::End);
  EXPECT_EQ(host.calls.last(), "ShowMessage Galecrest Critical Error: You have corrupted your galecrest.cfg fi");
  // The damaged file is moved, not copied: nothing is left at the configuration's own path.
  EXPECT_FALSE(QFile::exists(cfg));
  EXPECT_EQ(readFile(cfg + ".damaged"), QByteArray("[Alarm Configuration]\r\n\0\0\0", 26));
  // Installing the shipped data again puts back a file that reads cleanly, so the .damaged copy
  // does not block the next start.
  platform::installShippedData(QStringLiteral(GALECREST_SOURCE_DATA_DIR), env.home());
  config_file::StartupConfig next;
  // The shipped file reads as Read.
  EXPECT_EQ(config_file::ReadAtStartup(cfg, &next), config_file::ReadOutcome::Read);
}

TEST_F(StartupTest, OldProductsGoAndAnUpgradeEmptiesTheStores) {
  struct Case {
    const char* stored;  // previous version, or nullptr
    bool emptied;
  } cases[] = {{"4000", true}, {"4200", false}, {"4300", false}, {"old", false}};
  Set("AppInfo", "1");
  for (const Case& c : cases) {
    // The files are planted again in every round, because earlier rounds delete some of them.
    for (const char* f :
         {"Incoming/KOUN.zip", "warnings/201105121530LOTTOR.TXT", "national/SWODY1.TXT", "national/day1.gif",
          "national/day1.png", "national/keep.doc", "tropical/TCPAT1.TXT", "hourly/RWROK.TXT", "galecrest.log"}) {
      QDir().mkpath(QFileInfo(platform::programPath(f)).absolutePath());
      writeFile(platform::programPath(f), "x");
    }
    Set("Version", c.stored);
    host.calls.clear();
    ASSERT_EQ(startup.Main(), StartupSequence::Outcome::Continue) << c.stored;
    EXPECT_EQ(QFile::exists(platform::programPath("Incoming/KOUN.zip")), !c.emptied) << c.stored;
    EXPECT_EQ(QFile::exists(platform::programPath("warnings/201105121530LOTTOR.TXT")), !c.emptied) << c.stored;
    // The images, the hourly file and the log go on every start, whatever the stored version.
    for (const char* gone : {"national/day1.gif", "national/day1.png", "hourly/RWROK.TXT", "galecrest.log"})
      EXPECT_FALSE(QFile::exists(platform::programPath(gone))) << gone;
    // The national and tropical text products are the national service's
    // (LoadStoredProducts): those still valid are kept from run to run.
    for (const char* kept : {"national/keep.doc", "national/SWODY1.TXT", "tropical/TCPAT1.TXT"})
      EXPECT_TRUE(QFile::exists(platform::programPath(kept))) << kept;
    // Every case ends with 4200 stored, even the one that held the newer 4300.
    EXPECT_EQ(Get("Version"), "4200");
  }
}

// What the writers left behind when they were cut short goes at start:
// the files written aside in the program's folders, the configuration's
// scratch file, and work files left empty by a failed write.  A file of
// any other name stays, and a second copy sweeps nothing.
TEST_F(StartupTest, WhatTheWritersLeftBehindIsSweptAtStart) {
  Set("AppInfo", "1");
  // The version is current, so the upgrade emptying does not remove files this test wants to see
  // kept.
  Set("Version", "4200");
  // Swept: dot-named .part files at any depth and with any content, including empty, plus temp.cfg
  // and the empty tempHWR and tempwarn. Kept: a non-empty tempEMWIN, a .part without the leading
  // dot, dot-names not ending in .part, and an empty file that is no work file.
  const struct {
    const char* path;
    QByteArray bytes;
    bool swept;
  } cases[] = {
      {"Incoming/.KDMX.time.part", "Sat, 21", true},
      {"Incoming/.KDMX.zip.part", "PK", true},
      {"warnings/.201807192145DMXTOR1.TXT.part", "", true},
      {"temp/.ActiveWWA.txt.part", "x", true},
      {"national/.stored.txt.part", "x", true},
      {".galecrest.cfg.part", "x", true},
      {".URLS.ini.part", "x", true},
      {"Maps/.gcunzip-a1b2c3.part", "x", true},
      {"temp.cfg", "", true},
      {"temp/tempHWR.txt", "", true},
      {"temp/tempwarn.txt", "", true},
      {"temp/tempEMWIN.txt", "SXUS70 KWBC", false},
      {"Incoming/KDMX.zip", "PK", false},
      {"Incoming/KDMX.time.part", "x", false},
      {"warnings/201807192145DMXTOR1.TXT", "", false},
      {"notes.part", "x", false},
      {"summary.txt", "", false},
      {"archive/.keep.part.txt", "x", false},
      {"EMWINIngest/Text/.new/SAHOURLY.TXT", "x", false},
  };
  // Writes each case's bytes, making the parent folders first; it is called again before the
  // second start.
  auto plant = [&] {
    for (const auto& c : cases) {
      QDir().mkpath(QFileInfo(platform::programPath(c.path)).absolutePath());
      ASSERT_TRUE(writeFile(platform::programPath(c.path), c.bytes)) << c.path;
    }
  };
  plant();
  host.otherCopy = true;
  // A second copy ends at once, and every planted file is still there afterwards.
  ASSERT_EQ(startup.Main(), StartupSequence::Outcome::EndSilently);
  for (const auto& c : cases) EXPECT_TRUE(QFile::exists(platform::programPath(c.path))) << "second copy: " << c.path;

  host.otherCopy = false;
  ASSERT_EQ(startup.Main(), StartupSequence::Outcome::Continue);
  for (const auto& c : cases) EXPECT_EQ(QFile::exists(platform::programPath(c.path)), !c.swept) << c.path;
  // A non-empty temp.cfg is no less a scratch file: the program never reads it.
  ASSERT_TRUE(writeFile(platform::programPath("temp.cfg"), "[Alarm Configuration]\r\n"));
  ASSERT_EQ(startup.Main(), StartupSequence::Outcome::Continue);
  EXPECT_FALSE(QFile::exists(platform::programPath("temp.cfg")));
}

TEST_F(StartupTest, TheOrderedStartUpRunsItsStepsInOrder) {
  // These settings, with the third program field set, switch on each optional step, so the
  // expected list fixes the place of all of them.
  Set("RapidcastAuto", "1");
  Set("MapStartup", "True");
  Set("EMWINAuto", "1");
  Set("WWAFTP", "1");
  host.program = {true, false, true};
  // With the plain host, the reload and the steps after it follow within this same call, and
  // WhenWindowsPainted never appears in the list.
  startup.OrderedStartup();
  EXPECT_EQ(
      host.calls,
      QStringList({"HideSplash", "LoadProgramSettings", "InitMainWindow", "ShowMainWindow", "OpenRapidcast", "OpenMap",
                   "ShowOneTimeMessage openmessage: To begin...click the SETUP menu to customize and configure "
                   "Galecrest for your needs.",
                   "RefreshPanel 0", "ApplyWindowMode 0 1", "LoadWarnings", "LoadStoredProducts", "GetWarnings",
                   "OpenEmwinAndStart", "main timer on", "national timer on", "tropical timer on",
                   "UnloadSplash"}));
  EXPECT_TRUE(gMapUploadEnabled);
  // The start-up leaves these folders in place.
  for (const char* f : {"temp", "archive", "bookmarks"}) EXPECT_TRUE(QFileInfo(platform::programPath(f)).isDir()) << f;
}

// The windows shown paint before the stored warnings are reloaded (which
// with a full store takes a while): the reload, the first check and what
// follows them wait for the host's word that the windows have painted.
TEST_F(StartupTest, TheReloadWaitsUntilTheWindowsHavePainted) {
  // Holds the continuation instead of running it, so the test decides when the windows count as
  // painted.
  struct PaintingHost : RecordingHost {
    std::function<void()> painted;
    void WhenWindowsPainted(std::function<void()> next) override {
      calls << "WhenWindowsPainted";
      painted = std::move(next);
    }
  } painting;
  painting.program = {true, false, false};
  StartupSequence s(painting, settings);
  bool done = false;
  // The callback runs once the start-up says it is running.
  s.OrderedStartup([&] { done = true; });
  EXPECT_EQ(painting.calls, QStringList({"HideSplash", "LoadProgramSettings", "InitMainWindow", "ShowMainWindow",
                                         "ShowOneTimeMessage openmessage: To begin...click the SETUP menu to customize "
                                         "and configure Galecrest for your needs.",
                                         "RefreshPanel 0", "ApplyWindowMode 0 0", "WhenWindowsPainted"}));
  // Nothing after WhenWindowsPainted has run yet.
  EXPECT_FALSE(done);
  ASSERT_TRUE(painting.painted);
  painting.calls.clear();
  // Running the held continuation carries out the rest of the list within this call.
  painting.painted();
  EXPECT_EQ(painting.calls,
            QStringList({"LoadWarnings", "LoadStoredProducts", "GetWarnings", "main timer on", "national timer on",
                         "tropical timer on", "UnloadSplash"}));
  EXPECT_TRUE(done);

  // An exit begun while the windows painted: nothing more is started.
  painting.calls.clear();
  // A second start-up replaces the held continuation; the steps it logs before the wait are
  // cleared below.
  s.OrderedStartup([&] { done = false; });
  // Set before the continuation runs and reset after it, so later tests do not start mid-exit.
  gExiting = true;
  painting.calls.clear();
  painting.painted();
  gExiting = false;
  EXPECT_EQ(painting.calls, QStringList({"UnloadSplash"}));
  // done is still true from the first run and the callback would set it false, so its staying true
  // shows the callback never ran.
  EXPECT_TRUE(done) << "the start-up did not say it runs";
}

// A step that waits in a box lets the event loop run, and the session may
// end meanwhile: once the exit road has begun no further step runs, the
// timers do not start and the start-up does not say it runs.
TEST_F(StartupTest, AnExitBegunWhileAStepWaitsEndsTheStartUpThere) {
  struct EndingHost : RecordingHost {
    QString endsIn;
    // Stops all running tasks right after the chosen step is recorded, as a session ending while a
    // box waits would.
    void End(const char* step) {
      if (endsIn == QLatin1String(step)) RunningTasks::Instance().StopAll();
    }
    void InitMainWindow() override { RecordingHost::InitMainWindow(), End("InitMainWindow"); }
    void OpenMap() override { RecordingHost::OpenMap(), End("OpenMap"); }
    void RefreshPanel(int panel) override { RecordingHost::RefreshPanel(panel), End("RefreshPanel"); }
  };
  // Puts OpenMap among the steps so that a case can stop there.
  Set("MapStartup", "True");
  // The steps that run before any of the chosen stops.
  const QStringList before = {"HideSplash", "LoadProgramSettings", "InitMainWindow"};
  const struct {
    const char* step;
    QStringList calls;
  } cases[] = {
      {"InitMainWindow", before + QStringList{"UnloadSplash"}},
      {"OpenMap", before + QStringList{"ShowMainWindow", "OpenMap", "UnloadSplash"}},
      {"RefreshPanel",
       before + QStringList{"ShowMainWindow", "OpenMap",
                            "ShowOneTimeMessage openmessage: To begin...click the SETUP menu to customize and "
                            "configure Galecrest for your needs.",
                            "RefreshPanel 0", "UnloadSplash"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.step);
    EndingHost ending;
    // Panel 1 also has a location, yet the RefreshPanel case ends after panel 0.
    ending.panelLocation[1] = true;
    ending.endsIn = QLatin1String(c.step);
    StartupSequence s(ending, settings);
    bool done = false;
    s.OrderedStartup([&] { done = true; });
    // Reset so that the stop begun by this case does not carry into the next one.
    RunningTasks::Instance().Reset();
    // Each case ends with UnloadSplash right after the step that stopped it.
    EXPECT_EQ(ending.calls, c.calls);
    EXPECT_FALSE(done);
  }
}

TEST_F(StartupTest, OptionalStepsFollowTheirSettings) {
  Set("openmessage", "1");
  Set("RapidcastAuto", "yes");  // no number: not on, and the rest still runs
  // Minimised with no tray, and a false first field, so GetWarnings does not run.
  host.program = {false, true, false};
  // With no location for panel 0 and none for panel 1, no panel is refreshed.
  host.panelLocation[0] = false;
  // openmessage is already 1, so no one-time message is shown.
  startup.OrderedStartup();
  EXPECT_EQ(host.calls,
            QStringList({"HideSplash", "LoadProgramSettings", "InitMainWindow", "ShowMainWindow", "ApplyWindowMode 1 0",
                         "LoadWarnings", "LoadStoredProducts", "main timer on", "national timer on",
                         "tropical timer on", "UnloadSplash"}));
  // None of the settings here leaves map uploads on.
  EXPECT_FALSE(gMapUploadEnabled);
}

}  // namespace

#include "startup.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <exception>

#include "platform/file_roads.h"
#include "platform/program_folder.h"
#include "platform/servers.h"
#include "shell/frame_hold.h"
#include "shell/log.h"
#include "shell/program_state.h"
#include "shell/reg_settings.h"
#include "shell/settings_schema.h"
#include "shell/system_routines.h"
#include "shell/tasks.h"
#include "version.h"

bool gMapUploadEnabled = false;

namespace {

void DeleteMatching(const QString& folder, const QString& pattern) {
  QDir dir(platform::programPath(folder));
  for (const QString& f : dir.entryList({pattern}, QDir::Files)) dir.remove(f);
}

void EmptyFolder(const QString& folder) { DeleteMatching(folder, QStringLiteral("*")); }

}  // namespace

void SweepLeftovers() {
  for (const char* folder :
       {"", "Incoming", "warnings", "temp", "archive", "bookmarks", "national", "tropical", "hourly", "Maps"})
    platform::sweepAside(platform::programPath(QLatin1String(folder)));
  QFile::remove(config_file::TempConfigPath());
  const QDir temp(platform::programPath(QStringLiteral("temp")));
  for (const QFileInfo& work : temp.entryInfoList(QDir::Files))
    if (work.size() == 0 && !work.isSymLink()) QFile::remove(work.filePath());
}

int StartupSequence::VersionNumber() { return kVersionMajor * 1000 + kVersionMinor * 100 + kVersionRevision; }

QString StartupSequence::RegistryErrorText(const QString& storePath, platform::StoreTrouble trouble,
                                           const QString& detail) {
  QString cause;
  switch (trouble) {
    case platform::StoreTrouble::ReadOnly:
      cause = QStringLiteral("it or its folder may not be written");
      break;
    case platform::StoreTrouble::Unreadable:
      cause = QStringLiteral("it or its folder may not be read");
      break;
    case platform::StoreTrouble::CannotOpen:
      cause = QStringLiteral("it cannot be opened as a settings file");
      break;
    default:
      cause = QStringLiteral("it cannot be written");
      break;
  }
  if (!detail.isEmpty()) cause += QStringLiteral(" (") + detail + QLatin1Char(')');
  return QStringLiteral("Galecrest cannot keep its settings in its settings file ") + storePath +
         QStringLiteral(": ") + cause +
         QStringLiteral(
             ".\r\n"
             "Make sure that you may read and write that file and its folder, or start Galecrest with "
             "GALECREST_REGISTRY naming a settings file that you may; or write to our support staff.\r\n"
             "Support: ") +
         platform::serverAddress(platform::kSupportAddress);
}

QString StartupSequence::StoreInUseText(const QString& storePath) {
  return QStringLiteral("Galecrest is waiting: the settings store is in use by another program (") + storePath +
         QStringLiteral("). The start goes on once that program lets it go.");
}

QString StartupSequence::CorruptConfigurationText() {
  return QStringLiteral(
      "You have corrupted your galecrest.cfg file. Please delete this file and re-install the software to repair "
      "this file");
}

QString StartupSequence::UnreadableConfigurationText(platform::ReadFailure failure) {
  return platform::cannotReadText(QStringLiteral("galecrest.cfg"), failure) +
         QStringLiteral(". Galecrest keeps your locations and e-mail recipients in it and cannot start without it: ") +
         QDir::toNativeSeparators(config_file::ConfigPath());
}

QString StartupSequence::FolderNotWritableText(const QString& folder) {
  return QStringLiteral("Galecrest cannot write to its program folder ") + folder +
         QStringLiteral(
             ". Make sure the folder can be created and written, or start Galecrest with GALECREST_HOME "
             "set to a folder that can.");
}

QString StartupSequence::LockUnavailableText(const QString& failure, platform::FileLock::Trouble trouble) {
  const QString start = QStringLiteral("Galecrest cannot take its lock file ") + failure +
                        QStringLiteral(". The lock keeps a second copy from starting on the same folder");
  switch (trouble) {
    case platform::FileLock::Trouble::NoRight:
      return start + QStringLiteral(
                         "; the lock file belongs to another user, whose copy of Galecrest may be running on this "
                         "folder. Start Galecrest with GALECREST_HOME set to a folder of your own.");
    case platform::FileLock::Trouble::NameTaken:
      return start + QStringLiteral(
                         "; another program keeps changing what is at its name, or holds the folder locked. End "
                         "that program, or start Galecrest with GALECREST_HOME set to another folder.");
    case platform::FileLock::Trouble::None:
    case platform::FileLock::Trouble::Folder:
      break;
  }
  return start + QStringLiteral(
                     ". Make sure the program folder can be written, or start Galecrest with GALECREST_HOME set to "
                     "a folder that can.");
}

void StartupSequence::SplashInitialisation() {
  gRequestTimeout = 60;
  QDir().mkpath(platform::programPath(QStringLiteral("Incoming")));
  host_.CreateSplash();
  configuration_ = host_.LoadConfiguration();
  // The national and tropical text products stay: those still valid are
  // not new again, and the ordered start-up deletes the expired ones.
  DeleteMatching(QStringLiteral("national"), QStringLiteral("*.gif"));
  DeleteMatching(QStringLiteral("national"), QStringLiteral("*.png"));
  DeleteMatching(QStringLiteral("hourly"), QStringLiteral("*.TXT"));
  host_.SetFlashInterval();
  host_.SelectPrinter(setting::Get(settings_, setting::Printer));
}

StartupSequence::Outcome StartupSequence::Main() {
  // A second copy ends before it touches any file or setting of the first.
  switch (host_.AcquireSingleCopy()) {
    case StartupHost::SingleCopy::Acquired:
      break;
    case StartupHost::SingleCopy::OtherCopyRunning:
      return Outcome::EndSilently;
    case StartupHost::SingleCopy::FolderNotWritable:
      host_.ShowMessage(FolderNotWritableText(platform::programFolder()), QStringLiteral("Galecrest Critical Error"));
      return Outcome::End;
    case StartupHost::SingleCopy::LockUnavailable:
      host_.ShowMessage(LockUnavailableText(host_.LockFailure(), host_.LockTrouble()),
                        QStringLiteral("Galecrest Critical Error"));
      return Outcome::End;
  }
  SweepLeftovers();
  gExiting = false;
  GetWindowsVersion();
  host_.InstallShippedData();
  // The settings are read first.  While another program holds the store
  // so that it cannot be read, the start waits for it, saying so: without
  // its settings it would take the defaults for them (and run the first-run
  // wizard again).
  if (settings_.ReadStore() == platform::StoreTrouble::Busy) {
    QElapsedTimer waited;
    waited.start();
    const bool goOn = host_.WaitForSettingsStore(StoreInUseText(settings_.StorePath()), [this] {
      return settings_.ReadStore() != platform::StoreTrouble::Busy;
    });
    storeWaitMs_ = std::max<qint64>(1, waited.elapsed());
    if (!goOn) return Outcome::End;
  }
  SplashInitialisation();
  if (configuration_ != config_file::ReadOutcome::Read) {
    const platform::ReadFailure why = host_.ConfigurationReadFailure();
    const bool unreadable =
        configuration_ == config_file::ReadOutcome::Unreadable && why != platform::ReadFailure::None;
    host_.ShowMessage(unreadable ? UnreadableConfigurationText(why) : CorruptConfigurationText(),
                      QStringLiteral("Galecrest Critical Error"));
    // A damaged file goes aside, where nothing overwrites it; the next start
    // begins with the shipped file.
    if (configuration_ == config_file::ReadOutcome::Damaged) {
      const QString aside = config_file::SetDamagedFileAside(config_file::ConfigPath());
      LogEvent(QStringLiteral("Startup"), 1,
               aside.isEmpty() ? QStringLiteral("galecrest.cfg is damaged and could not be set aside")
                               : QStringLiteral("galecrest.cfg is damaged; kept as ") + aside);
    }
    return Outcome::End;
  }

  const int version = VersionNumber();
  bool numeric = false;
  const int previous = setting::Get(settings_, setting::Version).trimmed().toInt(&numeric);
  // The first start of a new version writes it; every start makes sure
  // that the store can be written at all.  A store that another program
  // holds, or on a full disk, keeps the version until it can take it, and
  // the start goes on; one that cannot be opened, read or written ends it.
  platform::StoreTrouble trouble = platform::StoreTrouble::None;
  QString troubleDetail;
  if (!numeric || previous != version) {
    if (!setting::Save(settings_, setting::Version, QString::number(version))) {
      trouble = settings_.LastTrouble();
      troubleDetail = settings_.LastTroubleDetail();
    }
  } else {
    trouble = settings_.CheckWritable(&troubleDetail);
  }
  if (trouble == platform::StoreTrouble::ReadOnly || trouble == platform::StoreTrouble::Unreadable ||
      trouble == platform::StoreTrouble::CannotOpen) {
    host_.ShowMessage(RegistryErrorText(settings_.StorePath(), trouble, troubleDetail),
                      QStringLiteral("Galecrest Configuration Error"));
    return Outcome::End;
  }
  if (!settings_.UnsavedText().isEmpty()) host_.SaySettingsStore(settings_.UnsavedText());
  if (!setting::IsOne(settings_, setting::AppInfo)) {
    if (!host_.RunFirstRunWizard()) return Outcome::End;
  }
  host_.ShowOwner(setting::Get(settings_, setting::Name));
  // What the last run's end could not save it logged, and the log starts anew: said again below.
  const CRegSettings::NotSaved notSavedAtLastEnd =
      CRegSettings::NotSavedAtLastEnd(platform::readLog(LogFilePath()).value_or(QByteArray()));
  QFile::remove(platform::programPath(QStringLiteral("galecrest.log")));
  // The new log says what the start met of the settings store.
  if (storeWaitMs_ > 0)
    LogEvent(QStringLiteral("Startup"), 1,
             QStringLiteral("The start waited %1 s for the settings store, which was in use by another program: %2")
                 .arg(double(storeWaitMs_) / 1000.0, 0, 'f', 1)
                 .arg(settings_.StorePath()));
  settings_.LogUnsaved();
  settings_.SayNotSavedAtLastEnd(notSavedAtLastEnd);
  if (numeric && previous < version) {
    EmptyFolder(QStringLiteral("Incoming"));
    EmptyFolder(QStringLiteral("warnings"));
  }
  host_.ProcessEvents();
  host_.ShowSplash();
  return Outcome::Continue;
}

void StartupSequence::OrderedStartup(std::function<void()> done) {
  StartupHost::ProgramSettings program;
  // A step that waits for an answer (a box of a window it opens) lets the
  // event loop run, and the exit road with it: once the end has begun no
  // further step runs.
  bool ended = false;
  auto step = [&ended](const std::function<void()>& run) {
    if (ended) return;
    run();
    ended = ProgramEnding();
  };
  try {
    step([&] {
      host_.HideSplash();
      program = host_.LoadProgramSettings();
    });
    for (const char* folder : {"temp", "archive", "bookmarks"})
      QDir().mkpath(platform::programPath(QLatin1String(folder)));
    step([&] { host_.InitMainWindow(); });
    step([&] { host_.ShowMainWindow(); });
    if (setting::IsOne(settings_, setting::RapidcastAuto)) step([&] { host_.OpenRapidcast(); });
    gMapUploadEnabled = setting::IsOne(settings_, setting::WWAFTP);
    if (setting::IsTrue(settings_, setting::MapStartup)) step([&] { host_.OpenMap(); });
    if (setting::IsZero(settings_, setting::openmessage))
      step([&] {
        host_.ShowOneTimeMessage(
            QStringLiteral("To begin...click the SETUP menu to customize and configure Galecrest for your needs."),
            setting::openmessage);
      });
    for (int panel = 0; panel < 2; ++panel)
      if (!ended && host_.PanelHasLocation(panel)) step([&] { host_.RefreshPanel(panel); });
    step([&] { host_.ApplyWindowMode(program.minimised, program.tray); });
  } catch (const std::exception& e) {
    LogEvent(QStringLiteral("Startup"), 1, QString::fromLocal8Bit(e.what()));
    Finish();
    if (done) done();
    return;
  }
  if (ended) {
    host_.UnloadSplash();
    return;
  }
  // Nothing that follows keeps the windows from painting first.
  host_.WhenWindowsPainted([this, check = program.checkAtStartup, done = std::move(done)] {
    if (ProgramEnding()) {
      host_.UnloadSplash();
      return;
    }
    AfterPaint(check);
    Finish();
    if (done) done();
  });
}

void StartupSequence::AfterPaint(bool checkAtStartup) {
  try {
    host_.LoadWarnings();
    // A refusal on the way (a computer east of UTC), or the session ending
    // while its message waited, has started the exit road: nothing more is
    // started.
    if (!ProgramEnding()) {
      host_.LoadStoredProducts();
      if (checkAtStartup) host_.GetWarnings();
      if (setting::IsOne(settings_, setting::EMWINAuto)) host_.OpenEmwinAndStart();
    }
  } catch (const std::exception& e) {
    LogEvent(QStringLiteral("Startup"), 1, QString::fromLocal8Bit(e.what()));
  }
}

void StartupSequence::Finish() {
  // The timers start only now that the settings are loaded, and each only
  // once no run holds it (the first check keeps the main timer until it ends).
  if (!ProgramEnding()) StartTimers(FramePart::MainTimer | FramePart::NationalTimer | FramePart::TropicalTimer);
  host_.UnloadSplash();
}

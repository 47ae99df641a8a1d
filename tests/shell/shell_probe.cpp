// A second process on the same settings store, log and configuration file, for the tests.
//   shell_probe get <section> <key> <default>
//   shell_probe set <section> <key> <value>
//   shell_probe write-many <section> <key> <count>   (rewrites one value count times)
//   shell_probe read-many <section> <key> <count>    (prints each distinct value read)
//   shell_probe log <count> <tag>                    (writes count error entries)
//   shell_probe append-log <count> <tag>             (appends count entries, as the upload program does)
//   shell_probe save-window                          (the program settings window's "Save and Exit",
//                                                     nine of its values changed; prints "saved")
//   shell_probe save-window-kept                     (the same while another program holds a write
//                                                     lock on the store: prints "kept", lets go and
//                                                     prints "saved" once the try again wrote them)
//   shell_probe lock <path> <go>                     (when the file go is there, takes the lock at path
//                                                     without waiting; prints "held", "refused" or
//                                                     "unavailable: <why>", and holds it until stdin ends)
#include <QCoreApplication>
#include <QFile>
#include <QTextStream>
#include <QTimer>

#include <cstdio>
#include <memory>
#include <thread>

#include "platform/file_roads.h"

#include "shell/config_file.h"
#include "shell/log.h"
#include "shell/program_settings.h"
#include "shell/reg_settings.h"
#include "support/store_holder.h"

namespace {

// The settings window as loaded, nine of its values then changed.
std::unique_ptr<ProgramSettingsForm> ChangedWindow(CRegSettings& settings) {
  auto form = std::make_unique<ProgramSettingsForm>();
  form->Load(settings);
  for (auto [box, text] : {std::pair{&form->txtTimer, "5"}, std::pair{&form->txtSPCTime, "20"},
                           std::pair{&form->txtTPCTime, "45"}, std::pair{&form->txtCrawlerSpeed, "40"}})
    box->SetText(QString::fromLatin1(text));
  form->txtCrawlerTime = QStringLiteral("10");
  form->chkSPCLocal = 1;
  form->chkCurrCondInet = 1;
  form->txtProxy = QStringLiteral("proxy.example.org");
  form->txtProxyPort = QStringLiteral("8080");
  return form;
}

}  // namespace

int main(int argc, char* argv[]) {
  QCoreApplication app(argc, argv);
  const QStringList a = app.arguments();
  QTextStream out(stdout);
  if (a.size() < 2) return 2;
  CRegSettings settings;
  // Another process on the store, as the upload program: it waits for a lock as long as it takes.
  settings.SetLockWait(15000);
  const QString cmd = a.value(1);
  if (cmd == "get" && a.size() == 5) {
    out << settings.GetSetting(a[2], a[3], a[4]);
    return 0;
  }
  if (cmd == "set" && a.size() == 5) return settings.SaveSetting(a[2], a[3], a[4]) ? 0 : 1;
  if (cmd == "write-many" && a.size() == 5) {
    for (int i = 1; i <= a[4].toInt(); ++i)
      if (!settings.SaveSetting(a[2], a[3], QString::number(i))) return 1;
    return 0;
  }
  if (cmd == "read-many" && a.size() == 5) {
    QString last;
    for (int i = 0; i < a[4].toInt(); ++i) {
      const QString v = settings.GetSetting(a[2], a[3], "default");
      if (v != last) out << v << "\n";
      last = v;
    }
    return 0;
  }
  if (cmd == "save-window" && a.size() == 2) {
    settings.SetLockWait(platform::Registry::kLockWaitMs);
    ChangedWindow(settings)->Save(settings);
    out << (settings.LastTrouble() == platform::StoreTrouble::None ? "saved\n" : "not saved\n");
    return 0;
  }
  if (cmd == "save-window-kept" && a.size() == 2) {
    // As the program's window saves: waiting a moment at most.
    settings.SetLockWait(platform::Registry::kLockWaitMs);
    const std::unique_ptr<ProgramSettingsForm> window = ChangedWindow(settings);
    {
      // Another program's connection, through SQLite's own file layer.
      testing_support::StoreHolder other(settings.StorePath(), testing_support::StoreHolder::Writing, 120000, "unix");
      if (!other.holding()) return 1;
      window->Save(settings);
      if (settings.LastTrouble() != platform::StoreTrouble::Busy) return 1;
      out << "kept\n";
      out.flush();
    }
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &app, [&] {
      if (settings.LastTrouble() == platform::StoreTrouble::None) app.quit();
    });
    poll.start(50);
    app.exec();
    out << "saved\n";
    return 0;
  }
  if (cmd == "log" && a.size() == 4) {
    for (int i = 1; i <= a[2].toInt(); ++i) LogEvent(a[3], i, QStringLiteral("entry %1").arg(i));
    return 0;
  }
  if (cmd == "append-log" && a.size() == 4) {
    for (int i = 1; i <= a[2].toInt(); ++i) {
      const QString line = QStringLiteral("Map Upload Error: %1 : %2").arg(i).arg(a[3]);
      AppendLogEntry(a[3], line, ("Date/Time: 03:07 PM 5/7/12\r\n" + line + "\r\n").toUtf8());
    }
    return 0;
  }
  if (cmd == "lock" && a.size() == 4) {
    // Ready, then as close to the other takers as the go file allows.
    std::printf("ready\n");
    std::fflush(stdout);
    while (!QFile::exists(a[3])) std::this_thread::yield();
    platform::FileLock lock(a[2], platform::FileLock::Wait::DontBlock);
    if (lock.locked())
      std::printf("held\n");
    else if (lock.unavailable())
      std::printf("unavailable: %s\n", qPrintable(lock.failure()));
    else
      std::printf("refused\n");
    std::fflush(stdout);
    while (std::getchar() != EOF) {
    }
    return 0;
  }
  if (cmd == "write-config-loop" && a.size() == 3) {
    // Two location sets that differ in every section, written in turn.
    LocationSet one{{"KOUN"}, {"1"}, {"OK"}, {"1"}, {"OKC027", "OKZ025"}, {}};
    LocationSet two{{"KTSA", "KLWX"}, {"2", "1"}, {"OK", "VA"}, {"2", "1"}, {"OKC143"}, {"ANZ530"}};
    for (int i = 0; i < a[2].toInt(); ++i) {
      const bool odd = i % 2;
      if (!config_file::WriteSettings(config_file::ConfigPath(), config_file::TempConfigPath(), odd ? two : one, {},
                                      odd ? QStringList{"a@example.org,0,0,0,0,0"} : QStringList{}, 0, settings))
        return 1;
    }
    return 0;
  }
  return 2;
}

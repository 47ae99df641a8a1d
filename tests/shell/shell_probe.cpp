// A second process on the same settings store, log and configuration file, for the tests.
//   shell_probe get <section> <key> <default>
//   shell_probe set <section> <key> <value>
//   shell_probe write-many <section> <key> <count>   (rewrites one value count times)
//   shell_probe read-many <section> <key> <count>    (prints each distinct value read)
//   shell_probe log <count> <tag>                    (writes count error entries)
//   shell_probe append-log <count> <tag>             (appends count entries, as the upload program does)
//   shell_probe lock <path> <go>                     (when the file go is there, takes the lock at path
//                                                     without waiting; prints "held", "refused" or
//                                                     "unavailable: <why>", and holds it until stdin ends)
#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

#include <cstdio>
#include <thread>

#include "platform/file_roads.h"

#include "shell/config_file.h"
#include "shell/log.h"
#include "shell/reg_settings.h"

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

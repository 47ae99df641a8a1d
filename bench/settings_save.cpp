// What a settings window's save costs: "Save and Exit" of the program
// settings window (its nineteen values), each save changing nine of them,
// on a settings store in a scratch folder, as the program keeps it.  For
// each save: its wall time and the fdatasync and fsync calls it made (the
// calls are counted in this process, on their way to the C library).
//   bench_settings_save [--folder DIR] [saves]
// The store is made in DIR (default: TMPDIR, else /tmp): give a folder on
// the disk the settings would be on.  The last line gives the median save.
// Goal: one transaction per save (at most 5 syncs, the folder's after the
// journal's deletion among them), and at most 5 ms.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <vector>

#include "folder_arg.h"

#include "platform/registry.h"
#include "shell/program_settings.h"
#include "shell/reg_settings.h"

namespace {
std::atomic<int> gSyncs{0};
}  // namespace

// SQLite's syncs reach the C library through here.
extern "C" int fdatasync(int fd) {
  using Fn = int (*)(int);
  static const auto real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "fdatasync"));
  ++gSyncs;
  return real(fd);
}
extern "C" int fsync(int fd) {
  using Fn = int (*)(int);
  static const auto real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "fsync"));
  ++gSyncs;
  return real(fd);
}

int main(int argc, char* argv[]) {
  QCoreApplication app(argc, argv);
  QStringList args = app.arguments().mid(1);
  const QString folder = TakeFolderArg(args);
  const int saves = args.isEmpty() ? 40 : std::max(1, args[0].toInt());
  QTemporaryDir scratch(folder + QStringLiteral("/bench_settings_save-XXXXXX"));
  if (!scratch.isValid()) {
    std::fprintf(stderr, "no scratch folder in %s\n", qPrintable(folder));
    return 1;
  }
  platform::Registry registry(scratch.path() + QStringLiteral("/registry.sqlite"));
  CRegSettings settings(QStringLiteral("Galecrest"), &registry);
  {  // every value stored once, as after the first save
    ProgramSettingsForm form;
    form.Load(settings);
    form.Save(settings);
  }
  std::vector<double> times;
  std::vector<int> syncs;
  for (int i = 0; i < saves; ++i) {
    ProgramSettingsForm form;
    form.Load(settings);
    // Nine values changed, back and forth.
    const bool odd = i % 2 == 0;
    form.txtTimer.SetText(odd ? QStringLiteral("5") : QStringLiteral("1"));
    form.txtSPCTime.SetText(odd ? QStringLiteral("20") : QStringLiteral("15"));
    form.txtTPCTime.SetText(odd ? QStringLiteral("45") : QStringLiteral("30"));
    form.txtCrawlerSpeed.SetText(odd ? QStringLiteral("40") : QStringLiteral("50"));
    form.txtCrawlerTime = odd ? QStringLiteral("10") : QStringLiteral("5");
    form.chkStartup = odd ? 1 : 0;
    form.chkCurrCondInet = odd ? 1 : 0;
    form.txtProxy = odd ? QStringLiteral("proxy.example.org") : QString();
    form.txtProxyPort = odd ? QStringLiteral("8080") : QString();
    const int before = gSyncs;
    QElapsedTimer timer;
    timer.start();
    form.Save(settings);
    times.push_back(double(timer.nsecsElapsed()) / 1e6);
    syncs.push_back(gSyncs - before);
    std::printf("save %d: %.2f ms, %d syncs\n", i + 1, times.back(), syncs.back());
  }
  std::sort(times.begin(), times.end());
  std::sort(syncs.begin(), syncs.end());
  std::printf("median save of nine changed values: %.2f ms, %d syncs\n", times[times.size() / 2],
              syncs[syncs.size() / 2]);
  return 0;
}

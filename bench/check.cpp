// One full warning check over the bundles of every office that has products
// in the folder, served by the standalone product server; then the intake
// alone over the same products.
//   bench_check [--folder DIR] [products folder] [rounds]
// Prints the check's CPU time, wall time and the process's peak memory, and
// the intake's products per second.  The user watches every code the
// products name, so that every product is stored, cut into parts and listed.
// The program folder is a scratch folder in DIR (default: TMPDIR, else
// /tmp): give a folder on the disk the program's folder would be on.  The
// last line is the figure: the median check's CPU and wall time.
// Goals: a check at most 200 ms of CPU time and 400 ms of wall time, 80 MB.
#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "folder_arg.h"
#include "served_products.h"

#include "config/alarm_table.h"
#include "platform/clock.h"
#include "platform/program_folder.h"
#include "shell/program_state.h"
#include "shell/tasks.h"
#include "warnings/product_intake.h"
#include "warnings/warning_check.h"
#include "warnings/warning_lists.h"
#include "warnings/warnings_store.h"

namespace {

using Steady = std::chrono::steady_clock;

// User and system CPU time of the process so far.
struct Cpu {
  double user = 0, system = 0;
  double total() const { return user + system; }
};
Cpu CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return {double(usage.ru_utime.tv_sec) + double(usage.ru_utime.tv_usec) / 1e6,
          double(usage.ru_stime.tv_sec) + double(usage.ru_stime.tv_usec) / 1e6};
}

}  // namespace

int main(int argc, char* argv[]) {
  QCoreApplication app(argc, argv);
  QStringList args = app.arguments().mid(1);
  const QString folder = TakeFolderArg(args);
  const QString products = !args.isEmpty() ? args[0] : QStringLiteral(GALECREST_DEFAULT_PRODUCTS);
  const int rounds = args.size() > 1 ? std::max(1, args[1].toInt()) : 5;
  QTemporaryDir home(folder + QStringLiteral("/bench_check-XXXXXX"));
  if (!UseScratchProgram(home, folder)) return 1;

  // The server, as its own process.
  QProcess server;
  const std::optional<QStringList> served = ServeProducts(server, products);
  if (!served) {
    std::fprintf(stderr, "the product server did not start\n");
    return 1;
  }
  const QStringList& offices = *served;
  gLocationSet.offices = offices;
  WatchEverything(products);
  std::printf("%lld offices, %lld county and zone codes, %lld marine codes\n", qint64(offices.size()),
              qint64(gLocationSet.countyCodes.size()), qint64(gLocationSet.marineCodes.size()));

  // Full checks into an empty program folder: clock file, every bundle,
  // every product.  The first round also pays for what the program does
  // once (reading the county and zone tables); the machine's noise is
  // best seen past in the fastest round.
  WarningTransferControl inet;
  ProductCatalogue catalogue;
  catalogue.Load(platform::programPath(QStringLiteral("galecrest.ini")));
  const long peakBefore = PeakKilobytes();
  double bestCpu = 1e9, bestWall = 1e9, bestIntake = 1e9, firstCpu = 0, firstWall = 0;
  Cpu bestSplit;
  std::vector<double> cpus, walls;
  qint64 listed = 0, storedFiles = 0, members = 0;
  int rows = 0;
  for (int round = 0; round < rounds; ++round) {
    QDir(WarningsFolder()).removeRecursively();
    QDir(IncomingFolder()).removeRecursively();
    ActiveWarningList.clear();
    const Cpu cpu0 = CpuSeconds();
    const auto wall0 = Steady::now();
    if (Run(RunWarningCheck(inet)) != CheckEnd::Finished) {
      std::fprintf(stderr, "the check ended early\n");
      return 1;
    }
    const Cpu cpu1 = CpuSeconds();
    const double cpu = cpu1.total() - cpu0.total();
    const double wall = std::chrono::duration<double>(Steady::now() - wall0).count();
    if (round == 0) {
      firstCpu = cpu;
      firstWall = wall;
    }
    if (cpu < bestCpu) {
      bestCpu = cpu;
      bestSplit = {cpu1.user - cpu0.user, cpu1.system - cpu0.system};
    }
    bestWall = std::min(bestWall, wall);
    cpus.push_back(cpu);
    walls.push_back(wall);
    listed = qint64(ActiveWarningList.size());
    storedFiles = QDir(WarningsFolder()).entryList(QDir::Files).size();

    // The intake alone: every catalogue row of every office again, from
    // the members in Incoming/, into an empty store.
    QDir(WarningsFolder()).removeRecursively();
    CheckRun run;
    run.utcNow = CurrentUtcStamp();
    ProductIntake intake(ProductSource::Bundles, run, LiveAlarmTable(), gLocationSet);
    rows = 0;
    const auto intake0 = Steady::now();
    for (const QString& office : offices) {
      int next = catalogue.Section(office) + 1;
      CatalogueLine line;
      std::vector<WalkRow> walk;
      for (int j = 0; j <= 20; ++j) {
        if (j != 4) line = ParseCatalogueLine(catalogue.Line(next++).value_or(QString()));
        walk.push_back({j, line});
        ++rows;
      }
      Run(intake.FetchOffice(
          office, std::move(walk), [] { return false; }, [] { return false; }, [](int) {}));
    }
    for (size_t r = 0; r < intake.FetchedCount(); ++r) Run(intake.TakeIn(r));
    run.durable.flush();
    bestIntake = std::min(bestIntake, std::chrono::duration<double>(Steady::now() - intake0).count());
    members = QDir(IncomingFolder()).entryList({QStringLiteral("*.txt")}, QDir::Files).size();
    IncomingWarningList.clear();
  }
  std::printf("check: %lld rows listed, %lld files stored, %d rounds\n", listed, storedFiles, rounds);
  std::printf("check: first round %.0f ms CPU, %.0f ms wall\n", firstCpu * 1000, firstWall * 1000);
  std::printf("check: fastest %.0f ms CPU (%.0f user, %.0f system), %.0f ms wall   goal: under 200 ms CPU\n",
              bestCpu * 1000, bestSplit.user * 1000, bestSplit.system * 1000, bestWall * 1000);
  std::printf("memory: peak %.1f MB (%.1f MB before the first check)   goal: under 80 MB\n", PeakKilobytes() / 1024.0,
              peakBefore / 1024.0);
  std::printf("intake: %lld products of %d catalogue rows, fastest %.0f ms, %.0f products per second\n", members, rows,
              bestIntake * 1000, members / bestIntake);

  auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
  };
  server.terminate();
  server.waitForFinished(10000);
  std::printf("check in %s: median %.0f ms CPU, %.0f ms wall of %d rounds   goal: <= 200 ms CPU, <= 400 ms wall\n",
              qPrintable(folder), median(cpus) * 1000, median(walls) * 1000, rounds);
  return 0;
}

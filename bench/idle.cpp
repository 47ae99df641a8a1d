// What an idle program pays for the warnings it has stored: the scheduled
// warning checks of a program whose servers do not answer (the check then
// ends on its closing steps: the end-of-run rebuild, the grid, the storm
// reports), with the warnings grid on the (offscreen) screen, once with a
// store of 8,000 listed warnings, once with the same store each check right
// after the program itself wrote a part file into it (as a check that
// stored a product, or whose rebuild deleted an expired part, comes within
// two seconds of that change), and once with an empty store.
//   bench_idle [--folder DIR] [--checks N] [--rows N] [--reports N] [products folder]
// The store is made of the real products of the folder: one full check
// against the standalone product server, whose parts are then copied under
// further part names until the reload at start-up lists --rows of them,
// and its storm reports (the stored "*LSR*.TXT" files, products and parts
// alike) likewise until the store holds --reports of them (default: those
// the check stored); the panel shows those that concern the user.
// The program folder is a scratch folder in DIR (default: TMPDIR, else
// /tmp).  Before the checks the store is left alone for three seconds, as an
// idle program's store is between its checks.  The third line from the end
// gives the wall time from the start's reload of the store to the grid's
// first rows on the screen.  The last two lines are the figures: CPU (user
// and system) per check with the store and without, and their ratio, and CPU per check right after the
// program's own write with what it costs more than the idle check (the
// one new part taken in).  Goals: a ratio of at most 1.2, and that cost
// the same whatever the store's size (--rows); under callgrind the counts
// below tell it exactly.  Under callgrind the
// checks alone are counted, each kind in a dump of its own (1: the store,
// 2: right after the program's own write, 3: the empty store):
//   valgrind --tool=callgrind --collect-atstart=no bench_idle --checks 10 --folder DIR
// then "callgrind_annotate callgrind.out.<pid>.2 | head -20" gives the
// instructions of those checks.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMainWindow>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_TOGGLE_COLLECT
#define CALLGRIND_DUMP_STATS_AT(name)
#endif

#include "grid_window.h"
#include "served_products.h"

#include "platform/file_roads.h"
#include "platform/program_folder.h"
#include "platform/system_info.h"
#include "shell/program_state.h"
#include "shell/windows/main_window.h"
#include "warnings/active_warnings_model.h"
#include "warnings/time_stamps.h"
#include "warnings/warning_check.h"
#include "warnings/warning_lists.h"
#include "warnings/warning_reload.h"
#include "warnings/warnings_store.h"

namespace {

// The products of the folder stored by one full check against the product
// server; false when the server did not start.
bool StoreRealProducts(const QString& products) {
  QProcess server;
  const std::optional<QStringList> offices = ServeProducts(server, products);
  if (!offices) return false;
  gLocationSet.offices = *offices;
  WatchEverything(products);
  WarningTransferControl inet;
  const bool checked = Run(RunWarningCheck(inet)) == CheckEnd::Finished;
  server.terminate();
  server.waitForFinished(10000);
  return checked;
}

// Copies of the listed parts under further part names ("..._c7.TXT" is a
// part name too) until the store holds at least rows listed parts.
void CopyParts(int rows) {
  QStringList listed;
  for (const WarningRow& row : ActiveWarningList) listed << row.Filename;
  if (listed.isEmpty()) return;
  int have = int(listed.size());
  for (int n = 1; have < rows; ++n)
    for (const QString& file : listed) {
      if (have >= rows) break;
      const QString copy = file.left(file.size() - 4) + QStringLiteral("_c%1.TXT").arg(n);
      if (QFile::copy(file, copy)) ++have;
    }
}

// Copies of the stored storm reports under further part names until the
// store holds at least reports of them.
void CopyReports(int reports) {
  const QDir dir(WarningsFolder());
  const QStringList stored = dir.entryList({QStringLiteral("*LSR*.TXT")}, QDir::Files, QDir::Name);
  if (stored.isEmpty()) return;
  int have = int(stored.size());
  for (int n = 1; have < reports; ++n)
    for (const QString& name : stored) {
      if (have >= reports) break;
      const QString copy = name.left(name.size() - 4) + QStringLiteral("_r%1.TXT").arg(n);
      if (QFile::copy(dir.filePath(name), dir.filePath(copy))) ++have;
    }
}

// An idle program's store has not changed for a while when the next
// scheduled check comes (a minute): waits until warnings/ was last changed
// three seconds ago.
void LetTheStoreSettle() {
  const QByteArray folder = QFile::encodeName(WarningsFolder());
  auto ms = [](const timespec& t) { return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000; };
  for (;;) {
    struct stat info {};
    if (::stat(folder.constData(), &info) != 0) return;
    const qint64 age = QDateTime::currentMSecsSinceEpoch() - std::max(ms(info.st_mtim), ms(info.st_ctim));
    if (age > 3000) return;
    QThread::msleep(unsigned(3000 - age + 10));
  }
}

// CPU per scheduled check, over checks checks after one that is not
// counted, each right after the program's own write of a part file when
// written is given (a copy of a stored part under a new part name).
double CpuPerCheck(WarningTransferControl& inet, int checks, const QByteArray* written = nullptr) {
  LetTheStoreSettle();
  Run(RunWarningCheck(inet));
  Settle();
  double cpu = 0;
  for (int i = 0; i < checks; ++i) {
    if (written) {
      platform::DeferredSync durable;
      WriteStoreFile(QStringLiteral("%1/209912312359BENBEN%2.TXT").arg(WarningsFolder()).arg(i + 1), *written, durable);
    }
    const double start = ProcessCpuSeconds();
    CALLGRIND_TOGGLE_COLLECT;
    Run(RunWarningCheck(inet));
    Settle();
    CALLGRIND_TOGGLE_COLLECT;
    cpu += ProcessCpuSeconds() - start;
  }
  return cpu / checks;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QString folder = QDir::tempPath();
  QString products = QStringLiteral(GALECREST_DEFAULT_PRODUCTS);
  int checks = 100, rows = 8000, reports = 0;  // a check costs about 10 ms: fewer drown in the noise
  const QStringList args = app.arguments().mid(1);
  for (qsizetype i = 0; i < args.size(); ++i) {
    const bool valued = i + 1 < args.size();
    if (args[i] == QLatin1String("--folder") && valued)
      folder = args[++i];
    else if (args[i] == QLatin1String("--checks") && valued)
      checks = std::max(1, args[++i].toInt());
    else if (args[i] == QLatin1String("--rows") && valued)
      rows = std::max(1, args[++i].toInt());
    else if (args[i] == QLatin1String("--reports") && valued)
      reports = std::max(0, args[++i].toInt());
    else
      products = args[i];
  }
  QTemporaryDir home(folder + QStringLiteral("/bench_idle-XXXXXX"));
  if (!UseScratchProgram(home, folder)) return 1;
  platform::setInternetConnectedOverride(true);  // connected, but the servers do not answer

  // The grid on the screen, as the Bulletins tab shows it.
  QMainWindow window;
  ShowWarningsGrid(window);

  // The store.
  if (!StoreRealProducts(products)) {
    std::fprintf(stderr, "the product server did not start or the check failed\n");
    return 1;
  }
  CopyParts(rows);
  CopyReports(reports);
  ActiveWarningsModel::Instance().Replace({});
  Settle();
  const std::optional<double> shown = SecondsToListedRows([] { ReloadStoredWarnings(); });
  Settle();
  const qsizetype listed = qsizetype(ActiveWarningList.size());
  const qsizetype files = QDir(WarningsFolder()).entryList(QDir::Files).size();
  const qsizetype shownReports = CurrentStormReports(CurrentUtcStamp()).size();

  SilenceServers();

  WarningTransferControl inet;
  const double full = CpuPerCheck(inet, checks);
  CALLGRIND_DUMP_STATS_AT("checks of the store");
  const std::optional<QByteArray> part =
      ActiveWarningList.empty() ? std::nullopt : platform::readWholeFile(ActiveWarningList.front().Filename);
  const double written = part ? CpuPerCheck(inet, checks, &*part) : 0;
  CALLGRIND_DUMP_STATS_AT("checks right after the program's own write");
  const qsizetype stillListed = qsizetype(ActiveWarningList.size());

  // The same with an empty store: the rows go at the next check.
  QDir(WarningsFolder()).removeRecursively();
  QDir().mkpath(WarningsFolder());
  const double empty = CpuPerCheck(inet, checks);
  CALLGRIND_DUMP_STATS_AT("checks of the empty store");

  std::printf(
      "store: %lld files, %lld warnings listed (%lld after the checks), %lld after emptying it, %lld storm reports "
      "shown\n",
      qint64(files), qint64(listed), qint64(stillListed), qint64(ActiveWarningList.size()), qint64(shownReports));
  if (shown) std::printf("start: the first listed rows on the screen %.3f s after the reload began\n", *shown);
  std::printf(
      "idle in %s: %.2f ms CPU per check with %lld warnings stored, %.2f ms with none, ratio %.2f of %d checks"
      "   goal: <= 1.2\n",
      qPrintable(folder), full * 1000, qint64(listed), empty * 1000, full / empty, checks);
  std::printf(
      "right after the program's own write: %.2f ms CPU per check with %lld warnings stored, %.2f ms more than "
      "the idle check   goal: the same at any --rows\n",
      written * 1000, qint64(listed), (written - full) * 1000);
  return 0;
}

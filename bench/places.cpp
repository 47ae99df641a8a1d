// What a change of places costs with a full store: the warning check after
// a county is added, taken off and added again, after a code that no stored
// product names is added, and the first check of a store that has no
// record of what it was matched against (after an upgrade, or with the
// record lost), each against the cost of an ordinary check.
//   bench_places [--folder DIR] [--stored N] [products folder]
// The store is made of the real products of the folder (every office): one
// full check against the standalone product server takes them in, then
// copies of each are taken in as the check takes a product in (each copy a
// product of its own, naming in every UGC block Adair County, Iowa, IAC001,
// and one of the user's other counties in turn), until the store holds N
// stored products (default: runs 2,000
// and 8,000, each in a process of its own).  The user's places are every
// code the products name but Adair's; the servers are silent after the
// store is made, and the warnings grid is on the (offscreen) screen.  The
// program folder is a scratch folder in DIR (default: TMPDIR, else /tmp):
// give a folder on the disk the program's folder would be on.  Each line
// gives the CPU time of one check (or of the start's reload) and the
// process's memory after it; a line after the reload's gives the wall time
// from the start of the reload to the grid's first rows on the screen.
// BENCH_PLACES_REPEAT=N takes the county off and adds it again N more times
// (for a profiler); BENCH_NO_GRID=1 leaves the grid out.
// Goals (CPU): a county every product names added, at 4,000 stored, 0.5 s
// and at most 6 times its cost at 1,000; the first check of 4,000 stored
// without a record 1 s; at 8,000 stored, a county added again and a code no
// product names 1 s each.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMainWindow>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>

#include <cstdio>
#include <optional>

#include "grid_window.h"
#include "served_products.h"

#include "config/alarm_table.h"
#include "platform/program_folder.h"
#include "platform/system_info.h"
#include "shell/program_state.h"
#include "warnings/active_warnings_model.h"
#include "warnings/product_intake.h"
#include "warnings/store_match.h"
#include "warnings/warning_check.h"
#include "warnings/warning_lists.h"
#include "warnings/warning_reload.h"
#include "warnings/warnings_store.h"

namespace {

const QString kAdded = QStringLiteral("IAC001");   // Adair County, Iowa: named by every copy
const QString kUnused = QStringLiteral("GUC010");  // named by no product

// The memory the process holds now, in MB.
double ResidentMegabytes() {
  QFile statm(QStringLiteral("/proc/self/statm"));
  if (!statm.open(QIODevice::ReadOnly)) return 0;
  const QList<QByteArray> fields = statm.readAll().split(' ');
  return fields.size() > 1 ? double(fields[1].toLongLong()) * 4096.0 / (1024.0 * 1024.0) : 0;
}

// A copy of a product as a product of its own: a line after its identifier
// line, and first in every UGC line that begins a group Adair County and
// another county (other), so that the copies name places of their own.
QByteArray Copy(const QByteArray& raw, int n, const QString& other) {
  static const QRegularExpression heading(QStringLiteral("^[A-Z]{4}\\d{2} [A-Z]{4} \\d{6}"));
  static const QRegularExpression ugc(QStringLiteral("^[A-Z]{2}[CZ](\\d{3}|ALL)[->]"));
  QList<QByteArray> lines = raw.split('\n');
  bool marked = false;
  for (qsizetype i = 0; i < lines.size(); ++i) {
    QByteArray line = lines[i];
    const bool cr = line.endsWith('\r');
    const QByteArray bare = cr ? line.chopped(1) : line;
    if (!marked && heading.match(QString::fromLatin1(bare)).hasMatch() && i + 1 < lines.size()) {
      lines.insert(i + 2, "COPY " + QByteArray::number(n) + (cr ? "\r" : ""));
      marked = true;
      ++i;
      continue;
    }
    if (bare.trimmed().endsWith('-') && ugc.match(QString::fromLatin1(bare.trimmed())).hasMatch())
      lines[i] = kAdded.toLatin1() + "-" + other.toLatin1() + "-" + line.trimmed() + (cr ? "\r" : "");
  }
  return lines.join('\n');
}

// The store of stored products: copies of every product the first check
// left in Incoming/, each taken in as a check takes it in, without a record.
qint64 MakeStore(const QStringList& offices, int stored) {
  ProductCatalogue catalogue;
  catalogue.Load(platform::programPath(QStringLiteral("galecrest.ini")));
  struct Member {
    QString office;
    int j;
    CatalogueLine line;
    QByteArray raw;
  };
  std::vector<Member> members;
  for (const QString& office : offices) {
    int next = catalogue.Section(office) + 1;
    CatalogueLine line;
    for (int j = 0; j <= 20; ++j) {
      if (j != 4) line = ParseCatalogueLine(catalogue.Line(next++).value_or(QString()));
      QFile file(IncomingFolder() + QLatin1Char('/') + line.id + QStringLiteral(".txt"));
      if (j != 4 && file.open(QIODevice::ReadOnly)) members.push_back({office, j, line, file.readAll()});
    }
  }
  QDir(WarningsFolder()).removeRecursively();
  QFile::remove(StoreLedgerPath());
  QFile::remove(EndingsRecordPath());
  if (members.empty()) return 0;
  CheckRun run;
  run.utcNow = CurrentUtcStamp();
  ProductIntake intake(ProductSource::Bundles, run, LiveAlarmTable(), gLocationSet);
  UnpackedProducts unpacked;
  intake.SetUnpacked(&unpacked);
  QStringList counties = gLocationSet.countyCodes.filter(QRegularExpression(QStringLiteral("^[A-Z]{2}C\\d{3}$")));
  counties.sort();
  if (counties.isEmpty()) counties << kAdded;
  for (int n = 1, k = 0; run.storedProducts.size() < stored; ++n) {
    const qsizetype before = run.storedProducts.size();
    for (const Member& m : members) {
      if (run.storedProducts.size() >= stored) break;
      unpacked.insert(m.line.id.toUpper(), Copy(m.raw, n, counties[k++ % counties.size()]));
      Run(intake.FetchOffice(
          m.office, {{m.j, m.line}}, [] { return false; }, [] { return false; }, [](int) {}));
      Run(intake.TakeIn(intake.FetchedCount() - 1));
    }
    if (run.storedProducts.size() == before) break;  // nothing more to store
  }
  run.durable.flush();
  IncomingWarningList.clear();
  return run.storedProducts.size();
}

// A start of the program: the stored warnings read again; the wall time to
// the grid's first rows on the screen (nullopt without the grid).
std::optional<double> Restart() {
  ActiveWarningsModel::Instance().Replace({});
  IncomingWarningList.clear();
  Settle();
  const std::optional<double> shown = SecondsToListedRows([] { ReloadStoredWarnings(); });
  Settle();
  return shown;
}

// One warning check: its CPU time.
double TimedCheck(WarningTransferControl& inet) {
  const double start = ProcessCpuSeconds();
  Run(RunWarningCheck(inet));
  Settle();
  return ProcessCpuSeconds() - start;
}

void Say(const char* what, double seconds, const char* goal) {
  std::printf("%-52s %8.3f s CPU  %6.1f MB   %s\n", what, seconds, ResidentMegabytes(), goal);
  std::fflush(stdout);
}

int RunOne(const QString& folder, const QString& products, int stored) {
  QTemporaryDir home(folder + QStringLiteral("/bench_places-XXXXXX"));
  if (!UseScratchProgram(home, folder)) return 1;
  platform::setInternetConnectedOverride(true);
  QMainWindow window;
  if (!qEnvironmentVariableIsSet("BENCH_NO_GRID")) ShowWarningsGrid(window);

  // The real products, then the copies.
  QProcess server;
  const std::optional<QStringList> offices = ServeProducts(server, products);
  if (!offices) {
    std::fprintf(stderr, "the product server did not start\n");
    return 1;
  }
  gLocationSet.offices = *offices;
  WatchEverything(products);
  gLocationSet.countyCodes.removeAll(kAdded);
  WarningTransferControl inet;
  if (Run(RunWarningCheck(inet)) != CheckEnd::Finished) {
    std::fprintf(stderr, "the first check failed\n");
    return 1;
  }
  server.terminate();
  server.waitForFinished(10000);
  const qint64 made = MakeStore(*offices, stored);
  const qsizetype files = QDir(WarningsFolder()).entryList(QDir::Files).size();
  SilenceServers();

  const double startCpu = ProcessCpuSeconds();
  const std::optional<double> shown = Restart();
  const double reload = ProcessCpuSeconds() - startCpu;
  std::printf("%lld stored products (%lld files), %lld rows listed, %lld offices, in %s\n", made, qint64(files),
              qint64(ActiveWarningList.size()), qint64(offices->size()), qPrintable(folder));
  Say("the start's reload of the store", reload, "");
  if (shown) std::printf("%-52s %8.3f s wall\n", "the start's first listed rows on the screen", *shown);
  Say("first check of a store without a record", TimedCheck(inet), "goal at 4,000: <= 1 s");
  Say("ordinary check", TimedCheck(inet), "");
  gLocationSet.countyCodes << kAdded;
  Say("a county every stored product names added", TimedCheck(inet), "goal at 4,000: <= 0.5 s");
  const qsizetype listed = qsizetype(ActiveWarningList.size());
  gLocationSet.countyCodes.removeAll(kAdded);
  Say("the county taken off", TimedCheck(inet), "");
  gLocationSet.countyCodes << kAdded;
  Say("the county added again", TimedCheck(inet), "goal at 8,000: <= 1 s");
  for (int i = qEnvironmentVariableIntValue("BENCH_PLACES_REPEAT"); i > 0; --i) {  // for a profiler
    gLocationSet.countyCodes.removeAll(kAdded);
    TimedCheck(inet);
    gLocationSet.countyCodes << kAdded;
    TimedCheck(inet);
  }
  gLocationSet.countyCodes << kUnused;
  Say("a code no stored product names added", TimedCheck(inet), "goal at 8,000: <= 1 s");
  Say("ordinary check", TimedCheck(inet), "");
  std::printf("rows listed with the county: %lld; peak memory %.1f MB\n", qint64(listed), PeakKilobytes() / 1024.0);
  return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QString folder = QDir::tempPath();
  QString products = QStringLiteral(GALECREST_DEFAULT_PRODUCTS);
  int stored = 0;
  const QStringList args = app.arguments().mid(1);
  for (qsizetype i = 0; i < args.size(); ++i) {
    const bool valued = i + 1 < args.size();
    if (args[i] == QLatin1String("--folder") && valued)
      folder = args[++i];
    else if (args[i] == QLatin1String("--stored") && valued)
      stored = std::max(1, args[++i].toInt());
    else
      products = args[i];
  }
  if (stored > 0) return RunOne(folder, products, stored);
  // Each size in a process of its own, so that its memory is its own.
  for (int size : {2000, 8000}) {
    QProcess one;
    one.setProcessChannelMode(QProcess::ForwardedChannels);
    one.start(app.applicationFilePath(),
              {QStringLiteral("--folder"), folder, QStringLiteral("--stored"), QString::number(size), products});
    if (!one.waitForFinished(-1) || one.exitCode() != 0) return 1;
    std::printf("\n");
  }
  return 0;
}

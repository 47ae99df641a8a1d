// How soon a warning check on the backup server (one request per product)
// raises its first alarm, beside how long the whole check takes.  The user
// watches Story and Marshall counties (Des Moines) and one Omaha county; the
// Des Moines tornado warning and its statement are served, and every other
// product of both offices' catalogue rows (a product or a "not found")
// comes after a delay:
//   road 1: Omaha's products slow (Des Moines' at once);
//   road 2: Des Moines' own products slow as well (the warning's office).
//   bench_first_alarm [--folder DIR] [delay ms, default 1000] [rounds, default 3]
// Prints, per road, the tornado warning's alarm and the whole check in
// seconds (the fastest of the rounds).  Goal on road 1: the alarm under 6 s.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>

#include "folder_arg.h"
#include "served_products.h"

#include "platform/clock.h"
#include "platform/program_folder.h"
#include "shell/program_state.h"
#include "shell/tasks.h"
#include "support/product_server.h"
#include "warnings/product_intake.h"
#include "warnings/warning_alerts.h"
#include "warnings/warning_check.h"
#include "warnings/warning_lists.h"
#include "warnings/warnings_store.h"

namespace {

using Steady = std::chrono::steady_clock;

QByteArray Fixture(const char* name) {
  QFile file(QStringLiteral(GALECREST_TEST_FIXTURES "/") + QLatin1String(name));
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The moment the tornado warning's first part is alerted.
class FirstAlarm : public WarningAlerts {
 public:
  QCoro::Task<> RaiseAlerts(MatchedPart part) override {
    if (!at && part.label == QLatin1String("TOR")) at = Steady::now();
    co_return;
  }
  void PlayAlertSound(const QString&) override {}
  QCoro::Task<> CheckBookmarks() override { co_return; }
  std::optional<Steady::time_point> at;
};

}  // namespace

int main(int argc, char* argv[]) {
  QCoreApplication app(argc, argv);
  QStringList args = app.arguments().mid(1);
  const QString folder = TakeFolderArg(args);
  const int delay = !args.isEmpty() ? std::max(0, args[0].toInt()) : 1000;
  const int rounds = args.size() > 1 ? std::max(1, args[1].toInt()) : 3;
  QTemporaryDir home(folder + QStringLiteral("/bench_first_alarm-XXXXXX"));
  if (!UseScratchProgram(home, folder)) return 1;

  // The program's clock at the warning's own time; the primary server's
  // clock file 21 minutes ahead, so that the check takes the backup server.
  const QDateTime now(QDate(2018, 7, 19), QTime(21, 6), QTimeZone::utc());
  platform::ManualClock clock(now, QTimeZone(QByteArray("America/Chicago")));
  platform::setClock(&clock);
  testing_support::ProductServer server;
  if (!server.IsListening() || !server.LoadCatalogue(platform::programPath(QStringLiteral("galecrest.ini")))) {
    std::fprintf(stderr, "the product server did not start\n");
    return 1;
  }
  server.SetClockOffsetMinutes(int(QDateTime::currentDateTimeUtc().secsTo(now) / 60) + 21);
  qputenv("GALECREST_PRIMARY_SERVER", server.Url().toUtf8());
  qputenv("GALECREST_BACKUP_SERVER", server.Url().toUtf8());
  const QByteArray tor = Fixture("TORDMX_201807192054.txt");
  server.AddProduct(QStringLiteral("TORDMXIA"), tor);
  server.AddProduct(QStringLiteral("SVSDMXIA"), Fixture("SVSDMX_201807192105.txt"));
  server.AddProduct(QStringLiteral("TOROAXNE"), QByteArray(tor).replace("IAC127-169-192145-", "NEC055-192145-"));

  gLocationSet.offices = {QStringLiteral("KDMX"), QStringLiteral("KOAX")};
  gLocationSet.officeCounts = {QStringLiteral("1"), QStringLiteral("1")};
  gLocationSet.states = {QStringLiteral("IA"), QStringLiteral("NE")};
  gLocationSet.stateCounts = {QStringLiteral("2"), QStringLiteral("1")};
  gLocationSet.countyCodes = {QStringLiteral("IAC127"), QStringLiteral("IAC169"), QStringLiteral("NEC055")};
  FirstAlarm alerts;
  SetWarningAlerts(&alerts);

  // Every catalogue row's product of an office, by its path on the backup server.
  ProductCatalogue catalogue;
  catalogue.Load(platform::programPath(QStringLiteral("galecrest.ini")));
  auto paths = [&catalogue](const QString& office) {
    QStringList found;
    const int section = catalogue.Section(office);
    for (int line = 1; section >= 0 && line <= 20; ++line)
      found << QStringLiteral("/ingest_files/") +
                   ParseCatalogueLine(catalogue.Line(section + line).value_or(QString())).id + QStringLiteral(".TXT");
    return found;
  };

  std::printf("backup server, %d ms for each slow product, fastest of %d rounds\n", delay, rounds);
  const struct {
    const char* what;
    QStringList slowOffices;
  } roads[] = {
      {"Omaha's products slow", {QStringLiteral("KOAX")}},
      {"Des Moines' own products slow too", {QStringLiteral("KDMX"), QStringLiteral("KOAX")}},
  };
  WarningTransferControl inet;
  double roadOneAlarm = 0;
  for (const auto& road : roads) {
    for (const QString& office : {QStringLiteral("KDMX"), QStringLiteral("KOAX")})
      for (const QString& path : paths(office)) {
        if (road.slowOffices.contains(office))
          server.SetFault(path, testing_support::ProductServer::Slow{delay});
        else
          server.ClearFault(path);
      }
    double bestAlarm = 1e9, bestCheck = 1e9;
    for (int round = 0; round < rounds; ++round) {
      QDir(WarningsFolder()).removeRecursively();
      QDir(IncomingFolder()).removeRecursively();
      QFile::remove(StoreLedgerPath());
      ActiveWarningList.clear();
      IncomingWarningList.clear();
      alerts.at.reset();
      const auto start = Steady::now();
      Run(RunWarningCheck(inet));
      const double check = std::chrono::duration<double>(Steady::now() - start).count();
      if (!alerts.at) {
        std::fprintf(stderr, "no alarm for the tornado warning\n");
        return 1;
      }
      bestAlarm = std::min(bestAlarm, std::chrono::duration<double>(*alerts.at - start).count());
      bestCheck = std::min(bestCheck, check);
    }
    if (roadOneAlarm == 0) roadOneAlarm = bestAlarm;
    std::printf("%s: tornado alarm at %.1f s of a %.1f s check\n", road.what, bestAlarm, bestCheck);
  }
  std::printf("first alarm with Omaha's products slow: %.1f s   goal: under 6 s\n", roadOneAlarm);
  SetWarningAlerts(nullptr);
  platform::setClock(nullptr);
  return 0;
}

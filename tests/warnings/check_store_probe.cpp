// Warning checks round after round, each into an emptied store (warnings/
// and Incoming/), against a product server of its own, for the test that
// kills it at moments of its writes.  Its program folder is GALECREST_HOME.
// On standard output: "round <n>" before each round empties the store and
// "part <file name>" for each part the check alerts, after its file is
// written.  With "resume" it is the program's next start on the store a
// kill left: the leftovers swept as at start, the reload of the stored
// warnings, then one check.
// With "step" after ROUNDS it waits after each alert until a line comes on
// standard input.
//   check_store_probe ROUNDS [step]   (ROUNDS 0: until killed)
//   check_store_probe resume
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTimeZone>

#include <cstdio>

#include "platform/clock.h"
#include "platform/program_folder.h"
#include "shell/program_settings.h"
#include "shell/program_state.h"
#include "shell/startup.h"
#include "support/product_server.h"
#include "support/test_env.h"
#include "support/wait.h"
#include "warnings/bulletin_download.h"
#include "warnings/warning_alerts.h"
#include "warnings/warning_check.h"
#include "warnings/warning_reload.h"
#include "warnings/warnings_store.h"

namespace {

class SayingAlerts : public WarningAlerts {
 public:
  bool step = false;
  QCoro::Task<> RaiseAlerts(MatchedPart part) override {
    std::printf("part %s\n", qPrintable(QFileInfo(part.file).fileName()));
    std::fflush(stdout);
    char line[16];
    if (step && !std::fgets(line, sizeof line, stdin)) step = false;
    co_return;
  }
  void PlayAlertSound(const QString&) override {}
  QCoro::Task<> CheckBookmarks() override { co_return; }
};

QByteArray Fixture(const char* name) {
  return testing_support::readFile(QStringLiteral(GALECREST_TEST_FIXTURES "/") + name);
}

}  // namespace

int main(int argc, char* argv[]) {
  QCoreApplication app(argc, argv);
  const bool resume = argc > 1 && QByteArray(argv[1]) == "resume";
  const int rounds = argc > 1 && !resume ? QByteArray(argv[1]).toInt() : 0;
  if (!platform::installShippedData(QStringLiteral(GALECREST_SOURCE_DATA_DIR), platform::programFolder())) return 2;

  // The products of the check tests, at their time.
  const QDateTime now(QDate(2018, 7, 19), QTime(21, 6), Qt::UTC);
  platform::ManualClock clock(now, QTimeZone(QByteArray("America/Chicago")));
  platform::setClock(&clock);
  testing_support::ProductServer server;
  if (!server.LoadCatalogue(platform::programPath(QStringLiteral("galecrest.ini")))) return 2;
  server.SetClockOffsetMinutes(int(QDateTime::currentDateTimeUtc().secsTo(now) / 60));
  qputenv("GALECREST_PRIMARY_SERVER", server.Url().toUtf8());
  qputenv("GALECREST_BACKUP_SERVER", server.Url().toUtf8());
  const QByteArray tor = Fixture("TORDMX_201807192054.txt");
  server.AddProduct("TORDMXIA", tor);
  server.AddProduct("SVSDMXIA", Fixture("SVSDMX_201807192105.txt"));
  // The same warning from the offices around, each with a line of its own.
  for (const char* id :
       {"TOROAXNE", "TORFSDSD", "TORDVNIA", "TORARXWI", "TORMPXMN", "TOREAXMO", "TORLSXMO", "TORILXIL"})
    server.AddProduct(id, QByteArray(tor).replace("$$", QByteArray(id) + "\r\n$$"));

  gLocationSet = LocationSet{};
  gLocationSet.offices = {"KDMX", "KOAX", "KFSD", "KDVN", "KARX", "KMPX", "KEAX", "KLSX", "KILX"};
  gLocationSet.countyCodes = {"IAC127", "IAC169", "IAZALL"};
  OptionsForTests().dataSource = DataSource::Internet;
  SayingAlerts alerts;
  alerts.step = argc > 2 && QByteArray(argv[2]) == "step";
  SetWarningAlerts(&alerts);

  WarningTransferControl inet;
  if (resume) {
    SweepLeftovers();
    ReloadStoredWarnings();
    return testing_support::Await(RunWarningCheck(inet), 60000) == CheckEnd::Finished ? 0 : 3;
  }
  for (int round = 1; rounds == 0 || round <= rounds; ++round) {
    std::printf("round %d\n", round);
    std::fflush(stdout);
    // Each folder moved away at once, then removed: a kill while the store
    // is emptied leaves each folder whole or gone.
    for (const QString& folder : {IncomingFolder(), WarningsFolder()}) {
      QDir(folder + ".old").removeRecursively();
      QDir().rename(folder, folder + ".old");
    }
    for (const QString& folder : {IncomingFolder(), WarningsFolder()}) QDir(folder + ".old").removeRecursively();
    if (testing_support::Await(RunWarningCheck(inet), 60000) != CheckEnd::Finished) return 3;
  }
  return 0;
}

// One start of the program for the test that kills it while a product's
// whole copy puts right its copy cut short: what the last start left in the
// program folder (GALECREST_HOME) swept as at start, the stored warnings
// read again, then one warning check against a product server of its own
// that serves one product of one office, whole or cut short, to a user who
// has every place the product names.
// On standard output: "part <file name> <codes>" for each part the check
// alerts (its codes joined by ","), then "row <values>" for each row of
// the list as the check leaves it.
//   cut_copy_probe FILE OFFICE ID UTC BYTES
// FILE holds the product, ID is its identifier in the catalogue, UTC the
// clock's time (yyyyMMddhhmm), BYTES how much of it is served (-1: all).
#include <QCoreApplication>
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
#include "warnings/product_decoder.h"
#include "warnings/warning_alerts.h"
#include "warnings/warning_check.h"
#include "warnings/warning_lists.h"
#include "warnings/warning_reload.h"

namespace {

class SayingAlerts : public WarningAlerts {
 public:
  QCoro::Task<> RaiseAlerts(MatchedPart part) override {
    std::printf("part %s %s\n", qPrintable(QFileInfo(part.file).fileName()), qPrintable(part.codes.join(',')));
    std::fflush(stdout);
    co_return;
  }
  void PlayAlertSound(const QString&) override {}
  QCoro::Task<> CheckBookmarks() override { co_return; }
};

}  // namespace

int main(int argc, char* argv[]) {
  QCoreApplication app(argc, argv);
  if (argc != 6) return 2;
  const QByteArray whole = testing_support::readFile(QString::fromLocal8Bit(argv[1]));
  const QString office = QString::fromLatin1(argv[2]);
  const QByteArray id = argv[3];
  const QDateTime now = QDateTime::fromString(QString::fromLatin1(argv[4]), QStringLiteral("yyyyMMddhhmm"));
  const qsizetype bytes = QByteArray(argv[5]).toLongLong();
  if (whole.isEmpty() || !now.isValid()) return 2;
  if (!platform::installShippedData(QStringLiteral(GALECREST_SOURCE_DATA_DIR), platform::programFolder())) return 2;

  const QDateTime utc(now.date(), now.time(), Qt::UTC);
  platform::ManualClock clock(utc, QTimeZone(QByteArray("America/Chicago")));
  platform::setClock(&clock);
  testing_support::ProductServer server;
  if (!server.LoadCatalogue(platform::programPath(QStringLiteral("galecrest.ini")))) return 2;
  server.SetClockOffsetMinutes(int(QDateTime::currentDateTimeUtc().secsTo(utc) / 60));
  qputenv("GALECREST_PRIMARY_SERVER", server.Url().toUtf8());
  qputenv("GALECREST_BACKUP_SERVER", server.Url().toUtf8());
  server.AddProduct(QString::fromLatin1(id), bytes < 0 ? whole : whole.left(bytes));
  // The bundle changed when the clock did, as the copy and the whole came a minute apart.
  server.SetLastModified(office, utc);

  gLocationSet = LocationSet{};
  gLocationSet.offices = {office};
  gLocationSet.officeCounts = {QStringLiteral("1")};
  gLocationSet.countyCodes =
      decoder::DecodeProduct(std::string_view(whole.constData(), size_t(whole.size())),
                             std::string_view(id.constData(), size_t(id.size())), platform::clock())
          .ugc.codes;
  OptionsForTests().dataSource = DataSource::Internet;
  SayingAlerts alerts;
  SetWarningAlerts(&alerts);

  SweepLeftovers();
  ReloadStoredWarnings();
  WarningTransferControl inet;
  if (testing_support::Await(RunWarningCheck(inet), 60000) != CheckEnd::Finished) return 3;
  for (const WarningRow& row : ActiveWarningList)
    std::printf("row %s\n", qPrintable(QStringList({QFileInfo(row.Filename).fileName(), row.WarningType, row.Area,
                                                     row.State, row.Expire, row.FG, row.BG, row.Codes.join(',')})
                                           .join(" | ")));
  return 0;
}

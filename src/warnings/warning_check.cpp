#include "warning_check.h"

#include <QElapsedTimer>
#include <chrono>
#include <cmath>
#include <functional>
#include <optional>

#include <QCoroTimer>

#include "config/alarm_table.h"
#include "platform/clock.h"
#include "platform/file_roads.h"
#include "platform/message_box.h"
#include "platform/program_folder.h"
#include "shell/commands.h"
#include "shell/log.h"
#include "shell/main_frame.h"
#include "shell/program_settings.h"
#include "shell/program_state.h"
#include "shell/tasks.h"
#include "warnings/bulletin_download.h"
#include "warnings/print_text.h"
#include "warnings/product_intake.h"
#include "warnings/store_match.h"
#include "warnings/warn_type.h"
#include "warnings/warning_lists.h"
#include "warnings/warning_reload.h"
#include "warnings/warnings_store.h"

using platform::DownloadStatus;
using namespace std::chrono_literals;

namespace {

const QString kTaskName = QStringLiteral("GetWarnings");
const QString kChecking = QStringLiteral("Status: Checking for new bulletins...");

// Gives the event loop its turn now and then: often enough that the window
// and the timers stay lively, seldom enough that a walk over many offices
// is not spent in the loop.
class Slicer {
 public:
  Slicer() { clock_.start(); }
  bool Due() {
    if (clock_.elapsed() < 15) return false;
    clock_.restart();
    return true;
  }

 private:
  QElapsedTimer clock_;
};

QCoro::Task<> Yield() { co_await QCoro::sleepFor(0ms); }

QString Caption(const QString& what, int percent) {
  return QStringLiteral(" Galecrest  [") + what + QString::number(percent) + QStringLiteral("% Done]");
}

// Why the walk stopped before its end.  Cancelled: its download was
// cancelled from outside while the program goes on (a change of the data
// source, which the run does not count as a failure, or any other cancel,
// which it does).
enum class Interrupt { None, Stop, Download, NoConnection, Cancelled, Fault };

// The checks that have ended (EndedChecks).
EndedChecks gEndedChecks;

void NoteCheckEnd(bool saidFound) {
  ++gEndedChecks.count;
  gEndedChecks.newestSaidFound = saidFound;
}

// Whether the message that the disk cannot be written was shown for the
// failed checks since the last one that wrote what it had to.
bool gWriteFailureShown = false;

// The refused downloads of a run for the status line: the first few by
// name with what went wrong, then how many more.
QString FailedDownloadsText(const std::vector<CheckRun::FailedDownload>& failed) {
  constexpr size_t kNamed = 3;
  QStringList named;
  for (size_t i = 0; i < failed.size() && i < kNamed; ++i)
    named << failed[i].name + QStringLiteral(": ") + failed[i].why;
  QString text = QStringLiteral("Download failed for ") + named.join(QStringLiteral("; "));
  if (failed.size() > kNamed) text += QStringLiteral("; and %1 more").arg(failed.size() - kNamed);
  return text;
}

}  // namespace

int WalkProgress(int i, int j, int n) {
  if (n <= 0) return 100;
  return int(std::nearbyint(double(21 * i + j + 1) * 100.0 / double(21 * n)));
}

int DownloadProgress(int i, int n) {
  if (n <= 0) return 100;
  return int(std::nearbyint(double(i + 1) * 100.0 / double(n)));
}

QString NewProductsStatus(bool listed, const std::array<bool, 5>& flags) {
  if (!listed) return QStringLiteral("There are no new watches, warnings, advisories, or statements");
  // The words in the order the sentence names them, after the first set flag.
  struct Word {
    int flag;
    const char* text;
  };
  static const Word order[] = {{kFlagWarnings, "warnings"},
                               {kFlagWatches, "watches"},
                               {kFlagAdvisories, "advisories"},
                               {kFlagStatements, "statements"},
                               {kFlagStormReports, "storm reports"}};
  QString text;
  for (const Word& word : order) {
    if (!flags[size_t(word.flag)]) continue;
    text += (text.isEmpty() ? QStringLiteral("There are new ") : QStringLiteral(", ")) + QLatin1String(word.text);
  }
  const int last = int(text.lastIndexOf(QLatin1String(", ")));
  if (last >= 0) text.replace(last, 2, QStringLiteral(" and "));
  return text;
}

EndedChecks CheckEndsSoFar() { return gEndedChecks; }

QString LastUpdatedText(const QDateTime& local, int utcOffsetMinutes) {
  const QTime t = local.time();
  if (utcOffsetMinutes == 0)
    return QStringLiteral("Last Updated: ") + t.toString(QStringLiteral("HHmm")) + QStringLiteral(" Z");
  return QStringLiteral("Last Updated: ") + QLocale::c().toString(t, QStringLiteral("h:mm AP"));
}

namespace {

// The bookmark check at a check's end, which the check does not wait for.
QCoro::Task<> LookAtBookmarks() {
  try {
    co_await Alerts().CheckBookmarks();
  } catch (const std::exception& e) {
    LogEvent(QStringLiteral("GetWARN"), 1, QString::fromLocal8Bit(e.what()));
  }
}

}  // namespace

QCoro::Task<CheckEnd> RunWarningCheck(WarningTransferControl& inet) {
  std::optional<RunningTasks::Ticket> ticket = RunningTasks::Instance().Begin(kTaskName);
  if (!ticket) co_return CheckEnd::AlreadyRunning;
  MainFrame& frame = Frame();
  // A transfer that goes while the check waits for it (its owner destroyed)
  // ends the check as the exit road does.
  auto closing = [alive = inet.Alive()] {
    return !*alive || RunningTasks::Instance().Closing() || (gStopRequested && gExiting);
  };

  // The frame of the run, given back once, before the bookmarks are looked
  // at (or at once when there is no connection), or by the run's end
  // whatever ends it; left as it is on the exit road.  The check ends
  // there too: Update and the main timer, given back, start the next
  // check at once while the bookmarks are looked at.
  FrameHold held(kWarningRunParts, &WarningsPicture, closing);
  gStopRequested = false;
  frame.SetStatus(QString());

  CheckRun run;
  Interrupt interrupt = Interrupt::None;
  CheckFault fault;
  Slicer slicer;

  // The changes of the data source while the run goes on (the program
  // settings' list cancels the check's download as it changes it).
  int sourceChanges = 0;
  QObject sourceWatch;
  QObject::connect(&DataSourceWatch(), &DataSourceChanges::Changed, &sourceWatch,
                   [&sourceChanges] { ++sourceChanges; });

  // With no connection, and nothing taken in, the run ends at once; the
  // controls, the timer and the tray picture come back.
  auto noConnection = [&frame, &held] {
    frame.SetFailure(StandingFailure::WarningCheck, QStringLiteral("No Internet Connection Detected!"));
    NoteCheckEnd(false);
    held.GiveBack();
  };

  // A download that a change of the data source cancelled is no failure:
  // nothing of it is logged or said, what the run took in before stays
  // taken in, and the run begins again at once from the source then in
  // force, with the closing steps once at its end.  A round begins again
  // only after a change of the data source made during it: there are no
  // more rounds than changes.
  for (;;) {
    const int sourceChangesBefore = sourceChanges;
    try {
      // The server (a choice that a change of the data source cut short is not kept).
      if (Options().dataSource == DataSource::Internet) {
        LogVerbose(QStringLiteral("GetW"), QStringLiteral("Verbose Logging GetServ Begin"));
        const QString server = co_await GetServer(inet);
        if (closing()) co_return CheckEnd::Cancelled;
        if (sourceChanges != sourceChangesBefore) {
          interrupt = Interrupt::Cancelled;
        } else {
          gServerURLs[0] = server;
          LogVerbose(QStringLiteral("GetW"), QStringLiteral("Verbose Logging GetServ End"));
        }
      }

      // The bundles.
      UnpackedProducts unpacked;
      const bool primary = Options().dataSource == DataSource::Internet && gServerURLs[0] == PrimaryFolder();
      if (primary && interrupt == Interrupt::None) {
        const QStringList offices = gLocationSet.offices;
        const int n = int(offices.size());
        for (int i = 0; i < n && interrupt == Interrupt::None; ++i) {
          if (gStopRequested) {
            interrupt = Interrupt::Stop;
            break;
          }
          run.downloadResult = DownloadStatus::Error;
          held.SetCaption(Caption(QStringLiteral("Downloading Warning Data..."), DownloadProgress(i, n)));
          QString refused;
          const DownloadStatus result = co_await DownloadBundle(inet, gServerURLs[0], offices[i], &unpacked, {},
                                                                &run.writeFailure, &run.durable, &refused);
          if (closing()) co_return CheckEnd::Cancelled;
          if (result == DownloadStatus::Cancelled) {
            interrupt = Interrupt::Cancelled;
            break;
          }
          run.downloadResult = result;
          // The office's products from its last good bundle are still examined.
          if (!refused.isEmpty()) run.failedDownloads.push_back({offices[i], refused});
          if (result == DownloadStatus::NoNet) {
            LogVerbose(QStringLiteral("GetW"), QStringLiteral("No Net Connection"));
            noConnection();
            co_return CheckEnd::NoConnection;
          }
          if (result == DownloadStatus::ConnectFailed || result == DownloadStatus::Timeout) {
            interrupt = Interrupt::Download;
            break;
          }
          LogVerbose(QStringLiteral("GetW"), QStringLiteral("Verbose Logging Get Zip DONE: ") + offices[i]);
        }
      }

      // The walk over the offices and their catalogue rows.
      if (interrupt == Interrupt::None) {
        run.utcNow = CurrentUtcStamp();
        ProductCatalogue catalogue;
        const QString cataloguePath = platform::programPath(QStringLiteral("galecrest.ini"));
        // Missing, or there but no file to read (a named pipe, a device) or not the user's to read.
        platform::ReadFailure failure = platform::ReadFailure::None;
        if (!catalogue.Load(cataloguePath, &failure)) {
          if (failure == platform::ReadFailure::Missing) throw CheckFault{53, QStringLiteral("File Not Found")};
          throw CheckFault{75, platform::cannotReadText(QStringLiteral("galecrest.ini"), failure)};
        }
        AlarmTable& alarms = LiveAlarmTable();
        const ProductSource source = Options().dataSource != DataSource::Internet ? ProductSource::Emwin
                                     : primary                                    ? ProductSource::Bundles
                                                                                  : ProductSource::Backup;
        ProductIntake intake(source, run, alarms, gLocationSet);
        intake.SetUnpacked(&unpacked);
        intake.SetBackup(&inet, gServerURLs[0]);

        // Office by office, first the products of its rows (the backup
        // server's, a few at a time), then each taken in knowing what all
        // the products fetched so far end: a warning that a product of its
        // own office's walk cancelled raises nothing, and the first alarm
        // waits only for its own office's downloads.  Whatever ends the
        // walk (the Stop command, the server out of reach, a fault of the
        // catalogue), what it fetched is taken in before the check ends;
        // only the program's exit leaves it.
        std::optional<CheckFault> walkFault;
        size_t takenIn = 0;
        int n = int(gLocationSet.offices.size());
        for (int i = 0; i <= n - 1 && interrupt == Interrupt::None && !walkFault; ++i) {
          const QString office = gLocationSet.offices.value(i);
          std::vector<WalkRow> rows;
          const int section = catalogue.Section(office);
          if (section < 0) {
            walkFault = CheckFault{62, QStringLiteral("Input past end of file")};
            break;
          }
          if (slicer.Due()) co_await Yield();
          if (closing()) co_return CheckEnd::Cancelled;
          int next = section + 1;
          CatalogueLine line;
          for (int j = 0; j <= 20; ++j) {
            if (j != 4) {
              const std::optional<QString> text = catalogue.Line(next++);
              if (!text) {
                walkFault = CheckFault{62, QStringLiteral("Input past end of file")};
                break;
              }
              line = ParseCatalogueLine(*text);
            }
            if (alarms.IsOn(kLocalGrid, j + 1, kColCheck)) rows.push_back({j, line});
          }
          frame.SetStatus(kChecking);
          // (The arguments are made before the co_await: a temporary in a
          // co_await expression is destroyed twice by GCC 12.)
          std::function<bool()> stopped = [] { return bool(gStopRequested); };
          std::function<bool()> ending = closing;
          std::function<void(int)> progress = [&held, source, i, n](int j) {
            if (source == ProductSource::Backup)
              held.SetCaption(Caption(QStringLiteral("Downloading Warning Data..."), WalkProgress(i, j, n)));
          };
          QCoro::Task<RowOutcome> fetching =
              intake.FetchOffice(office, std::move(rows), std::move(stopped), std::move(ending), std::move(progress));
          const RowOutcome outcome = co_await fetching;
          if (closing()) co_return CheckEnd::Cancelled;
          if (outcome == RowOutcome::Cancelled) interrupt = Interrupt::Cancelled;
          if (outcome == RowOutcome::Stopped) interrupt = Interrupt::Stop;
          if (outcome == RowOutcome::EndWalk) interrupt = Interrupt::Download;  // "timeout", "cfailed", or refused
          if (outcome == RowOutcome::EndCheck) {
            // No connection: the check ends at once when the walk has nothing
            // to take in (of this office or an earlier one); else what it
            // took in gets the closing steps.
            if (intake.FetchedCount() == 0) {
              noConnection();
              co_return CheckEnd::NoConnection;
            }
            interrupt = Interrupt::NoConnection;
          }
          for (; takenIn < intake.FetchedCount(); ++takenIn) {
            frame.SetStatus(kChecking);
            co_await intake.TakeIn(takenIn);
            if (closing()) co_return CheckEnd::Cancelled;
            held.SetCaption(Caption(QStringLiteral("Checking for new bulletins..."),
                                    WalkProgress(i, intake.FetchedRow(takenIn), n)));
            if (slicer.Due()) {
              co_await Yield();
              if (closing()) co_return CheckEnd::Cancelled;
            }
          }
          if (interrupt == Interrupt::None && gStopRequested) interrupt = Interrupt::Stop;
          n = int(gLocationSet.offices.size());
        }
        if (walkFault) throw *walkFault;
      }
    } catch (const CheckFault& f) {
      interrupt = Interrupt::Fault;
      fault = f;
    } catch (const std::exception& e) {
      interrupt = Interrupt::Fault;
      fault = CheckFault{1, QString::fromLocal8Bit(e.what())};
    }
    if (interrupt != Interrupt::Cancelled || sourceChanges == sourceChangesBefore) break;
    // Begun again once the change is made whole (its other downloads
    // cancelled, the windows set up for the new source).  What the old
    // source refused is no concern of the new one's.
    interrupt = Interrupt::None;
    run.downloadResult = DownloadStatus::Ok;
    run.failedDownloads.clear();
    co_await Yield();
    if (closing()) co_return CheckEnd::Cancelled;
  }

  // What the run could not do: said on the status line until a later check succeeds.
  QStringList failures;

  // The error path (what the run took comes back with the closing steps).
  if (interrupt != Interrupt::None) {
    if (interrupt == Interrupt::Download && run.downloadResult == DownloadStatus::Timeout) {
      LogEvent(QStringLiteral("GetWARN"), 35761,
               QStringLiteral("Connection to server timed out. Server:") + gServerURLs[0].right(8));
      failures << QStringLiteral("Server timed out...changing servers.");
    } else if (interrupt == Interrupt::Download && run.downloadResult == DownloadStatus::ConnectFailed) {
      failures << QStringLiteral("Unable to connect to server.");
    } else if (interrupt == Interrupt::Download) {
      // (A server that sends its products away: said with the downloads refused.)
    } else if (interrupt == Interrupt::NoConnection) {
      LogVerbose(QStringLiteral("GetW"), QStringLiteral("No Net Connection"));
      failures << QStringLiteral("No Internet Connection Detected!");
    } else if (interrupt == Interrupt::Cancelled) {
      LogEvent(QStringLiteral("GetWARN"), 18,
               QStringLiteral("The check's download was cancelled. Server:") + gServerURLs[0].right(8));
      failures << QStringLiteral("Download cancelled before the check ended");
    } else if (interrupt == Interrupt::Fault && fault.number == 482) {
      LogEvent(QStringLiteral("GetWARN"), 482, fault.description);
      platform::showMessageModeless(
          QStringLiteral("An error has occured with the printer. Make sure your printer is "
                         "online and that there is paper in the tray. Click OK to try again."),
          QStringLiteral("Galecrest"));
      failures << QStringLiteral("printer error");
    } else if (interrupt == Interrupt::Fault && fault.number == 53) {
      LogEvent(QStringLiteral("GetWarn"), 53, QStringLiteral("File Not Found"));
      failures << QStringLiteral("galecrest.ini not found");
    } else if (interrupt == Interrupt::Fault && fault.number == 62) {
      const QString text = QStringLiteral(
          "Your galecrest.cfg file is not compatible with this version. Please go into your location settings, "
          "remove all counties and marine zones, and then re-add them");
      LogEvent(QStringLiteral("GetWARN"), 62, text);
      platform::showMessageModeless(text, QStringLiteral("Galecrest Error"));
      failures << QStringLiteral("galecrest.cfg is not compatible with this version");
    } else if (!gStopRequested) {
      LogEvent(QStringLiteral("GetWARN"), fault.number, fault.description);
      inet.Cancel();
      // (A file that could not be written is said with the run's write failure.)
      if (run.writeFailure.isEmpty()) failures << fault.description;
    } else {
      failures << QStringLiteral("Download Halted.");
    }
    if (!failures.isEmpty()) frame.SetStatus(failures.last());
    if (closing()) co_return CheckEnd::Cancelled;
    gStopRequested = false;
  }

  // The rows of places no longer chosen go; the stored products are
  // matched again where the user's places changed since they were matched
  // (or where a product's parts were cut short).
  try {
    MatchListsToLocations(gLocationSet);
  } catch (const std::exception& e) {
    LogEvent(QStringLiteral("GetWARN"), 1, QString::fromLocal8Bit(e.what()));
  }
  co_await MatchStoredProducts(run, closing);
  if (closing()) co_return CheckEnd::Cancelled;

  // The run's files on the disk, before the list shows them as stored (a
  // file that did not get there is taken away, for the next check to take
  // its product in anew).
  if (const QString lost = run.durable.flush(); !lost.isEmpty()) {
    LogEvent(QStringLiteral("GetWARN"), 75, QStringLiteral("Path/File access error: ") + lost);
    if (run.writeFailure.isEmpty()) run.writeFailure = lost;
  }
  NoteStoreMatched(run);

  // The closing steps, once whatever happens in them.  A check that could
  // not reach the server, was refused a download, was stopped or could not
  // write its files is no update: the status line says why until a later
  // check succeeds, and "Last Updated" keeps the time of the last check
  // that did.
  if (!run.failedDownloads.empty()) failures.prepend(FailedDownloadsText(run.failedDownloads));
  if (!run.writeFailure.isEmpty()) failures << QStringLiteral("Unable to write to disk: ") + run.writeFailure;
  // (The work copy alone: every product was stored all the same.)
  const bool workCopyOnly = run.writeFailure.isEmpty() && !run.workFailure.isEmpty();
  if (workCopyOnly) failures << QStringLiteral("Unable to write the work copy of a product: ") + run.workFailure;
  const bool failed = !failures.isEmpty();
  try {
    RebuildActiveList(CurrentUtcStamp(), run.endings, KnownEndings());
    held.GiveBack(FramePart::Caption);
    if (run.soundRow > 0) Alerts().PlayAlertSound(gAlarmSoundFiles[kLocalGrid][size_t(run.soundRow)]);
    const QString status = NewProductsStatus(run.newRow, run.newKinds);
    if (!status.isEmpty() && run.newRow) {
      if (frame.IsMinimized()) frame.StartFlashing();
      frame.ShowBulletins();
    }
    // The failure stands until a later check succeeds; new products listed
    // all the same are said after it, so that they show first.
    frame.SetFailure(StandingFailure::WarningCheck, failed ? failures.join(QStringLiteral("; ")) : QString());
    // What it found: said on the status line (a failure alone says nothing more).
    bool saidFound = false;
    if (!status.isEmpty() && (!failed || run.newRow)) {
      frame.SetStatus(status);
      saidFound = true;
    }
    held.GiveBack();  // the rest of the frame, before the bookmarks are looked at
    if (!failed) frame.SetLastUpdated(LastUpdatedText(platform::clock().nowLocal(), GetTimeZone()));
    if (!run.writeFailure.isEmpty() || workCopyOnly) {
      // Said in a message once for a run of failed checks.
      if (!gWriteFailureShown && workCopyOnly)
        platform::showMessageModeless(
            QStringLiteral("Galecrest cannot write the work copy of the products it takes in (") + run.workFailure +
                QStringLiteral(")."),
            QStringLiteral("Galecrest Error"), platform::MsgIcon::Critical);
      else if (!gWriteFailureShown)
        platform::showMessageModeless(
            QStringLiteral("Galecrest cannot write to the disk (") + run.writeFailure +
                (platform::saysDiskFull(run.writeFailure)
                     ? QStringLiteral("). New warnings cannot be stored until there is room on the disk again.")
                     : QStringLiteral("). New warnings cannot be stored until it can write there again.")),
            QStringLiteral("Galecrest Error"), platform::MsgIcon::Critical);
      gWriteFailureShown = true;
    } else if (interrupt == Interrupt::None) {
      gWriteFailureShown = false;
    }
    if (gLocationSet.countyCodes.isEmpty() && gLocationSet.marineCodes.isEmpty()) {
      frame.SetStatus(QStringLiteral("Select location(s) from the Setup/Location Setup menu"));
      saidFound = true;
    }
    NoteCheckEnd(saidFound);
    // The bookmarks last, as a task of their own (a pass can take minutes,
    // and no warning check waits behind it); while a pass runs, a check
    // that ends meanwhile leaves the bookmarks to it.
    ticket.reset();
    LookAtBookmarks();
  } catch (const std::exception& e) {
    LogEvent(QStringLiteral("GetWARN"), 1, QString::fromLocal8Bit(e.what()));
  }
  co_return CheckEnd::Finished;
}

QString SummaryText(const WarningList& rows) {
  QString text;
  for (const WarningRow& row : rows) {
    text +=
        row.WarningType + QStringLiteral("    Local Expiration Time: ") + row.EnglishExpire + QStringLiteral("\r\n");
    text += QStringLiteral("State(s) Affected: ") + row.State + QStringLiteral("\r\n");
    text += QStringLiteral("Areas/Counties Affected: ") + row.Area + QStringLiteral("\r\n\r\n\r\n");
  }
  return text;
}

QCoro::Task<bool> PrintWarningsSummary() {
  if (!PrinterAvailable()) {  // said before the question, which would be for nothing
    SayNoPrinter();
    co_return false;
  }
  const bool yes = co_await platform::askYesNoAsync(
      QStringLiteral("Would you like to print a summary of all active watches, warnings, advisories, and statements?"),
      QStringLiteral("Galecrest Print Manager"));
  if (!yes || ActiveWarningList.empty()) co_return false;
  co_return PrintForUser(SummaryText(ActiveWarningList), 1440, 720, 1440, 720);
}

namespace {
// Runs a check to its end; the shell does not wait for it.
QCoro::Task<> StartCheck(WarningTransferControl* inet) { co_await RunWarningCheck(*inet); }
QCoro::Task<> StartSummaryPrint() { co_await PrintWarningsSummary(); }
}  // namespace

void WarningEngine::GetWarnings() { StartCheck(&inet_); }
void WarningEngine::LoadWarnings() { ReloadStoredWarnings(); }
void WarningEngine::RemoveSelectedWarning() { View().RemoveSelected(); }
void WarningEngine::PrintSummary() { StartSummaryPrint(); }

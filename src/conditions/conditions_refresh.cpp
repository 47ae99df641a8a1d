/*
 * Copies or fetches a state's roundup product, decides whether it is fresh, and decodes one
 * location's line into a panel. Ask queues panel indexes and Drain runs them one after another
 * through Refresh; the shared alive_ flag lets every suspended coroutine notice that its
 * ConditionsRefresh has been destroyed. Refresh picks a source (the EMWIN store file or the
 * primary server), then loops through download, stamp check and freshness steps, where a retry
 * flag allows one further attempt from the backup or primary server. Every product passes through
 * the work file, which SWRDownload and the store copy both replace whole, before the hourly copy
 * is written and the panel's labels are filled.
 */
#include "conditions_refresh.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "conditions/almanac.h"
#include "conditions/conditions_panel.h"
#include "library/product_text.h"
#include "platform/busy_pointer.h"
#include "platform/clock.h"
#include "platform/file_roads.h"
#include "platform/program_folder.h"
#include "platform/servers.h"
#include "shell/commands.h"
#include "shell/log.h"
#include "shell/main_frame.h"
#include "shell/program_settings.h"
#include "shell/program_state.h"
#include "shell/reg_settings.h"
#include "shell/settings_schema.h"
#include "shell/system_routines.h"
#include "shell/tasks.h"
#include "warnings/product_expiry.h"
#include "warnings/time_stamps.h"

namespace {

const QString kTag = QStringLiteral("CurrCond");

// Writes a file whole: aside, then renamed into place, so that a failed
// write (a full disk) leaves the old file and no empty or cut one; why says
// what failed.
bool WriteBytes(const QString& path, const QByteArray& bytes, QString* why) {
  // mkpath's result is not checked; only the write's result is returned.
  QDir().mkpath(QFileInfo(path).absolutePath());
  return platform::replaceFileAtomically(path, bytes, why);
}

// The store's file of the product, whatever the case of its name.
QString StoreFile(const QString& folder, const QString& productId) {
  // The exact name is tried first to avoid listing the folder; otherwise the first entry matching
  // without regard to case wins, e.g. product abc finds ABC.txt. No match gives an empty string.
  const QString wanted = productId + QStringLiteral(".TXT");
  const QDir dir(folder);
  if (dir.exists(wanted)) return dir.filePath(wanted);
  for (const QString& name : dir.entryList(QDir::Files))
    if (name.compare(wanted, Qt::CaseInsensitive) == 0) return dir.filePath(name);
  return QString();
}

// The Internet fall-back of the EMWIN modes, as the program settings hold it.
bool CurrentConditionsFromInternet() {
  // False when no settings are loaded; only the value 1 counts as on.
  return gSettings && setting::Get(*gSettings, setting::CurrCondInet).toInt() == 1;
}

QDateTime StampMoment(Stamp stamp) {
  const QString t = StampText(stamp);
  // The stamp must be exactly twelve characters, read as year (four), then month, day, hour and
  // minute (two each), in UTC; any other length gives an invalid QDateTime, and an invalid expiry
  // marks the product bad.
  if (t.size() != 12) return QDateTime();
  return QDateTime(QDate(t.mid(0, 4).toInt(), t.mid(4, 2).toInt(), t.mid(6, 2).toInt()),
                   QTime(t.mid(8, 2).toInt(), t.mid(10, 2).toInt()), QTimeZone::utc());
}

// The panel's buttons, lists and pointer while a refresh runs.
void ShowRefreshing(int index, bool refreshing) {
  // Both panels' Retrieve buttons follow the refresh, but only the refreshed panel's lists are
  // locked; each panel is told to redraw.
  for (int i = 0; i < 2; ++i) {
    ConditionsPanel& panel = Panel(i);
    panel.retrieveGrey = refreshing;
    if (i == index) panel.listsEnabled = !refreshing;
    panel.Changed();
  }
}

}  // namespace

QString RoundupWorkFile() { return platform::programPath(QStringLiteral("temp/tempHWR.txt")); }
QString RoundupHourlyCopy(const QString& productId) {
  return platform::programPath(QStringLiteral("hourly/") + productId + QStringLiteral(".txt"));
}
QString PrimaryRoundupUrl(const QString& productId) {
  // The product id is percent-encoded so any odd character stays inside the path.
  return platform::serverAddress(platform::kPrimaryServer) + QStringLiteral("/weather/") +
         QString::fromLatin1(QUrl::toPercentEncoding(productId)) + QStringLiteral(".TXT");
}
QString BackupRoundupUrl(const QString& productId) {
  return platform::serverAddress(platform::kBackupServer) + QStringLiteral("/ingest_files/") +
         QString::fromLatin1(QUrl::toPercentEncoding(productId)) + QStringLiteral(".TXT");
}

QCoro::Task<QString> SWRDownload(ConditionsTransferControl& inet, QString url, QString* writeFailure) {
  // Cleared first, so a caller sees only this call's reason.
  if (writeFailure) writeFailure->clear();
  // The proxy is set on every call, so a changed option takes effect at the next download.
  inet.Http().SetProxy(Options().ProxyServerInUse(), Options().proxyPort);
  platform::TransferLimits limits;
  // The inactivity limit is the global request timeout when positive, else 60 seconds; the body is
  // capped at 4 MiB (4 * 1024 * 1024 bytes).
  limits.inactivitySeconds = gRequestTimeout > 0 ? gRequestTimeout : 60;
  limits.maxBytes = 4 * 1024 * 1024;
  // Checked before any transfer, so no request is made without a detected connection; NoNet makes
  // Refresh stop without a retry.
  if (!GetConnectionState()) {
    Frame().SetStatus(QStringLiteral("No Internet Connection Detected"));
    LogVerbose(QStringLiteral("SWRDownload"), QStringLiteral("No Internet Connection Detected"));
    co_return QStringLiteral("NoNet");
  }
  const platform::TransferResult reply = co_await inet.Http().Get(QUrl(url), limits);
  switch (reply.status) {
    case platform::TransferStatus::Ok:
      break;
    case platform::TransferStatus::HttpError:  // an error page is no roundup
      co_return QStringLiteral("error");
    case platform::TransferStatus::Timeout:
      co_return QStringLiteral("timeout");
    case platform::TransferStatus::Cancelled:
      // Only the program itself cancels the download: at its end (Exit, a
      // termination signal, the session's end) or when its data source
      // changes.  No failure: nothing is logged.
      co_return QStringLiteral("cancelled");
    case platform::TransferStatus::ConnectFailed:
    case platform::TransferStatus::Busy:
    case platform::TransferStatus::TooLarge:
    case platform::TransferStatus::ShortBody: {
      // Each of these failures is logged with a number and its status word, then reported as a
      // plain error, like an HTTP error page.
      const int number = reply.status == platform::TransferStatus::ConnectFailed ? 35754
                         : reply.status == platform::TransferStatus::Busy        ? 35764
                                                                                 : 35750;
      LogEvent(QStringLiteral("SWRDL"), number, platform::TransferStatusWord(reply.status));
      co_return QStringLiteral("error");
    }
  }
  QByteArray text = reply.body;
  // A body holding these words is taken as a proxy or not-found page sent with a success status,
  // and is never written to the work file.
  if (text.contains(" proxy ") || text.contains(" 404")) co_return QStringLiteral("error");
  // Noted before the rewrite, so an empty body still replaces the work file but is reported as an
  // error.
  const bool empty = text.isEmpty();
  // Every CR is dropped and every LF then becomes CR LF, so LF and CR LF input both end as CR LF;
  // a lone CR vanishes, joining its two lines.
  text.replace("\r", "");
  text.replace("\n", "\r\n");
  QString why;
  if (!WriteBytes(RoundupWorkFile(), text, &why)) {
    LogEvent(QStringLiteral("SWRDL"), 75, QStringLiteral("Path/File access error: ") + why);
    if (writeFailure) *writeFailure = why;
    co_return QStringLiteral("error");
  }
  co_return empty ? QStringLiteral("error") : QString();
}

ConditionsRefresh::~ConditionsRefresh() {
  *alive_ = false;
  // The flag is cleared before the cancel, so any coroutine resumed by it sees the object gone and
  // returns without touching its members.
  inet_.Cancel();
}

void ConditionsRefresh::Ask(int index) {
  // A panel already running or queued is skipped, so repeated timer ticks do not stack refreshes.
  if (current_ == index || queue_.contains(index)) return;
  queue_.append(index);
  // Drain starts only when idle and is not awaited; Ask returns at its first suspension, and a
  // running Drain picks up later entries in its loop.
  if (current_ < 0) Drain(this);
}

QCoro::Task<> ConditionsRefresh::Drain(ConditionsRefresh* refresh) {
  // Copied into the coroutine's frame because refresh itself may be destroyed while Refresh is
  // suspended; after that only the copy is read.
  const std::shared_ptr<const bool> alive = refresh->alive_;
  while (!refresh->queue_.isEmpty()) {
    refresh->current_ = refresh->queue_.takeFirst();
    const int panel = refresh->current_;
    co_await refresh->Refresh(panel);
    // Returns without touching current_ or queue_ once the object is gone.
    if (!*alive) co_return;
  }
  // Back to -1 only when the queue is empty, which lets the next Ask start a new Drain.
  refresh->current_ = -1;
}

QCoro::Task<> ConditionsRefresh::Refresh(int i) {
  // One refresh at a time: one asked for while another runs returns at once.
  std::optional<RunningTasks::Ticket> ticket = RunningTasks::Instance().Begin(QStringLiteral("CurrentConditions"));
  // Begin gives no ticket while another CurrentConditions task holds one, and this refresh then
  // ends before changing anything.
  if (!ticket) co_return;
  const std::shared_ptr<const bool> alive = alive_;
  LogVerbose(kTag, QStringLiteral("Verbose Logging DLObs Begin"));
  ConditionsPanel& panel = Panel(i);
  // Emptied first, so a refresh that ends early or fails leaves no old summary for the tray tip.
  panel.summary.clear();
  // A panel with no location chosen is not refreshed, and its summary stays empty.
  if (lists_.LocationText(i).isEmpty()) {
    LogVerbose(kTag, QStringLiteral("Verbose Logging DLObs End"));
    co_return;
  }
  MoonPhase();

  std::optional<platform::BusyPointer> busy;
  // Held in an optional so it can be released explicitly before the lists are enabled again at the
  // end.
  busy.emplace();
  ShowRefreshing(i, true);
  // The location as read now: the refresh goes on with these values whatever the lists do meanwhile.
  const QString region = lists_.StateText(i);
  // Reruns the location list's handler: the panel's names, METAR button and shared place become
  // current, and the panel is cleared before the new report is filled in.
  const RoundupPlace place = ChooseLocation(i, region, lists_.LocationText(i));
  const QString productId = place.productId;
  const QString location = panel.location;
  const QString roundupName = panel.roundupName;
  // Stays disabled for the whole refresh; every path that does not find the object gone reaches
  // the re-enable at the end.
  Frame().SetCommandEnabled(Command::RefreshConditions, false);
  // The decoder later reads panel.lblSunrise and lblSunset for its day or night test.
  SunRiseSet(place.latitude, place.longitude, i);
  MoonRiseSet(place.latitude, place.longitude, i);
  Frame().SetStatus(QStringLiteral("Retrieving Current Conditions For ") + location + QStringLiteral("..."));

  bool retry = false;
  QString result, url, writeFailure;
  enum class Step { Download, StampCheck, Freshness };
  Step step = Step::Download;
  bool productBad = false;
  QDateTime expiry, now;
  // Where the roundup comes from, by the data source in force.
  auto chooseSource = [&] {
    // Resets the retry state and the step as well as the source; it is rerun after a cancelled
    // download, so a data source changed mid-refresh is followed.
    retry = false;
    productBad = false;
    step = Step::Download;
    // Any source other than the Internet looks first for the product in the EMWIN text folder;
    // only when none is there does the Internet fall-back setting decide.
    if (Options().dataSource != DataSource::Internet) {
      const QString store = StoreFile(Options().emwinTextDir, productId);
      if (!store.isEmpty()) {
        // The store is the ingest's (or another computer's): the copy is normalised, never the store.
        // A store file that is no plain file (a named pipe, a device) or not ours to read is not copied.
        QFile::remove(RoundupWorkFile());
        platform::ReadFailure failure = platform::ReadFailure::None;
        const std::optional<QByteArray> stored = platform::readWholeFile(store, platform::kReadCap, &failure);
        QString why;
        if (!stored) {
          LogEvent(kTag, 75, QStringLiteral("Path/File access error: ") + platform::cannotReadText(store, failure));
          productBad = true;
        } else if (WriteBytes(RoundupWorkFile(), *stored, &why)) {
          // NormaliseProduct's bad flag decides whether the copy's stamp is checked at all.
          productBad = NormaliseProduct(RoundupWorkFile()).bad;
        } else {
          LogEvent(kTag, 75, QStringLiteral("Path/File access error: ") + why);
          productBad = true;
        }
        // A bad store copy goes straight to the freshness step as stale, and with retry still
        // false that step switches to the backup server.
        step = productBad ? Step::Freshness : Step::StampCheck;
      } else if (CurrentConditionsFromInternet()) {
        url = PrimaryRoundupUrl(productId);
      } else {
        // No store file and no Internet fall-back: bad with retry already set, so the freshness
        // step ends in No Report and nothing is downloaded.
        productBad = true;
        retry = true;
        step = Step::Freshness;
      }
    } else {
      url = PrimaryRoundupUrl(productId);
    }
  };
  chooseSource();

  enum class End { Report, NoReport, Failure };
  End end = End::Failure;
  // Each pass resumes at the current step; continue restarts after a change of source or URL, and
  // break fixes the outcome in end.
  for (;;) {
    if (step == Step::Download) {
      result = co_await SWRDownload(inet_, url, &writeFailure);
      if (!*alive) co_return;  // the refresh went while the download ran
      inet_.Cancel();
      // A stop asked of the task, or the program's end, ends the refresh as Failure.
      if (ticket->StopRequested() || ProgramEnding()) {
        end = End::Failure;
        break;
      }
      if (result == QLatin1String("cancelled")) {
        // The data source changed while the download ran: no failure.  The
        // refresh begins again from the source now in force.
        chooseSource();
        continue;
      }
      if (result == QLatin1String("NoNet")) {
        Frame().SetStatus(QStringLiteral("No Internet Connection Detected!"));
        end = End::Failure;
        break;
      }
      // The first error or timeout switches to the backup server and a second ends the refresh;
      // e.g. the primary times out, retry becomes true, the backup errors, and the status says
      // conditions are currently unavailable.
      if (result == QLatin1String("error") || result == QLatin1String("timeout")) {
        if (retry) {
          end = End::Failure;
          break;
        }
        retry = true;
        url = BackupRoundupUrl(productId);
        continue;
      }
      step = Step::StampCheck;
    }
    if (step == Step::StampCheck) {
      LogVerbose(kTag, QStringLiteral("Verbose Logging DLObs End"));
      now = StampMoment(CurrentUtcStamp());
      // Ten minutes of grace, counted in time.
      const ProductExpiry read = ReadProductExpiry(RoundupWorkFile());
      expiry = StampMoment(read.expiry).addSecs(600);
      // An unreadable expiry stamp counts as a bad product.
      productBad = read.bad || !expiry.isValid();
      step = Step::Freshness;
    }
    const bool stale = productBad || expiry < now;
    // The first stale or bad product sends the refresh to the backup server; one found stale after
    // a retry ends in No Report.
    if (stale && !retry) {
      retry = true;
      result = QStringLiteral("error");
      url = BackupRoundupUrl(productId);
      productBad = false;
      step = Step::Download;
      continue;
    }
    if (stale) {
      end = End::NoReport;
      break;
    }
    // A fresh report: the copy the decoder reads.
    const QString copy = RoundupHourlyCopy(productId);
    QDir().mkpath(QFileInfo(copy).absolutePath());
    // Removed before the write, so a failed write leaves no hourly copy rather than an old one.
    QFile::remove(copy);
    platform::ReadFailure failure = platform::ReadFailure::None;
    const std::optional<QByteArray> work = platform::readWholeFile(RoundupWorkFile(), platform::kReadCap, &failure);
    if (!work) {
      LogEvent(kTag, 75,
               QStringLiteral("Path/File access error: ") + platform::cannotReadText(RoundupWorkFile(), failure));
      result = QStringLiteral("error");
      break;
    }
    const QByteArray& bytes = *work;
    // A failed write breaks with end still Failure, and writeFailure makes the status say the disk
    // could not be written.
    if (!WriteBytes(copy, bytes, &writeFailure)) {
      LogEvent(QStringLiteral("CurrCond"), 75, QStringLiteral("Path/File access error: ") + writeFailure);
      break;
    }
    // Static and shared by every refresh of either panel; the picture is seeded from the panel so
    // it is kept whenever the decoder sets none.
    static RoundupObservation obs;
    obs.picture = panel.imgWxGraphic;
    // The bytes are read as Latin-1, and the query carries the local wall-clock time for the day
    // or night test.
    DecodeRoundupLine(QString::fromLatin1(bytes),
                      {roundupName, region, panel.lblSunrise, panel.lblSunset, platform::clock().nowLocal().time()},
                      obs);
    panel.imgWxGraphic = obs.picture;
    panel.frameObs = QStringLiteral("Current Conditions as of ") + obs.ObsTime;
    panel.lblWeather = obs.Weather;
    // With retry still false (for instance after a fresh store copy), a No Report line sends one
    // more download to the primary server; after a retry it stands.
    if (panel.lblWeather.contains(QLatin1String("No Report")) && !retry) {
      retry = true;
      result = QStringLiteral("error");
      url = PrimaryRoundupUrl(productId);
      step = Step::Download;
      continue;
    }
    panel.lblTemp = obs.TempF + QLatin1Char(' ') + obs.TempC;
    panel.lblDewpoint = obs.DewpointF + QLatin1Char(' ') + obs.DewpointC;
    panel.lblRH = obs.RH;
    panel.lblWind = obs.Wind;
    panel.lblPressure = obs.Pressure;
    panel.lblRemarks = obs.Remarks;
    // E.g. a location X with " Sunny" and " 72°F" gives "X: Sunny, 72°F".
    panel.summary = location + QLatin1Char(':') + obs.Weather + QLatin1Char(',') + obs.TempF;
    end = End::Report;
    break;
  }

  if (end == End::NoReport) {
    // No Report empties the readings and shows the not-available picture, but keeps the sun and
    // moon times.
    panel.frameObs = QStringLiteral("Conditions at ") + location;
    panel.lblWeather = QStringLiteral(" No Report Available");
    for (QString* label :
         {&panel.lblTemp, &panel.lblDewpoint, &panel.lblRH, &panel.lblWind, &panel.lblPressure, &panel.lblRemarks})
      label->clear();
    panel.imgWxGraphic.position = weather_picture::kNotAvailable;
    panel.summary = location + QStringLiteral(": No Report Available");
    Frame().SetStatus(QStringLiteral("Current Conditions unavailable."));
  } else if (end == End::Failure) {
    // (The program's own end is no failure: nothing is said of it.)
    if (!ProgramEnding()) {
      // The disk message comes first, then timeout, then error; NoNet has already set its own
      // status.
      if (!writeFailure.isEmpty())
        Frame().SetStatus(QStringLiteral("Unable to write to disk: ") + writeFailure);
      else if (result == QLatin1String("timeout"))
        Frame().SetStatus(QStringLiteral("Request for current conditions timed out."));
      else if (result == QLatin1String("error"))
        Frame().SetStatus(QStringLiteral("Conditions for ") + location + QStringLiteral(" currently unavailable."));
    }
    // Cancels any transfer still open after a failure.
    inet_.Cancel();
  } else {
    Frame().SetStatus(QStringLiteral("Status: OK"));
  }
  Frame().SetCommandEnabled(Command::RefreshConditions, true);
  busy.reset();
  ShowRefreshing(i, false);
  // Panel 0's summary always feeds the tray tip, padded or cut to exactly 64 characters; a failed
  // refresh leaves the tip as it was.
  if (end != End::Failure) Frame().SetTrayTip(Panel(0).summary.leftJustified(64, QLatin1Char(' '), true));
}

#include "text_cycle.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <cmath>
#include <functional>

#include "config/alarm_table.h"
#include "library/product_text.h"
#include "national/product_naming.h"
#include "platform/file_roads.h"
#include "platform/program_folder.h"
#include "platform/text_file.h"
#include "shell/configuration.h"
#include "shell/frame_hold.h"
#include "shell/log.h"
#include "shell/main_frame.h"
#include "shell/program_settings.h"
#include "shell/program_state.h"
#include "warnings/alert_outputs.h"
#include "warnings/bulletin_download.h"
#include "warnings/product_expiry.h"
#include "warnings/time_stamps.h"
#include "warnings/warning_lists.h"

namespace {

class NoSteps : public NationalSteps {
 public:
  void EnableNewProductItems(int, const QString&) override {}
  QCoro::Task<bool> RaiseAlerts(int, QString, QString) override { co_return false; }
  void PurgeExpiredProducts(Group) override {}
  void DisableMissingProductItems(Group) override {}
};

NationalSteps*& CurrentSteps() {
  static NoSteps none;
  static NationalSteps* steps = &none;
  return steps;
}

// The twins' differences.
struct CycleText {
  const char* tag;
  const char* start;
  const char* begin;
  const char* end;
  const char* bundleCaption;
  const char* bundle;
  const char* section;
  const char* progress;
  const char* normalEnd;
  const char* timedOut;
  const char* store;
};

const CycleText kNational = {"SPCTDL",
                             "Status: Checking for new national products...",
                             "Verbose Logging DLSPCZIP Begin",
                             "Verbose Logging DLSPCZIP End",
                             " Galecrest  Downloading Storm Prediction Center products...",
                             "KSPC.zip",
                             "[EMWIN National Text]",
                             " Galecrest  [Checking for new national text products...",
                             "National Text Download complete",
                             "Request timed out. Please wait and try again later.",
                             "national/"};
const CycleText kTropical = {"TPCDL",
                             "Status: Checking for new tropical products...",
                             "Verbose Logging DLTPCZIP Begin",
                             "Verbose Logging DLTPCZIP End",
                             " Galecrest  Downloading National Hurricane Center products...",
                             "KTPC.zip",
                             "[EMWIN Tropical Products]",
                             " Galecrest   [Checking for new tropical products...",
                             "Download complete",
                             "Request timed out. The server may be down. Please wait and try again later.",
                             "tropical/"};

// The progress weights of the tropical rows 10 to 20.
int Weight(int row) {
  static const int weights[] = {8, 5, 5, 5, 5, 5, 6, 0, 0, 1, 1};
  return row >= 10 && row <= 20 ? weights[row - 10] : 0;
}

int Slot(Group group) { return group == Group::National ? 0 : 1; }

StandingFailure FailureOf(Group group) {
  return group == Group::National ? StandingFailure::National : StandingFailure::Tropical;
}

int Percent(double part, double whole) { return whole > 0 ? int(std::nearbyint(part * 100.0 / whole)) : 0; }

bool Checked(int row) { return LiveAlarmTable().IsOn(kNationalGrid, row, kColCheck); }

// A file of folder by its name, whatever the letter case.
QString FindNoCase(const QString& folder, const QString& name) {
  const QString exact = QDir(folder).filePath(name);
  if (QFileInfo::exists(exact)) return exact;
  return platform::findFileNoCase(folder, name);
}

// The product shortly, as the status line names it: the store and the
// stored name ("tropical EPACBUL"), or the identifier when no name is known.
QString ShortName(Group group, const QString& id, const QString& name) {
  const QString store = group == Group::National ? QStringLiteral("national") : QStringLiteral("tropical");
  const QString product = name.isEmpty() ? id.trimmed() : name;
  return product.isEmpty() ? store : store + QLatin1Char(' ') + product;
}

// The work file copied into the store, written aside and renamed into
// place: a failed write (a full disk) leaves no empty or cut product, which
// a later run would take for one stored, and the room it took is free
// again.  why tells what failed ("disk full" for want of space).
bool StoreProduct(const QString& work, const QString& destination, QString* why) {
  const std::optional<QByteArray> bytes = platform::readWholeFile(work);
  if (!bytes) {
    *why = QStringLiteral("cannot read ") + work;
    return false;
  }
  QDir().mkpath(QFileInfo(destination).absolutePath());
  return platform::replaceFileAtomically(destination, *bytes, why);
}

}  // namespace

QString StoredListPath(Group group) {
  return platform::programPath(group == Group::National ? QStringLiteral("Incoming/KSPC.stored")
                                                        : QStringLiteral("Incoming/KTPC.stored"));
}

NationalSteps& Steps() { return *CurrentSteps(); }

void SetNationalSteps(NationalSteps* steps) {
  static NoSteps none;
  CurrentSteps() = steps ? steps : &none;
}

bool LocalMatch(const QString& storedName, const QString& text, const QStringList& states) {
  static const QStringList filtered = {QStringLiteral("SELMKC"), QStringLiteral("SWOMCD"), QStringLiteral("PWOMKC"),
                                       QStringLiteral("WOUWNS"), QStringLiteral("SAWMKC")};
  if (!filtered.contains(storedName)) return true;
  for (const QString& st : states) {
    if (storedName == QLatin1String("SAWMKC")) {
      if (text.contains(QLatin1Char(' ') + st + QLatin1Char(' '))) return true;
      continue;
    }
    if (text.contains(st + QStringLiteral("Z000"))) return true;
    // Watch status reports list their counties (KSC001-...).
    if (storedName == QLatin1String("WOUWNS") &&
        QRegularExpression(QRegularExpression::escape(st) + QStringLiteral("C[0-9]{3}")).match(text).hasMatch())
      return true;
  }
  return false;
}

TextCycles& TextCycles::Instance() {
  static auto* cycles = new TextCycles;  // lives as long as the program
  return *cycles;
}

void TextCycles::ForgetSession() {
  for (Group group : {Group::National, Group::Tropical}) {
    QFile::remove(StoredListPath(group));
    stored_[Slot(group)].clear();
    storedRead_[Slot(group)] = true;
  }
}

void TextCycles::StartAnew() {
  for (Group group : {Group::National, Group::Tropical}) {
    stored_[Slot(group)].clear();
    storedRead_[Slot(group)] = false;
  }
}

QSet<QString>& TextCycles::StoredNames(Group group) {
  const int slot = Slot(group);
  if (!storedRead_[slot]) {
    storedRead_[slot] = true;
    if (const auto lines = platform::readLines(StoredListPath(group)))
      for (const QString& name : *lines)
        if (!name.isEmpty()) stored_[slot].insert(name);
  }
  return stored_[slot];
}

void TextCycles::KeepStoredNames(Group group) {
  QStringList names = StoredNames(group).values();
  names.sort();
  const QString path = StoredListPath(group);
  QDir().mkpath(QFileInfo(path).absolutePath());
  QString why;
  if (!platform::replaceFileAtomically(path, platform::joinLines(names), &why))
    LogEvent(QLatin1String(group == Group::National ? kNational.tag : kTropical.tag), 75,
             QStringLiteral("The list of stored products cannot be written: ") + why);
}

QCoro::Task<> TextCycles::SPCTDL() { co_await Run(Group::National); }
QCoro::Task<> TextCycles::TPCDL() { co_await Run(Group::Tropical); }

QCoro::Task<> TextCycles::SPCDL() {
  // Dropped whole while a national text run is under way (a national tick
  // that fell due while F2's run held the timer comes at once): the run
  // under way is the one the command asks for, and brings the pictures
  // when its own command asked for them.  A text run beside the pictures
  // has a transfer of its own and never touches theirs.
  if (Running(Group::National)) co_return;
  // A stop asked for while the text cycle runs ends the pictures too, and
  // so does the program's end.
  const int stopsBefore = StopRequestCount();
  // The text cycle's failure is said again in place of the pictures' end
  // text: the one command says no "complete" after a failure.
  const QString failure = co_await Run(Group::National);
  if (ProgramEnding() || StopRequestCount() != stopsBefore) co_return;
  if (graphics_) co_await graphics_(failure);
}

QCoro::Task<TextCycles::Outcome> TextCycles::TakeProduct(Group group, int row, QString id, int* soundRow,
                                                         QSet<QString>* seen, WriteFailure* writeFailure,
                                                         Ending* timedOut, QStringList* notReceived) {
  const bool national = group == Group::National;
  const CycleText& t = national ? kNational : kTropical;
  CycleTransfer& inet = TransferOf(group);
  const QString work = CycleWorkFile(group);
  auto next = [&inet] {
    inet.Cancel();
    return Outcome::Next;
  };
  const QString name = national ? SPCHeaderChange(id) : TPCHeaderChange(id);
  // A file of the product that cannot be written: said at once, as the
  // downloads say theirs, and in place of the end text.
  auto writeFailed = [&](const QString& why) {
    *writeFailure = {why, ShortName(group, id, name)};
    Frame().SetStatus(writeFailure->Status());
  };

  // The product's text into the work file.
  const bool bundleRoad = Options().dataSource == DataSource::Internet && gServerURLs[0] == PrimaryProductFolder();
  if (Options().dataSource == DataSource::Internet && !bundleRoad) {
    const QString url = gServerURLs[0] + id + QStringLiteral(".TXT");
    QString why, noReply;
    const QString word = co_await DownloadSingle(inet, group, url, &why, &noReply);
    if (!why.isEmpty()) writeFailed(why);
    if (word == QLatin1String("timeout")) {
      // Said with the product; logged with what kept it from a reply when
      // it was no time-out.
      const QString said = QStringLiteral("Request timed out (") + ShortName(group, id, name) + QLatin1Char(')');
      *timedOut = {35761, noReply.isEmpty() ? said : said + QStringLiteral(": ") + noReply, said};
      co_return Outcome::Timeout;
    }
    if (word == QLatin1String("cancelled")) co_return Outcome::Cancelled;
    if (word == QLatin1String("error") && !noReply.isEmpty()) {
      // No reply: the run goes on without the product, which it names.
      const QString missing = ShortName(group, id, name) +
                              (name.isEmpty() ? QString() : QStringLiteral(" (") + id.trimmed() + QLatin1Char(')')) +
                              QStringLiteral(": ") + noReply;
      LogEvent(national ? QStringLiteral("DLSPC") : QStringLiteral("DLTPC"), 35754,
               QStringLiteral("Not received: ") + missing);
      *notReceived << missing;
    }
    if (word == QLatin1String("error")) co_return next();
  } else {
    QString folder = IncomingFolder();
    if (!bundleRoad) {
      folder = Options().emwinTextDir;
    }
    const QString source = FindNoCase(folder, id + QStringLiteral(".txt"));
    if (source.isEmpty()) co_return next();
    // The store's file stays as it is: its text is normalised into the
    // work file.  A file of no bytes is no product.
    const std::optional<QByteArray> raw = platform::readWholeFile(source);
    if (!raw || raw->isEmpty()) co_return next();
    QString why;
    if (!platform::writeWorkFile(work, NormalisedProductBytes(*raw), &why)) {
      LogEvent(QLatin1String(t.tag), 75, QStringLiteral("Path/File access error: ") + why);
      writeFailed(why);
      co_return next();
    }
  }
  const ProductExpiry read = ReadProductExpiry(work);
  if (read.bad) co_return next();
  const Stamp expiry = read.expiry;
  const Stamp issueStamp = read.issue != 0 ? read.issue : LocalStampToUtc(LocalClockStampText());
  bool localMatch = true;
  if (national) {
    const auto bytes = platform::readWholeFile(work);
    localMatch = LocalMatch(name, bytes ? QString::fromLatin1(*bytes) : QString(), gLocationSet.states);
  }
  const QString fileName = StampText(national ? issueStamp : expiry) + name + QStringLiteral(".TXT");
  const QString destination = platform::programPath(QLatin1String(t.store) + fileName);
  const QString archiveName = StampText(issueStamp) + name + QStringLiteral(".TXT");
  const Stamp now = LocalStampToUtc(LocalClockStampText());
  seen->insert(fileName);
  if (QFileInfo::exists(destination) || StoredNames(group).contains(fileName)) co_return next();
  if (!(expiry > now || (national && (row == 7 || row == 9)))) co_return next();
  // A product that cannot be stored ends the run, said at once since the
  // error path leaves the status line.
  QString why;
  if (!StoreProduct(work, destination, &why)) {
    LogEvent(QLatin1String(t.tag), 75, QStringLiteral("Path/File access error: ") + why);
    writeFailed(why);
    co_return Outcome::Failed;
  }
  StoredNames(group).insert(fileName);
  KeepStoredNames(group);
  Steps().EnableNewProductItems(row, destination);
  if (!national || !Options().spcLocalOnly || localMatch) {
    const bool sound = co_await Steps().RaiseAlerts(row, destination, archiveName);
    if (sound) *soundRow = row;
  }
  co_return next();
}

QCoro::Task<QString> TextCycles::Run(Group group) {
  // Each try ends the run but one that a change of the data source
  // cancelled; the next try runs on the source then in force, and only
  // another change (the user's, or the receiver's fall-back or return)
  // begins it again.  A stop or the program's end ends it.
  for (;;)
    if (const std::optional<QString> said = co_await RunOnce(group)) co_return *said;
}

QCoro::Task<std::optional<QString>> TextCycles::RunOnce(Group group) {
  const int slot = group == Group::National ? 0 : 1;
  if (running_[slot]) co_return QString();  // a start during a run is dropped
  running_[slot] = true;
  const bool national = group == Group::National;
  const CycleText& t = national ? kNational : kTropical;
  const QString tag = QLatin1String(t.tag);
  CycleTransfer& inet = TransferOf(group);
  MainFrame& frame = Frame();
  // A stop asked for earlier does not end this run (the program's end
  // does); the flag stays as it is for a warning check that runs meanwhile.
  const int stopsBefore = StopRequestCount();
  const auto stopped = [stopsBefore] { return ProgramEnding() || StopRequestCount() != stopsBefore; };
  const DataSource source = Options().dataSource;

  int soundRow = 0, totalWeight = 0, taken = 0;
  QString bundleWord;
  // A file that could not be written (a full disk): said at once and in
  // place of the end text.
  WriteFailure writeFailure;
  QSet<QString> seen;  // the names of the products this run found
  // The products whose requests got no reply, and why ("tropical ATLFCST
  // (HAFT25US): connection closed without a reply (host:port)"): the run
  // goes on without them, and says so in place of its end text.
  QStringList notReceived;
  // The cycle's timer and menu item, the busy tray picture and the
  // caption, taken for the run; given back however it ends (a failure that
  // leaves it early included), each part only once the last run that holds
  // it has ended, and left as they are on the program's way out.  Neither
  // cycle holds the main timer: the warning checks come at their interval
  // however long a run waits on its server, and run beside it.
  const FrameParts timers = national ? FramePart::NationalTimer | FramePart::RetrieveNational
                                     : FramePart::TropicalTimer | FramePart::RetrieveTropical;
  FrameHold held(timers | FramePart::BusyPicture | FramePart::Caption, &WarningsPicture);
  // However the run ends, its request is cancelled and the cycle can run again.
  struct Freed {
    CycleTransfer& inet;
    bool* running;
    ~Freed() {
      if (!*running) return;  // ended by the run
      inet.Cancel();
      *running = false;
    }
  } guard{inet, &running_[slot]};
  frame.SetStatus(QLatin1String(t.start));
  LogVerbose(tag, QLatin1String(t.begin));

  // A stop: what the run says and logs.
  const QString stopText = QStringLiteral("Stopped (") +
                           (national ? QStringLiteral("national products)") : QStringLiteral("tropical products)"));
  const Ending stop = {18, stopText, stopText};
  // A request cancelled from outside while the program goes on and its
  // data source stays (the alarm settings window closed).
  const QString cancelText = QStringLiteral("Download cancelled (") +
                             (national ? QStringLiteral("national products)") : QStringLiteral("tropical products)"));
  const Ending cancelled = {18, cancelText, cancelText};

  // The closing steps of a run that did not reach its end: what ended it
  // is logged and said, as the cycle's own failure, which stays said until
  // a later run of the cycle completes.  What the run said.  The program's
  // own end (Exit, a termination signal, the session's end) is no failure:
  // the run ends silently and leaves the frame as it is.
  auto failed = [&](const Ending& ending) -> QString {
    if (ProgramEnding()) {
      LogVerbose(tag, QString());
      inet.Cancel();
      running_[slot] = false;
      return QString();
    }
    if (ending.number > 0)
      LogEvent(tag, ending.number, ending.logged);
    else
      LogVerbose(tag, ending.logged);
    frame.SetFailure(FailureOf(group), ending.said);
    held.GiveBack(timers);
    held.SetLastCaption(QStringLiteral(" Galecrest"));
    held.GiveBack(FramePart::Caption);
    inet.Cancel();
    held.GiveBack(FramePart::BusyPicture);
    running_[slot] = false;
    return ending.said;
  };
  // A run ended by a request: a stop asked for meanwhile (the exit road
  // cancels the requests) is said as the stop.
  auto ended = [&](const Ending& ending) { return failed(stopped() ? stop : ending); };
  // A request cancelled from outside.  A change of the data source, which
  // cancels the downloads, is no failure: nothing is logged or said, what
  // the run took is given back, and it begins again (nullopt) from the
  // source then in force.  Any other cancel is the run's failure.
  auto cancelledRun = [&]() -> std::optional<QString> {
    if (stopped() || Options().dataSource == source) return ended(cancelled);
    held.GiveBack();
    inet.Cancel();
    running_[slot] = false;
    return std::nullopt;
  };

  if (Options().dataSource == DataSource::Internet && gServerURLs[0] == PrimaryProductFolder()) {
    held.SetCaption(QLatin1String(t.bundleCaption));
    const QString url = gServerURLs[0] + QLatin1String(t.bundle);
    QString noReply;
    bundleWord = co_await DownloadBundle(inet, group, url, &writeFailure, &noReply);
    if (bundleWord == QLatin1String("cancelled")) co_return cancelledRun();
    if (bundleWord == QLatin1String("timeout")) {
      // Logged with what kept it from a reply when it was no time-out.
      const QString logged = QStringLiteral("Request timed out (") + QLatin1String(t.bundle) + QLatin1Char(')');
      co_return ended(
          {35761, noReply.isEmpty() ? logged : logged + QStringLiteral(": ") + noReply, QLatin1String(t.timedOut)});
    }
    // The run goes on with what Incoming/ holds.
    if (writeFailure.happened()) frame.SetStatus(writeFailure.Status());
  }
  LogVerbose(tag, QLatin1String(t.end));

  // Missing, or there but no file to read (a named pipe, a device) or not the user's to read.
  platform::ReadFailure failure = platform::ReadFailure::None;
  const std::optional<QByteArray> catalogue =
      platform::readWholeFile(platform::programPath(QStringLiteral("galecrest.ini")), platform::kReadCap, &failure);
  if (!catalogue) {
    const QString why = platform::cannotReadText(QStringLiteral("galecrest.ini"), failure);
    co_return failed({failure == platform::ReadFailure::Missing ? 53 : 75, why, why});
  }
  const QStringList lines = platform::splitLines(*catalogue);
  const qsizetype header = lines.indexOf(QLatin1String(t.section));
  if (header < 0) {
    const QString why = QStringLiteral("galecrest.ini has no ") + QLatin1String(t.section) + QStringLiteral(" section");
    co_return failed({62, why, why});
  }
  const int firstRow = national ? 1 : 10, lastRow = national ? 9 : kNationalAlarmRows;
  if (!national)
    for (int row = 10; row <= lastRow; ++row)
      if (Checked(row)) totalWeight += Weight(row);

  for (int row = firstRow; row <= lastRow; ++row) {
    const qsizetype at = header + 1 + (row - firstRow);
    if (at >= lines.size()) {
      const QString why =
          QStringLiteral("galecrest.ini ends before the line of row %1 in ").arg(row) + QLatin1String(t.section);
      co_return failed({62, why, why});
    }
    const QString line = lines.at(at);
    if (!Checked(row)) continue;
    if (national) {
      if (stopped()) co_return failed(stop);
      held.SetCaption(QLatin1String(t.progress) + QString::number(Percent(row, 9)) + QStringLiteral("% Done]"));
      const QString id = line.left(8);
      Ending timedOut;
      const Outcome outcome =
          co_await TakeProduct(group, row, id, &soundRow, &seen, &writeFailure, &timedOut, &notReceived);
      if (outcome == Outcome::Timeout) co_return ended(timedOut);
      if (outcome == Outcome::Cancelled) co_return cancelledRun();
      // A product that cannot be stored: logged, and said, where it failed.
      if (outcome == Outcome::Failed) co_return failed({0, QString(), writeFailure.Status()});
      continue;
    }
    QString rest = line;
    while (!rest.isEmpty()) {
      held.SetCaption(QLatin1String(t.progress) + QString::number(Percent(taken, totalWeight)) +
                      QStringLiteral("% Done]"));
      if (stopped()) co_return failed(stop);
      const QString id = rest.left(8);
      Ending timedOut;
      const Outcome outcome =
          co_await TakeProduct(group, row, id, &soundRow, &seen, &writeFailure, &timedOut, &notReceived);
      if (outcome == Outcome::Timeout) co_return ended(timedOut);
      if (outcome == Outcome::Cancelled) co_return cancelledRun();
      if (outcome == Outcome::Failed) co_return failed({0, QString(), writeFailure.Status()});
      if (rest.size() < 9) {
        const QString why = QStringLiteral("galecrest.ini: the line of row %1 in ").arg(row) +
                            QLatin1String(t.section) + QStringLiteral(" is not in slots of nine characters");
        co_return failed({5, why, why});
      }
      rest = rest.mid(9);
      ++taken;
    }
  }

  // The normal end.  The kept list forgets the products no longer found.
  QSet<QString>& stored = StoredNames(group);
  if (!(stored - seen).isEmpty()) {
    stored.intersect(seen);
    KeepStoredNames(group);
  }
  held.GiveBack(FramePart::Caption);
  if (national) {
    inet.Cancel();
    held.GiveBack(timers);
  }
  Steps().PurgeExpiredProducts(group);
  Steps().DisableMissingProductItems(group);
  if (soundRow > 0) PlayRunSound(gAlarmSoundFiles[kNationalGrid][size_t(soundRow)]);
  if (!national) {
    inet.Cancel();
    held.GiveBack(timers);
  }
  held.GiveBack(FramePart::BusyPicture);
  // A file that could not be written is the run's failure, and so is a
  // product that did not come; a run without either ends the cycle's
  // failure said before.
  QString said = writeFailure.happened() ? writeFailure.Status() : QString();
  if (said.isEmpty() && !notReceived.isEmpty())
    said = QStringLiteral("Not received: ") + notReceived.first() +
           (notReceived.size() > 1 ? QStringLiteral("; and %1 more").arg(notReceived.size() - 1) : QString());
  frame.SetFailure(FailureOf(group), said);
  if (said.isEmpty()) frame.SetStatus(QLatin1String(t.normalEnd));
  running_[slot] = false;
  co_return said;
}

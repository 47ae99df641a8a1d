#include "product_intake.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <chrono>

#include <QCoroTimer>

#include "config/alarm_table.h"
#include "platform/clock.h"
#include "platform/program_folder.h"
#include "platform/text_file.h"
#include "shell/log.h"
#include "shell/main_frame.h"
#include "shell/neighbours.h"
#include "shell/program_settings.h"
#include "shell/program_state.h"
#include "warnings/active_warnings_model.h"
#include "warnings/county_zone.h"
#include "warnings/product_decoder.h"
#include "warnings/warn_type.h"
#include "warnings/warning_lists.h"
#include "warnings/warnings_store.h"

using platform::DownloadStatus;

namespace {

const QString kTag = QStringLiteral("GetWarn");

QString Upper2(const QString& code) { return code.left(2).toUpper(); }

// The work file of the product being taken in: the previous one becomes
// tempwarn.bak.
void SetWorkFileAside(const QString& work) {
  if (!QFileInfo::exists(work)) return;
  const QString bak = work.left(work.size() - 4) + QStringLiteral(".bak");
  QFile::remove(bak);
  if (!QFile::rename(work, bak)) QFile::remove(work);
}

// Writes the work file; one that cannot be written whole (a full disk) is
// not left behind empty or cut.  False, with why, on a failure.
bool WriteWorkFile(const QString& work, const QByteArray& text, QString* why) {
  if (platform::writeFileInPlace(work, text, why)) return true;
  if (!QFileInfo::exists(work) && QDir().mkpath(QFileInfo(work).absolutePath()) &&
      platform::writeFileInPlace(work, text, why))
    return true;
  QFile::remove(work);
  return false;
}

// The kept files of one row: written whole, on the disk with the run's
// other files when the run flushes them.  A file that cannot be written
// takes the row's files out of the store again, so that the next check
// takes the product in anew, and ends the check's walk.
struct KeptFiles {
  CheckRun& run;
  QStringList written;
  void Write(const QString& path, const QByteArray& bytes) {
    QString why;
    if (!WriteStoreFile(path, bytes, run.durable, &why)) {
      for (const QString& file : written) QFile::remove(file);
      if (why.isEmpty()) why = QStringLiteral("cannot write ") + path;
      if (run.writeFailure.isEmpty()) run.writeFailure = why;
      throw CheckFault{75, QStringLiteral("Path/File access error: ") + why};
    }
    written << path;
  }
};

// What a part takes of its segment: its number, archive name (the stem
// and the number), kind and texts.
void TakeSegment(MatchedPart& part, const decoder::Segments& segments, const decoder::Segment& segment,
                 const QByteArray& fileText, int k, const QString& archiveStem) {
  part.part = k;
  part.archiveName = archiveStem + QString::number(k) + QStringLiteral(".TXT");
  part.displayName = segment.kind.displayName;
  part.text = QString::fromLatin1(fileText);
  part.partText = QString::fromLatin1(segments.PartText(segment));
}

}  // namespace

// --- catalogue ----------------------------------------------------------------

bool ProductCatalogue::Load(const QString& path) {
  const auto lines = platform::readLines(path);
  lines_.clear();
  sections_.clear();
  if (!lines) return false;
  lines_ = *lines;
  for (int i = 0; i < lines_.size(); ++i) {
    const QString key = lines_[i].mid(1, 4);
    if (key.size() == 4 && !sections_.contains(key)) sections_.insert(key, i);
  }
  return true;
}

int ProductCatalogue::Section(const QString& office) const {
  if (office.size() != 4) return -1;
  return sections_.value(office, -1);
}

std::optional<QString> ProductCatalogue::Line(int i) const {
  if (i < 0 || i >= lines_.size()) return std::nullopt;
  return lines_[i];
}

CatalogueLine ParseCatalogueLine(const QString& line) {
  CatalogueLine parsed;
  parsed.field = line.mid(7, 4);
  parsed.id = line.mid(12, 8).trimmed();
  return parsed;
}

// --- matching -----------------------------------------------------------------

QStringList LocationCodes(const LocationSet& locations) {
  QStringList codes;
  for (const QStringList* list : {&locations.countyCodes, &locations.marineCodes})
    for (const QString& code : *list) codes << code.toUpper();
  codes.sort();
  codes.removeDuplicates();
  return codes;
}

LocationMatcher::LocationMatcher(const LocationSet& locations) {
  for (const QString& code : locations.countyCodes) {
    counties_.insert(code.toUpper());
    states_.insert(Upper2(code));
  }
  for (const QString& code : locations.marineCodes) {
    marine_.insert(code.toUpper());
    states_.insert(Upper2(code));
  }
}

bool LocationMatcher::Match(QStringList& codes) const {
  if (codes.isEmpty()) return true;
  bool matched = false;
  for (int i = int(codes.size()) - 1; i >= 0; --i) {
    const QString& code = codes[i];
    const QString upper = code.toUpper();
    const bool wholeState = code.endsWith(QLatin1String("ALL")) && states_.contains(Upper2(code));
    const bool hit = wholeState || counties_.contains(upper) || marine_.contains(upper);
    if (hit)
      matched = true;
    else
      codes.removeAt(i);
  }
  return matched;
}

QString PartNameWithExpiry(const QString& partName, Stamp expiry) {
  const QFileInfo info(partName);
  const QString folder = info.absolutePath() + QLatin1Char('/');
  const QString base = StampText(expiry) + info.fileName().mid(12);
  QString name = folder + base;
  for (int n = 2; QFileInfo::exists(name); ++n)
    name = folder + base.left(base.size() - 4) + QStringLiteral("_%1").arg(n) + base.right(4);
  return name;
}

// --- intake -------------------------------------------------------------------

ProductIntake::ProductIntake(ProductSource source, CheckRun& run, const AlarmTable& alarms,
                             const LocationSet& locations)
    : source_(source),
      run_(run),
      alarms_(alarms),
      matcher_(locations),
      warningsFolder_(WarningsFolder() + QLatin1Char('/')),
      incomingFolder_(IncomingFolder()),
      workFile_(TempWarnPath()),
      codes_(LocationCodes(locations)),
      offices_(locations.offices) {}

std::optional<QByteArray> ProductIntake::IncomingMember(const QString& id) {
  if (!incomingIndexed_) {
    incomingIndexed_ = true;
    const QDir dir(incomingFolder_);
    const QStringList names =
        dir.entryList({QStringLiteral("*.txt"), QStringLiteral("*.TXT")}, QDir::Files, QDir::Name);
    for (const QString& name : names) {
      const QString key = name.toUpper();
      // The name as the catalogue writes it wins over other spellings.
      if (!incomingIndex_.contains(key) || name.endsWith(QLatin1String(".txt")))
        incomingIndex_.insert(key, dir.filePath(name));
    }
  }
  const QString path = incomingIndex_.value(id.toUpper() + QStringLiteral(".TXT"));
  if (path.isEmpty()) return std::nullopt;
  return platform::readWholeFile(path);
}

std::optional<QByteArray> ProductIntake::EmwinFile(const QString& id) {
  // The receiver writes the store while the check runs: each name is looked for anew.
  QString path = Options().emwinTextDir + id + QStringLiteral(".txt");
  if (!QFileInfo::exists(path)) path = platform::findFileNoCase(Options().emwinTextDir, id + QStringLiteral(".txt"));
  if (path.isEmpty()) return std::nullopt;
  return platform::readWholeFile(path);
}

QCoro::Task<std::optional<QByteArray>> ProductIntake::SourceText(const QString& id, RowOutcome* end) {
  *end = RowOutcome::Next;
  switch (source_) {
    case ProductSource::Bundles: {
      if (unpacked_) {
        const auto found = unpacked_->constFind(id.toUpper());
        if (found != unpacked_->constEnd()) co_return *found;
      }
      co_return IncomingMember(id);
    }
    case ProductSource::Emwin:
      co_return EmwinFile(id);
    case ProductSource::Backup: {
      run_.downloadResult = DownloadStatus::Error;
      if (!inet_) co_return std::nullopt;
      QString failure;
      platform::DownloadResult fetched = co_await FetchBackupProduct(*inet_, backupFolder_, id, &failure);
      run_.downloadResult = fetched.status;
      switch (fetched.status) {
        case DownloadStatus::Ok:
          co_return std::move(fetched.data);
        case DownloadStatus::Cancelled:
          *end = RowOutcome::Cancelled;
          co_return std::nullopt;
        case DownloadStatus::NoNet:
          Frame().SetStatus(QStringLiteral("No Internet Connection Detected!"));
          *end = RowOutcome::EndCheck;
          co_return std::nullopt;
        case DownloadStatus::Timeout:
        case DownloadStatus::ConnectFailed:
          // The server is out of reach: the next products would fail the same way.
          *end = RowOutcome::EndWalk;
          co_return std::nullopt;
        default:
          // A product the server lacks is only skipped; one it refuses
          // (an error page, an error status) is skipped and said at the end.
          if (!failure.isEmpty()) run_.failedDownloads.push_back({id, failure});
          co_return std::nullopt;
      }
    }
  }
  co_return std::nullopt;
}

QCoro::Task<RowOutcome> ProductIntake::TakeIn(QString office, int* j, int* rowShift, CatalogueLine line) {
  // The text.
  RowOutcome end = RowOutcome::Next;
  const std::optional<QByteArray> raw = co_await SourceText(line.id, &end);
  if (end != RowOutcome::Next) co_return end;
  LogVerbose(kTag, QStringLiteral("Verbose Logging Using backup server.") + platform::ResultWord(run_.downloadResult));
  if (!raw) co_return RowOutcome::Next;
  const QByteArray id = line.id.toLatin1();
  const decoder::DecodedProduct product =
      decoder::DecodeProduct(std::string_view(raw->constData(), size_t(raw->size())),
                             std::string_view(id.constData(), size_t(id.size())), platform::clock(), true);
  if (product.text.isEmpty()) {
    LogVerbose(kTag, QStringLiteral("Verbose Logging Corrupted/Zero length file: ") + line.id);
    co_return RowOutcome::Next;
  }
  // The work file, and the previous product's as tempwarn.bak (rewritten
  // in place: the check writes them for every product).
  QString why;
  bool workWritten = true;
  if (lastWork_)
    workWritten = WriteWorkFile(workFile_.left(workFile_.size() - 4) + QStringLiteral(".bak"), *lastWork_, &why);
  else
    SetWorkFileAside(workFile_);
  if (workWritten) workWritten = WriteWorkFile(workFile_, product.text, &why);
  if (!workWritten && run_.writeFailure.isEmpty()) run_.writeFailure = why;
  lastWork_ = product.text;

  // Expiry, kind, store.
  if (product.bad) co_return RowOutcome::Next;
  const Stamp productExpiry = product.expiry.expiry;
  const QString label = product.kind.label;
  NoteNewProductKinds(run_.newKinds, product.kind.newKinds);
  const Stamp issueStamp = product.expiry.issue != 0 ? product.expiry.issue : CurrentUtcStamp();

  const QString office3 = line.field.right(3);
  const QString proposed = warningsFolder_ + StampText(productExpiry) + office3 + label + QStringLiteral(".TXT");
  QString stored, suffix;
  const StoreResult found = FindStoreName(proposed, product.text, &stored, &suffix);
  if (found == StoreResult::Duplicate) co_return RowOutcome::Next;
  if (found == StoreResult::Failed) throw CheckFault{75, QStringLiteral("Path/File access error: ") + proposed};
  const QString issue = StampText(issueStamp);
  KeptFiles kept{run_, {}};
  // What the product ends of its events' earlier warnings, whatever becomes of its parts.
  for (const decoder::Segment& segment : product.segments.parts) {
    const QByteArray partText = product.segments.PartText(segment);
    AddSegmentEndings(std::string_view(partText.constData(), size_t(partText.size())), segment.ugc.codes, issueStamp,
                      run_.endings);
  }

  // The shared watch line: a watch of the other kind is alerted by its own row.
  if (label == QLatin1String("SVA") && *j == 3) {
    *j = 4;
    *rowShift = -1;
  } else if (label == QLatin1String("TOA") && *j == 4) {
    *j = 3;
    *rowShift = 1;
  }
  const int alarmRow = *j + 1;

  MatchedPart base;
  base.label = label;
  base.office = office;
  base.productId = line.id;
  base.alarmRow = alarmRow;

  const std::vector<decoder::Segment>& segments = product.segments.parts;
  if (segments.empty()) {
    // Handled whole: the stored file is the one listed, and it stays only
    // when it concerns the user and is still valid.
    if (productExpiry < run_.utcNow) co_return RowOutcome::Next;
    QStringList codes = product.ugc.codes;
    const bool matched = matcher_.Match(codes);
    if (!matched || productExpiry <= run_.utcNow) co_return RowOutcome::Next;
    kept.Write(stored, product.text);
    MatchedPart part = base;
    part.file = stored;
    part.currentExpiry = productExpiry;
    part.archiveName = issue + office3 + label + suffix + QStringLiteral(".TXT");
    part.displayName = product.kind.displayName;
    part.text = QString::fromLatin1(product.text);
    part.codes = codes;
    co_await ListAndAlert(std::move(part), codes, product.ugc.states, product.ugc.isZone, product.kind.fore,
                          product.kind.back);
    NoteStored(stored, product.text.size());
    co_return RowOutcome::Next;
  }

  // Cut into parts: the whole product stays in the store, for later copies
  // to be compared with.
  kept.Write(stored, product.text);
  const int partCount = int(segments.size());
  for (int k = 1; k <= partCount; ++k) {
    const decoder::Segment& segment = segments[size_t(k - 1)];
    QString current = PartFileName(stored, k);
    const Stamp partExpiry = segment.expiry.bad ? 0 : segment.expiry.expiry;
    if (partExpiry < run_.utcNow) continue;  // expired: never kept
    // A part whose expiry differs from the product's carries its own.
    Stamp currentExpiry = productExpiry;
    if (partExpiry != productExpiry) {
      current = PartNameWithExpiry(current, partExpiry);
      currentExpiry = partExpiry;
    } else if (QFileInfo::exists(current)) {
      current = PartNameWithExpiry(current, partExpiry);
    }

    // Its own kind and colours, the product's label.
    NoteNewProductKinds(run_.newKinds, segment.kind.newKinds);

    QStringList codes = segment.ugc.codes;
    const bool matched = matcher_.Match(codes);
    if (!matched || currentExpiry <= run_.utcNow) continue;
    const QByteArray fileText = product.segments.FileText(segment);
    kept.Write(current, fileText);
    MatchedPart part = base;
    part.file = current;
    part.currentExpiry = currentExpiry;
    part.partExpiry = partExpiry;
    TakeSegment(part, product.segments, segment, fileText, k, issue + office3 + label + suffix);
    part.codes = codes;
    co_await ListAndAlert(std::move(part), codes, segment.ugc.states, segment.ugc.isZone, segment.kind.fore,
                          segment.kind.back);
  }
  // Every part that concerns the user is in the store now.
  NoteStored(stored, product.text.size());
  co_return RowOutcome::Next;
}

QCoro::Task<> ProductIntake::ListAndAlert(MatchedPart part, QStringList rowCodes, QString states, bool zones, int fore,
                                          int back) {
  part.englishExpire = FormatStampLocal(StampText(part.currentExpiry), true);
  // A local storm report is not listed (it shows in the storm-report panel)
  // but raises its alerts.
  if (!part.text.contains(QLatin1String("LSR"))) {
    QString table = platform::programPath(zones ? QStringLiteral("zones.ini") : QStringLiteral("counties.ini"));
    WarningRow row;
    row.Filename = part.file;
    row.WarningType = part.displayName;
    row.State = states + QLatin1Char('.');
    row.Area = GetCountyZone(rowCodes, table);
    row.Expire = StampText(part.partExpiry == 0 ? part.currentExpiry : part.partExpiry);
    row.EnglishExpire = part.englishExpire;
    row.FG = QString::number(fore);
    row.BG = QString::number(back);
    row.Codes = rowCodes;
    IncomingWarningList.push_back(std::move(row));
    part.listed = true;
    run_.newRow = true;
    Services().warnings->WarningsChanged = true;
  }
  // The run's sound: the lowest alarm row that asks for one.
  if (alarms_.IsOn(kLocalGrid, part.alarmRow, kColAudio) && (run_.soundRow == 0 || run_.soundRow > part.alarmRow))
    run_.soundRow = part.alarmRow;
  co_await Alerts().RaiseAlerts(std::move(part));
}

// --- the store matched again ------------------------------------------------------

namespace {

// What the check knows of the store of one program folder between its runs.
struct StoreScan {
  QString folder;
  bool matched = false;  // the store was matched again since the start (and since the last failed write)
  EventEndings startupEndings;
  // The store's record as last read or written, and the file's size and
  // time then: a check reads it again only when it changed.
  std::optional<StoreLedger> record;
  qint64 recordSize = -1;
  QDateTime recordTime;
};

StoreScan& ScanOfFolder() {
  static StoreScan scan;
  const QString folder = platform::programFolder();
  if (scan.folder != folder) {
    scan = StoreScan{};
    scan.folder = folder;
  }
  return scan;
}

const StoreLedger& Record(StoreScan& scan) {
  const QFileInfo info(StoreLedgerPath());
  const qint64 size = info.exists() ? info.size() : -1;
  const QDateTime time = info.exists() ? info.lastModified() : QDateTime();
  if (!scan.record || size != scan.recordSize || time != scan.recordTime) {
    scan.record = LoadStoreLedger();
    scan.recordSize = size;
    scan.recordTime = time;
  }
  return *scan.record;
}

bool SaveRecord(StoreScan& scan, const StoreLedger& record, QString* why) {
  scan.record.reset();
  if (!SaveStoreLedger(record, why)) return false;
  const QFileInfo info(StoreLedgerPath());
  scan.record = record;
  scan.recordSize = info.size();
  scan.recordTime = info.lastModified();
  return true;
}

// A file of warnings/ that holds the bytes, or the first free name for them:
// the part's name, then with "_2", "_3" ... before ".TXT", as the first
// intake chose it.  present tells which.
QString PartFileFor(const QString& name, const QByteArray& bytes, bool* present) {
  const QString stem = name.left(name.size() - 4);
  QString candidate = name;
  for (int n = 2;; ++n) {
    const QFileInfo info(candidate);
    if (!info.exists()) {
      *present = false;
      return candidate;
    }
    if (info.size() == bytes.size() && platform::readWholeFile(candidate) == bytes) {
      *present = true;
      return candidate;
    }
    candidate = stem + QStringLiteral("_%1").arg(n) + name.right(4);
  }
}

// Whether a row of the active or incoming list shows the file.
bool Listed(const QString& file) {
  auto shows = [&file](const WarningRow& row) { return row.Filename == file; };
  return std::any_of(ActiveWarningList.begin(), ActiveWarningList.end(), shows) ||
         std::any_of(IncomingWarningList.begin(), IncomingWarningList.end(), shows);
}

// The rows of the file name codes now, named from the table.
void NameRowsAgain(const QString& file, const QStringList& codes, bool zones) {
  QString table = platform::programPath(zones ? QStringLiteral("zones.ini") : QStringLiteral("counties.ini"));
  auto rename = [&](WarningList& rows) {
    bool changed = false;
    for (WarningRow& row : rows) {
      if (row.Filename != file || row.Codes == codes) continue;
      row.Codes = codes;
      row.Area = GetCountyZone(codes, table);
      changed = true;
    }
    return changed;
  };
  rename(IncomingWarningList);
  WarningList active = ActiveWarningList;
  if (rename(active)) ActiveWarningsModel::Instance().Update(std::move(active));
}

}  // namespace

void ProductIntake::NoteStored(const QString& stored, qint64 size) {
  run_.storedProducts.insert(QFileInfo(stored).fileName(), size);
  if (!run_.intakeCodes) run_.intakeCodes = codes_;
}

std::optional<ProductIntake::Origin> ProductIntake::OriginOf(const QString& storedName, const QByteArray& text) {
  if (!catalogue_) {
    catalogue_.emplace();
    catalogue_->Load(platform::programPath(QStringLiteral("galecrest.ini")));
  }
  const QString office3 = storedName.mid(12, 3);
  const QString label = storedName.mid(15, 3);
  struct Row {
    QString office, id;
    int j = 0;
  };
  std::vector<Row> rows;
  for (const QString& office : offices_) {
    const int section = catalogue_->Section(office);
    if (section < 0) continue;
    // The 20 lines of the section; the fourth serves both watch rows (3 and 4).
    for (int line = 0; line < 20; ++line) {
      const std::optional<QString> entry = catalogue_->Line(section + 1 + line);
      if (!entry) break;
      const CatalogueLine parsed = ParseCatalogueLine(*entry);
      if (parsed.field.right(3) == office3) rows.push_back({office, parsed.id, line <= 3 ? line : line + 1});
    }
  }
  // The row whose identifier names the label is the likeliest.
  std::stable_partition(rows.begin(), rows.end(), [&label](const Row& row) { return row.id.startsWith(label); });
  const std::string_view bytes(text.constData(), size_t(text.size()));
  for (const Row& row : rows) {
    const QByteArray category = row.id.left(3).toUpper().toLatin1();
    if (decoder::Classify(bytes, std::string_view(category.constData(), size_t(category.size()))).label != label)
      continue;
    // The row a check takes it in on, and the row whose alarms it raises.
    int alarmRow = row.j + 1;
    if (row.j == 3) {
      const bool tornado = alarms_.IsOn(kLocalGrid, 4, kColCheck);
      if (!tornado && !alarms_.IsOn(kLocalGrid, 5, kColCheck)) continue;
      alarmRow = label == QLatin1String("SVA") ? 5 : label == QLatin1String("TOA") ? 4 : tornado ? 4 : 5;
    } else if (!alarms_.IsOn(kLocalGrid, alarmRow, kColCheck)) {
      continue;
    }
    return Origin{row.office, row.id, alarmRow};
  }
  return std::nullopt;
}

const EventEndings& ProductIntake::StoreEndings() {
  if (storeEndings_) return *storeEndings_;
  storeEndings_.emplace(ScanOfFolder().startupEndings);
  storeEndings_->insert(storeEndings_->end(), run_.endings.begin(), run_.endings.end());
  // Every stored product, expired ones included: what a product ended stays
  // ended while it is in the store.
  const QDir dir(warningsFolder_);
  for (const QString& name : dir.entryList({QStringLiteral("*.TXT")}, QDir::Files, QDir::Name)) {
    if (!IsStoredProductName(name)) continue;
    const std::optional<QByteArray> bytes = platform::readWholeFile(dir.filePath(name));
    if (!bytes || !bytes->contains("/O.")) continue;
    const std::string_view text(bytes->constData(), size_t(bytes->size()));
    const auto lines = decoder::SplitLines(text);
    const decoder::Expiry expiry = decoder::DecodeExpiry(lines, decoder::DecodeUgc(lines), platform::clock());
    AddStoredEndings(text, expiry.issue, *storeEndings_);
  }
  return *storeEndings_;
}

QStringList ProductIntake::NotEnded(const QStringList& codes, const QByteArray& fileText) {
  if (codes.isEmpty()) return codes;
  const EventEndings& endings = StoreEndings();
  return endings.empty() ? codes : CodesNotEnded(fileText, codes, endings);
}

QCoro::Task<bool> ProductIntake::MatchProductAgain(QString path, std::optional<QStringList> base) {
  const std::optional<QByteArray> bytes = platform::readWholeFile(path);
  if (!bytes) co_return false;
  const QString name = QFileInfo(path).fileName();
  // Taken in now by none of the user's rows: a first check would not list it either.
  const std::optional<Origin> origin = OriginOf(name, *bytes);
  if (!origin) co_return true;
  const QByteArray id = origin->id.toLatin1();
  const decoder::DecodedProduct product =
      decoder::DecodeProduct(std::string_view(bytes->constData(), size_t(bytes->size())),
                             std::string_view(id.constData(), size_t(id.size())), platform::clock(), true);
  if (product.bad || product.segments.parts.empty()) co_return true;  // a product handled whole is its own row

  const Stamp utcNow = run_.utcNow != 0 ? run_.utcNow : CurrentUtcStamp();
  const QString office3 = name.mid(12, 3);
  const QString label = name.mid(15, 3);
  const QString suffix = name.mid(18, name.size() - 22);
  const QString issue = StampText(product.expiry.issue != 0 ? product.expiry.issue : CurrentUtcStamp());
  LocationSet earlierSet;
  if (base) earlierSet.countyCodes = *base;
  const LocationMatcher earlier(earlierSet);

  const std::vector<decoder::Segment>& segments = product.segments.parts;
  for (int k = 1; k <= int(segments.size()); ++k) {
    const decoder::Segment& segment = segments[size_t(k - 1)];
    const Stamp partExpiry = segment.expiry.bad ? 0 : segment.expiry.expiry;
    if (partExpiry <= utcNow) continue;  // expired, or expiring now: not listed
    const Stamp currentExpiry = partExpiry;
    QStringList codes = segment.ugc.codes;
    if (!matcher_.Match(codes)) continue;
    // The places the part concerns that it did not concern before.
    QStringList fresh = codes;
    if (base) {
      QStringList before = segment.ugc.codes;
      earlier.Match(before);
      fresh.removeIf([&before](const QString& code) { return before.contains(code); });
      if (fresh.isEmpty()) continue;  // (a part without codes concerns every set of places alike)
    }
    const QByteArray fileText = product.segments.FileText(segment);
    // What its row shows: the places its event was not ended for.
    const QStringList shown = NotEnded(codes, fileText);
    if (!codes.isEmpty()) {
      fresh.removeIf([&shown](const QString& code) { return !shown.contains(code); });
      if (shown.isEmpty() || (base && fresh.isEmpty())) continue;
    }
    // Where the first intake put it.
    QString part = PartFileName(path, k);
    part =
        part.left(part.lastIndexOf(QLatin1Char('/')) + 1) + StampText(partExpiry) + QFileInfo(part).fileName().mid(12);
    bool present = false;
    const QString file = PartFileFor(part, fileText, &present);
    if (present) {
      // Listed already: its row names the places it concerns now.
      NameRowsAgain(file, shown, segment.ugc.isZone);
      continue;
    }
    KeptFiles kept{run_, {}};
    kept.Write(file, fileText);
    if (Listed(file)) continue;  // its row is still shown: its alerts went out
    NoteNewProductKinds(run_.newKinds, segment.kind.newKinds);
    MatchedPart matched;
    matched.label = label;
    matched.office = origin->office;
    matched.productId = origin->id;
    matched.alarmRow = origin->alarmRow;
    matched.file = file;
    matched.currentExpiry = currentExpiry;
    matched.partExpiry = partExpiry;
    TakeSegment(matched, product.segments, segment, fileText, k, issue + office3 + label + suffix);
    matched.codes = fresh;
    co_await ListAndAlert(std::move(matched), shown, segment.ugc.states, segment.ugc.isZone, segment.kind.fore,
                          segment.kind.back);
  }
  co_return true;
}

QCoro::Task<> ProductIntake::MatchStoreAgain(std::function<bool()> closing) {
  StoreScan& scan = ScanOfFolder();
  const StoreLedger ledger = Record(scan);
  const bool changed = !ledger.codes || *ledger.codes != codes_ || (run_.intakeCodes && *run_.intakeCodes != codes_);
  if (!changed && scan.matched) co_return;
  StoreLedger matched;
  matched.codes = codes_;
  QElapsedTimer slice;
  slice.start();
  const QFileInfoList files = QDir(warningsFolder_).entryInfoList({QStringLiteral("*.TXT")}, QDir::Files, QDir::Name);
  for (const QFileInfo& info : files) {
    const QString name = info.fileName();
    if (!IsStoredProductName(name)) continue;
    // The places its parts were matched against: this run's, or those of
    // the record; none known when its parts may have been cut short.
    std::optional<QStringList> base;
    if (run_.storedProducts.value(name, -1) == info.size())
      base = run_.intakeCodes;
    else if (ledger.codes && ledger.complete.value(name, -1) == info.size())
      base = ledger.codes;
    if (!base || *base != codes_) {
      if (!co_await MatchProductAgain(info.filePath(), base)) continue;  // unreadable: not in the record
      if (closing()) co_return;
    }
    matched.complete.insert(name, info.size());
    if (slice.elapsed() >= 15) {
      co_await QCoro::sleepFor(std::chrono::milliseconds(0));
      if (closing()) co_return;
      slice.restart();
    }
  }
  run_.matchedStore = std::move(matched);
}

QCoro::Task<> MatchStoredProducts(CheckRun& run, std::function<bool()> closing) {
  ProductIntake intake(ProductSource::Bundles, run, LiveAlarmTable(), gLocationSet);
  try {
    co_await intake.MatchStoreAgain(std::move(closing));
  } catch (const CheckFault& fault) {
    LogEvent(QStringLiteral("GetWARN"), fault.number, fault.description);
  } catch (const std::exception& e) {
    LogEvent(QStringLiteral("GetWARN"), 1, QString::fromLocal8Bit(e.what()));
  }
}

void NoteStoreMatched(const CheckRun& run) {
  StoreScan& scan = ScanOfFolder();
  if (!run.writeFailure.isEmpty()) {
    scan.matched = false;  // what did not get to the disk is looked for again
    return;
  }
  StoreLedger ledger;
  if (run.matchedStore) {
    ledger = *run.matchedStore;
  } else {
    if (run.storedProducts.isEmpty()) return;
    ledger = Record(scan);
    if (!ledger.codes || ledger.codes != run.intakeCodes) return;  // matched again at the next check
    for (auto it = run.storedProducts.cbegin(); it != run.storedProducts.cend(); ++it)
      ledger.complete.insert(it.key(), it.value());
  }
  QString why;
  if (!SaveRecord(scan, ledger, &why)) {
    LogEvent(QStringLiteral("GetWARN"), 75, QStringLiteral("Path/File access error: ") + why);
    scan.matched = false;
    return;
  }
  if (run.matchedStore) scan.matched = true;
}

void NoteStartupEndings(const EventEndings& endings) {
  StoreScan& scan = ScanOfFolder();
  scan.startupEndings = endings;
  scan.matched = false;
  scan.record.reset();
}

#include "product_intake.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <chrono>
#include <deque>
#include <memory>

#include <sys/stat.h>

#include <QCoroTimer>

#include "config/alarm_table.h"
#include "platform/clock.h"
#include "platform/file_roads.h"
#include "platform/program_folder.h"
#include "platform/text_file.h"
#include "shell/log.h"
#include "shell/main_frame.h"
#include "shell/neighbours.h"
#include "shell/program_settings.h"
#include "shell/program_state.h"
#include "warnings/active_warnings_model.h"
#include "warnings/county_zone.h"
#include "warnings/intake_files.h"
#include "warnings/product_decoder.h"
#include "warnings/store_match.h"
#include "warnings/warn_type.h"
#include "warnings/warning_lists.h"
#include "warnings/warnings_store.h"

using platform::DownloadStatus;

namespace {

const QString kTag = QStringLiteral("GetWarn");

QString Upper2(const QString& code) { return code.left(2).toUpper(); }

// The work file of the product being taken in: the previous one becomes
// tempwarn.bak.  Only a plain file of the folder's own is renamed: what
// else holds the name (a link to a file of the user's, a named pipe) is
// taken away.
void SetWorkFileAside(const QString& work) {
  const QByteArray name = QFile::encodeName(work);
  struct stat info {};
  if (::lstat(name.constData(), &info) != 0) return;
  const QString bak = work.left(work.size() - 4) + QStringLiteral(".bak");
  QFile::remove(bak);
  if (S_ISREG(info.st_mode) && info.st_nlink == 1 &&
      ::rename(name.constData(), QFile::encodeName(bak).constData()) == 0)
    return;
  platform::freeName(work);
}

}  // namespace

// --- catalogue ----------------------------------------------------------------

bool ProductCatalogue::Load(const QString& path, platform::ReadFailure* failure) {
  const std::optional<QByteArray> bytes = platform::readWholeFile(path, platform::kReadCap, failure);
  lines_.clear();
  sections_.clear();
  if (!bytes) return false;
  lines_ = platform::splitLines(*bytes);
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

std::optional<QByteArray> ProductIntake::SourceText(const QString& id) {
  if (source_ == ProductSource::Emwin) return EmwinFile(id);
  if (unpacked_) {
    const auto found = unpacked_->constFind(id.toUpper());
    if (found != unpacked_->constEnd()) return *found;
  }
  return IncomingMember(id);
}

void ProductIntake::AddFetched(const QString& office, const WalkRow& row, const std::optional<QByteArray>& raw) {
  Fetched fetched{office, row.j, row.line, std::nullopt, {}};
  if (raw) {
    const QByteArray id = row.line.id.toLatin1();
    fetched.product =
        decoder::DecodeProduct(std::string_view(raw->constData(), size_t(raw->size())),
                               std::string_view(id.constData(), size_t(id.size())), platform::clock(), true);
  }
  fetched_.push_back(std::move(fetched));
}

QCoro::Task<RowOutcome> ProductIntake::FetchOffice(QString office, std::vector<WalkRow> rows,
                                                   std::function<bool()> stopped, std::function<bool()> closing,
                                                   std::function<void(int)> progress) {
  if (source_ == ProductSource::Backup) co_return co_await FetchBackup(office, rows, stopped, closing, progress);
  for (const WalkRow& row : rows) {
    if (stopped()) co_return RowOutcome::Stopped;
    AddFetched(office, row, SourceText(row.line.id));
    progress(row.j);
  }
  co_return RowOutcome::Next;
}

RowOutcome ProductIntake::TakeBackupReply(const QString& office, const WalkRow& row, const BackupReply& reply) {
  QString failure;
  bool refused = false;
  platform::DownloadResult fetched = BackupProductResult(reply, backupFolder_, row.line.id, &failure, &refused);
  run_.downloadResult = fetched.status;
  LogVerbose(kTag, QStringLiteral("Verbose Logging Using backup server.") + platform::ResultWord(fetched.status));
  switch (fetched.status) {
    case DownloadStatus::Ok:
      backupTexts_[row.line.id] = fetched.data;  // for a later row of the walk that names it
      AddFetched(office, row, fetched.data);
      return RowOutcome::Next;
    case DownloadStatus::Cancelled:
      return RowOutcome::Cancelled;
    case DownloadStatus::NoNet:
      return RowOutcome::EndCheck;
    case DownloadStatus::Timeout:
    case DownloadStatus::ConnectFailed:
      // The server is out of reach: the next products would fail the
      // same way.  (A certificate refused is said as well.)
      if (!failure.isEmpty()) run_.failedDownloads.push_back({row.line.id, failure});
      return RowOutcome::EndWalk;
    default:
      // A product the server lacks is only skipped; one it refuses (an
      // error page, an error status) is skipped and said at the end.  A
      // server that sends its products away sends them all away.
      if (!failure.isEmpty()) run_.failedDownloads.push_back({row.line.id, failure});
      return refused ? RowOutcome::EndWalk : RowOutcome::Next;
  }
}

void ProductIntake::TakeBackupAgain(const QString& office, const WalkRow& row) {
  const auto text = backupTexts_.constFind(row.line.id);
  if (text != backupTexts_.constEnd()) AddFetched(office, row, *text);
}

QCoro::Task<RowOutcome> ProductIntake::FetchBackup(const QString& office, const std::vector<WalkRow>& rows,
                                                   const std::function<bool()>& stopped,
                                                   const std::function<bool()>& closing,
                                                   const std::function<void(int)>& progress) {
  run_.downloadResult = DownloadStatus::Error;
  if (!inet_) co_return RowOutcome::Next;
  // (A transfer that goes while its requests wait is not touched again.)
  const std::shared_ptr<const bool> alive = inet_->Alive();
  // The rows on their way, in row order: each the request of its product,
  // or none where a row before it in the walk asked for the same product
  // (the two watch rows share theirs), which then gives what that request
  // gave.  One request at a time until the server has answered (a server
  // out of reach is asked once), then a few.
  struct Pending {
    size_t row;
    std::optional<QCoro::Task<BackupReply>> reply;
  };
  std::deque<Pending> pending;
  size_t next = 0;
  size_t lanes = 1;
  size_t asking = 0;  // the requests on their way
  RowOutcome end = RowOutcome::Next;
  while (end == RowOutcome::Next && (next < rows.size() || !pending.empty())) {
    if (stopped()) {
      end = RowOutcome::Stopped;
      break;
    }
    while (next < rows.size() && asking < lanes) {
      const QString& id = rows[next].line.id;
      if (backupAsked_.contains(id)) {
        pending.push_back({next, std::nullopt});
      } else {
        backupAsked_.insert(id);
        pending.push_back({next, RequestBackupProduct(inet_, backupFolder_, id)});
        ++asking;
      }
      ++next;
    }
    Pending front = std::move(pending.front());
    pending.pop_front();
    const WalkRow& row = rows[front.row];
    if (!front.reply) {
      TakeBackupAgain(office, row);
      progress(row.j);
      continue;
    }
    const BackupReply reply = co_await *front.reply;
    --asking;
    if (closing()) {
      end = RowOutcome::Cancelled;
      break;
    }
    end = TakeBackupReply(office, row, reply);
    if (end == RowOutcome::Next) {
      progress(row.j);
      // (A reply of the server's own, a product or none.)
      if (!reply.offline && reply.reply.status != platform::TransferStatus::ConnectFailed &&
          reply.reply.status != platform::TransferStatus::Timeout)
        lanes = WarningTransferControl::kLanes;
    }
  }
  // The requests still on their way are ended; what came whole before
  // their end (or before a cancellation from outside) is fetched all the
  // same.  Only the program's exit leaves it.
  if (!pending.empty()) {
    if (asking > 0 && *alive) inet_->Cancel();
    const DownloadStatus ended = run_.downloadResult;
    for (Pending& left : pending) {
      if (!left.reply) {
        if (!closing()) TakeBackupAgain(office, rows[left.row]);
        continue;
      }
      const BackupReply reply = co_await *left.reply;
      if (!closing() && reply.reply.ok()) TakeBackupReply(office, rows[left.row], reply);
    }
    run_.downloadResult = ended;
  }
  co_return end;
}

void ProductIntake::LearnFetchedEndings() {
  if (endingsLearnt_ == fetched_.size()) return;
  for (; endingsLearnt_ < fetched_.size(); ++endingsLearnt_) {
    Fetched& row = fetched_[endingsLearnt_];
    const std::optional<decoder::DecodedProduct>& product = row.product;
    if (!product || product->bad) continue;
    const std::string_view text(product->text.constData(), size_t(product->text.size()));
    if (!NamesAnEnding(text)) continue;
    const LazyMark mark(text, product->segments);
    const Stamp issue = product->expiry.issue != 0 ? product->expiry.issue : CurrentUtcStamp();
    for (const decoder::Segment& segment : product->segments.parts) {
      const QByteArray partText = product->segments.PartText(segment);
      AddSegmentEndings(std::string_view(partText.constData(), size_t(partText.size())), segment.ugc.codes, issue, mark,
                        row.endings);
    }
    // (The endings by event are made with them when first needed.)
    for (const EventEnding& ending : row.endings) {
      if (endingsByEvent_) (*endingsByEvent_)[ending.event].push_back(ending);
      fetchedEndings_.push_back(ending);
    }
  }
}

QCoro::Task<> ProductIntake::TakeIn(size_t i) {
  LearnFetchedEndings();
  Fetched& row = fetched_[i];
  const std::optional<decoder::DecodedProduct> decoded = std::move(row.product);
  row.product.reset();
  if (!decoded) co_return;
  const decoder::DecodedProduct& product = *decoded;
  const QString& office = row.office;
  const CatalogueLine& line = row.line;
  if (product.text.isEmpty()) {
    LogVerbose(kTag, QStringLiteral("Verbose Logging Corrupted/Zero length file: ") + line.id);
    co_return;
  }
  // The work file, and the previous product's as tempwarn.bak (each created
  // anew: the check writes them for every product, through their folder
  // open once for the run).
  QString why;
  bool workWritten = true;
  if (lastWork_)
    workWritten = workFiles_.write(workFile_.left(workFile_.size() - 4) + QStringLiteral(".bak"), *lastWork_, &why);
  else
    SetWorkFileAside(workFile_);
  if (workWritten) workWritten = workFiles_.write(workFile_, product.text, &why);
  if (!workWritten && run_.workFailure.isEmpty()) {
    // Said at the run's end; logged once a run.
    run_.workFailure = why;
    LogEvent(kTag, 75, QStringLiteral("Path/File access error: the work copy of a product: ") + why);
  }
  lastWork_ = product.text;

  // Expiry, kind, store.
  if (product.bad) co_return;
  const Stamp productExpiry = product.expiry.expiry;
  const QString label = product.kind.label;
  NoteNewProductKinds(run_.newKinds, product.kind.newKinds);
  const Stamp issueStamp = product.expiry.issue != 0 ? product.expiry.issue : CurrentUtcStamp();

  const QString office3 = line.field.right(3);
  const QString proposed = warningsFolder_ + StampText(productExpiry) + office3 + label + QStringLiteral(".TXT");
  QString stored, suffix, cannotStore;
  CutShortCopy copy;  // the store's copy of it cut short, which it completes
  const StoreResult found = FindStoreName(
      proposed, product.text, &stored, &suffix, &cannotStore, [this]() -> StoreFiles& { return ListedStore(); }, &copy);
  if (found == StoreResult::Duplicate) co_return;
  if (found == StoreResult::Failed) throw CheckFault{75, cannotStore};
  const bool completes = found == StoreResult::Completes;
  const std::string_view beginning(copy.text.constData(), size_t(copy.text.size()));
  const QString storedName = QFileInfo(stored).fileName();
  const QString issue = StampText(issueStamp);
  KeptFiles kept{run_, {}};
  // What the product ends of its events' earlier warnings, whatever becomes of its parts.
  run_.endings.insert(run_.endings.end(), row.endings.begin(), row.endings.end());

  // The shared watch line: a watch of the other kind is alerted by its own row.
  int j = row.j;
  if (label == QLatin1String("SVA") && j == 3)
    j = 4;
  else if (label == QLatin1String("TOA") && j == 4)
    j = 3;
  const int alarmRow = j + 1;

  MatchedPart base;
  base.label = label;
  base.office = office;
  base.productId = line.id;
  base.alarmRow = alarmRow;

  // The store's copy of the product cut short, cut into its parts as its
  // own intake cut it: what it kept of the places, and under which names.
  std::optional<decoder::Segments> cut;
  if (completes) {
    cut = decoder::SplitSegments(beginning);
    const QByteArray category = line.id.left(3).toUpper().toLatin1();
    decoder::DecodeSegments(*cut, std::string_view(category.constData(), size_t(category.size())), platform::clock());
  }
  const QString copyName = QFileInfo(copy.path).fileName();
  // A copy without parts (cut before its first UGC line, or a product
  // without one) was listed whole and alerted for the places it named (for
  // every place when it named none).
  const bool copyWhole = cut && cut->parts.empty();
  QStringList copyWholeCodes;
  if (copyWhole) {
    copyWholeCodes = decoder::DecodeUgc(decoder::SplitLines(beginning)).codes;
    matcher_.Match(copyWholeCodes);
  }
  if (completes && NamesAnEnding(beginning)) {
    // What the copy ended, the whole product ended: its own rows are not ended by it.
    RemarkEndings(
        ProductMark(beginning, *cut),
        ProductMark(std::string_view(product.text.constData(), size_t(product.text.size())), product.segments));
    endingsByEvent_.reset();
  }

  const std::vector<decoder::Segment>& segments = product.segments.parts;
  if (segments.empty()) {
    // Handled whole: the stored file is the one listed, and it stays only
    // when it concerns the user and is still valid.  A copy cut short that
    // was listed whole raised the alerts of this product then: its file
    // takes the product's place, its row the product's, and nothing is
    // raised again.
    // (The copy goes first: a start after a kill in between takes the
    // product in as new, where a copy left beside it would stay for good.)
    QStringList codes = product.ugc.codes;
    const bool keep = productExpiry >= run_.utcNow && matcher_.Match(codes) && productExpiry > run_.utcNow;
    if (completes) RemoveCopyCutShort(copy.path, *cut, keep ? stored : QString(), copyWhole);
    if (!keep) co_return;
    kept.Write(stored, product.text);
    NoteWritten(storedName, product.text.size());
    NoteStoredHeading(storedName, product.text);
    MatchedPart part = base;
    part.file = stored;
    part.currentExpiry = productExpiry;
    part.archiveName = issue + office3 + label + suffix + QStringLiteral(".TXT");
    part.displayName = product.kind.displayName;
    part.text = QString::fromLatin1(product.text);
    part.codes = codes;
    NoteStoredFile(std::string_view(product.text.constData(), size_t(product.text.size())), productExpiry);
    if (copyWhole) {
      if (!RowWasDeleted(copy.path)) {
        part.englishExpire = FormatStampLocal(StampText(productExpiry), true);
        ListAgain(part, codes, product.ugc.states, product.ugc.isZone, product.kind.fore, product.kind.back);
      }
      MoveDeletedRow(copy.path, stored);
    } else {
      co_await ListAndAlert(std::move(part), codes, product.ugc.states, product.ugc.isZone, product.kind.fore,
                            product.kind.back);
    }
    NoteStored(stored, product.text.size(), {});
    co_return;
  }

  // Cut into parts: the whole product stays in the store, for later copies
  // to be compared with.  A product that completes its copy cut short takes
  // that copy's place once its new parts are written (a failure before
  // leaves the copy, for the next check to complete).  A copy listed whole
  // concerned no place of its own: it goes first, and the product is new.
  // (The copy's file goes before the product's is written: a start after a
  // kill in between takes the product in as new and finds its parts in the
  // store, where a copy left beside it would stay for good.)
  const bool completesParts = completes && !copyWhole;
  if (copyWhole) RemoveCopyCutShort(copy.path, *cut, stored, true);
  if (!completesParts) {
    kept.Write(stored, product.text);
    NoteWritten(storedName, product.text.size());
    NoteStoredHeading(storedName, product.text);
  }
  // The copy's parts the store holds (the part files its intake kept,
  // each under its own expiry), by number: where each is.
  std::map<int, QString> copyParts;
  if (completesParts) {
    for (int k = 1; k <= int(cut->parts.size()); ++k) {
      const decoder::Segment& was = cut->parts[size_t(k - 1)];
      if (was.expiry.bad) continue;
      const PartPlace place = FindOrFreePartFile(warningsFolder_, PartNameFor(copyName, k, was.expiry.expiry),
                                                 cut->FileText(was), ListedStore());
      if (place.present) copyParts[k] = place.path;
    }
  }
  // The part files the copy's intake wrote, as the store's record knows them.
  QSet<QString> copyWritten;
  if (completesParts)
    for (const QString& name : RecordedParts(run_, copyName)) copyWritten.insert(PartNamesakeOf(name));
  // The copy's part files as the whole product has them: where each was,
  // where it goes (its name follows the product's), and its bytes.
  struct Completed {
    QString was, path;
    QByteArray bytes;
  };
  std::vector<Completed> completed;
  Stamp lastsUntil = productExpiry;
  for (const decoder::Segment& segment : segments)
    if (!segment.expiry.bad) lastsUntil = std::max(lastsUntil, segment.expiry.expiry);
  NoteStoredProduct(storedName, product.ugc.codes,
                    std::string_view(product.text.constData(), size_t(product.text.size())), lastsUntil);
  QStringList parts;
  const int partCount = int(segments.size());
  for (int k = 1; k <= partCount; ++k) {
    const decoder::Segment& segment = segments[size_t(k - 1)];
    const Stamp partExpiry = segment.expiry.bad ? 0 : segment.expiry.expiry;
    if (partExpiry < run_.utcNow) continue;  // expired: never kept
    // Its own kind and colours, the product's label.
    NoteNewProductKinds(run_.newKinds, segment.kind.newKinds);

    QStringList codes = segment.ugc.codes;
    const bool matched = matcher_.Match(codes);
    if (!matched || partExpiry <= run_.utcNow) continue;
    const QByteArray fileText = product.segments.FileText(segment);
    // A part whose warning has ended at every place it concerns (by a
    // product of this walk, or one stored before) is not kept, listed or
    // alerted; one still in force somewhere is, for those places.
    const QStringList shown = NotEnded(product.segments, segment, issueStamp, fileText, codes);
    if (shown.isEmpty() && !codes.isEmpty()) continue;
    MatchedPart part = base;
    part.currentExpiry = partExpiry;
    part.partExpiry = partExpiry;

    // The same part of the copy cut short, which its intake kept (listed
    // and alerted for the places it named, or left out then as now): its
    // file takes the whole product's bytes and name, its row the whole
    // product's, and only a place it did not name is alerted.  Its file
    // lost since it was written is written again; a part the copy did not
    // keep (cut inside its UGC line, say, or never written: the program
    // ended first) is new.
    const decoder::Segment* was =
        completesParts && size_t(k) <= cut->parts.size() ? &cut->parts[size_t(k - 1)] : nullptr;
    QStringList wasCodes = was ? was->ugc.codes : QStringList();
    const auto copyPart = copyParts.find(k);
    const QString from = copyPart != copyParts.end() ? copyPart->second : QString();
    const bool copyKept = was && !was->expiry.bad && was->expiry.expiry >= run_.utcNow && matcher_.Match(wasCodes) &&
                          (!from.isEmpty() || copyWritten.contains(PartNameFor(copyName, k, was->expiry.expiry)));
    if (copyKept) {
      const QString path =
          !from.isEmpty() && QFileInfo(from).fileName() == PartNameFor(storedName, k, partExpiry)
              ? from
              : FindOrFreePartFile(warningsFolder_, PartNameFor(storedName, k, partExpiry), fileText, ListedStore())
                    .path;
      if (copyPart != copyParts.end()) copyParts.erase(copyPart);
      parts << QFileInfo(path).fileName();
      if (from != path || cut->FileText(*was) != fileText) completed.push_back({from, path, fileText});
      part.file = path;
      TakeSegment(part, product.segments, segment, fileText, k, issue + office3 + label + suffix);
      part.englishExpire = FormatStampLocal(StampText(partExpiry), true);
      QStringList fresh = shown;
      fresh.removeIf([&wasCodes](const QString& code) { return wasCodes.contains(code, Qt::CaseInsensitive); });
      const QString deletedAt = !from.isEmpty() ? from : path;
      if (!fresh.isEmpty() && !DeletedRowStands(deletedAt, shown)) {
        part.codes = fresh;
        co_await ListAndAlert(std::move(part), shown, segment.ugc.states, segment.ugc.isZone, segment.kind.fore,
                              segment.kind.back);
      } else if (!RowWasDeleted(deletedAt)) {
        // (A row that shows the part as it is already stays as it stands.)
        const WarningRow again =
            PartRow(part, shown, segment.ugc.states, segment.ugc.isZone, segment.kind.fore, segment.kind.back);
        if (std::none_of(ActiveWarningList.cbegin(), ActiveWarningList.cend(),
                         [&again](const WarningRow& listed) { return listed == again; }))
          ListAgain(part, shown, segment.ugc.states, segment.ugc.isZone, segment.kind.fore, segment.kind.back);
      }
      continue;
    }

    const PartPlace place =
        FindOrFreePartFile(warningsFolder_, PartNameFor(storedName, k, partExpiry), fileText, ListedStore());
    const QString& current = place.path;
    parts << QFileInfo(current).fileName();
    // The same part kept already (its product's file lost meanwhile): it
    // was listed and alerted when it was stored.
    if (place.present) continue;
    kept.Write(current, fileText);
    NoteWritten(QFileInfo(current).fileName(), fileText.size());
    part.file = current;
    TakeSegment(part, product.segments, segment, fileText, k, issue + office3 + label + suffix);
    part.codes = shown;
    if (copyWhole && !copyWholeCodes.isEmpty()) {
      // The places the copy listed whole named were alerted with it.
      part.codes.removeIf(
          [&copyWholeCodes](const QString& code) { return copyWholeCodes.contains(code, Qt::CaseInsensitive); });
      if (part.codes.isEmpty()) {
        part.englishExpire = FormatStampLocal(StampText(partExpiry), true);
        ListAgain(part, shown, segment.ugc.states, segment.ugc.isZone, segment.kind.fore, segment.kind.back);
        continue;
      }
    }
    co_await ListAndAlert(std::move(part), shown, segment.ugc.states, segment.ugc.isZone, segment.kind.fore,
                          segment.kind.back);
  }
  if (completesParts) {
    // (A file that cannot be written keeps what it held.)
    for (const Completed& part : completed) {
      KeptFiles{run_, {}}.Write(part.path, part.bytes);
      NoteWritten(QFileInfo(part.path).fileName(), part.bytes.size());
      if (!part.was.isEmpty()) ReplaceStoreFile(part.was, part.path);
    }
    // The copy's parts that the whole product does not keep (its own
    // expiry has passed, say) go with their rows.
    for (const auto& [k, path] : copyParts) ReplaceStoreFile(path, QString());
    ReplaceStoreFile(copy.path, stored);
    KeptFiles{run_, {}}.Write(stored, product.text);
    NoteWritten(storedName, product.text.size());
    NoteStoredHeading(storedName, product.text);
  }
  // Every part that concerns the user is in the store now.
  NoteStored(stored, product.text.size(), std::move(parts));
  co_return;
}

void ProductIntake::RemoveCopyCutShort(const QString& path, const decoder::Segments& cut, const QString& stored,
                                       bool withRow) {
  const QString name = QFileInfo(path).fileName();
  for (int k = 1; k <= int(cut.parts.size()); ++k) {
    const decoder::Segment& segment = cut.parts[size_t(k - 1)];
    if (segment.expiry.bad) continue;
    const PartPlace place = FindOrFreePartFile(warningsFolder_, PartNameFor(name, k, segment.expiry.expiry),
                                               cut.FileText(segment), ListedStore());
    if (place.present) ReplaceStoreFile(place.path, QString());
  }
  if (path != stored) {
    ReplaceStoreFile(path, QString());
  } else {
    DropIncomingRows(path);
    if (withRow) DropRowAtRebuild(path);
  }
}

StoreFiles& ProductIntake::ListedStore() {
  if (!storeListed_) {
    // Its names alone: a file is looked at only where a namesake is compared.
    storeFiles_.ListNames(warningsFolder_);
    storeListed_ = true;
  }
  return storeFiles_;
}

void ProductIntake::NoteWritten(const QString& name, qint64 size) {
  if (storeListed_) storeFiles_.Insert(name, size);
}

void ProductIntake::ReplaceStoreFile(const QString& from, const QString& to) {
  if (from == to) return;
  RemoveStoreFile(from);
  if (storeListed_) storeFiles_.Remove(QFileInfo(from).fileName());
  // Its rows go with it (an earlier one at the next rebuild, as its file is
  // gone); a row the user deleted stays deleted at the new name.
  DropIncomingRows(from);
  if (!to.isEmpty()) MoveDeletedRow(from, to);
}

void ProductIntake::DropIncomingRows(const QString& file) {
  std::erase_if(IncomingWarningList, [&file](const WarningRow& row) { return row.Filename == file; });
}

WarningRow PartRow(const MatchedPart& part, const QStringList& rowCodes, const QString& states, bool zones, int fore,
                   int back) {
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
  row.Zones = zones;
  return row;
}

QCoro::Task<> ProductIntake::ListAndAlert(MatchedPart part, QStringList rowCodes, QString states, bool zones, int fore,
                                          int back) {
  part.englishExpire = FormatStampLocal(StampText(part.currentExpiry), true);
  // A local storm report is not listed (it shows in the storm-report panel)
  // but raises its alerts.
  if (!part.text.contains(QLatin1String("LSR"))) {
    IncomingWarningList.push_back(PartRow(part, rowCodes, states, zones, fore, back));
    part.listed = true;
    run_.newRow = true;
    Services().warnings->WarningsChanged = true;
  }
  // The run's sound: the lowest alarm row that asks for one.
  if (alarms_.IsOn(kLocalGrid, part.alarmRow, kColAudio) && (run_.soundRow == 0 || run_.soundRow > part.alarmRow))
    run_.soundRow = part.alarmRow;
  co_await Alerts().RaiseAlerts(std::move(part));
}

void ProductIntake::NoteStored(const QString& stored, qint64 size, QStringList parts) {
  run_.storedProducts.insert(QFileInfo(stored).fileName(), StoreLedger::Product{size, std::move(parts)});
  if (!run_.intakeCodes) run_.intakeCodes = codes_;
}

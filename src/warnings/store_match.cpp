#include "store_match.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include <sys/stat.h>

#include <QCoroTimer>

#include "config/alarm_table.h"
#include "platform/clock.h"
#include "platform/program_folder.h"
#include "shell/log.h"
#include "shell/neighbours.h"
#include "shell/program_state.h"
#include "warnings/active_warnings_model.h"
#include "warnings/county_zone.h"
#include "warnings/intake_files.h"
#include "warnings/warning_lists.h"
#include "warnings/warnings_store.h"

namespace {

const QString kTag = QStringLiteral("GetWARN");

// A code as the store's index keeps it: a number for the code ("IAC169"),
// and for a code of a whole state ("IAZALL") one for the state, which a
// newly chosen place of that state brings in.  Two codes may share a number:
// a product is then read for nothing, never passed over.
quint32 CodeKey(const QString& code) { return quint32(qHash(code.toUpper())); }
quint32 StateKey(const QString& code) { return quint32(qHash(QStringLiteral("ALL:") + code.left(2).toUpper())); }
bool WholeState(const QString& code) { return code.endsWith(QLatin1String("ALL"), Qt::CaseInsensitive); }

// A record file as it was when last read or written: its size (-1 when it
// is missing) and modification time; one that differs is read again.
struct FileMark {
  qint64 size = -1;
  qint64 modified = 0;  // nanoseconds
  static FileMark Of(const QString& path) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) return {};
    return {qint64(info.st_size), qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec};
  }
  bool operator==(const FileMark&) const = default;
};

// What the check knows of the store of one program folder between its runs.
struct StoreState {
  QString folder;
  bool matched = false;  // the store was matched again since the start (and since the last failed write)
  // The store's record as last read or written, and its file then: a check
  // reads it again only when it changed.
  std::optional<StoreLedger> record;
  FileMark recordFile;
  QSet<QString> cutShort;  // recorded products found with a part file missing (at the start, or since)
  // The store's names as the check last looked at them: someone else's
  // change since (a part file deleted by hand or by a cleaning tool) has
  // the recorded parts looked for.
  StoreNamesSeen namesSeen;
  // What the stored products name: their codes' numbers (sorted, with the
  // product's size), and for each event the latest expiry of the stored
  // files that name it.
  struct Named {
    qint64 size = 0;
    std::vector<quint32> keys;
  };
  QHash<QString, Named> productKeys;
  QHash<QString, Stamp> eventLasts;
  // What the store's products ended, and its record's file when last read
  // or written (a record changed or gone since is read again).
  EventEndings endings;
  bool endingsRead = false;
  bool endingsChanged = false;  // learnt since the record was last written
  FileMark endingsFile;
};

StoreState& State() {
  static StoreState state;
  const QString folder = platform::programFolder();
  if (state.folder != folder) {
    state = StoreState{};
    state.folder = folder;
  }
  return state;
}

const StoreLedger& Record(StoreState& state) {
  if (!state.record || FileMark::Of(StoreLedgerPath()) != state.recordFile) {
    state.record = LoadStoreLedger();
    state.recordFile = FileMark::Of(StoreLedgerPath());  // (a damaged record is set aside by the reading)
  }
  return *state.record;
}

bool SaveRecord(StoreState& state, const StoreLedger& record, QString* why) {
  state.record.reset();
  if (!SaveStoreLedger(record, why)) return false;
  state.record = record;
  state.recordFile = FileMark::Of(StoreLedgerPath());
  return true;
}

void NoteEvents(StoreState& state, std::string_view text, Stamp lastsUntil) {
  for (const VtecAction& v : VtecActions(text)) {
    Stamp& lasts = state.eventLasts[v.event];
    lasts = std::max(lasts, lastsUntil);
  }
}

// An ending is kept until the ended event's own end, and while a stored
// file that names the event is still valid.
bool StillNeeded(const StoreState& state, const EventEnding& ending, Stamp utcNow) {
  return ending.until > utcNow || state.eventLasts.value(ending.event) > utcNow;
}

// Drops the endings no longer needed; true when any went.
bool DropSpentEndings(StoreState& state, Stamp utcNow) {
  return std::erase_if(state.endings, [&](const EventEnding& ending) { return !StillNeeded(state, ending, utcNow); }) >
         0;
}

void ReadEndings(StoreState& state) {
  state.endings = LoadEndingsRecord();
  state.endingsRead = true;
  state.endingsChanged = false;
  state.endingsFile = FileMark::Of(EndingsRecordPath());
}

void SaveEndings(StoreState& state) {
  QString why;
  if (SaveEndingsRecord(state.endings, &why))
    state.endingsChanged = false;
  else
    LogEvent(kTag, 75, QStringLiteral("Path/File access error: ") + why);
  state.endingsFile = FileMark::Of(EndingsRecordPath());
}

// The short lines at the top of a product, where its identifier stands
// ("TORDMX" under the heading "WFUS53 KDMX 192054").
QStringList HeaderIds(const QByteArray& text) {
  QStringList ids;
  const std::vector<std::string_view> lines =
      decoder::SplitLines(std::string_view(text.constData(), size_t(std::min<qsizetype>(text.size(), 400))));
  for (size_t i = 0; i < lines.size() && i < 8; ++i) {
    const QString line = QString::fromLatin1(lines[i].data(), qsizetype(lines[i].size())).trimmed().toUpper();
    if (line.size() >= 4 && line.size() <= 6) ids << line;
  }
  return ids;
}

}  // namespace

const EventEndings& KnownEndings() {
  StoreState& state = State();
  if (!state.endingsRead || (!state.endingsChanged && FileMark::Of(EndingsRecordPath()) != state.endingsFile))
    ReadEndings(state);
  return state.endings;
}

void RemarkEndings(const QString& from, const QString& to) {
  KnownEndings();
  StoreState& state = State();
  for (EventEnding& ending : state.endings)
    if (ending.product == from) {
      ending.product = to;
      state.endingsChanged = true;
    }
}

void NoteStoredProduct(const QString& name, const QStringList& codes, std::string_view text, Stamp lastsUntil) {
  StoreState& state = State();
  StoreState::Named named;
  named.size = qint64(text.size());
  named.keys.reserve(size_t(codes.size()));
  for (const QString& code : codes) named.keys.push_back(WholeState(code) ? StateKey(code) : CodeKey(code));
  std::sort(named.keys.begin(), named.keys.end());
  named.keys.erase(std::unique(named.keys.begin(), named.keys.end()), named.keys.end());
  state.productKeys.insert(name, std::move(named));
  NoteEvents(state, text, lastsUntil);
}

void NoteStoredFile(std::string_view text, Stamp expiry) { NoteEvents(State(), text, expiry); }

// The recorded products whose part files are not all there (present: the
// names in warnings/), their own expiry still to come: cut short, matched
// again at the next matching.  Whether any was.
bool NoteCutShort(StoreState& state, const StoreLedger& record, const QSet<QString>& present, Stamp utcNow) {
  const QString now = StampText(utcNow);
  bool found = false;
  for (auto it = record.complete.cbegin(); it != record.complete.cend(); ++it) {
    if (!present.contains(it.key())) continue;
    for (const QString& part : it->parts) {
      if (part.left(12) > now && !present.contains(part)) {
        state.cutShort.insert(it.key());
        found = true;
        break;
      }
    }
  }
  return found;
}

void BeginStartupReading() {
  StoreState& state = State();
  const QString folder = state.folder;
  state = StoreState{};
  state.folder = folder;
}

void EndStartupReading(const EventEndings& endings, const QStringList& names, Stamp utcNow) {
  StoreState& state = State();
  // The endings: those of the record, and those of the files read.
  ReadEndings(state);
  bool changed = AddNewEndings(state.endings, endings);
  changed = DropSpentEndings(state, utcNow) || changed;
  if (changed) SaveEndings(state);

  // The recorded products whose part files are not all there, their own
  // expiry still to come: the next check matches them again.
  NoteCutShort(state, Record(state), QSet<QString>(names.begin(), names.end()), utcNow);
  state.matched = false;
}

std::optional<ProductIntake::Origin> ProductIntake::OriginOf(const QString& storedName, const QByteArray& text) {
  if (!catalogue_) {
    catalogue_.emplace();
    catalogue_->Load(platform::programPath(QStringLiteral("galecrest.ini")));
    for (const QString& office : offices_) {
      const int section = catalogue_->Section(office);
      if (section < 0) continue;
      // The 20 lines of the section; the fourth serves both watch rows (3 and 4).
      for (int line = 0; line < 20; ++line) {
        const std::optional<QString> entry = catalogue_->Line(section + 1 + line);
        if (!entry) break;
        const CatalogueLine parsed = ParseCatalogueLine(*entry);
        catalogueRows_[parsed.field.right(3)].push_back(
            {office, parsed.id, parsed.id.left(6).toUpper(), line <= 3 ? line : line + 1});
      }
    }
  }
  const QString office3 = storedName.mid(12, 3);
  const QString label = storedName.mid(15, 3);
  const auto found = catalogueRows_.constFind(office3);
  if (found == catalogueRows_.constEnd()) return std::nullopt;
  // The row whose identifier the product carries is the one it came by;
  // then a row whose identifier names its label; then the others in order.
  const QStringList ids = HeaderIds(text);
  std::vector<std::pair<int, const CatalogueRow*>> rows;  // rank, row
  for (const CatalogueRow& row : *found)
    rows.emplace_back(ids.contains(row.id6) ? 0 : row.id.startsWith(label) ? 1 : 2, &row);
  std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  const std::string_view bytes(text.constData(), size_t(text.size()));
  for (const auto& [rank, row] : rows) {
    // The row it came by gave it its label; another must give the same.
    const QByteArray category = row->id.left(3).toUpper().toLatin1();
    if (rank > 0 &&
        decoder::Classify(bytes, std::string_view(category.constData(), size_t(category.size()))).label != label)
      continue;
    // The row a check takes it in on, and the row whose alarms it raises.
    int alarmRow = row->j + 1;
    if (row->j == 3) {
      const bool tornado = alarms_.IsOn(kLocalGrid, 4, kColCheck);
      if (!tornado && !alarms_.IsOn(kLocalGrid, 5, kColCheck)) continue;
      alarmRow = label == QLatin1String("SVA") ? 5 : label == QLatin1String("TOA") ? 4 : tornado ? 4 : 5;
    } else if (!alarms_.IsOn(kLocalGrid, alarmRow, kColCheck)) {
      continue;
    }
    return Origin{row->office, row->id, alarmRow};
  }
  return std::nullopt;
}

QStringList ProductIntake::NotEnded(const decoder::Segments& segments, const decoder::Segment& segment, Stamp issue,
                                    const QByteArray& fileText, const QStringList& codes) {
  if (codes.isEmpty()) return codes;
  if (!endingsByEvent_) {
    endingsByEvent_.emplace();
    for (const EventEnding& ending : KnownEndings()) (*endingsByEvent_)[ending.event].push_back(ending);
    for (const EventEnding& ending : fetchedEndings_) (*endingsByEvent_)[ending.event].push_back(ending);
  }
  if (endingsByEvent_->isEmpty()) return codes;
  // Only the endings of the segment's own events can take a place off it.
  const QByteArray partText = segments.PartText(segment);
  const std::string_view text(partText.constData(), size_t(partText.size()));
  EventEndings endings;
  for (const VtecAction& v : VtecActions(text)) {
    const auto found = endingsByEvent_->constFind(v.event);
    if (IsLiveAction(v.action) && found != endingsByEvent_->constEnd())
      endings.insert(endings.end(), found->begin(), found->end());
  }
  return endings.empty() ? codes : CodesNotEnded(text, issue, PartMark(fileText), codes, endings);
}

void ProductIntake::ListAgain(const MatchedPart& part, const QStringList& rowCodes, const QString& states, bool zones,
                              int fore, int back) {
  if (part.text.contains(QLatin1String("LSR"))) return;  // storm reports are not listed
  IncomingWarningList.push_back(PartRow(part, rowCodes, states, zones, fore, back));
  listedFiles_.insert(part.file);
  Services().warnings->WarningsChanged = true;
}

QCoro::Task<ProductIntake::Rematched> ProductIntake::MatchProductAgain(QString path, const LocationMatcher* earlier,
                                                                       QStringList parts) {
  Rematched result;
  const QString name = QFileInfo(path).fileName();
  const std::optional<QByteArray> bytes = storeFiles_.Read(name);  // (listed a plain file just now)
  if (!bytes) co_return result;
  result.read = true;
  // Taken in now by none of the user's rows: a first check would not list it either.
  const std::optional<Origin> origin = OriginOf(name, *bytes);
  if (!origin) co_return result;
  const QByteArray id = origin->id.toLatin1();
  const decoder::DecodedProduct product =
      decoder::DecodeProduct(std::string_view(bytes->constData(), size_t(bytes->size())),
                             std::string_view(id.constData(), size_t(id.size())), platform::clock(), true);
  if (product.bad || product.segments.parts.empty()) co_return result;  // a product handled whole is its own row
  if (const auto known = State().productKeys.constFind(name);
      known == State().productKeys.constEnd() || known->size != bytes->size()) {
    Stamp lastsUntil = product.expiry.expiry;
    for (const decoder::Segment& segment : product.segments.parts)
      if (!segment.expiry.bad) lastsUntil = std::max(lastsUntil, segment.expiry.expiry);
    NoteStoredProduct(name, product.ugc.codes, std::string_view(product.text.constData(), size_t(product.text.size())),
                      lastsUntil);
  }

  const Stamp utcNow = run_.utcNow != 0 ? run_.utcNow : CurrentUtcStamp();
  const QString office3 = name.mid(12, 3);
  const QString label = name.mid(15, 3);
  const QString suffix = name.mid(18, name.size() - 22);
  const QString issue = StampText(product.expiry.issue != 0 ? product.expiry.issue : CurrentUtcStamp());

  const std::vector<decoder::Segment>& segments = product.segments.parts;
  for (int k = 1; k <= int(segments.size()); ++k) {
    const decoder::Segment& segment = segments[size_t(k - 1)];
    const Stamp partExpiry = segment.expiry.bad ? 0 : segment.expiry.expiry;
    if (partExpiry <= utcNow) continue;  // expired, or expiring now: not listed
    QStringList codes = segment.ugc.codes;
    if (!matcher_.Match(codes)) continue;
    const QByteArray fileText = product.segments.FileText(segment);
    // Where the first intake put it.
    const PartPlace place =
        FindOrFreePartFile(warningsFolder_, PartNameFor(name, k, partExpiry), fileText, storeFiles_, parts);
    const QString& file = place.path;
    const bool present = place.present;
    if (present) result.parts << QFileInfo(file).fileName();
    // The places the part concerns that it did not concern before.
    QStringList fresh = codes;
    if (earlier) {
      QStringList before = segment.ugc.codes;
      earlier->Match(before);
      fresh.removeIf([&before](const QString& code) { return before.contains(code); });
      if (fresh.isEmpty()) continue;  // (a part without codes concerns every set of places alike)
    }
    // What its row shows: the places its event was not ended for.
    const QStringList shown = NotEnded(product.segments, segment, product.expiry.issue, fileText, codes);
    if (!codes.isEmpty()) {
      fresh.removeIf([&shown](const QString& code) { return !shown.contains(code); });
      if (shown.isEmpty() || (earlier && fresh.isEmpty())) continue;
    }
    auto take = [&] {
      MatchedPart matched;
      matched.label = label;
      matched.office = origin->office;
      matched.productId = origin->id;
      matched.alarmRow = origin->alarmRow;
      matched.file = file;
      matched.currentExpiry = partExpiry;
      matched.partExpiry = partExpiry;
      TakeSegment(matched, product.segments, segment, fileText, k, issue + office3 + label + suffix);
      matched.codes = fresh;
      return matched;
    };
    if (present) {
      // In the store already, and alerted for the places it concerned:
      // its row names the places it concerns now, and comes back for the
      // new ones if the user deleted it.
      if (listedFiles_.contains(file)) {
        NameRowAtRebuild(file, shown, segment.ugc.isZone);
      } else if (earlier && !DeletedRowStands(file, shown)) {
        MatchedPart matched = take();
        matched.englishExpire = FormatStampLocal(StampText(partExpiry), true);
        ListAgain(matched, shown, segment.ugc.states, segment.ugc.isZone, segment.kind.fore, segment.kind.back);
      }
      continue;
    }
    try {
      KeptFiles kept{run_, {}};
      kept.Write(file, fileText);
    } catch (const CheckFault& fault) {
      // Not written back (a full disk): a row still shown stays listed while
      // its product's file holds it; the next check writes it.  The other
      // parts and products are matched all the same.
      if (!writeFault_) writeFault_ = fault;
      if (listedFiles_.contains(file)) KeepRowAtRebuild(file);
      continue;
    }
    storeFiles_.Insert(QFileInfo(file).fileName(), fileText.size());
    result.parts << QFileInfo(file).fileName();
    if (listedFiles_.contains(file)) continue;  // its row is still shown: its alerts went out
    if (parts.contains(QFileInfo(file).fileName()) || RowWasDeleted(file)) {
      // Written before (and lost since, or set aside): its alerts went out
      // then.  A row the user deleted stays deleted, unless the part now
      // concerns a place its row did not name.
      if (DeletedRowStands(file, shown)) continue;
      MatchedPart matched = take();
      matched.englishExpire = FormatStampLocal(StampText(partExpiry), true);
      ListAgain(matched, shown, segment.ugc.states, segment.ugc.isZone, segment.kind.fore, segment.kind.back);
      continue;
    }
    NoteNewProductKinds(run_.newKinds, segment.kind.newKinds);
    listedFiles_.insert(file);
    MatchedPart matched = take();
    co_await ListAndAlert(std::move(matched), shown, segment.ugc.states, segment.ugc.isZone, segment.kind.fore,
                          segment.kind.back);
  }
  co_return result;
}

QCoro::Task<> ProductIntake::MatchStoreAgain(std::function<bool()> closing) {
  StoreState& state = State();
  const StoreLedger ledger = Record(state);
  const bool changed = !ledger.codes || *ledger.codes != codes_ || (run_.intakeCodes && *run_.intakeCodes != codes_);
  // Someone else changed the store's names since the last check (or the
  // program cannot tell): a part file of a product taken away alone (by
  // hand, by a cleaning tool) is looked for, as the start looks for it.
  const bool othersChanged = state.namesSeen.Look(nullptr) == StoreNamesSeen::Since::Unknown;
  if (!changed && state.matched && !othersChanged) co_return;

  // The store as it is: its names and sizes, and the files the lists show;
  // a product an older release stored twice is one product.
  std::vector<std::pair<QString, qint64>> files = storeFiles_.List(warningsFolder_);
  storeListed_ = true;
  if (FoldIdenticalNamesakes(warningsFolder_, storeFiles_))
    std::erase_if(files, [this](const auto& file) { return !storeFiles_.Contains(file.first); });
  if (othersChanged) {
    // The products with a part file missing are matched again (their parts
    // written again, their rows listed again); when nothing else is, only they.
    QSet<QString> present;
    present.reserve(qsizetype(files.size()));
    for (const auto& file : files) present.insert(file.first);
    const bool cutShort = NoteCutShort(state, ledger, present, run_.utcNow != 0 ? run_.utcNow : CurrentUtcStamp());
    if (!changed && state.matched && !cutShort) co_return;
  }
  listedFiles_.clear();
  for (const WarningList* list : {&ActiveWarningList, &IncomingWarningList})
    for (const WarningRow& row : *list) listedFiles_.insert(row.Filename);

  // For each set of codes the products were matched against (the record's
  // and this run's): whether it is the user's now, the matching as it was,
  // and the numbers of the places chosen since (a product that names none
  // of them has nothing new to show).
  struct Earlier {
    bool current = false;
    LocationMatcher matcher;
    QSet<quint32> newPlaces;
  };
  auto earlierOf = [this](const QStringList& base) {
    LocationSet set;
    set.countyCodes = base;
    auto known = std::make_unique<Earlier>(Earlier{base == codes_, LocationMatcher(set), {}});
    QSet<QString> before, statesBefore;
    for (const QString& code : base) {
      before.insert(code.toUpper());
      statesBefore.insert(code.left(2).toUpper());
    }
    for (const QString& code : codes_) {
      if (!before.contains(code)) known->newPlaces.insert(CodeKey(code));
      if (!statesBefore.contains(code.left(2))) known->newPlaces.insert(StateKey(code));
    }
    return known;
  };
  const std::unique_ptr<Earlier> recorded = ledger.codes ? earlierOf(*ledger.codes) : nullptr;
  const std::unique_ptr<Earlier> thisRun = run_.intakeCodes ? earlierOf(*run_.intakeCodes) : nullptr;
  auto namesAny = [&state](const QString& name, qint64 size, const QSet<quint32>& keys) {
    const auto found = state.productKeys.constFind(name);
    if (found == state.productKeys.constEnd() || found->size != size) return true;  // not known: read it
    return std::any_of(found->keys.cbegin(), found->keys.cend(), [&keys](quint32 key) { return keys.contains(key); });
  };

  StoreLedger matched;
  matched.codes = codes_;
  matched.complete.reserve(qsizetype(files.size()));
  QElapsedTimer slice;
  slice.start();
  for (const auto& [name, size] : files) {
    if (!IsStoredProductName(name) || !IsStoreName(name)) continue;  // (no product of the store)
    // The places its parts were matched against, and the parts it kept:
    // this run's, or those of the record; none known when its parts may
    // have been cut short.
    const Earlier* base = nullptr;
    QStringList parts;
    if (const auto stored = run_.storedProducts.constFind(name);
        thisRun && stored != run_.storedProducts.constEnd() && stored->size == size) {
      base = thisRun.get();
      parts = stored->parts;
    } else if (const auto kept = ledger.complete.constFind(name);
               recorded && kept != ledger.complete.constEnd() && kept->size == size) {
      // (A part of it missing: the places are not known to be those it was
      // matched against, but its part files were written, and alerted.)
      if (!state.cutShort.contains(name)) base = recorded.get();
      parts = kept->parts;
    }
    if (!base || (!base->current && namesAny(name, size, base->newPlaces))) {
      // (The arguments are made before the co_await: a temporary in a
      // co_await expression is destroyed twice by GCC 12.)
      const LocationMatcher* matcher = base ? &base->matcher : nullptr;
      const Rematched again = co_await MatchProductAgain(warningsFolder_ + name, matcher, parts);
      if (!again.read) continue;  // unreadable: not in the record
      parts = again.parts;
      if (closing()) co_return;
    }
    parts.removeIf([this](const QString& part) { return !storeFiles_.Contains(part); });
    matched.complete.insert(name, StoreLedger::Product{size, parts});
    if (slice.elapsed() >= 15) {
      co_await QCoro::sleepFor(std::chrono::milliseconds(0));
      if (closing()) co_return;
      slice.restart();
    }
  }
  if (writeFault_) throw *writeFault_;  // the store is matched again at the next check
  run_.matchedStore = std::move(matched);
}

QCoro::Task<> MatchStoredProducts(CheckRun& run, std::function<bool()> closing) {
  StoreState& state = State();
  KnownEndings();
  if (AddNewEndings(state.endings, run.endings)) state.endingsChanged = true;
  ProductIntake intake(ProductSource::Bundles, run, LiveAlarmTable(), gLocationSet);
  try {
    co_await intake.MatchStoreAgain(std::move(closing));
  } catch (const CheckFault& fault) {
    LogEvent(kTag, fault.number, fault.description);
  } catch (const std::exception& e) {
    LogEvent(kTag, 1, QString::fromLocal8Bit(e.what()));
  }
}

QStringList RecordedParts(const CheckRun& run, const QString& storedName) {
  if (const auto stored = run.storedProducts.constFind(storedName); stored != run.storedProducts.constEnd())
    return stored->parts;
  const StoreLedger& record = Record(State());
  const auto kept = record.complete.constFind(storedName);
  return kept != record.complete.constEnd() ? kept->parts : QStringList();
}

void ForgetPartFiles(const QStringList& names) {
  if (names.isEmpty()) return;
  StoreState& state = State();
  StoreLedger ledger = Record(state);
  if (!ledger.codes) return;
  bool changed = false;
  for (StoreLedger::Product& product : ledger.complete)
    for (const QString& name : names) changed = product.parts.removeAll(name) > 0 || changed;
  QString why;
  if (changed && !SaveRecord(state, ledger, &why)) LogEvent(kTag, 75, QStringLiteral("Path/File access error: ") + why);
}

void NoteStoreMatched(const CheckRun& run) {
  StoreState& state = State();
  if (state.endingsChanged) {
    DropSpentEndings(state, CurrentUtcStamp());
    SaveEndings(state);
  }
  if (!run.writeFailure.isEmpty()) {
    state.matched = false;  // what did not get to the disk is looked for again
    return;
  }
  StoreLedger ledger;
  if (run.matchedStore) {
    ledger = *run.matchedStore;
  } else {
    if (run.storedProducts.isEmpty()) return;
    ledger = Record(state);
    if (!ledger.codes || ledger.codes != run.intakeCodes) return;  // matched again at the next check
    for (auto it = run.storedProducts.cbegin(); it != run.storedProducts.cend(); ++it)
      ledger.complete.insert(it.key(), it.value());
  }
  QString why;
  if (!SaveRecord(state, ledger, &why)) {
    LogEvent(kTag, 75, QStringLiteral("Path/File access error: ") + why);
    state.matched = false;
    return;
  }
  if (run.matchedStore) {
    state.matched = true;
    state.cutShort.clear();
  }
}

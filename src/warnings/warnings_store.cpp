#include "warnings_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <QSet>

#include <algorithm>
#include <deque>
#include <functional>

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "platform/file_roads.h"
#include "platform/program_folder.h"
#include "shell/log.h"
#include "shell/system_routines.h"
#include "warnings/product_decoder.h"

namespace {

const QString kTag = QStringLiteral("FileExists");

// Writes a file whole: aside first, then renamed into place, on the disk
// at once or when durable is flushed.  A missing folder is created and the
// write repeated.
bool WriteWhole(const QString& path, const QByteArray& bytes, platform::DeferredSync* durable = nullptr,
                QString* why = nullptr) {
  const QString folder = QFileInfo(path).absolutePath();
  auto write = [&] {
    return durable ? durable->replace(path, bytes, why) : platform::replaceFileAtomically(path, bytes, why);
  };
  if (write()) return true;
  if (QFileInfo(folder).isDir()) return false;
  if (!QDir().mkpath(folder)) {
    if (why) *why = QStringLiteral("cannot create ") + folder;
    return false;
  }
  return write();
}

QString WithSuffix(const QString& fileName, const QString& suffix) {
  return fileName.left(fileName.size() - 4) + suffix + QStringLiteral(".TXT");
}

// Whether a plain file can be opened for reading (nothing else is opened).
bool Readable(const QString& path) {
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat info {};
  const bool plain = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  ::close(fd);
  return plain;
}

// Whether the folder of fileName cannot be looked in; errno says why.
bool FolderClosed(const QString& fileName) {
  const int folder =
      ::open(QFile::encodeName(QFileInfo(fileName).path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return true;
  ::close(folder);
  return false;
}

// Why a product cannot be stored under fileName: its folder cannot be
// looked in (and why), or the names there cannot be read (and why).
QString CannotStoreWords(const QString& fileName, platform::ReadFailure failure) {
  const QFileInfo info(fileName);
  const QString words = QStringLiteral("cannot store ") + info.fileName() + QStringLiteral(": ");
  if (FolderClosed(fileName))
    return words + QStringLiteral("the folder ") + info.path() + QStringLiteral(" cannot be opened (") +
           QString::fromLocal8Bit(::strerror(errno)) + QLatin1Char(')');
  return words + platform::cannotReadText(QStringLiteral("the names in ") + info.path(), failure);
}

}  // namespace

QString TempWarnPath() { return platform::programPath(QStringLiteral("temp/tempwarn.txt")); }
QString WarningsFolder() { return platform::programPath(QStringLiteral("warnings")); }

QString PartFileName(const QString& storedName, int part) {
  return storedName.left(storedName.size() - 4) + QString::number(part) + QStringLiteral(".TXT");
}

QString PartNameFor(const QString& storedName, int part, Stamp expiry) {
  return StampText(expiry) + PartFileName(storedName, part).mid(12);
}

namespace {

// Whether held is a beginning of product (a copy of it cut short): the
// product's first bytes, fewer than all.  A text without "$$" gains a "$$"
// line when it is normalised; one that holds no other is a beginning when
// the text before it is.
bool IsBeginningOf(const QByteArray& held, const QByteArray& product) {
  static const QByteArray kAddedEnd = QByteArrayLiteral("\r\n\r\n$$\r\n");
  const QByteArray text =
      held.endsWith(kAddedEnd) && held.count("$$") == 1 ? held.left(held.size() - kAddedEnd.size()) : held;
  return !text.trimmed().isEmpty() && text.size() < product.size() && held != product && product.startsWith(text);
}

}  // namespace

StoreResult FindStoreName(const QString& fileName, const QByteArray& product, QString* freeName, QString* suffix,
                          QString* why, const std::function<StoreFiles&()>& listed, CutShortCopy* copy) {
  if (suffix) suffix->clear();
  const QByteArray excerpt = product.mid(19, 200);
  // What a name holds: the product (or more of it), a beginning of it (a
  // copy cut short), another text, nothing (nothing that can be read: it
  // was set aside), or what cannot be read nor moved away.
  enum class Holds { Product, Beginning, Other, Free, Kept };
  platform::ReadFailure kept = platform::ReadFailure::None;
  QByteArray read;  // the text the last look read
  auto look = [&](const QString& candidate) {
    platform::ReadFailure failure = platform::ReadFailure::None;
    std::optional<QByteArray> stored = platform::readWholeFile(candidate, platform::kReadCap, &failure);
    if (stored) {
      read = std::move(*stored);
      if (IsBeginningOf(read, product)) return Holds::Beginning;
      return read.contains(excerpt) || IsBeginningOf(product, read) ? Holds::Product : Holds::Other;
    }
    if (failure == platform::ReadFailure::Missing || SetUnreadableAside(candidate, failure)) return Holds::Free;
    kept = failure;
    return Holds::Kept;
  };
  // The suffix and name of number n (1: the name itself).
  auto named = [&fileName](int n) {
    const QString chosen = n == 1 ? QString() : QStringLiteral("_%1_").arg(n);
    return std::pair{chosen, n == 1 ? fileName : WithSuffix(fileName, chosen)};
  };
  // The copy cut short found, which the product completes.
  std::optional<CutShortCopy> cutShort;
  // The product's name taken (n, its number): stored, or completing its copy.
  auto take = [&](int n) {
    const auto [chosen, candidate] = named(n);
    if (suffix) *suffix = chosen;
    if (freeName) *freeName = candidate;
    if (!cutShort) return StoreResult::Stored;
    if (copy) *copy = *cutShort;
    return StoreResult::Completes;
  };
  const Holds bare = look(fileName);
  if (bare == Holds::Product) return StoreResult::Duplicate;
  int cutNumber = 0;  // the first of the names that holds a copy cut short
  if (bare == Holds::Beginning) {
    cutShort = CutShortCopy{fileName, read};
    cutNumber = 1;
  }

  // Every namesake there is compared before a name is taken: one that a gap
  // in the numbers (a namesake removed, expired or deleted by hand) leaves
  // behind holds the product as well as any.
  std::optional<StoreFiles> own;
  StoreFiles* files = nullptr;
  if (listed) {
    files = &listed();
  } else {
    files = &own.emplace();
    files->ListNames(QFileInfo(fileName).path());
  }
  const QString name = QFileInfo(fileName).fileName();
  QHash<int, Holds> seen;  // by number: what the namesakes looked at hold
  for (const QString& namesake : files->StoredNamesakes(name)) {
    if (namesake == name) continue;
    const int n = StoredNamesakeNumber(namesake);
    const Holds holds = look(named(n).second);
    if (holds == Holds::Product) {
      if (suffix) *suffix = named(n).first;
      return StoreResult::Duplicate;
    }
    if (holds == Holds::Beginning && !cutShort) {
      cutShort = CutShortCopy{named(n).second, read};
      cutNumber = n;
    }
    if (holds == Holds::Free) files->Remove(namesake);
    seen.insert(n, holds);
  }
  // No namesake holds the whole product: one that holds its beginning is
  // completed by it, in its place.
  if (cutShort) return take(cutNumber);

  // A copy cut short takes its expiry from what it holds, and its label
  // too when it was cut before what tells its kind: it may stand under
  // another expiry stamp and label, with the product's heading.  The
  // product's name is then the one of the copy's suffix when that is free.
  int preferred = 0;
  const QString folder = QFileInfo(fileName).path() + QLatin1Char('/');
  for (const QString& other : StoredWithHeading(name.mid(12, 3), product, *files)) {
    if (StoredNamesakeOf(other) == name) continue;  // (looked at above)
    std::optional<QByteArray> text = files->Read(other);
    if (!text) continue;
    if (IsBeginningOf(product, *text)) return StoreResult::Duplicate;
    if (cutShort || !IsBeginningOf(*text, product)) continue;
    cutShort = CutShortCopy{folder + other, std::move(*text)};
    if (other.mid(15, 3) == name.mid(15, 3)) preferred = std::max(1, StoredNamesakeNumber(other));
  }
  if (preferred > 0) {
    const Holds holds = preferred == 1             ? bare
                        : seen.contains(preferred) ? seen.value(preferred)
                                                   : look(named(preferred).second);
    if (holds == Holds::Free) return take(preferred);
  }

  // The first free name.  A name held by what cannot be read is freed; one
  // that cannot be freed is passed over, this often at most (a folder that
  // cannot be looked in, a link to itself): past that the store cannot
  // take the product.
  constexpr int kMaxPassedOver = 8;
  int passedOver = 0;
  for (int n = 1;; ++n) {
    const auto [chosen, candidate] = named(n);
    const Holds holds = n == 1 ? bare : seen.contains(n) ? seen.value(n) : look(candidate);
    if (holds == Holds::Product) {  // (there since the names were listed)
      if (suffix) *suffix = chosen;
      return StoreResult::Duplicate;
    }
    if (holds == Holds::Beginning) {
      cutShort = CutShortCopy{candidate, read};
      return take(n);
    }
    if (holds == Holds::Other) continue;
    if (holds == Holds::Free) return take(n);
    if (++passedOver < kMaxPassedOver && !FolderClosed(fileName)) continue;
    if (suffix) *suffix = chosen;
    if (why) *why = CannotStoreWords(fileName, kept);
    return StoreResult::Failed;
  }
}

bool WriteStoreFile(const QString& path, const QByteArray& bytes, platform::DeferredSync& durable, QString* why) {
  StoreChange change;
  change.Touches(path);
  ClearStoreName(path);
  return WriteWhole(path, bytes, &durable, why);
}

bool IsStoredProductName(const QString& name) {
  if (!name.endsWith(QLatin1String(".TXT")) || name.size() < 5) return false;
  const QChar last = name[name.size() - 5];
  return last == QLatin1Char('_') || (last >= QLatin1Char('A') && last <= QLatin1Char('Z'));
}

int StoredNamesakeNumber(const QString& name) {
  // "...SVS_2_.TXT": a stored product's name ("...SVS.TXT", a capital
  // letter before ".TXT") with "_", a number from 2 on and "_" before ".TXT".
  if (!name.endsWith(QLatin1String("_.TXT"))) return 0;
  const qsizetype end = name.size() - 5;
  qsizetype digits = end;
  while (digits > 0 && name[digits - 1].isDigit()) --digits;
  if (digits == end || digits < 2 || name[digits - 1] != QLatin1Char('_') || name[digits] == QLatin1Char('0')) return 0;
  const QChar before = name[digits - 2];
  if (before < QLatin1Char('A') || before > QLatin1Char('Z')) return 0;
  bool ok = false;
  const int n = name.mid(digits, end - digits).toInt(&ok);
  return ok && n >= 2 ? n : 0;
}

QString StoredNamesakeOf(const QString& name) {
  if (StoredNamesakeNumber(name) == 0) return name;
  const qsizetype underscore = name.lastIndexOf(QLatin1Char('_'), name.size() - 6);
  return name.left(underscore) + QStringLiteral(".TXT");
}

QString PartNamesakeOf(const QString& name) {
  // "...SVS1_2.TXT": a part name ("...SVS1.TXT", ending in its part number)
  // with "_" and a number from 2 on before ".TXT".
  if (!name.endsWith(QLatin1String(".TXT"))) return name;
  const qsizetype end = name.size() - 4;
  qsizetype digits = end;
  while (digits > 0 && name[digits - 1].isDigit()) --digits;
  if (digits == end || digits < 2 || name[digits - 1] != QLatin1Char('_') || !name[digits - 2].isDigit()) return name;
  bool ok = false;
  const int n = name.mid(digits, end - digits).toInt(&ok);
  if (!ok || n < 2 || name[digits] == QLatin1Char('0')) return name;
  return name.left(digits - 1) + QStringLiteral(".TXT");
}

namespace {

// The headings of the store's products, by name and by heading (a hash of it).
struct Headings {
  QString folder;
  QHash<QString, size_t> byName;
  QMultiHash<size_t, QString> byHeading;
};

Headings& KnownHeadings() {
  static Headings headings;
  const QString folder = WarningsFolder();
  if (headings.folder != folder) {
    headings = Headings{};
    headings.folder = folder;
  }
  return headings;
}

size_t HeadingKey(QByteArrayView heading) { return qHash(heading, 0); }

}  // namespace

QByteArrayView ProductHeading(const QByteArray& text) {
  qsizetype start = 0;
  while (start < text.size()) {
    const qsizetype end = text.indexOf('\n', start);
    if (end < 0) break;
    const qsizetype length = end - start - (end > start && text[end - 1] == '\r' ? 1 : 0);
    if (length >= 11) return QByteArrayView(text.constData(), end + 1);
    start = end + 1;
  }
  return {};
}

void NoteStoredHeading(const QString& name, const QByteArray& text) {
  Headings& headings = KnownHeadings();
  if (const auto known = headings.byName.constFind(name); known != headings.byName.constEnd())
    headings.byHeading.remove(*known, name);
  const size_t key = HeadingKey(ProductHeading(text));
  headings.byName.insert(name, key);
  headings.byHeading.insert(key, name);
}

void ForgetStoredHeadings() {
  Headings& headings = KnownHeadings();
  headings.byName.clear();
  headings.byHeading.clear();
}

QStringList StoredWithHeading(const QString& office, const QByteArray& text, StoreFiles& files) {
  const QByteArrayView heading = ProductHeading(text);
  if (heading.isEmpty()) return {};
  Headings& headings = KnownHeadings();
  if (!files.HeadingsLookedUp(office)) {
    // (One that cannot be read counts as one without a heading.)
    for (const QString& name : files.StoredProductsOf(office))
      if (!headings.byName.contains(name)) NoteStoredHeading(name, files.Read(name).value_or(QByteArray()));
    files.NoteHeadingsLookedUp(office);
  }
  QStringList found;
  for (const QString& name : headings.byHeading.values(HeadingKey(heading)))
    if (name.mid(12, 3) == office && files.Contains(name)) found << name;
  found.sort();
  return found;
}

StoreFiles::~StoreFiles() {
  if (folder_ >= 0) ::close(folder_);
}

std::optional<QByteArray> StoreFiles::Read(const QString& name, platform::ReadFailure* failure) const {
  if (folder_ >= 0) return platform::readListedFile(folder_, name, platform::kReadCap, failure);
  return platform::readListedFile(AT_FDCWD, folderPath_ + QLatin1Char('/') + name, platform::kReadCap, failure);
}

void StoreFiles::Open(const QString& folder) {
  sizes_.clear();
  suffixed_.clear();
  storedSuffixed_.clear();
  productsOf_.clear();
  headingsLookedUp_.clear();
  folderPath_ = folder;
  if (folder_ >= 0) ::close(folder_);
  folder_ = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

void StoreFiles::Name(const QString& folder, const QStringList& names) {
  Open(folder);
  sizes_.reserve(names.size());
  for (const QString& name : names) Insert(name, kNotMeasured);
}

void StoreFiles::ListNames(const QString& folder) {
  Open(folder);
  if (folder_ < 0) return;
  // The names as the folder lists them (its entries' types with them): no
  // file is looked at, whatever the store holds.  What is no plain file is
  // found so by whoever opens it.
  const int listing = ::fcntl(folder_, F_DUPFD_CLOEXEC, 0);
  DIR* dir = listing >= 0 ? ::fdopendir(listing) : nullptr;
  if (!dir) {
    if (listing >= 0) ::close(listing);
    return;
  }
  while (const dirent* entry = ::readdir(dir)) {
    const size_t size = ::strlen(entry->d_name);
    if (entry->d_name[0] == '.' || size < 4 || ::memcmp(entry->d_name + size - 4, ".TXT", 4) != 0 ||
        entry->d_type == DT_DIR)
      continue;
    Insert(QFile::decodeName(QByteArray(entry->d_name, qsizetype(size))), kNotMeasured);
  }
  ::closedir(dir);
}

std::vector<std::pair<QString, qint64>> StoreFiles::List(const QString& folder) {
  Open(folder);
  std::vector<std::pair<QString, qint64>> files = platform::listFileSizes(folder, QStringLiteral(".TXT"));
  sizes_.reserve(qsizetype(files.size()));
  for (const auto& [name, size] : files) Insert(name, size);
  return files;
}

void StoreFiles::Insert(const QString& name, qint64 size) {
  const bool known = sizes_.contains(name);
  sizes_.insert(name, size);
  if (known) return;
  const QString base = PartNamesakeOf(name);
  if (base != name) suffixed_[base] << name;
  const QString stored = StoredNamesakeOf(name);
  if (stored != name) storedSuffixed_[stored] << name;
  if (name.size() >= 22 && IsStoredProductName(name)) productsOf_[name.mid(12, 3)] << name;
}

void StoreFiles::Remove(const QString& name) {
  if (!sizes_.remove(name)) return;
  const QString base = PartNamesakeOf(name);
  if (base != name) suffixed_[base].removeAll(name);
  const QString stored = StoredNamesakeOf(name);
  if (stored != name) storedSuffixed_[stored].removeAll(name);
  if (name.size() >= 22 && IsStoredProductName(name)) productsOf_[name.mid(12, 3)].removeAll(name);
}

QStringList StoreFiles::StoredNamesakes(const QString& name) const {
  QStringList found;
  if (sizes_.contains(name)) found << name;
  const auto suffixed = storedSuffixed_.constFind(name);
  if (suffixed == storedSuffixed_.constEnd()) return found;
  QStringList others = *suffixed;
  std::sort(others.begin(), others.end(),
            [](const QString& a, const QString& b) { return StoredNamesakeNumber(a) < StoredNamesakeNumber(b); });
  return found + others;
}

QStringList StoreFiles::NamesWithStoredNamesakes() const {
  QStringList names;
  for (auto it = storedSuffixed_.cbegin(); it != storedSuffixed_.cend(); ++it)
    if (!it->isEmpty()) names << it.key();
  return names;
}

bool StoreFiles::HasOtherNamesakes(const QString& name) const {
  const QString base = PartNamesakeOf(name);
  if (base != name) return true;
  const auto suffixed = suffixed_.constFind(name);
  return suffixed != suffixed_.constEnd() && !suffixed->isEmpty();
}

QStringList StoreFiles::Namesakes(const QString& name) const {
  QStringList found;
  if (sizes_.contains(name)) found << name;
  const auto suffixed = suffixed_.constFind(name);
  if (suffixed == suffixed_.constEnd()) return found;
  QStringList others = *suffixed;
  const qsizetype stem = name.size() - 4 + 1;  // "_" and the number
  std::sort(others.begin(), others.end(), [stem](const QString& a, const QString& b) {
    return a.mid(stem, a.size() - 4 - stem).toInt() < b.mid(stem, b.size() - 4 - stem).toInt();
  });
  return found + others;
}

PartPlace FindOrFreePartFile(const QString& folder, const QString& name, const QByteArray& bytes, StoreFiles& files,
                             const QStringList& lookFirst, const QString& inHand) {
  QStringList candidates = files.Namesakes(name);
  std::stable_partition(candidates.begin(), candidates.end(),
                        [&lookFirst](const QString& candidate) { return lookFirst.contains(candidate); });
  for (const QString& candidate : candidates) {
    const QString path = folder + candidate;
    if (candidate == inHand) return {path, true};
    if (files.Size(candidate) == StoreFiles::kNotMeasured) {
      struct stat info {};
      files.Insert(candidate, ::stat(QFile::encodeName(path).constData(), &info) == 0 ? qint64(info.st_size) : 0);
    }
    if (files.Size(candidate) == bytes.size()) {
      platform::ReadFailure failure = platform::ReadFailure::None;
      const std::optional<QByteArray> held = files.Read(candidate, &failure);
      if (held == bytes) return {path, true};
      if (held) continue;  // another product's part
      if (failure == platform::ReadFailure::Missing || SetUnreadableAside(path, failure)) files.Remove(candidate);
    } else if (files.Size(candidate) > platform::kReadCap || !Readable(path)) {
      // Not another product's part: what cannot be read is set aside.
      if (SetUnreadableAside(path, files.Size(candidate) > platform::kReadCap ? platform::ReadFailure::TooLarge
                                                                              : platform::ReadFailure::Unreadable))
        files.Remove(candidate);
    }
  }
  QString free = name;
  for (int n = 2; files.Contains(free); ++n)
    free = name.left(name.size() - 4) + QStringLiteral("_%1").arg(n) + name.right(4);
  return {folder + free, false};
}

namespace {

// The store's copy of a product stored twice (copy, a "_n_" namesake of
// the product stored first, which holds the same bytes) taken away: each
// of its part files that the first's part holds byte for byte is removed,
// one the first lacks takes the first's part name, and then the copy goes.
void FoldNamesake(const QString& folder, StoreFiles& files, const QString& copy, const QByteArray& text,
                  const QString& first) {
  // The stems after the expiry stamp: office, label and suffix.
  const QString copyStem = copy.mid(12, copy.size() - 16), firstStem = first.mid(12, first.size() - 16);
  // The copy's parts are the files of its part names that hold its parts' bytes.
  const decoder::Segments segments = decoder::SplitSegments(std::string_view(text.constData(), size_t(text.size())));
  std::vector<QByteArray> partTexts;
  for (const decoder::Segment& segment : segments.parts) partTexts.push_back(segments.FileText(segment));
  StoreChange change;
  for (const QString& name : files.Names()) {
    // E, the stem, the part number k, maybe "_m" (a part's namesake), ".TXT".
    if (IsStoredProductName(name) || name.size() < 17 + copyStem.size() ||
        QStringView(name).mid(12, copyStem.size()) != copyStem)
      continue;
    const QStringView rest = QStringView(name).mid(12 + copyStem.size(), name.size() - 16 - copyStem.size());
    qsizetype digits = 0;
    while (digits < rest.size() && rest[digits].isDigit()) ++digits;
    const QStringView after = rest.mid(digits);
    bool ok = digits > 0 && rest[0] != QLatin1Char('0');
    if (ok && !after.isEmpty()) {
      ok = after.size() >= 2 && after[0] == QLatin1Char('_');
      for (qsizetype i = 1; ok && i < after.size(); ++i) ok = after[i].isDigit();
    }
    const int k = ok ? rest.left(digits).toInt() : 0;
    if (k < 1 || k > int(partTexts.size())) continue;
    const std::optional<QByteArray> bytes = files.Read(name);
    if (!bytes || *bytes != partTexts[size_t(k - 1)]) continue;  // another product's part
    const QString path = folder + name;
    change.Touches(path);
    const PartPlace place = FindOrFreePartFile(
        folder, name.left(12) + firstStem + QString::number(k) + QStringLiteral(".TXT"), *bytes, files);
    if (!place.present) {
      change.Touches(place.path);
      if (::rename(QFile::encodeName(path).constData(), QFile::encodeName(place.path).constData()) == 0) {
        files.Remove(name);
        files.Insert(place.path.mid(folder.size()), bytes->size());
      }
      continue;
    }
    if (QFile::remove(path)) files.Remove(name);
  }
  change.Touches(folder + copy);
  if (QFile::remove(folder + copy)) {
    files.Remove(copy);
    LogEvent(kTag, 1,
             QStringLiteral("A product stored twice is kept once: ") + copy + QStringLiteral(" removed, ") + first +
                 QStringLiteral(" holds the same"));
  }
}

}  // namespace

bool FoldIdenticalNamesakes(const QString& folder, StoreFiles& files) {
  bool folded = false;
  for (const QString& base : files.NamesWithStoredNamesakes()) {
    // The texts of the namesakes kept, the lowest number first.
    std::vector<std::pair<QString, QByteArray>> kept;
    for (const QString& name : files.StoredNamesakes(base)) {
      std::optional<QByteArray> text = files.Read(name);
      if (!text) continue;  // (what cannot be read is left to its readers)
      const auto same = std::find_if(kept.cbegin(), kept.cend(), [&text](const auto& k) { return k.second == *text; });
      if (same == kept.cend()) {
        kept.emplace_back(name, std::move(*text));
        continue;
      }
      FoldNamesake(folder, files, name, *text, same->first);
      folded = true;
    }
  }
  return folded;
}

// --- the program's own changes ---------------------------------------------------

namespace {

using Times = StoreNamesSeen::Times;

// The program's own changes to warnings/, the latest last: the folder's
// times before and after each, and the names it touched; foreign when
// someone else changed names there meanwhile (or it cannot be told), or,
// with no names, a change of someone else's that the system told between
// the program's own.
struct OwnChange {
  Times before, after;
  QStringList names;
  bool foreign = false;
};
struct OwnChanges {
  std::deque<OwnChange> changes;
  quint64 first = 0;  // the number of changes[0]
  int depth = 0;      // of the StoreChanges under way
  OwnChange current;  // the outermost under way
  quint64 End() const { return first + changes.size(); }
};
// The most changes kept: a record that has not looked for longer is made again.
constexpr size_t kMaxOwnChanges = 4096;

OwnChanges& Journal() {
  static OwnChanges journal;
  return journal;
}

void Note(OwnChanges& journal, OwnChange change) {
  journal.changes.push_back(std::move(change));
  if (journal.changes.size() > kMaxOwnChanges) {
    journal.changes.pop_front();
    ++journal.first;
  }
}

// The names changed in warnings/ as the system tells them (inotify).  The
// folder's times tell only when its names last changed: someone else's
// change made while one of the program's own is under way leaves the
// times the program's own change gave them.  The names the system tells
// meanwhile tell the two apart.
class FolderWatch {
  // How many reads of the watch one look makes at the most.
  static constexpr int kMostReads = 128;

 public:
  FolderWatch() = default;
  FolderWatch(const FolderWatch&) = delete;
  FolderWatch& operator=(const FolderWatch&) = delete;
  ~FolderWatch() {
    if (fd_ >= 0) ::close(fd_);
  }

  // Watches the folder whose times these are (anew when it is another
  // folder than the one watched, or the same one made again).  False when
  // it cannot (no folder, no watch to be had from the system); begun when
  // the watch starts now, knowing nothing of what came before.
  bool Follow(const Times& folder, bool* begun = nullptr) {
    if (begun) *begun = false;
    if (folder.folder.isEmpty()) return false;
    if (wd_ >= 0 && watched_.folder == folder.folder && watched_.device == folder.device &&
        watched_.inode == folder.inode)
      return true;
    if (fd_ < 0) fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ < 0) return false;
    if (wd_ >= 0) ::inotify_rm_watch(fd_, wd_);
    wd_ = -1;
    QStringList stale;
    Take(&stale);  // what the last watch told is of no use now
    wd_ = ::inotify_add_watch(
        fd_, QFile::encodeName(folder.folder).constData(),
        IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR);
    if (wd_ < 0) return false;
    watched_ = folder;
    if (begun) *begun = true;
    return true;
  }

  // Adds the names changed since the last Take() to names; false when the
  // system lost count of them (its queue overflowed), or the folder itself
  // was moved or removed.
  bool Take(QStringList* names) {
    if (fd_ < 0) return false;
    bool whole = true;
    alignas(inotify_event) char buffer[16 * 1024];
    // At most what the system's queue holds (16,384 events by default) and
    // as much again: names changed faster than they are read are no count
    // the program can keep, and they are taken as someone else's.
    for (int reads = 0;; ++reads) {
      if (reads == kMostReads) return false;
      const ssize_t got = ::read(fd_, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;  // nothing more now
      for (ssize_t at = 0; at + ssize_t(sizeof(inotify_event)) <= got;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        at += ssize_t(sizeof(inotify_event) + event->len);
        if (event->mask & IN_Q_OVERFLOW) {
          whole = false;
          continue;
        }
        if (event->wd != wd_ || wd_ < 0) continue;  // a watch left before
        if (event->mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT)) {
          whole = false;
          if (event->mask & IN_IGNORED) wd_ = -1;
          continue;
        }
        if (event->len > 0) names->append(QFile::decodeName(event->name));
      }
    }
    return whole;
  }

 private:
  int fd_ = -1, wd_ = -1;
  Times watched_;
};

FolderWatch& Watch() {
  static FolderWatch watch;
  return watch;
}

// Whether a name the system told is one of the program's own change: a
// name it touched, or one it makes of it on its way (the name written
// aside, ".<name>.part"; a name set aside, "<name>.damaged" or
// "<name>.2.damaged" ..., and the same of the name aside).
bool OwnName(const QString& told, const QStringList& touched) {
  for (const QString& name : touched) {
    if (told == name) return true;
    const QString aside = QLatin1Char('.') + name + QStringLiteral(".part");
    if (told == aside) return true;
    if (told.endsWith(QLatin1String(".damaged")) &&
        (told.startsWith(name + QLatin1Char('.')) || told.startsWith(aside + QLatin1Char('.'))))
      return true;
  }
  return false;
}

qint64 Nanoseconds(const timespec& t) { return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec; }

// Times that count below the second.  A file system that keeps whole
// seconds (FAT keeps two) shows both times on a whole second; one that
// keeps nanoseconds does so once in a billion changes, and is then taken
// for a coarse one.
bool Fine(const Times& t) { return t.modified % 1'000'000'000 != 0 || t.changed % 1'000'000'000 != 0; }

// Whether the folder's last change is more than two seconds old: a change
// after now has other times than these, whatever the file system's clock.
bool Settled(const Times& t) {
  timespec wall{};
  ::clock_gettime(CLOCK_REALTIME, &wall);
  return Nanoseconds(wall) - std::max(t.modified, t.changed) > 2'000'000'000;
}

}  // namespace

StoreNamesSeen::Times StoreNamesSeen::TimesNow() {
  Times now;
  const QString folder = WarningsFolder();
  struct stat info {};
  if (::stat(QFile::encodeName(folder).constData(), &info) != 0) return now;
  now.folder = folder;
  now.device = quint64(info.st_dev);
  now.inode = quint64(info.st_ino);
  now.modified = Nanoseconds(info.st_mtim);
  now.changed = Nanoseconds(info.st_ctim);
  return now;
}

StoreChange::StoreChange() {
  OwnChanges& journal = Journal();
  if (journal.depth++ > 0) return;
  journal.current = OwnChange{StoreNamesSeen::TimesNow(), {}, {}, false};
  // What the system told before the change began is someone else's; where
  // it tells nothing (no folder to watch), the change cannot be told from
  // someone else's.
  QStringList before;
  journal.current.foreign = !Watch().Follow(journal.current.before) || !Watch().Take(&before) || !before.isEmpty();
}

StoreChange::~StoreChange() {
  OwnChanges& journal = Journal();
  if (--journal.depth > 0) return;
  journal.current.after = StoreNamesSeen::TimesNow();
  // A name changed meanwhile that is not the change's own is someone else's.
  QStringList told;
  if (!Watch().Take(&told)) journal.current.foreign = true;
  for (const QString& name : told)
    if (!journal.current.foreign && !OwnName(name, journal.current.names)) journal.current.foreign = true;
  Note(journal, std::move(journal.current));
}

void StoreChange::Touches(const QString& path) {
  Journal().current.names << path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

bool RemoveStoreFile(const QString& path) {
  StoreChange change;
  change.Touches(path);
  return QFile::remove(path);
}

StoreNamesSeen::Since StoreNamesSeen::Look(QStringList* changedNames) {
  OwnChanges& journal = Journal();
  const Times now = TimesNow();
  // Names the system told since the program's last own change are someone
  // else's: noted for every record (the folder's times may not tell them).
  bool begun = false;
  QStringList told;
  if (Watch().Follow(now, &begun) && !begun && (!Watch().Take(&told) || !told.isEmpty())) {
    Note(journal, OwnChange{now, now, {}, true});
  }
  Since since = Since::Unknown;
  if (!now.folder.isEmpty() && trusted_ && next_ >= journal.first) {
    // The own changes since, one after the other from the times last seen
    // to the times now, each on a clock finer than the second, and none
    // with someone else's change made meanwhile.
    Times at = seen_;
    bool chained = true;
    for (quint64 k = next_; k < journal.End() && chained; ++k) {
      const OwnChange& change = journal.changes[size_t(k - journal.first)];
      chained = !change.foreign && change.before == at && Fine(change.after);
      at = change.after;
    }
    if (chained && at == now) {
      since = next_ == journal.End() ? Since::Unchanged : Since::OwnChanges;
      if (changedNames)
        for (quint64 k = next_; k < journal.End(); ++k)
          *changedNames += journal.changes[size_t(k - journal.first)].names;
    }
  }
  if (since == Since::Unknown) trusted_ = !now.folder.isEmpty() && Settled(now);
  seen_ = now;
  next_ = journal.End();
  return since;
}

bool SetFileAside(const QString& path, const QString& tag, const QString& what, const QString& why) {
  // "<name>.damaged" in place of an earlier one; where a folder holds that
  // name, the first of "<name>.2.damaged", "<name>.3.damaged" ... that none does.
  constexpr int kNames = 20;
  QString damaged;
  for (int n = 1; n <= kNames && damaged.isEmpty(); ++n) {
    const QString candidate = path + (n == 1 ? QString() : QStringLiteral(".%1").arg(n)) + QStringLiteral(".damaged");
    struct stat info {};
    if (::lstat(QFile::encodeName(candidate).constData(), &info) == 0 && S_ISDIR(info.st_mode)) continue;
    damaged = candidate;
  }
  if (!damaged.isEmpty()) QFile::remove(damaged);
  if (damaged.isEmpty() || ::rename(QFile::encodeName(path).constData(), QFile::encodeName(damaged).constData()) != 0) {
    // What cannot be moved is said once a run.
    static QSet<QString> said;
    if (!said.contains(path)) {
      said.insert(path);
      LogEvent(tag, 75,
               QStringLiteral("Path/File access error: ") + what + QStringLiteral(" (") + why +
                   QStringLiteral(") kept: ") + path);
    }
    return false;
  }
  LogEvent(tag, 1,
           what.left(1).toUpper() + what.mid(1) + QStringLiteral(" set aside (") + why + QStringLiteral("): ") +
               QFileInfo(damaged).fileName());
  return true;
}

// Why a file is set aside (a file past the cap: the cap).
static QString AsideWhy(platform::ReadFailure failure, qint64 cap) {
  return failure == platform::ReadFailure::TooLarge ? QStringLiteral("over %1 bytes").arg(cap)
                                                    : platform::readFailureText(failure);
}

bool SetUnreadableAside(const QString& path, platform::ReadFailure failure) {
  StoreChange change;
  change.Touches(path);
  return SetFileAside(path, kTag, QStringLiteral("unreadable file"), AsideWhy(failure, platform::kReadCap));
}

void ClearStoreName(const QString& path) {
  // A name held by a folder, a named pipe or a device (or a link to one)
  // is freed before a file takes it: the rename that puts the file in
  // place would fail on a folder, and would take the others away unsaid.
  const QByteArray native = QFile::encodeName(path);
  struct stat info {};
  if (::lstat(native.constData(), &info) != 0 || S_ISREG(info.st_mode)) return;
  if (S_ISLNK(info.st_mode) && (::stat(native.constData(), &info) != 0 || S_ISREG(info.st_mode))) return;
  SetUnreadableAside(path, platform::ReadFailure::NotAFile);
}

void SetRecordAside(const QString& path, const QString& tag, const QString& why) {
  if (!SetFileAside(path, tag, QStringLiteral("damaged record"), why)) QFile::remove(path);
}

std::optional<QList<QByteArray>> ReadRecordLines(const QString& path, const QString& tag) {
  platform::ReadFailure failure = platform::ReadFailure::None;
  const std::optional<QByteArray> text = platform::readWholeFile(path, kMaxRecordBytes, &failure);
  if (!text) {
    // A record that is there and cannot be read is no record of ours; the
    // next one is written in its place.
    if (failure != platform::ReadFailure::Missing) SetRecordAside(path, tag, AsideWhy(failure, kMaxRecordBytes));
    return std::nullopt;
  }
  // Every record ends its lines; one that does not was cut.
  if (!text->endsWith('\n')) {
    SetRecordAside(path, tag, QStringLiteral("cut short"));
    return std::nullopt;
  }
  QList<QByteArray> lines = text->split('\n');
  lines.removeLast();
  for (QByteArray& line : lines)
    if (line.endsWith('\r')) line.chop(1);
  return lines;
}

bool WriteRecordFile(const QString& path, const QByteArray& bytes, QString* why) {
  return WriteWhole(path, bytes, nullptr, why);
}

QString StoreLedgerPath() { return platform::programPath(QStringLiteral("Incoming/warnings.matched")); }

namespace {

// The record's text: the line kLedgerHeading, a line "codes=" with the
// codes joined by commas, then one line per complete product: its name, a
// blank, its size, and a blank before each of its part files.
constexpr char kLedgerHeading[] = "stored products 2";

bool IsStoreName(const QByteArray& name) { return IsStoreName(QString::fromLatin1(name)); }

}  // namespace

bool IsStoreName(const QString& name) {
  if (name.size() < 22 || !name.endsWith(QLatin1String(".TXT"))) return false;
  for (qsizetype i = 0; i < name.size(); ++i) {
    const char16_t c = name[i].unicode();
    if (i < 12 ? !(c >= u'0' && c <= u'9') : (c <= u' ' || c >= 0x7f || c == u'/')) return false;
  }
  return true;
}

StoreLedger LoadStoreLedger() {
  const QString path = StoreLedgerPath();
  const QString tag = QStringLiteral("GetWARN");
  const std::optional<QList<QByteArray>> read = ReadRecordLines(path, tag);
  if (!read) return {};
  const QList<QByteArray>& lines = *read;
  // An older release's record: the store is matched again once.
  if (!lines.isEmpty() && lines[0].startsWith("codes=")) return {};
  auto damaged = [&] {
    SetRecordAside(path, tag, QStringLiteral("not a record of the store"));
    return StoreLedger{};
  };
  if (lines.size() < 2 || lines[0] != kLedgerHeading || !lines[1].startsWith("codes=")) return damaged();
  StoreLedger ledger;
  ledger.codes = QString::fromLatin1(lines[1].mid(6)).split(QLatin1Char(','), Qt::SkipEmptyParts);
  ledger.complete.reserve(qsizetype(lines.size()));
  for (qsizetype i = 2; i < lines.size(); ++i) {
    const QList<QByteArray> fields = lines[i].split(' ');
    if (fields.size() < 2 || !IsStoreName(fields[0])) return damaged();
    bool ok = false;
    StoreLedger::Product product;
    product.size = fields[1].toLongLong(&ok);
    if (!ok || product.size < 0) return damaged();
    for (qsizetype f = 2; f < fields.size(); ++f) {
      if (!IsStoreName(fields[f])) return damaged();
      product.parts << QString::fromLatin1(fields[f]);
    }
    ledger.complete.insert(QString::fromLatin1(fields[0]), std::move(product));
  }
  return ledger;
}

bool SaveStoreLedger(const StoreLedger& ledger, QString* why) {
  QByteArray text = QByteArray(kLedgerHeading) +
                    "\r\ncodes=" + (ledger.codes ? ledger.codes->join(QLatin1Char(',')).toLatin1() : QByteArray()) +
                    "\r\n";
  QStringList names = ledger.complete.keys();
  names.sort();
  for (const QString& name : names) {
    // Only the store's own names: the reader takes no other.
    if (!IsStoreName(name)) continue;
    const StoreLedger::Product& product = ledger.complete.value(name);
    text += name.toLatin1() + ' ' + QByteArray::number(product.size);
    for (const QString& part : product.parts)
      if (IsStoreName(part)) text += ' ' + part.toLatin1();
    text += "\r\n";
  }
  return WriteRecordFile(StoreLedgerPath(), text, why);
}

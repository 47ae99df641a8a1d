#pragma once
// The warnings store: the local products the warning check accepted, as
// files in warnings\ named E O L S ".TXT" (expiry stamp, office, label,
// store suffix), and their part files E O L S k ".TXT", one per segment.

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "platform/file_roads.h"
#include "warnings/time_stamps.h"

enum class StoreResult {
  Stored,     // a new product, now in the store
  Duplicate,  // the store already holds it
  Completes,  // the store holds its beginning (a copy cut short): the product takes that file's place whole
  Failed,     // it cannot be stored; the next check tries again
};

// program folder/temp/tempwarn.txt: the product the warning check is taking in.
QString TempWarnPath();
// program folder/warnings
QString WarningsFolder();

class StoreFiles;

// A stored product's copy cut short (a reply cut off can be taken for
// whole): where it is and its text.
struct CutShortCopy {
  QString path;
  QByteArray text;
};

// Whether the store holds a product: Duplicate when the file fileName (a
// full path without suffix) or a namesake with the suffix "_2_", "_3_" ...
// holds its 200 characters from the 20th on, or a stored product of the
// same office and label (any expiry stamp) holds it whole with more after
// it (it is a copy cut short).  Completes when none does but one of them
// holds a beginning of it (a copy of it cut short: its text is the
// product's first bytes), copy receiving where and what; the product takes
// that copy's place whole, under freeName (and suffix): the copy's own
// name when it is fileName or a namesake of it (the product's first copy
// found there), else the first free of them, the copy's suffix first.
// Else Stored, freeName (and suffix, empty or "_n_") naming the first free
// of them, where it goes.  Every namesake there is compared first,
// wherever the numbers have gaps (a namesake expired or deleted while a
// later one stays).  The namesakes and the other products are those of the
// store's names that listed gives (listed when first called, and only when
// fileName does not hold the product; the folder's names are listed when
// none is given).  A name held by what cannot be read is set aside and
// free; one that cannot be moved away either is passed over, a few times
// at most: then Failed, with why (the folder that cannot be looked in,
// say).
StoreResult FindStoreName(const QString& fileName, const QByteArray& product, QString* freeName,
                          QString* suffix = nullptr, QString* why = nullptr,
                          const std::function<StoreFiles&()>& listed = {}, CutShortCopy* copy = nullptr);

// Writes a file of the store whole or not at all (the folder is made when
// missing); why receives what failed.  The file is on the disk once durable
// is flushed (the warning check flushes the files of its run together).
bool WriteStoreFile(const QString& path, const QByteArray& bytes, platform::DeferredSync& durable,
                    QString* why = nullptr);

// The part file name of part k of a stored file.
QString PartFileName(const QString& storedName, int part);
// The name of part k of a stored product (its file name) with the part's
// own expiry in place of the product's first twelve characters.
QString PartNameFor(const QString& storedName, int part, Stamp expiry);

// A stored product rather than one of its parts: the name ends in "_" or a
// capital letter before ".TXT".
bool IsStoredProductName(const QString& name);
// A stored product's namesake: its name with "_n_" before ".TXT", n from 2
// on.  The number (0 for a name that is none) and the name it is a
// namesake of (the name itself for one that is none).
int StoredNamesakeNumber(const QString& name);
QString StoredNamesakeOf(const QString& name);

// --- the stored products by their heading -------------------------------------------

// A product's heading: its text up to the end of its first line of 11
// characters or more (the WMO heading, "WFUS53 KDMX 192054", with what
// stands before it); empty when it has none.  A copy of the product cut
// short anywhere after it shares it, whatever expiry stamp and label the
// copy's name took.
QByteArrayView ProductHeading(const QByteArray& text);
// The headings of the stored products, noted by what reads or writes the
// store's products (the start's reload, the intake), so that the copies of
// a product are found without a look at each stored file.
void NoteStoredHeading(const QString& name, const QByteArray& text);
// The start's reload notes them afresh.
void ForgetStoredHeadings();
// The stored products among files of the office (its three letters in
// their names) whose heading is that of text.  An office's product whose
// heading is not known (put there by someone else, say) is read once.
QStringList StoredWithHeading(const QString& office, const QByteArray& text, StoreFiles& files);

// --- where a part's file is ------------------------------------------------------

// A part takes the name of its product's part with its own expiry in front;
// when another product's part holds that name, the first free of the name
// with "_2", "_3" ... before ".TXT".  Those are the name's namesakes.  The
// name whose namesake this is (the name itself when it is none).
QString PartNamesakeOf(const QString& name);

// The files of warnings/ by name with their sizes, listed once and kept up
// to date by whoever writes there; it knows each part name's namesakes.
class StoreFiles {
 public:
  StoreFiles() = default;
  StoreFiles(const StoreFiles&) = delete;
  StoreFiles& operator=(const StoreFiles&) = delete;
  ~StoreFiles();
  // The plain files of folder whose names end in ".TXT"; gives them, with
  // their sizes, in name order.
  std::vector<std::pair<QString, qint64>> List(const QString& folder);
  // The files of folder by the names given, measured only when asked.
  void Name(const QString& folder, const QStringList& names);
  // The names of folder that end in ".TXT" (not its subfolders, not hidden
  // ones) as the folder lists them, none measured: no file is looked at.
  void ListNames(const QString& folder);
  // A file of the folder listed or named (platform::readListedFile).
  std::optional<QByteArray> Read(const QString& name, platform::ReadFailure* failure = nullptr) const;
  bool Contains(const QString& name) const { return sizes_.contains(name); }
  // The file's size; -1 when it is not there, kNotMeasured when it was
  // named without its size.
  static constexpr qint64 kNotMeasured = -2;
  qint64 Size(const QString& name) const { return sizes_.value(name, -1); }
  void Insert(const QString& name, qint64 size);
  void Remove(const QString& name);
  // The name and its namesakes that are there, the name first, then by number.
  QStringList Namesakes(const QString& name) const;
  // The same for a stored product's name and its "_n_" namesakes.
  QStringList StoredNamesakes(const QString& name) const;
  // Whether a namesake of the name other than itself is there.
  bool HasOtherNamesakes(const QString& name) const;
  // The stored products' names that have "_n_" namesakes there (the name
  // itself there or not).
  QStringList NamesWithStoredNamesakes() const;
  // The stored products there of an office (characters 13 to 15 of their
  // names, "DMX"), whatever their expiry stamps, labels and suffixes.
  QStringList StoredProductsOf(const QString& office) const { return productsOf_.value(office); }
  // Whether the headings of an office's stored products there were looked
  // up since the names were listed (StoredWithHeading).
  bool HeadingsLookedUp(const QString& office) const { return headingsLookedUp_.contains(office); }
  void NoteHeadingsLookedUp(const QString& office) { headingsLookedUp_.insert(office); }
  // Every name there.
  QStringList Names() const { return sizes_.keys(); }

 private:
  void Open(const QString& folder);
  QHash<QString, qint64> sizes_;
  QHash<QString, QStringList> suffixed_;        // a part name -> its suffixed namesakes that are there
  QHash<QString, QStringList> storedSuffixed_;  // a stored product's name -> its "_n_" namesakes there
  QHash<QString, QStringList> productsOf_;      // an office -> the stored products there
  QSet<QString> headingsLookedUp_;              // the offices whose products' headings are known
  QString folderPath_;                          // the folder listed or named
  int folder_ = -1;                             // the same, open: its files are opened by name alone
};

// Where a part's bytes are in warnings/ (folder, ending in "/", and the part
// name): the file among the name and its namesakes that holds them
// (present), or else the first free of these names, freed of what cannot
// be read there.  A file is the part's
// only when it holds the part's bytes: the namesakes in lookFirst (the part
// files a record gives the product) are only looked at first, and inHand
// names the file the bytes were read from.  A namesake that cannot be read
// is set aside (SetUnreadableAside) and its name is free.  The intake, the
// reload (which keeps the first file of a part an older release stored
// twice) and the store matched again all find a part's file this way, so
// that a part is stored, listed and alerted once.
struct PartPlace {
  QString path;
  bool present = false;
};
PartPlace FindOrFreePartFile(const QString& folder, const QString& name, const QByteArray& bytes, StoreFiles& files,
                             const QStringList& lookFirst = {}, const QString& inHand = {});

// A stored product's "_n_" namesake that holds the very bytes of its name
// or of a namesake with a lower number is that product stored twice (as an
// older release could store it): one product.  The copy is removed, and so
// are its part files that the first's hold byte for byte; one of them that
// the first lacks takes the first's part name.  files (the names of folder,
// ending in "/") is kept up to date.  Whether any was.
bool FoldIdenticalNamesakes(const QString& folder, StoreFiles& files);

// --- the program's own changes to warnings/ ----------------------------------------

// A change the program makes to warnings/ (a file written, set aside or
// removed), made between the construction and the end of a StoreChange,
// which notes the names it touches with the folder's times before and
// after it.  What keeps a record of the folder's names (the storm reports,
// the rows' files) brings the record up to date from those names alone.
// Changes within a change are part of it.  The names the system says were
// changed meanwhile (inotify) are looked at as the change ends: one that
// is not the change's own (nor its name aside, nor a name it set aside) is
// someone else's, and so is any where the system cannot say; the records
// are then made again, rather than brought up to date by the program's own
// names.
class StoreChange {
 public:
  StoreChange();
  ~StoreChange();
  StoreChange(const StoreChange&) = delete;
  StoreChange& operator=(const StoreChange&) = delete;
  // A file of warnings/ the change touches (its path).
  void Touches(const QString& path);
};

// Removes a file of warnings/ as the program's own change; true when it was removed.
bool RemoveStoreFile(const QString& path);

// A record of the names in warnings/, looked at before it is used: whether
// the names have changed since it last looked, and when only the program
// changed them, which.  The folder's times tell a change; a change within
// the same tick of the file system's clock as the times last seen is not
// told by them, so that a record taken while the folder's last change is
// less than two seconds old is made again at the next look (the coarsest
// clocks, FAT's, count in two seconds).  The program's own changes, noted
// with the times before and after each, are told at once on a file system
// whose times count below the second, unless the system said of a name
// changed by someone else meanwhile (see StoreChange), or since the last
// of them: the times alone would not tell a change made while the
// program's own was under way, or in the same tick just after it.
class StoreNamesSeen {
 public:
  enum class Since {
    Unchanged,   // the names are as the record has them
    OwnChanges,  // only the program's own changes, of the names given
    Unknown,     // someone else's change, or one the record cannot trust: make the record again
  };
  Since Look(QStringList* changedNames);

  // The folder and its times (nanoseconds); no folder when it is not there.
  struct Times {
    QString folder;
    quint64 device = 0, inode = 0;
    qint64 modified = 0, changed = 0;
    bool operator==(const Times& other) const = default;
  };
  static Times TimesNow();

 private:
  Times seen_;
  bool trusted_ = false;
  quint64 next_ = 0;  // the first own change not yet taken in
};

// --- what cannot be read ---------------------------------------------------------

// Sets a file that cannot be read aside whole as "<name>.damaged" beside
// it, in place of an earlier one (where a folder holds that name, as the
// first of "<name>.2.damaged", "<name>.3.damaged" ... that none holds),
// and logs it once (tag; what it is and why): its name is free then.
// False when it could not be moved (said once a run).
bool SetFileAside(const QString& path, const QString& tag, const QString& what, const QString& why);
// The same for a file of the store, failure saying why it could not be read.
bool SetUnreadableAside(const QString& path, platform::ReadFailure failure);
// Frees a name of the store that a folder, a named pipe or a device (or a
// link to one) holds, before a file is written there.
void ClearStoreName(const QString& path);

// A name the store gives its files: an expiry stamp (12 digits), office and
// label, suffix and part number, ".TXT"; no blanks.  The records name no
// other.
bool IsStoreName(const QString& name);

// --- what the store's products were matched against ---------------------------

// The records the check keeps beside the bundles are small; one larger than
// any store could need is damaged (or no record of ours).
inline constexpr qint64 kMaxRecordBytes = 16 * 1024 * 1024;
// A record file's lines, without their line ends; nullopt when there is
// none or it cannot be read.  One that is no plain file, is past
// kMaxRecordBytes, cannot be read (no right to, a link to itself) or was
// cut (its last line has no line end) is set aside (SetRecordAside) and
// counts as none.
std::optional<QList<QByteArray>> ReadRecordLines(const QString& path, const QString& tag);
// Sets a damaged record (one that does not parse, say) aside whole as
// "<name>.damaged", in place of an earlier one, and logs it with tag and
// why; the record then counts as none.
void SetRecordAside(const QString& path, const QString& tag, const QString& why);
// Writes a record file whole or not at all (its folder made when missing).
bool WriteRecordFile(const QString& path, const QByteArray& bytes, QString* why = nullptr);

// The record of the store kept beside the bundles (Incoming/warnings.matched):
// the user's codes that the stored products were last matched against, and
// the stored products all of whose parts for those places were written, each
// with the part files it kept (a product cut short by a kill, the program's
// exit or a failed write is not among them).  A product is known by its file
// name and size.
struct StoreLedger {
  struct Product {
    qint64 size = 0;
    QStringList parts;  // the names of its part files in warnings/
  };
  std::optional<QStringList> codes;  // upper case, sorted; nullopt when no record is kept
  QHash<QString, Product> complete;  // stored product file name -> what it kept
};
QString StoreLedgerPath();
// The record on the disk; an empty one when there is none, it cannot be
// read, or it is not of this form (an older release's: the store is then
// matched again once).
StoreLedger LoadStoreLedger();
// Written whole or not at all; why receives what failed.
bool SaveStoreLedger(const StoreLedger& ledger, QString* why = nullptr);

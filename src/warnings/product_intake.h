#pragma once
// Taking in the products of the warning check, one catalogue row at a time:
// the product's text from the data source, decoded once in memory, stored
// in warnings/ unless the store holds it already, cut into its parts, each
// part matched against the user's locations, and the parts that concern
// the user and are still valid listed in IncomingWarningList and handed to
// the alerts.

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

#include <QCoroTask>

#include "platform/download_result.h"
#include "platform/file_roads.h"
#include "shell/location_set.h"
#include "warnings/bulletin_download.h"
#include "warnings/event_endings.h"
#include "warnings/product_decoder.h"
#include "warnings/time_stamps.h"
#include "warnings/warn_type.h"
#include "warnings/warning_alerts.h"
#include "warnings/warnings_store.h"

class AlarmTable;

// A failure that ends the check's walk over the offices (the number and
// description go to the log).
struct CheckFault {
  int number = 0;
  QString description;
};

// --- the product catalogue ----------------------------------------------------

// galecrest.ini, read as the check reads it: an office's section is the
// first line whose characters 2 to 5 are the office id; the 20 lines after
// it name the office's products in the order of the local alarm rows (the
// two watch rows share the fourth line).
class ProductCatalogue {
 public:
  // False when the file cannot be read, with why in failure.
  bool Load(const QString& path, platform::ReadFailure* failure = nullptr);
  // The index of the office's section line; -1 when it has none.
  int Section(const QString& office) const;
  // Line i; nullopt past the end of the file.
  std::optional<QString> Line(int i) const;

 private:
  QStringList lines_;
  QHash<QString, int> sections_;
};

// A product line: characters 8 to 11 are the office field (its last three
// characters go into stored names), characters 13 to 20 the product's
// 8-character identifier.
struct CatalogueLine {
  QString field;
  QString id;
};
CatalogueLine ParseCatalogueLine(const QString& line);

// --- location matching ---------------------------------------------------------

// The user's county, zone and marine codes in one list: upper case, sorted,
// each once.
QStringList LocationCodes(const LocationSet& locations);

// The user's counties, zones and marine zones as the matching compares them.
class LocationMatcher {
 public:
  explicit LocationMatcher(const LocationSet& locations);
  // Removes the codes that concern none of the user's locations (from the
  // last to the first) and says whether any code was kept.  A code is kept
  // when it equals one of the user's codes without regard to case, or names
  // a whole state ("...ALL") in which the user has a county, zone or marine
  // code.  A product without codes concerns everyone.
  bool Match(QStringList& codes) const;

 private:
  QSet<QString> counties_;
  QSet<QString> marine_;
  QSet<QString> states_;
};

// --- intake ---------------------------------------------------------------------

// Where the check takes its products from.
enum class ProductSource {
  Bundles,  // the primary server's bundles, unpacked into Incoming/
  Backup,   // the backup server, one request per product
  Emwin,    // the EMWIN receiver's text store
};

// What fetching an office's products means for the check's walk.
enum class RowOutcome {
  Next,       // go on with the next office
  EndWalk,    // the backup server timed out, cannot be reached or redirects away: the walk ends on the error path
  EndCheck,   // no connection
  Stopped,    // the Stop command
  Cancelled,  // the program is closing
};

// A catalogue row whose product the check takes in: its number j (0 to
// 20) and its line.
struct WalkRow {
  int j = 0;
  CatalogueLine line;
};

// The values of one check that the intake reads and sets.
struct CheckRun {
  Stamp utcNow = 0;            // fixed at the start of the office walk
  int soundRow = 0;            // the lowest alarm row with an audio alarm among the matched parts
  bool newRow = false;         // a part was listed
  NewProductFlags newKinds{};  // the kinds of the products and parts taken in
  platform::DownloadStatus downloadResult = platform::DownloadStatus::Ok;
  EventEndings endings;  // the counties and zones this run's products ended
  QString writeFailure;  // the first file of the run that could not be written, and why
  QString workFailure;   // the work copy of a product (temp/) that could not be written, and why
  // The downloads of the run that were refused (a bundle or a backup
  // product, and what went wrong), in their order.
  struct FailedDownload {
    QString name;  // the office ("KDMX") or the product ("TORDMXIA")
    QString why;   // "HTTP 500", "not a readable zip archive" ...
  };
  std::vector<FailedDownload> failedDownloads;
  // The files the run writes (bundle members, stored products and parts):
  // in place at once, on the disk together when the run flushes them (at
  // the latest when the run ends).
  platform::DeferredSync durable;
  // The products the walk stored with all their parts (file name -> size
  // and part files), and the user's codes it matched them against.
  QHash<QString, StoreLedger::Product> storedProducts;
  std::optional<QStringList> intakeCodes;
  // The store's record once the stored products were matched again against
  // the user's places (nullopt when they were not).
  std::optional<StoreLedger> matchedStore;
};

class ProductIntake {
 public:
  ProductIntake(ProductSource source, CheckRun& run, const AlarmTable& alarms, const LocationSet& locations);

  // Bundles: the products unpacked in this check (the rest come from
  // Incoming/).  Backup: the transfer and folder to fetch from.
  void SetUnpacked(const UnpackedProducts* unpacked) { unpacked_ = unpacked; }
  void SetBackup(WarningTransferControl* inet, QString folder) {
    inet_ = inet;
    backupFolder_ = std::move(folder);
  }

  // The walk in two steps for each office, so that a part is never
  // alerted for a warning that a product of the same office's walk ends
  // (an event is ended by its own office's products).  First the products
  // of the office's rows are fetched (from the bundles, the EMWIN store or
  // the backup server, a few at a time once the server has answered, each
  // product asked for once in the walk) and decoded once, in row order;
  // then the fetched products are taken in, in their order: stored, cut
  // into their parts, listed and alerted, knowing what every product
  // fetched so far ends (and what the store's products ended before).  The
  // fetching ends early at the Stop command (stopped), at the program's end
  // (closing) and when the backup server cannot be reached, times out or
  // redirects away; what came before is fetched all the same (a request
  // still on its way is cancelled).  progress(j) is called as each row's
  // product is fetched.
  QCoro::Task<RowOutcome> FetchOffice(QString office, std::vector<WalkRow> rows, std::function<bool()> stopped,
                                      std::function<bool()> closing, std::function<void(int)> progress);
  size_t FetchedCount() const { return fetched_.size(); }
  // The catalogue row of the i-th product fetched.
  int FetchedRow(size_t i) const { return fetched_[i].j; }
  // Takes in the i-th product fetched.  A watch found on the other watch
  // row is alerted by the row of its own kind.  Throws CheckFault.
  QCoro::Task<> TakeIn(size_t i);

  // The stored products matched again, as a first check would match them,
  // where the user's places are not those they were matched against, or
  // where a product's parts were cut short (a kill, the program's exit, a
  // failed write, a part file gone while the program was not running): a
  // part that now concerns a newly chosen place and whose file is missing
  // is written again, with the same bytes, listed and alerted for the new
  // places by the alarm row of its own kind; a part already in the store
  // names the new places in its row (a row the user deleted comes back for
  // them) and raises nothing again.  Nothing is done for a part whose event
  // a later product ended there, or that has expired; a product that names
  // none of the new places is not read.  The run's matchedStore receives
  // the record to keep.  Throws CheckFault when a file cannot be written.
  // (store_match.cpp)
  QCoro::Task<> MatchStoreAgain(std::function<bool()> closing);

 private:
  std::optional<QByteArray> SourceText(const QString& id);
  // The backup server's products of the rows.
  QCoro::Task<RowOutcome> FetchBackup(const QString& office, const std::vector<WalkRow>& rows,
                                      const std::function<bool()>& stopped, const std::function<bool()>& closing,
                                      const std::function<void(int)>& progress);
  // What a backup reply gives for the walk; the text is kept when it came.
  RowOutcome TakeBackupReply(const QString& office, const WalkRow& row, const BackupReply& reply);
  // A row whose product the walk asked for already: what that request gave
  // (the text when it came; nothing else is said or logged again).
  void TakeBackupAgain(const QString& office, const WalkRow& row);
  // A row's product fetched (raw: its text, none when the row has none).
  void AddFetched(const QString& office, const WalkRow& row, const std::optional<QByteArray>& raw);
  std::optional<QByteArray> IncomingMember(const QString& id);
  std::optional<QByteArray> EmwinFile(const QString& id);
  // A row's product as the walk fetched it (none when the row has none).
  struct Fetched {
    QString office;
    int j = 0;
    CatalogueLine line;
    std::optional<decoder::DecodedProduct> product;
    EventEndings endings;  // what the product ends, once learnt
  };
  // The endings of the products fetched since the last call, known from then on.
  void LearnFetchedEndings();
  // Lists the part (rowCodes are the codes its row names; the states and
  // the zone flag of its UGC codes) and raises its alerts (for the codes in
  // part.codes).
  QCoro::Task<> ListAndAlert(MatchedPart part, QStringList rowCodes, QString states, bool zones, int fore, int back);

  // A product stored with every part that concerns the user, and the part
  // files it kept.
  void NoteStored(const QString& stored, qint64 size, QStringList parts);
  // The names in warnings/ (without their sizes), listed when first asked
  // for in the intake and kept up to date by what it writes (NoteWritten: a
  // file of the store, by name, and its size).
  StoreFiles& ListedStore();
  void NoteWritten(const QString& name, qint64 size);
  // A file of the store whose bytes were written at another name (from and
  // to, full paths; no name when they were not kept) removed with its rows:
  // the rows of the file at its new name stand in their place.
  void ReplaceStoreFile(const QString& from, const QString& to);
  // The rows of this run that list file taken off the incoming list.
  static void DropIncomingRows(const QString& file);
  // A copy cut short of a product the check takes in (at path, cut into
  // its parts: cut) removed with its part files and their rows, the product being
  // stored at stored; withRow: the copy's own row (it was listed whole)
  // goes too, where the product takes its name.
  void RemoveCopyCutShort(const QString& path, const decoder::Segments& cut, const QString& stored, bool withRow);

  // --- the store matched again (store_match.cpp) ---
  // Where a stored product came from: the office, identifier and catalogue
  // row of the user's offices that take it in now, and the alarm row whose
  // settings its alerts follow; nullopt when none does.
  struct Origin {
    QString office;
    QString id;
    int alarmRow = 0;
  };
  std::optional<Origin> OriginOf(const QString& storedName, const QByteArray& text);
  // What one stored product gives when matched again.
  struct Rematched {
    bool read = false;  // false: it could not be read
    QStringList parts;  // its part files in the store now
  };
  // One stored product matched again; earlier matches as its parts were
  // matched before, null when they may have been cut short; parts are the
  // part files the record gives it: written, and alerted, before.  One of
  // them missing (taken away, set aside) is written again and listed, its
  // alerts not raised again.
  QCoro::Task<Rematched> MatchProductAgain(QString path, const LocationMatcher* earlier, QStringList parts);
  // The codes of a segment that its row shows: those where a product of
  // its minute that the segment's part (fileText) is not of, or a later
  // one, ended every live event of the segment are taken off.  The endings
  // are those the store's products made, and those of the products fetched.
  QStringList NotEnded(const decoder::Segments& segments, const decoder::Segment& segment, Stamp issue,
                       const QByteArray& fileText, const QStringList& codes);
  // Lists a part already in the store whose row the lists do not show,
  // without raising its alerts again (they went out for the places it
  // concerned before).
  void ListAgain(const MatchedPart& part, const QStringList& rowCodes, const QString& states, bool zones, int fore,
                 int back);

  ProductSource source_;
  CheckRun& run_;
  const AlarmTable& alarms_;
  LocationMatcher matcher_;
  const UnpackedProducts* unpacked_ = nullptr;
  WarningTransferControl* inet_ = nullptr;
  QString backupFolder_;
  // The products the walk asked the backup server for (each is asked for
  // once a walk), and the texts of those that came.
  QSet<QString> backupAsked_;
  QHash<QString, QByteArray> backupTexts_;
  // The folders, named once.
  QString warningsFolder_, incomingFolder_, workFile_;
  std::optional<QByteArray> lastWork_;  // the text last written to the work file
  platform::WorkFiles workFiles_;       // the work file and its .bak, written through their folder
  // The files of Incoming/ by upper-case name (exact names first), listed
  // once: nothing but this check's downloads writes there.
  QHash<QString, QString> incomingIndex_;
  bool incomingIndexed_ = false;
  // The user's codes and offices when the intake began.
  QStringList codes_;
  QStringList offices_;
  // What matching the store again keeps from product to product.
  struct CatalogueRow {
    QString office, id;
    QString id6;  // the identifier as a product's own line gives it ("TORDMX")
    int j = 0;
  };
  std::optional<ProductCatalogue> catalogue_;                   // read when the store is matched again
  QHash<QString, std::vector<CatalogueRow>> catalogueRows_;     // the user's catalogue rows by office field
  QSet<QString> listedFiles_;                                   // the files the lists show
  std::optional<CheckFault> writeFault_;                        // the first part not written back
  StoreFiles storeFiles_;                                       // the names in warnings/ and their sizes
  bool storeListed_ = false;                                    // storeFiles_ listed (once per intake)
  std::optional<QHash<QString, EventEndings>> endingsByEvent_;  // the known endings by their event
  std::vector<Fetched> fetched_;                                // the walk's products, in their order
  size_t endingsLearnt_ = 0;                                    // the fetched products whose endings are known
  EventEndings fetchedEndings_;                                 // what they end
};

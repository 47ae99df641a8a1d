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

#include <QCoroTask>

#include "platform/download_result.h"
#include "platform/text_file.h"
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
  // False when the file cannot be read.
  bool Load(const QString& path);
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

// What one row's intake means for the check's walk.
enum class RowOutcome {
  Next,       // go on with the next row
  EndWalk,    // the backup server timed out or cannot be reached: the walk ends on the error path
  EndCheck,   // no connection: the check ends at once
  Cancelled,  // the program is closing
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
  // The products the walk stored with all their parts (file name -> size),
  // and the user's codes it matched them against.
  QHash<QString, qint64> storedProducts;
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

  // Takes in the product of catalogue row *j of an office.  A watch found
  // on the other watch row moves *j to its own row and sets *rowShift so
  // that the walk goes on where it was.  Throws CheckFault.
  QCoro::Task<RowOutcome> TakeIn(QString office, int* j, int* rowShift, CatalogueLine line);

  // The stored products matched again, as a first check would match them,
  // where the user's places are not those they were matched against, or
  // where a product's parts were cut short (a kill, the program's exit, a
  // failed write): a part that now concerns a newly chosen place and whose
  // file is missing is written again, with the same bytes, listed and
  // alerted for the new places; a part already in the store names the new
  // places in its row and raises nothing again.  Nothing is done for a part
  // whose event a later product ended there, or that has expired.  The
  // run's matchedStore receives the record to keep.  Throws CheckFault when
  // a file cannot be written.
  QCoro::Task<> MatchStoreAgain(std::function<bool()> closing);

 private:
  QCoro::Task<std::optional<QByteArray>> SourceText(const QString& id, RowOutcome* end);
  std::optional<QByteArray> IncomingMember(const QString& id);
  std::optional<QByteArray> EmwinFile(const QString& id);
  // Lists the part (rowCodes are the codes its row names; the states and
  // the zone flag of its UGC codes) and raises its alerts (for the codes in
  // part.codes).
  QCoro::Task<> ListAndAlert(MatchedPart part, QStringList rowCodes, QString states, bool zones, int fore, int back);

  // A product stored with every part that concerns the user.
  void NoteStored(const QString& stored, qint64 size);
  // Where a stored product came from: the office, identifier and catalogue
  // row of the user's offices that take it in now (its label and office
  // field as its name gives them); nullopt when none does.
  struct Origin {
    QString office;
    QString id;
    int alarmRow = 0;
  };
  std::optional<Origin> OriginOf(const QString& storedName, const QByteArray& text);
  // One stored product matched again; base holds the codes it was matched
  // against, nullopt when its parts may have been cut short.  False when it
  // cannot be read.
  QCoro::Task<bool> MatchProductAgain(QString path, std::optional<QStringList> base);
  // The codes of a part that its row shows: those a later product of its
  // event ended are taken off.
  QStringList NotEnded(const QStringList& codes, const QByteArray& fileText);
  // The endings known of the store: those the start-up's reload read, this
  // run's, and those of every stored product.
  const EventEndings& StoreEndings();

  ProductSource source_;
  CheckRun& run_;
  const AlarmTable& alarms_;
  LocationMatcher matcher_;
  const UnpackedProducts* unpacked_ = nullptr;
  WarningTransferControl* inet_ = nullptr;
  QString backupFolder_;
  // The folders, named once.
  QString warningsFolder_, incomingFolder_, workFile_;
  std::optional<QByteArray> lastWork_;  // the text last written to the work file
  // The files of Incoming/ by upper-case name (exact names first), listed
  // once: nothing but this check's downloads writes there.
  QHash<QString, QString> incomingIndex_;
  bool incomingIndexed_ = false;
  // The user's codes and offices when the intake began.
  QStringList codes_;
  QStringList offices_;
  std::optional<ProductCatalogue> catalogue_;  // read when the store is matched again
  std::optional<EventEndings> storeEndings_;
};

// The check's matching of the stored products against the user's places
// (ProductIntake::MatchStoreAgain, its failures logged); closing tells
// that the program is closing.
QCoro::Task<> MatchStoredProducts(CheckRun& run, std::function<bool()> closing);
// Keeps the store's record once the run's files are on the disk: the
// products the run stored and, when the store was matched again, the places
// it was matched against.  After a run that could not write a file the
// store is matched again at the next check.
void NoteStoreMatched(const CheckRun& run);
// What the reload at start-up read of the endings in the store (expired
// products included); the next check matches the store again.
void NoteStartupEndings(const EventEndings& endings);

// The file name of a part moved to carry its own expiry: the part name with
// its first twelve characters replaced; when another product's file holds
// that name, "_2", "_3" ... before ".TXT" keeps both.
QString PartNameWithExpiry(const QString& partName, Stamp expiry);

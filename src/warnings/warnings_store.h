#pragma once
// The warnings store: the local products the warning check accepted, as
// files in warnings\ named E O L S ".TXT" (expiry stamp, office, label,
// store suffix), and their part files E O L S k ".TXT", one per segment.

#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>

#include "platform/text_file.h"

enum class StoreResult {
  Stored,     // a new product, now in the store
  Duplicate,  // the store already holds it
  Failed,     // it could not be stored; the next check tries again
};

// What cutting a stored file into its part files gives.
struct ProductParts {
  bool written = false;  // every part file was written
  QStringList parts;     // the text of each part file written (part k at k - 1), each beginning with CR LF
  QString header;        // the file's header and trailer, which every part file repeats
  QString trailer;
};

// program folder/temp/tempwarn.txt: the product the warning check is taking in.
QString TempWarnPath();
// program folder/warnings
QString WarningsFolder();

// Stores temp\tempwarn.txt under fileName (a full path without suffix), or
// under fileName with the first free suffix "_2_", "_3_" ..., unless the
// file of that name or a suffixed namesake already holds its 200
// characters from the 20th on.  A stored file is written whole or not at
// all; a failure is logged.  suffix receives the suffix chosen (empty or "_n_").
StoreResult FileExists(const QString& fileName, QString* suffix = nullptr);

// The same test for a product in memory, without writing: Duplicate when
// the store holds it, Stored when freeName (and suffix) now name where it
// would go, Failed when a stored file could not be read.
StoreResult FindStoreName(const QString& fileName, const QByteArray& product, QString* freeName,
                          QString* suffix = nullptr);

// Writes a file of the store whole or not at all (the folder is made when
// missing); why receives what failed.  The file is on the disk once durable
// is flushed (the warning check flushes the files of its run together).
bool WriteStoreFile(const QString& path, const QByteArray& bytes, platform::DeferredSync& durable,
                    QString* why = nullptr);

// Cuts a stored file into part files, one per segment ending in a "$$"
// line.  A file without segments gives none (and counts as written).
ProductParts SplitStoredProduct(const QString& fileName);
// The same; false when a part file could not be written.
bool SplitProductFile(const QString& fileName);

// The part file name of part k of a stored file.
QString PartFileName(const QString& storedName, int part);

// FileExists and, for a stored product, SplitProductFile; a product whose
// parts could not be written is taken out of the store again, so that the
// next check stores it anew.  storedName receives the name with its suffix,
// parts what the split gave.
StoreResult StoreProduct(const QString& fileName, QString* storedName, ProductParts* parts = nullptr);

// A stored product rather than one of its parts: the name ends in "_" or a
// capital letter before ".TXT".
bool IsStoredProductName(const QString& name);

// --- what the store's products were matched against ---------------------------

// The records the check keeps beside the bundles are small; one larger than
// any store could need is damaged (or no record of ours).
inline constexpr qint64 kMaxRecordBytes = 16 * 1024 * 1024;
// A record file's lines, without their line ends; nullopt when there is
// none or it cannot be read.  One past kMaxRecordBytes is set aside whole as
// "<name>.damaged" (logged once, with tag), and counts as none.
std::optional<QList<QByteArray>> ReadRecordLines(const QString& path, const QString& tag);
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

#include "warnings_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/program_folder.h"
#include "platform/text_file.h"
#include "shell/log.h"
#include "shell/system_routines.h"
#include "warnings/product_decoder.h"

namespace {

const QString kTag = QStringLiteral("FileExists");

bool ReadBytes(const QString& path, QByteArray* out) {
  auto read = platform::readWholeFile(path);
  if (read) *out = std::move(*read);
  return read.has_value();
}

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

}  // namespace

QString TempWarnPath() { return platform::programPath(QStringLiteral("temp/tempwarn.txt")); }
QString WarningsFolder() { return platform::programPath(QStringLiteral("warnings")); }

QString PartFileName(const QString& storedName, int part) {
  return storedName.left(storedName.size() - 4) + QString::number(part) + QStringLiteral(".TXT");
}

StoreResult FindStoreName(const QString& fileName, const QByteArray& product, QString* freeName, QString* suffix) {
  QString chosen;
  if (suffix) suffix->clear();
  const QByteArray excerpt = product.mid(19, 200);
  for (int n = 1;; ++n) {
    if (n > 1) {
      chosen = QStringLiteral("_%1_").arg(n);
      if (suffix) *suffix = chosen;
    }
    const QString candidate = n == 1 ? fileName : WithSuffix(fileName, chosen);
    if (!QFileInfo::exists(candidate)) {
      if (freeName) *freeName = candidate;
      return StoreResult::Stored;
    }
    QByteArray stored;
    if (!ReadBytes(candidate, &stored)) {
      LogEvent(kTag, 1, QStringLiteral("Cannot read ") + candidate);
      return StoreResult::Failed;
    }
    if (stored.contains(excerpt)) return StoreResult::Duplicate;
  }
}

bool WriteStoreFile(const QString& path, const QByteArray& bytes, platform::DeferredSync& durable, QString* why) {
  return WriteWhole(path, bytes, &durable, why);
}

StoreResult FileExists(const QString& fileName, QString* suffix) {
  if (suffix) suffix->clear();
  QByteArray product;
  if (!ReadBytes(TempWarnPath(), &product)) {
    LogEvent(kTag, 1, QStringLiteral("Cannot read ") + TempWarnPath());
    return StoreResult::Failed;
  }
  QString candidate;
  const StoreResult found = FindStoreName(fileName, product, &candidate, suffix);
  if (found != StoreResult::Stored) return found;
  if (WriteWhole(candidate, product)) return StoreResult::Stored;
  LogEvent(kTag, 1, QStringLiteral("Cannot store ") + candidate);
  return StoreResult::Failed;
}

ProductParts SplitStoredProduct(const QString& fileName) {
  ProductParts split;
  QByteArray whole;
  if (!ReadBytes(fileName, &whole)) return split;
  const decoder::Segments segments = decoder::SplitSegments(std::string_view(whole.constData(), size_t(whole.size())));
  split.header = QString::fromLatin1(segments.header);
  split.trailer = QString::fromLatin1(segments.trailer);
  for (const decoder::Segment& part : segments.parts) {
    const QString name = PartFileName(fileName, int(split.parts.size()) + 1);
    if (!WriteWhole(name, segments.FileText(part))) {
      LogEvent(QStringLiteral("SplitFile"), 1, QStringLiteral("Cannot write ") + name);
      return split;
    }
    split.parts << QString::fromLatin1(segments.PartText(part));
  }
  split.written = true;
  return split;
}

bool SplitProductFile(const QString& fileName) { return SplitStoredProduct(fileName).written; }

StoreResult StoreProduct(const QString& fileName, QString* storedName, ProductParts* parts) {
  QString suffix;
  const StoreResult result = FileExists(fileName, &suffix);
  if (result != StoreResult::Stored) return result;
  const QString stored = suffix.isEmpty() ? fileName : WithSuffix(fileName, suffix);
  if (storedName) *storedName = stored;
  const ProductParts split = SplitStoredProduct(stored);
  if (parts) *parts = split;
  if (split.written) return StoreResult::Stored;
  // Take it out again: stored without its parts it would pass for a duplicate next time.
  for (int k = 1; k <= split.parts.size(); ++k) QFile::remove(PartFileName(stored, k));
  QFile::remove(stored);
  LogEvent(QStringLiteral("FileExists"), 1, QStringLiteral("Taken out of the store again: ") + stored);
  return StoreResult::Failed;
}

bool IsStoredProductName(const QString& name) {
  if (!name.endsWith(QLatin1String(".TXT")) || name.size() < 5) return false;
  const QChar last = name[name.size() - 5];
  return last == QLatin1Char('_') || (last >= QLatin1Char('A') && last <= QLatin1Char('Z'));
}

QString StoreLedgerPath() { return platform::programPath(QStringLiteral("Incoming/warnings.matched")); }

// The record's text: a line "codes=" with the codes joined by commas, then
// one line per complete product, its name, a blank and its size.
StoreLedger LoadStoreLedger() {
  StoreLedger ledger;
  const std::optional<QStringList> lines = platform::readLines(StoreLedgerPath());
  if (!lines || lines->isEmpty() || !lines->first().startsWith(QLatin1String("codes="))) return ledger;
  ledger.codes = lines->first().mid(6).split(QLatin1Char(','), Qt::SkipEmptyParts);
  for (qsizetype i = 1; i < lines->size(); ++i) {
    const QStringList fields = lines->at(i).split(QLatin1Char(' '));
    bool ok = false;
    const qint64 size = fields.value(1).toLongLong(&ok);
    if (fields.size() == 2 && ok) ledger.complete.insert(fields[0], size);
  }
  return ledger;
}

bool SaveStoreLedger(const StoreLedger& ledger, QString* why) {
  QByteArray text = "codes=" + (ledger.codes ? ledger.codes->join(QLatin1Char(',')).toLatin1() : QByteArray()) + "\r\n";
  QStringList names = ledger.complete.keys();
  names.sort();
  for (const QString& name : names)
    text += name.toLatin1() + ' ' + QByteArray::number(ledger.complete.value(name)) + "\r\n";
  return WriteWhole(StoreLedgerPath(), text, nullptr, why);
}

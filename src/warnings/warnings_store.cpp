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

std::optional<QList<QByteArray>> ReadRecordLines(const QString& path, const QString& tag) {
  const QFileInfo info(path);
  if (!info.exists()) return std::nullopt;
  if (info.size() > kMaxRecordBytes) {
    const QString damaged = path + QStringLiteral(".damaged");
    QFile::remove(damaged);
    if (!QFile::rename(path, damaged)) QFile::remove(path);
    LogEvent(tag, 1,
             QStringLiteral("Damaged record set aside (%1 bytes): ").arg(info.size()) + QFileInfo(damaged).fileName());
    return std::nullopt;
  }
  const std::optional<QByteArray> text = platform::readWholeFile(path);
  if (!text) return std::nullopt;
  QList<QByteArray> lines = text->split('\n');
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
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

}  // namespace

StoreLedger LoadStoreLedger() {
  StoreLedger ledger;
  const std::optional<QList<QByteArray>> read = ReadRecordLines(StoreLedgerPath(), QStringLiteral("GetWARN"));
  if (!read) return ledger;
  const QList<QByteArray>& lines = *read;
  if (lines.size() < 2 || lines[0] != kLedgerHeading || !lines[1].startsWith("codes=")) return ledger;
  ledger.codes = QString::fromLatin1(lines[1].mid(6)).split(QLatin1Char(','), Qt::SkipEmptyParts);
  ledger.complete.reserve(qsizetype(lines.size()));
  for (qsizetype i = 2; i < lines.size(); ++i) {
    const QList<QByteArray> fields = lines[i].split(' ');
    if (fields.size() < 2) continue;
    bool ok = false;
    StoreLedger::Product product;
    product.size = fields[1].toLongLong(&ok);
    if (!ok || fields[0].isEmpty()) continue;
    for (qsizetype f = 2; f < fields.size(); ++f)
      if (!fields[f].isEmpty()) product.parts << QString::fromLatin1(fields[f]);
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
    const StoreLedger::Product& product = ledger.complete.value(name);
    text += name.toLatin1() + ' ' + QByteArray::number(product.size);
    for (const QString& part : product.parts) text += ' ' + part.toLatin1();
    text += "\r\n";
  }
  return WriteRecordFile(StoreLedgerPath(), text, why);
}

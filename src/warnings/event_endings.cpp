/*
 * Finds VTEC strings in product text and uses those that cancel or upgrade an event (CAN, UPG) to
 * take counties and zones off warning rows listed from earlier products. A row's file facts (stat
 * identity, live events, issue stamp) are read into a RowFile and reused while the file is
 * unchanged. Products are told apart by marks: a heading line plus SHA-1 fingerprints of their
 * part files. AddStoredEndings and AddNewEndings gather endings, which are kept in a text record
 * by SaveEndingsRecord and LoadEndingsRecord. ApplyEventEndings then calls CodesNotEnded and
 * EndsAfter for each row.
 */
#include "event_endings.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <optional>

#include <sys/stat.h>

#include "platform/clock.h"
#include "platform/file_roads.h"
#include "platform/program_folder.h"
#include "warnings/county_zone.h"
#include "warnings/product_decoder.h"
#include "warnings/warnings_store.h"

namespace {

bool Upper(char c) { return c >= 'A' && c <= 'Z'; }
bool Digit(char c) { return c >= '0' && c <= '9'; }
bool UpperOrDigit(char c) { return Upper(c) || Digit(c); }

// "/O.CAN.KDMX.TO.W.0043." at p: 22 characters.
bool VtecAt(std::string_view s, size_t p) {
  if (p + 22 > s.size()) return false;
  const std::string_view v = s.substr(p, 22);
  const char kind = v[1];
  if (v[0] != '/' || (kind != 'O' && kind != 'T' && kind != 'E' && kind != 'X')) return false;
  // Layout of the 22 characters: 0 '/', 1 product class, 3-5 action, 7-10 office, 12-13
  // phenomenon, 15 significance, 17-20 event number, with dots at 2, 6, 11, 14, 16 and 21.
  for (size_t dot : {2, 6, 11, 14, 16, 21})
    if (v[dot] != '.') return false;
  return Upper(v[3]) && Upper(v[4]) && Upper(v[5]) && UpperOrDigit(v[7]) && UpperOrDigit(v[8]) && UpperOrDigit(v[9]) &&
         UpperOrDigit(v[10]) && UpperOrDigit(v[12]) && UpperOrDigit(v[13]) && Upper(v[15]) && Digit(v[17]) &&
         Digit(v[18]) && Digit(v[19]) && Digit(v[20]);
}

QString Latin1(std::string_view s) { return QString::fromLatin1(s.data(), qsizetype(s.size())); }

// The event's end after the 22 characters at p: "yymmddThhnnZ-yymmddThhnnZ/";
// 0 when it is open (all zeros) or not there.
Stamp VtecEnd(std::string_view s, size_t p) {
  // The 26 characters after the VTEC string are "yymmddThhnnZ-yymmddThhnnZ/"; only the second time
  // (the end) is read.
  if (p + 22 + 26 > s.size()) return 0;
  const std::string_view times = s.substr(p + 22, 26);
  if (times[6] != 'T' || times[11] != 'Z' || times[12] != '-' || times[19] != 'T' || times[24] != 'Z' ||
      times[25] != '/')
    return 0;
  const std::string_view end = times.substr(13, 11);
  Stamp stamp = 0;
  // Digits of "yymmddThhnn" with the 'T' at index 6 skipped, giving a ten-digit yymmddhhnn number.
  for (size_t i = 0; i < end.size(); ++i) {
    if (i == 6) continue;
    if (!Digit(end[i])) return 0;
    stamp = stamp * 10 + (end[i] - '0');
  }
  // An all-zero end marks an open event and stays 0 rather than becoming 200000000000.
  if (stamp == 0) return 0;
  // Adding 200000000000 puts "20" in front of the ten digits, so the stamp reads yyyymmddhhnn with
  // a four-digit year.
  return 200000000000LL + stamp;  // yy -> 20yy
}

// The file's identity for RowFile; false when it is gone.
bool FileIdentity(const QString& path, RowFile* into) {
  struct stat info {};
  if (::stat(QFile::encodeName(path).constData(), &info) != 0) return false;
  into->inode = quint64(info.st_ino);
  into->size = qint64(info.st_size);
  // Seconds times 1e9 plus nanoseconds, so a rewrite within the same second still changes the
  // identity.
  into->modified = qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
  return true;
}

void ReadFacts(const QByteArray& bytes, RowFile* row) {
  const std::string_view text(bytes.constData(), size_t(bytes.size()));
  // Set when "LSR" appears anywhere in the bytes, not only in the heading.
  row->stormReport = bytes.contains("LSR");
  for (const VtecAction& v : VtecActions(text))
    if (IsLiveAction(v.action)) row->events.insert(v.event);
  // The issue stamp is decoded only for files with live events; CodesNotEnded returns a row's
  // codes untouched when it has none.
  if (row->events.isEmpty()) return;
  const auto lines = decoder::SplitLines(text);
  row->issue = decoder::DecodeExpiry(lines, decoder::DecodeUgc(lines), platform::clock()).issue;
}

// Where the file was read, and its name's hash.
void SetPath(RowFile* row, const QString& path) {
  row->path = path;
  // Only the part after the last '/' is hashed; with no '/', lastIndexOf gives -1 and the whole
  // path is used.
  row->nameHash = qHash(QStringView(path).mid(path.lastIndexOf(QLatin1Char('/')) + 1), 0);
}

}  // namespace

const QString& RowFile::Product() const {
  // The mark is made once and cached. An empty path or an unreadable file caches an empty mark,
  // and the file is not read again later.
  if (!product) {
    const std::optional<QByteArray> bytes = path.isEmpty() ? std::nullopt : platform::readWholeFile(path);
    product = bytes ? PartMark(*bytes) : QString();
  }
  return *product;
}

std::vector<VtecAction> VtecActions(std::string_view text) {
  std::vector<VtecAction> found;
  // Every '/' is a candidate. The event is the class character plus the 15 characters from p+6, so
  // "/O.CAN.KDMX.TO.W.0043." gives action "CAN" and event "O.KDMX.TO.W.0043".
  for (size_t p = text.find('/'); p != std::string_view::npos; p = text.find('/', p + 1)) {
    if (!VtecAt(text, p)) continue;
    found.push_back({Latin1(text.substr(p + 3, 3)), Latin1(text.substr(p + 1, 1)) + Latin1(text.substr(p + 6, 15)),
                     VtecEnd(text, p)});
  }
  return found;
}

std::shared_ptr<const RowFile> ReadRowFile(const QString& path, const std::shared_ptr<const RowFile>& known) {
  auto row = std::make_shared<RowFile>();
  if (!FileIdentity(path, row.get())) return nullptr;
  // An unchanged inode, size and modification time returns the earlier RowFile without reading the
  // file.
  if (known && known->inode == row->inode && known->size == row->size && known->modified == row->modified) return known;
  const std::optional<QByteArray> bytes = platform::readWholeFile(path);
  if (!bytes) return nullptr;
  ReadFacts(*bytes, row.get());
  SetPath(row.get(), path);
  return row;
}

std::shared_ptr<const RowFile> RowFileOf(const QString& path, const QByteArray& text) {
  auto row = std::make_shared<RowFile>();
  // The given text is used instead of the file's, but the file must still exist so that its
  // identity can be recorded.
  if (!FileIdentity(path, row.get())) return nullptr;
  ReadFacts(text, row.get());
  SetPath(row.get(), path);
  return row;
}

bool IsEndingAction(const QString& action) { return action == QLatin1String("CAN") || action == QLatin1String("UPG"); }

bool IsLiveAction(const QString& action) {
  for (const char* live : {"NEW", "CON", "EXT", "EXA", "EXB", "COR", "ROU"})
    if (action == QLatin1String(live)) return true;
  return false;
}

namespace {

// The heading line and the line after it (the product's identifier), with
// dots for blanks; empty when the text has none.
QString HeadingMark(std::string_view text) {
  // The heading: the first line of 11 or more characters, in the first few.
  const std::vector<std::string_view> lines = decoder::SplitLines(text.substr(0, std::min<size_t>(text.size(), 1024)));
  // Only the first 12 lines within 1024 bytes are tried. The last line cannot be the heading
  // because the identifier line after it is needed.
  for (size_t i = 0; i + 1 < lines.size() && i < 12; ++i) {
    if (lines[i].size() < 11) continue;
    const QString mark = (Latin1(lines[i]) + QLatin1Char(' ') + Latin1(lines[i + 1])).simplified();
    // simplified() turns every whitespace run into one space and replacing spaces gives dots. For
    // example, "WWUS53 KDMX 192117" and "SVSDMX" become "WWUS53.KDMX.192117.SVSDMX", so a mark
    // holds no blanks and fits in one space-separated record field.
    return QString(mark).replace(QLatin1Char(' '), QLatin1Char('.'));
  }
  return {};
}

// A part file's bytes, in 16 hexadecimal digits.
QString PartHash(const QByteArray& fileText) {
  // The first 8 bytes of the SHA-1 digest, as 16 hex digits.
  return QString::fromLatin1(QCryptographicHash::hash(fileText, QCryptographicHash::Sha1).left(8).toHex());
}

}  // namespace

QString ProductMark(std::string_view text, const decoder::Segments& segments) {
  QString mark = HeadingMark(text);
  // Without parts the mark has no '/', the same form as an older record's mark.
  if (segments.parts.empty()) return mark;
  QStringList parts;
  for (const decoder::Segment& segment : segments.parts) parts << PartHash(segments.FileText(segment));
  return mark + QLatin1Char('/') + parts.join(QLatin1Char(','));
}

QString PartMark(const QByteArray& fileText) {
  return HeadingMark(std::string_view(fileText.constData(), size_t(fileText.size()))) + QLatin1Char('/') +
         PartHash(fileText);
}

namespace {
// A mark's heading and identifier (all of an older record's mark).
QStringView MarkHeading(const QString& mark) {
  const qsizetype slash = mark.indexOf(QLatin1Char('/'));
  return QStringView(mark).left(slash < 0 ? mark.size() : slash);
}
}  // namespace

bool PartOfProduct(const QString& part, const QString& product) {
  const qsizetype partSlash = part.indexOf(QLatin1Char('/')), productSlash = product.indexOf(QLatin1Char('/'));
  // An older record's mark gives the heading and identifier only.
  if (partSlash < 0 || productSlash < 0) return MarkHeading(part) == MarkHeading(product);
  const QStringView fingerprint = QStringView(part).mid(partSlash + 1);
  // A part mark from PartMark carries a single fingerprint, which must equal one of the product's
  // comma-separated fingerprints.
  for (const QStringView held : QStringView(product).mid(productSlash + 1).split(QLatin1Char(',')))
    if (held == fingerprint) return true;
  return false;
}

bool EndsAfter(const EventEnding& ending, Stamp issue, const QString& part) {
  // Issue stamps that differ decide by order alone: a later ending ends the row, an earlier one
  // never does.
  if (ending.issue != issue) return ending.issue > issue;
  // Within the same minute, an ending counts only when both marks are known and the row's part is
  // not of the ending's product, so a product never ends its own rows.
  return !ending.product.isEmpty() && !part.isEmpty() && !PartOfProduct(part, ending.product);
}

void AddSegmentEndings(std::string_view segmentText, const QStringList& codes, Stamp issue, const LazyMark& product,
                       EventEndings& into) {
  // An ending without codes would take nothing off any row, so none is recorded.
  if (codes.isEmpty()) return;
  for (const VtecAction& v : VtecActions(segmentText)) {
    if (!IsEndingAction(v.action)) continue;
    EventEnding ending;
    ending.event = v.event;
    // Codes are stored upper case; CodesNotEnded compares them upper case too.
    for (const QString& code : codes) ending.codes << code.toUpper();
    ending.issue = issue;
    ending.until = v.end;
    // The mark is computed only here, on the first ending found, through LazyMark.
    ending.product = product();
    into.push_back(std::move(ending));
  }
}

bool NamesAnEnding(std::string_view text) {
  for (const VtecAction& v : VtecActions(text))
    if (IsEndingAction(v.action)) return true;
  return false;
}

void AddStoredEndings(std::string_view text, Stamp issue, EventEndings& into) {
  // Most products end nothing: only those that name an ending are cut up.
  if (!NamesAnEnding(text)) return;
  const decoder::Segments segments = decoder::SplitSegments(text);
  // LazyMark holds a pointer to segments, which must outlive it; both are local to this call.
  const LazyMark product(text, segments);
  for (const decoder::Segment& segment : segments.parts) {
    const QByteArray partText = segments.PartText(segment);
    const std::string_view part(partText.constData(), size_t(partText.size()));
    AddSegmentEndings(part, decoder::DecodeUgc(decoder::SplitLines(part)).codes, issue, product, into);
  }
}

QStringList CodesNotEnded(const RowFile& own, const QStringList& codes, const EventEndings& endings,
                          QHash<QString, QSet<QString>>& ended) {
  if (own.events.isEmpty()) return codes;  // no live event: nothing of it can end
  // What other products issued with the row's own or after it have ended
  // of its live events, code by code; a code leaves once all of them have
  // ended there.
  for (const EventEnding& e : endings) {
    // Endings of events the row does not hold, or from products issued before it, are skipped.
    if (!own.events.contains(e.event) || e.issue < own.issue) continue;
    if (e.issue == own.issue && !EndsAfter(e, own.issue, own.Product())) continue;
    for (const QString& code : codes) {
      const QString upper = code.toUpper();
      // ended is the row's own map, kept from call to call, so a code ended by an earlier ending
      // stays ended after that ending leaves the list.
      if (e.codes.contains(upper)) ended[upper].insert(e.event);
    }
  }
  QStringList left = codes;
  // A code goes only once every live event has ended there. For example, with events A and B, an
  // ending of A at code X leaves X; a later ending of B at X removes it.
  left.removeIf([&](const QString& code) { return ended.value(code.toUpper()).contains(own.events); });
  return left;
}

QStringList CodesNotEnded(const QByteArray& fileText, const QStringList& codes, const EventEndings& endings) {
  RowFile own;
  ReadFacts(fileText, &own);
  // The mark is set directly, so Product() never reads a path, which is empty here.
  own.product = PartMark(fileText);
  QHash<QString, QSet<QString>> ended;
  return CodesNotEnded(own, codes, endings, ended);
}

QStringList CodesNotEnded(std::string_view partText, Stamp issue, const QString& part, const QStringList& codes,
                          const EventEndings& endings) {
  RowFile own;
  own.issue = issue;
  own.product = part;
  for (const VtecAction& v : VtecActions(partText))
    if (IsLiveAction(v.action)) own.events.insert(v.event);
  QHash<QString, QSet<QString>> ended;
  return CodesNotEnded(own, codes, endings, ended);
}

void ApplyEventEndings(WarningList& rows, const EventEndings& endings, QStringList* deleted) {
  if (endings.empty() || rows.empty()) return;
  // Keeps the county and zone tables from being checked on disk again for each GetCountyZone call
  // in the loop.
  const NameTablesHeld names;
  QSet<QString> ended;
  for (const EventEnding& e : endings) ended.insert(e.event);
  WarningList kept;
  kept.reserve(rows.size());
  for (WarningRow& row : rows) {
    // Only rows with codes of their own can lose some.
    if (row.Codes.isEmpty()) {
      kept.push_back(std::move(row));
      continue;
    }
    // The file is read once and kept on the row for later passes.
    if (!row.file) row.file = ReadRowFile(row.Filename);
    const RowFile* own = row.file.get();
    // Rows whose file cannot be read, or that hold no event with an ending, are kept unchanged.
    if (!own || !own->events.intersects(ended)) {
      kept.push_back(std::move(row));
      continue;
    }
    const QStringList codes = CodesNotEnded(*own, row.Codes, endings, row.ended);
    if (codes.isEmpty()) {
      // The row is dropped whether or not the removal succeeds; its name is reported only when the
      // file was removed.
      if (RemoveStoreFile(row.Filename) && deleted) *deleted << QFileInfo(row.Filename).fileName();
      continue;
    }
    if (codes.size() != row.Codes.size()) {
      // The area is named again only when codes were lost. The table is chosen by the row's Zones
      // flag; any change GetCountyZone makes to table is not kept.
      QString table = platform::programPath(row.Zones ? QStringLiteral("zones.ini") : QStringLiteral("counties.ini"));
      row.Area = GetCountyZone(codes, table);
      row.Codes = codes;
    }
    kept.push_back(std::move(row));
  }
  rows = std::move(kept);
}

bool AddNewEndings(EventEndings& known, const EventEndings& more) {
  if (more.empty()) return false;
  // An ending is known by its event, issue and codes; one of an older
  // record lacks its product's mark, which a file read again gives it.
  QHash<QString, size_t> held;
  auto key = [](const EventEnding& e) {
    // The key holds the event, issue and codes but not until or product, so an ending read again
    // with a mark matches its unmarked copy.
    return e.event + QLatin1Char(' ') + QString::number(e.issue) + QLatin1Char(' ') + e.codes.join(QLatin1Char(','));
  };
  for (size_t i = 0; i < known.size(); ++i) held.insert(key(known[i]), i);
  bool added = false;
  for (const EventEnding& e : more) {
    const QString k = key(e);
    if (const auto found = held.constFind(k); found != held.constEnd()) {
      // A mark of an older form (none, or the heading only) gives way to a
      // full one.
      EventEnding& had = known[*found];
      // A held mark is replaced only when it lacks a '/' and the new one has it, and the held one
      // is empty or shares the new one's heading.
      if (!had.product.contains(QLatin1Char('/')) && e.product.contains(QLatin1Char('/')) &&
          (had.product.isEmpty() || MarkHeading(had.product) == MarkHeading(e.product))) {
        had.product = e.product;
        added = true;
      }
      continue;
    }
    // The new ending's index is recorded so that a duplicate later in more matches it.
    held.insert(k, known.size());
    known.push_back(e);
    added = true;
  }
  return added;
}

QString EndingsRecordPath() { return platform::programPath(QStringLiteral("Incoming/warnings.ended")); }

namespace {
// The record's text: the line kEndingsHeading, then one line per ending:
// its event, issue stamp, end (0 when open), codes joined by commas and the
// ending product's mark ("-" when not known), separated by blanks.  A
// record of the older heading has no marks.
constexpr char kEndingsHeading[] = "ended events 2";
constexpr char kEndingsHeadingWithoutMarks[] = "ended events 1";
}  // namespace

EventEndings LoadEndingsRecord() {
  const QString path = EndingsRecordPath();
  const QString tag = QStringLiteral("GetWARN");
  const std::optional<QList<QByteArray>> lines = ReadRecordLines(path, tag);
  if (!lines) return {};
  // A damaged record is set aside and no endings are returned.
  auto damaged = [&] {
    SetRecordAside(path, tag, QStringLiteral("not a record of endings"));
    return EventEndings{};
  };
  // The heading decides the field count: 5 with marks, 4 for the older heading.
  const bool marked = !lines->isEmpty() && lines->first() == kEndingsHeading;
  if (!marked && (lines->isEmpty() || lines->first() != kEndingsHeadingWithoutMarks)) return damaged();
  EventEndings endings;
  for (qsizetype i = 1; i < lines->size(); ++i) {
    const QList<QByteArray> fields = lines->at(i).split(' ');
    // Fields are split on single spaces; marks hold none because HeadingMark turns blanks into
    // dots.
    if (fields.size() != (marked ? 5 : 4) || fields[0].isEmpty()) return damaged();
    EventEnding e;
    bool issueOk = false, untilOk = false;
    e.event = QString::fromLatin1(fields[0]);
    e.issue = fields[1].toLongLong(&issueOk);
    e.until = fields[2].toLongLong(&untilOk);
    e.codes = QString::fromLatin1(fields[3]).split(QLatin1Char(','), Qt::SkipEmptyParts);
    if (marked && fields[4] != "-") e.product = QString::fromLatin1(fields[4]);
    // An unparsable stamp or an empty code list makes the whole record damaged, not just that
    // line.
    if (!issueOk || !untilOk || e.codes.isEmpty()) return damaged();
    endings.push_back(std::move(e));
  }
  return endings;
}

bool SaveEndingsRecord(const EventEndings& endings, QString* why) {
  // The marked heading is always written, so an older record is upgraded on its next save. An
  // unknown mark is written as "-", which the loader reads back as empty.
  QByteArray text = QByteArray(kEndingsHeading) + "\r\n";
  for (const EventEnding& e : endings)
    text += e.event.toLatin1() + ' ' + QByteArray::number(e.issue) + ' ' + QByteArray::number(e.until) + ' ' +
            e.codes.join(QLatin1Char(',')).toLatin1() + ' ' + (e.product.isEmpty() ? "-" : e.product.toLatin1()) +
            "\r\n";
  return WriteRecordFile(EndingsRecordPath(), text, why);
}

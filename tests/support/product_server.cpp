/*
 * A loopback HTTP server for tests that serves weather products read from folders of captured
 * text: zip bundles per office or group under /weather/, single products under /ingest_files/ and
 * /weather/, a map data file built from the products' VTEC lines, UGC blocks and polygons, and a
 * few fixed paths (clock, version, status). LoadProducts and AddProduct record each identifier's
 * office and mark that bundle and the map data stale. Built and BuiltMapData rebuild lazily on the
 * next request, and can move every time to the present (SetShiftToNow). Read takes one request per
 * connection and answers it through Reply, Resolve and Write, or plays the fault registered for
 * its path. Release and Cut finish held requests, and every answer closes the connection.
 */
#include "product_server.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTimeZone>
#include <QTimer>
#include <algorithm>
#include <cstdio>

#include <zip.h>

#include "version.h"

namespace testing_support {

namespace {

// Read aborts a connection once its buffered bytes pass this size without the blank line that ends
// the headers, so a client that never finishes its header cannot grow the buffer without limit.
constexpr qsizetype kMaxRequestHeader = 64 * 1024;
const QByteArray kNotFoundPage = "<html><body>Not Found</body></html>";
// Served with status 200 for the ErrorPage fault, and with the fault's own status for ServerError.
const QByteArray kErrorPage = "<html><body>Service Unavailable</body></html>";

// A line without its end, and its end ("\n", "\r\n", "\r\r\n" or none).
struct Line {
  QByteArray text;
  QByteArray end;
};

// Splits after each '\n' and moves the '\r's just before it into end, so JoinLines(SplitLines(b))
// gives back b byte for byte, and an edited text keeps its line's original ending. Example:
// "AB\r\nC" gives {"AB", "\r\n"} and {"C", ""}. Empty input gives no lines.
QList<Line> SplitLines(const QByteArray& bytes) {
  QList<Line> lines;
  qsizetype pos = 0;
  while (pos < bytes.size()) {
    const qsizetype lf = bytes.indexOf('\n', pos);
    // stop is just past the '\n', or the end of the bytes for a last line that has none.
    const qsizetype stop = lf < 0 ? bytes.size() : lf + 1;
    qsizetype textEnd = lf < 0 ? stop : lf;
    while (textEnd > pos && bytes[textEnd - 1] == '\r') --textEnd;
    lines.append({bytes.mid(pos, textEnd - pos), bytes.mid(textEnd, stop - textEnd)});
    pos = stop;
  }
  return lines;
}

// The inverse of SplitLines: texts and endings concatenated in order.
QByteArray JoinLines(const QList<Line>& lines) {
  QByteArray out;
  for (const Line& line : lines) out += line.text + line.end;
  return out;
}

bool AllDigits(const QByteArray& text, qsizetype from, qsizetype count) {
  // A span running past the end is false rather than an out-of-range read. A count of 0 is true
  // for any start inside the text.
  if (from < 0 || from + count > text.size()) return false;
  for (qsizetype i = from; i < from + count; ++i)
    if (text[i] < '0' || text[i] > '9') return false;
  return true;
}

// The WMO heading ("WFUS54 KOUN 121445"): the first line whose
// characters 13-18 are digits.
qsizetype HeadingIndex(const QList<Line>& lines) {
  for (qsizetype i = 0; i < lines.size(); ++i)
    if (AllDigits(lines[i].text, 12, 6)) return i;
  return -1;
}

// The AWIPS identifier: the first line after the heading that is not
// blank, its first 6 characters without blanks ("SEL9  " is "SEL9").
QString PilOf(const QByteArray& product) {
  const QList<Line> lines = SplitLines(product);
  const qsizetype heading = HeadingIndex(lines);
  // No heading gives an empty identifier, which LoadProducts takes as not a product.
  if (heading < 0) return QString();
  for (qsizetype i = heading + 1; i < lines.size(); ++i) {
    const QByteArray text = lines[i].text.trimmed();
    // left(6) stops the identifier at six characters even when the line goes on.
    if (!text.isEmpty()) return QString::fromLatin1(text.left(6).trimmed());
  }
  return QString();
}

// The products of a file: each SOH ... ETX frame, or the whole file.
QList<QByteArray> SplitCapture(const QByteArray& file) {
  qsizetype soh = file.indexOf('\x01');
  // A file without any SOH is one product. Otherwise bytes before the first SOH are dropped.
  if (soh < 0) return {file};
  QList<QByteArray> products;
  while (soh >= 0) {
    const qsizetype start = soh + 1;
    const qsizetype next = file.indexOf('\x01', start);
    qsizetype end = next < 0 ? file.size() : next;
    const qsizetype etx = file.indexOf('\x03', start);
    // An ETX after the next SOH belongs to the next product, so a frame without its own ETX runs
    // up to the next SOH or the end of the file.
    if (etx >= 0 && etx < end) end = etx;
    products << file.mid(start, end - start);
    soh = next;
  }
  return products;
}

// "OKC027-..." or "OKZ025-...": the first line of a UGC block.
bool IsUgcStart(const QByteArray& text) {
  // Two capital letters, C or Z, then three digits: "OKC027-" passes, while "OK027-" fails at the
  // C/Z check.
  if (text.size() < 6) return false;
  auto letter = [](char c) { return c >= 'A' && c <= 'Z'; };
  return letter(text[0]) && letter(text[1]) && (text[2] == 'C' || text[2] == 'Z') && AllDigits(text, 3, 3);
}

// Where a UGC line's trailing "DDHHMM-" starts; -1 when it has none.
qsizetype UgcTimeAt(const QByteArray& text) {
  // Trailing spaces are ignored. The six digits must follow a '-' or begin the line. Example:
  // "OKC027-121445-" gives 7, and "OKC001-003-" gives -1 because "01-003" is not six digits.
  qsizetype end = text.size();
  while (end > 0 && text[end - 1] == ' ') --end;
  if (end < 7 || text[end - 1] != '-') return -1;
  const qsizetype at = end - 7;
  if (!AllDigits(text, at, 6)) return -1;
  if (at > 0 && text[at - 1] != '-') return -1;
  return at;
}

// "1221 AM CDT THU MAY 7 2015": a year 20xx and AM, PM, UTC or Z as words.
bool IsIssuanceLine(const QByteArray& text) {
  // The words may come in any order. Splitting at single spaces makes doubled spaces empty words,
  // which match nothing. "945 AM CDT SUN APR 12 2015" has year 2015 and mark AM.
  bool year = false, mark = false;
  for (const QByteArray& word : text.split(' ')) {
    if (word.size() == 4 && word.startsWith("20") && AllDigits(word, 0, 4)) year = true;
    if (word == "AM" || word == "PM" || word == "UTC" || word == "Z") mark = true;
  }
  return year && mark;
}

// Case-insensitive. Any other word gives 0, which makes the QDate built in IssueTime invalid.
int MonthOfWord(const QByteArray& word) {
  static const char* const kMonths[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                        "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
  for (int m = 0; m < 12; ++m)
    if (word.toUpper() == kMonths[m]) return m + 1;
  return 0;
}

// A day of the month and a time near a moment: the nearest such time in
// the moment's month or the one before or after.
QDateTime NearestDay(const QDateTime& near, int day, int hour, int minute) {
  // Tries the previous, the same and the next month. A month that lacks the day (31 in April), or
  // an hour or minute out of range, is skipped, and the result is invalid when none fits. Example:
  // near 1 May 12:00 with day 30 10:00 gives 30 April 10:00, 26 hours away rather than 29 days. On
  // a tie the earlier month stays, because the comparison is strict.
  QDateTime best;
  for (int step : {-1, 0, 1}) {
    const QDate first = QDate(near.date().year(), near.date().month(), 1).addMonths(step);
    if (day < 1 || day > first.daysInMonth() || hour > 23 || minute > 59) continue;
    const QDateTime candidate(QDate(first.year(), first.month(), day), QTime(hour, minute), QTimeZone::utc());
    if (!best.isValid() || std::abs(candidate.secsTo(near)) < std::abs(best.secsTo(near))) best = candidate;
  }
  return best;
}

// The heading's day and time in the month the product was issued: the one
// nearest the local date of the issuance line ("945 AM CDT SUN APR 12
// 2015"); invalid without a heading or such a line.
QDateTime IssueTime(const QList<Line>& lines) {
  // Only the first issuance line after the heading is used. If its date does not parse, the result
  // is invalid and later lines are not tried.
  const qsizetype heading = HeadingIndex(lines);
  if (heading < 0) return QDateTime();
  const QByteArray& text = lines[heading].text;
  // Heading "121445" gives day 12, hour 14, minute 45, taken as UTC.
  const int day = text.mid(12, 2).toInt(), hour = text.mid(14, 2).toInt(), minute = text.mid(16, 2).toInt();
  for (qsizetype i = heading + 1; i < lines.size(); ++i) {
    if (!IsIssuanceLine(lines[i].text)) continue;
    const QList<QByteArray> words = lines[i].text.simplified().split(' ');
    // Starts at 2 so that the month and day words before the year exist: "... SUN APR 12 2015"
    // gives month "APR" and day "12".
    for (qsizetype y = 2; y < words.size(); ++y) {
      if (words[y].size() != 4 || !words[y].startsWith("20")) continue;
      const QDate local(words[y].toInt(), MonthOfWord(words[y - 2]), words[y - 1].toInt());
      // The local date only anchors the search. The UTC heading may fall on the day before or
      // after, and NearestDay picks the month the heading's day belongs to.
      if (local.isValid()) return NearestDay(QDateTime(local, QTime(12, 0), QTimeZone::utc()), day, hour, minute);
    }
    return QDateTime();
  }
  return QDateTime();
}

QByteArray Rfc1123(const QDateTime& when) {
  // The C locale keeps day and month names in English whatever the system locale, as HTTP dates
  // need. Example: "Sun, 12 Apr 2015 14:45:00 GMT".
  return QLocale::c().toString(when.toUTC(), QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'")).toLatin1();
}

// The zip archive of the members, built in memory.
QByteArray Zip(const QMap<QString, QByteArray>& members, const QDateTime& modified) {
  if (members.isEmpty()) {
    // libzip writes no archive without members; an empty zip is the end record alone.
    QByteArray end("PK\x05\x06", 4);
    // 4 signature bytes plus 18 zeros make a 22-byte record whose fields are all zero.
    end.append(18, '\0');
    return end;
  }
  zip_error_t error;
  zip_error_init(&error);
  // The archive is written into a growable buffer in memory, not a file.
  zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
  zip_t* archive = buffer ? zip_open_from_source(buffer, ZIP_TRUNCATE, &error) : nullptr;
  zip_error_fini(&error);
  // On failure no archive has taken the buffer over, so it is freed here, and the caller gets an
  // empty array.
  if (!archive) {
    if (buffer) zip_source_free(buffer);
    return QByteArray();
  }
  // The extra reference keeps the buffer alive after zip_close releases the archive's own
  // reference, so the finished bytes can still be read back from it.
  zip_source_keep(buffer);
  for (auto it = members.cbegin(); it != members.cend(); ++it) {
    // With freep 0, libzip reads the member's bytes from the map at zip_close rather than copying
    // them now. members is a const reference that lives until this function returns.
    zip_source_t* data = zip_source_buffer(archive, it.value().constData(), zip_uint64_t(it.value().size()), 0);
    // A member that cannot be added is skipped, so the archive may hold fewer members than the
    // map. The source is freed only when zip_file_add failed, since on success the archive owns
    // it.
    if (!data) continue;
    const zip_int64_t index = zip_file_add(archive, it.key().toUtf8().constData(), data, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
      zip_source_free(data);
      continue;
    }
    // Every member gets the same time as the stamp, so times inside the archive match the HTTP
    // Last-Modified.
    zip_file_set_mtime(archive, zip_uint64_t(index), time_t(modified.toSecsSinceEpoch()), 0);
  }
  QByteArray bytes;
  if (zip_close(archive) != 0) {
    // A failed close discards the archive and leaves bytes empty.
    zip_discard(archive);
  } else if (zip_source_open(buffer) == 0) {
    // The size is found by seeking to the end, and a short read empties the result rather than
    // returning a truncated archive.
    zip_source_seek(buffer, 0, SEEK_END);
    const zip_int64_t size = zip_source_tell(buffer);
    zip_source_seek(buffer, 0, SEEK_SET);
    if (size > 0) {
      bytes.resize(size);
      if (zip_source_read(buffer, bytes.data(), zip_uint64_t(size)) != size) bytes.clear();
    }
    zip_source_close(buffer);
  }
  // Drops the reference taken by zip_source_keep.
  zip_source_free(buffer);
  return bytes;
}

// The status message as a short product issued at now: current for 12 hours.
QByteArray StatusMessage(const QDateTime& now) {
  const QDateTime utc = now.toUTC();
  // The heading "NOUS40 KGCS ddHHmm", the identifier GCSTATUS and a UTC issuance line let
  // HeadingIndex, PilOf and IsIssuanceLine treat it like any other product. At 14:05 UTC the
  // issuance line reads like "205 PM UTC Sun Apr 12 2015".
  return "NOUS40 KGCS " + utc.toString(QStringLiteral("ddHHmm")).toLatin1() +
         "\r\nGCSTATUS\r\n\r\nGALECREST STATUS MESSAGE\r\n" +
         QLocale::c().toString(utc, QStringLiteral("hmm AP 'UTC' ddd MMM d yyyy")).toLatin1() +
         "\r\n\r\nAll Galecrest product servers are running normally.\r\n\r\n"
         "This is the development product server on this computer. It serves\r\n"
         "the office bundles, the national and tropical products, the roundups\r\n"
         "and the map data made from a folder of real products.\r\n\r\n$$\r\n";
}

// --- the map data file -------------------------------------------------------

// VTEC phenomenon.significance -> the map legend's code.
QByteArray LegendCode(const QByteArray& phenomenon, const QByteArray& significance) {
  // Keyed "phenomenon.significance", and several pairs share one code (FA.W and FL.W both give
  // FLW).
  static const QHash<QByteArray, QByteArray> codes = {
      {"TO.W", "TOR"}, {"SV.W", "SVR"}, {"FF.W", "FFW"}, {"FL.W", "FLW"}, {"FA.W", "FLW"}, {"HW.W", "HWW"},
      {"BZ.W", "BZW"}, {"WS.W", "WSW"}, {"IS.W", "ICW"}, {"EC.W", "XCW"}, {"CW.W", "XCW"}, {"EH.W", "XHW"},
      {"XH.W", "XHW"}, {"HU.W", "HRW"}, {"TR.W", "TSW"}, {"MA.W", "SMW"}, {"SR.W", "STW"}, {"GL.W", "GLW"},
      {"WC.W", "WCW"}, {"TO.A", "TOA"}, {"SV.A", "SVA"}, {"FF.A", "FFA"}, {"FA.A", "FFA"}, {"FL.A", "FFA"},
      {"HW.A", "HWA"}, {"WS.A", "WSA"}, {"CF.A", "CFA"}, {"TR.A", "TSA"}, {"HU.A", "HRA"}, {"WW.Y", "WWV"},
      {"WI.Y", "HWV"}, {"FG.Y", "FGV"}, {"FZ.W", "FZW"}, {"FR.Y", "FSV"}, {"FA.Y", "FLS"}, {"FL.Y", "FLS"},
      {"SC.Y", "SCA"}, {"CF.W", "CFW"},
  };
  // An unlisted pair yields the two parts joined without the dot.
  return codes.value(phenomenon + '.' + significance, phenomenon + significance);
}

// The UGCs of a UGC block (its lines joined), in order: "OKC001-003>005-"
// is OKC001, OKC003, OKC004, OKC005.
QStringList ExpandUgc(const QByteArray& block) {
  // An optional state and C/Z prefix, then three digits or ALL, then any number of ">NNN" range
  // ends.
  static const QRegularExpression form(QStringLiteral("^([A-Z]{2}[CZ])?([0-9]{3}|ALL)((?:>[0-9]{3})*)$"));
  QStringList out;
  QString prefix;
  // Spaces are removed and the block split at '-', so a block folded over several lines joins back
  // into whole items.
  for (const QByteArray& raw : QByteArray(block).replace(' ', "").split('-')) {
    // Empty pieces and the six-digit expiry time are not UGC items.
    if (raw.isEmpty() || (raw.size() == 6 && AllDigits(raw, 0, 6))) continue;
    const QRegularExpressionMatch m = form.match(QString::fromLatin1(raw));
    if (!m.hasMatch()) continue;
    // A prefix carries forward, so the bare "003>005" after "OKC001" still belongs to OKC.
    if (m.hasCaptured(1) && !m.captured(1).isEmpty()) prefix = m.captured(1);
    // A number before any prefix, or ALL, yields nothing.
    if (prefix.isEmpty() || m.captured(2) == QStringLiteral("ALL")) continue;
    QList<int> numbers = {m.captured(2).toInt()};
    for (const QString& n : m.captured(3).split(u'>', Qt::SkipEmptyParts)) numbers << n.toInt();
    // The range runs from the smallest to the largest number, so "005>003" gives the same three
    // UGCs as "003>005".
    const int low = *std::min_element(numbers.cbegin(), numbers.cend());
    const int high = numbers.size() > 1 ? *std::max_element(numbers.cbegin(), numbers.cend()) : low;
    for (int n = low; n <= high; ++n) {
      const QString ugc = prefix + QStringLiteral("%1").arg(n, 3, 10, QLatin1Char('0'));
      // A UGC listed twice appears once, in its first place.
      if (!out.contains(ugc)) out << ugc;
    }
  }
  return out;
}

struct Vtec {
  // Texts captured by the VTEC pattern in Segments: action, office, phenomenon, significance, a
  // four-digit number and the event's end time "yyMMddTHHmmZ".
  QByteArray action, office, phenomenon, significance, number, end;
};

// A product segment: its UGCs, VTEC lines and LAT...LON polygons (corners
// as written, hundredths of a degree).
struct Segment {
  QStringList ugcs;
  QList<Vtec> vtecs;
  // Each polygon is a list of (lat, lon) pairs as the integers written, in hundredths of a degree.
  QList<QList<QPair<int, int>>> polygons;
};

// Walks the lines as a state machine. A UGC start line closes the previous segment and opens a new
// one, and continuation lines follow while the block ends in '-' without its time. VTEC and
// LAT...LON lines then fill the open segment, and "$$" closes it.
QList<Segment> Segments(const QList<Line>& lines) {
  static const QRegularExpression vtec(QStringLiteral(
      "/O\\.([A-Z]{3})\\.([A-Z]{4})\\.([A-Z]{2})\\.([A-Z])\\.([0-9]{4})\\.[0-9]{6}T[0-9]{4}Z-([0-9]{6}T[0-9]{4}Z)/"));
  // latLon takes the first numbers on the LAT...LON line, and more takes each indented
  // continuation line of 4-5 digit numbers.
  static const QRegularExpression latLon(QStringLiteral("^LAT\\.\\.\\.LON((?:\\s+[0-9]{4,5})+)\\s*$"));
  static const QRegularExpression more(QStringLiteral("^\\s+([0-9]{4,5}(?:\\s+[0-9]{4,5})*)\\s*$"));
  QList<Segment> segments;
  std::optional<Segment> current;
  QByteArray ugcBlock;
  bool inUgc = false;
  QStringList polygon;
  bool inPolygon = false;
  auto close = [&] {
    // A segment whose UGCs expanded to none (only ALL, say) is dropped.
    if (current && !current->ugcs.isEmpty()) segments << *current;
    current.reset();
  };
  auto endPolygon = [&] {
    QList<QPair<int, int>> corners;
    // Numbers pair in order, lat then lon. An odd count leaves the last number out.
    for (qsizetype k = 0; k + 1 < polygon.size(); k += 2) corners.append({polygon[k].toInt(), polygon[k + 1].toInt()});
    if (current) current->polygons << corners;
    polygon.clear();
    inPolygon = false;
  };
  for (const Line& line : lines) {
    // SOH and ETX characters are removed so framing bytes on a line do not stop the anchored
    // patterns from matching.
    const QString text = QString::fromLatin1(line.text).remove(QChar(1)).remove(QChar(3));
    if (inPolygon) {
      const QRegularExpressionMatch m = more.match(text);
      if (m.hasMatch()) {
        polygon << m.captured(1).split(u' ', Qt::SkipEmptyParts);
        continue;
      }
      // Any line that does not continue the numbers ends the polygon, and is then handled like any
      // other line below.
      endPolygon();
    }
    // current is always set here, because inUgc only turns true when a segment is opened.
    if (inUgc) {
      ugcBlock += line.text.trimmed();
      // The block ends at the line carrying the expiry time, or at one not ending in '-'.
      if (UgcTimeAt(line.text) >= 0 || !line.text.trimmed().endsWith('-')) {
        current->ugcs = ExpandUgc(ugcBlock);
        inUgc = false;
      }
      continue;
    }
    if (IsUgcStart(line.text)) {
      close();
      current = Segment();
      ugcBlock = line.text.trimmed();
      // A block complete on one line (time present or no trailing '-') is expanded at once.
      inUgc = UgcTimeAt(line.text) < 0 && ugcBlock.endsWith('-');
      if (!inUgc) current->ugcs = ExpandUgc(ugcBlock);
      continue;
    }
    // Lines before the first UGC block, such as the heading and headlines, are ignored.
    if (!current) continue;
    // One line may hold several VTEC strings, and each adds its own entry.
    for (auto it = vtec.globalMatch(text); it.hasNext();) {
      const QRegularExpressionMatch m = it.next();
      current->vtecs.append({m.captured(1).toLatin1(), m.captured(2).toLatin1(), m.captured(3).toLatin1(),
                             m.captured(4).toLatin1(), m.captured(5).toLatin1(), m.captured(6).toLatin1()});
    }
    const QRegularExpressionMatch m = latLon.match(text);
    if (m.hasMatch()) {
      polygon = m.captured(1).split(u' ', Qt::SkipEmptyParts);
      inPolygon = true;
      continue;
    }
    // Only reached by lines that are neither UGC nor LAT...LON lines.
    if (text.trimmed() == QStringLiteral("$$")) close();
  }
  // A product that ends without "$$" still keeps its last segment and polygon.
  if (inPolygon) endPolygon();
  close();
  return segments;
}

// The fields of a CSV line (quoted fields may hold commas and doubled quotes).
QStringList CsvFields(const QString& line) {
  // Inside quotes, a doubled quote gives one quote. A quote may open anywhere in a field. The
  // result always has at least one field, so an empty line gives one empty field. Example: a,"b,c"
  // gives "a" and "b,c".
  QStringList fields;
  QString field;
  bool quoted = false;
  for (qsizetype i = 0; i < line.size(); ++i) {
    const QChar c = line[i];
    if (quoted) {
      if (c == u'"' && i + 1 < line.size() && line[i + 1] == u'"') {
        field += c;
        ++i;
      } else if (c == u'"') {
        quoted = false;
      } else {
        field += c;
      }
    } else if (c == u'"') {
      quoted = true;
    } else if (c == u',') {
      fields << field;
      field.clear();
    } else {
      field += c;
    }
  }
  fields << field;
  return fields;
}

QByteArray ReasonPhrase(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 400:
      return "Bad Request";
    case 302:
      return "Found";
    case 404:
      return "Not Found";
    case 500:
      return "Internal Server Error";
    case 405:
      return "Method Not Allowed";
  }
  // Any other status, such as one given by a ServerError fault, gets the reason "Error".
  return "Error";
}

}  // namespace

// Listens on loopback only. Url reads serverPort, so the port actually bound is reported.
ProductServer::ProductServer(quint16 port, QObject* parent) : QObject(parent) {
  connect(&server_, &QTcpServer::newConnection, this, [this] {
    // Drains every pending connection, since one signal may stand for several.
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
      // Every chunk of bytes goes to Read, which keeps partial requests between calls.
      connect(socket, &QTcpSocket::readyRead, this, [this, socket] { Read(socket); });
      // Connections accepted by a QTcpServer are its children, which the destructor relies on.
      connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
  });
  server_.listen(QHostAddress::LocalHost, port);
}

ProductServer::~ProductServer() {
  server_.close();
  // Deletes the sockets still open, found as children of server_.
  qDeleteAll(server_.findChildren<QTcpSocket*>());
}

QString ProductServer::Url() const { return QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort()); }
QString ProductServer::PrimaryUrl() const { return Url() + QStringLiteral("/weather/"); }
QString ProductServer::BackupUrl() const { return Url() + QStringLiteral("/ingest_files/"); }

// --- products ---------------------------------------------------------------

bool ProductServer::LoadCatalogue(const QString& path) {
  // Returns false only when the file cannot be opened. On success the previous catalogue is
  // replaced.
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return false;
  catalogue_.clear();
  catalogueOffices_.clear();
  QString section;
  for (const Line& line : SplitLines(file.readAll())) {
    const QString text = QString::fromLatin1(line.text).trimmed();
    if (text.startsWith(u'[') && text.endsWith(u']')) {
      const QString name = text.mid(1, text.size() - 2);
      // Office sections are "[PHFO]" or "[K" followed by three capitals "]". Lines under any other
      // section are ignored until the next office section.
      const bool office = name == QStringLiteral("PHFO") ||
                          (name.size() == 4 && name[0] == u'K' &&
                           std::all_of(name.begin() + 1, name.end(), [](QChar c) { return c >= u'A' && c <= u'Z'; }));
      section = office ? name : QString();
      // The office is recorded even when its section has no lines, so ServesBundle still offers an
      // empty bundle for it.
      if (office) catalogueOffices_.insert(name);
      continue;
    }
    // "TOROUN,KOUN,TOROUNOK"
    if (section.isEmpty() || text.size() < 20 || text[6] != u',' || text[11] != u',') continue;
    catalogue_.append({text.mid(12, 8), text.mid(7, 4)});
  }
  return true;
}

int ProductServer::LoadProducts(const QString& folder, const QString& cataloguePath) {
  // -1 when the catalogue cannot be read or the folder is not a directory. Otherwise the result is
  // the count of products taken.
  if (!LoadCatalogue(cataloguePath) || !QFileInfo(folder).isDir()) return -1;
  QStringList files;
  QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    const QString suffix = QFileInfo(path).suffix();
    if (suffix == QStringLiteral("txt") || suffix == QStringLiteral("TXT")) files << path;
  }
  // Sorted by path, so a product in a later file replaces an earlier one with the same identifier.
  files.sort();
  int taken = 0;
  for (const QString& path : files) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) continue;
    for (const QByteArray& product : SplitCapture(file.readAll())) {
      const QString pil = PilOf(product);
      if (pil.isEmpty()) continue;
      bool office = false;
      for (const auto& [id8, itsOffice] : catalogue_) {
        // The six-character identifier must begin a catalogued eight-character id ("TOROUN"
        // matches "TOROUNOK"), and the first match wins. Shorter identifiers never match the
        // catalogue.
        if (pil.size() != 6 || !id8.startsWith(pil)) continue;
        AddProduct(itsOffice, id8, product);
        office = true;
        break;
      }
      // Only products the catalogue did not place are named by GroupNames, and one product may get
      // several names.
      const QList<QPair<QString, QString>> names = office ? QList<QPair<QString, QString>>() : GroupNames(pil, product);
      for (const auto& [group, id] : names) AddProduct(group, id, product);
      // A product counts once, however many names it was stored under.
      if (office || !names.isEmpty()) ++taken;
    }
  }
  return taken;
}

// The patterns are anchored to the whole identifier, and every matching entry adds a name:
// "SWODY2" gives ("national" group, "SWODY2US") and (outlook group, "SWODY2"). A roundup is named
// only when no pattern matched.
QList<QPair<QString, QString>> ProductServer::GroupNames(const QString& pil, const QByteArray& product) {
  struct Name {
    const char* pil;  // a pattern of the whole identifier
    const char* group;
    const char* id;  // \1: the pattern's first capture
  };
  static const Name kNames[] = {
      {"SEL[0-9]", kNationalGroup, "SELWNSUS"},
      {"SAW[0-9]", kNationalGroup, "SAWWNSUS"},
      {"WOU[0-9]", kNationalGroup, "WOUWNSUS"},
      {"SWOMCD", kNationalGroup, "SWOWKCUS"},
      {"SWODY([1-3])", kNationalGroup, "SWODY\\1US"},
      {"SWODY([1-3])", kOutlookGroup, "SWODY\\1"},
      {"PWO[A-Z0-9]{1,3}", kNationalGroup, "PWOWNSUS"},
      {"STA(DTS|HRY)", kNationalGroup, "STAHRYUS"},
      {"TCPAT([1-5])", kTropicalGroup, "HAPT3\\1US"},
      {"TCMAT([1-5])", kTropicalGroup, "HAFT2\\1US"},
      {"TCDAT([1-5])", kTropicalGroup, "HADT4\\1US"},
      {"TWOAT", kTropicalGroup, "HAWT20US"},
      {"TWDAT", kTropicalGroup, "HATT20US"},
      {"TCPEP([1-5])", kTropicalGroup, "HEPZ3\\1US"},
      {"TCMEP([1-5])", kTropicalGroup, "HEFZ2\\1US"},
      {"TCDEP([1-5])", kTropicalGroup, "HEDZ4\\1US"},
      {"TWOEP", kTropicalGroup, "HEWZ20US"},
      {"TWDEP", kTropicalGroup, "HETNHCUS"},
  };
  QList<QPair<QString, QString>> names;
  for (const Name& name : kNames) {
    const QRegularExpression pattern(QStringLiteral("^(?:%1)$").arg(QLatin1String(name.pil)));
    const QRegularExpressionMatch m = pattern.match(pil);
    if (!m.hasMatch()) continue;
    names.append(
        {QLatin1String(name.group), QString::fromLatin1(name.id).replace(QStringLiteral("\\1"), m.captured(1))});
  }
  // A roundup: its identifier and the state of its first UGC ("RWRMT" + "MT").
  if (names.isEmpty() && pil.startsWith(QStringLiteral("RWR"))) {
    // Takes the state letters of the first UGC line: "RWRMT" with "MTZ001-..." gives "RWRMTMT".
    // Without a UGC line the roundup gets no name.
    for (const Line& line : SplitLines(product)) {
      if (!IsUgcStart(line.text)) continue;
      names.append({QLatin1String(kRoundupGroup), pil + QString::fromLatin1(line.text.left(2))});
      break;
    }
  }
  return names;
}

// Files are read in the order listed, and later rows overwrite the same UGC. The map is never
// cleared, so calls accumulate. The result is -1 unless counties.csv or zones.csv opened;
// otherwise it is the total count of centres held.
int ProductServer::LoadCentres(const QString& geoFolder) {
  bool read = false;
  // Retired zones first: the current tables' centres replace theirs.
  for (const char* name : {"zones_retired.csv", "counties.csv", "zones.csv"}) {
    QFile file(QDir(geoFolder).filePath(QLatin1String(name)));
    if (!file.open(QIODevice::ReadOnly)) continue;
    if (qstrcmp(name, "zones_retired.csv") != 0) read = true;
    const QList<Line> lines = SplitLines(file.readAll());
    if (lines.isEmpty()) continue;
    // Columns are found by their header names, so their order in the file does not matter.
    const QStringList header = CsvFields(QString::fromUtf8(lines.first().text));
    const qsizetype ugc = header.indexOf(QStringLiteral("ugc")), lat = header.indexOf(QStringLiteral("lat")),
                    lon = header.indexOf(QStringLiteral("lon"));
    if (ugc < 0 || lat < 0 || lon < 0) continue;
    for (qsizetype i = 1; i < lines.size(); ++i) {
      const QStringList f = CsvFields(QString::fromUtf8(lines[i].text));
      bool latOk = false, lonOk = false;
      f.value(lat).toDouble(&latOk);
      f.value(lon).toDouble(&lonOk);
      // Rows whose UGC is not six characters, or whose lat or lon does not parse, are skipped.
      if (f.value(ugc).size() != 6 || !latOk || !lonOk) continue;
      // Stored as (lon, lat) in the text as written, which BuiltMapData prints in that order.
      centres_.insert(f.value(ugc), {f.value(lon).toLatin1(), f.value(lat).toLatin1()});
    }
  }
  mapData_.stale = true;
  return read ? int(centres_.size()) : -1;
}

// The office comes from the catalogue first, and otherwise from characters 4-6 of the identifier:
// "TORFWDTX" gives "KFWD", and a place "HFO" gives "PHFO". The office used is returned.
QString ProductServer::AddProduct(const QString& id8, const QByteArray& text) {
  QString office;
  for (const auto& [id, itsOffice] : catalogue_) {
    if (id == id8) {
      office = itsOffice;
      break;
    }
  }
  if (office.isEmpty()) {
    const QString place = id8.mid(3, 3);
    office = place == QStringLiteral("HFO") ? QStringLiteral("PHFO") : QStringLiteral("K") + place;
  }
  AddProduct(office, id8, text);
  return office;
}

void ProductServer::AddProduct(const QString& office, const QString& id8, const QByteArray& text) {
  // Moving an identifier to another office marks the old office changed too, so its bundle drops
  // the product.
  const QString before = officeOf_.value(id8);
  if (!before.isEmpty() && before != office) Changed(before);
  // A bundle holds the latest product of each identifier.
  products_[id8] = text;
  officeOf_.insert(id8, office);
  Changed(office);
}

void ProductServer::RemoveProduct(const QString& id8) {
  // Removing an unknown identifier does nothing.
  if (!products_.remove(id8)) return;
  Changed(officeOf_.take(id8));
}

void ProductServer::ClearProducts() {
  // The offices are read before the maps are cleared, because Offices derives them from officeOf_.
  const QStringList offices = Offices();
  products_.clear();
  officeOf_.clear();
  for (const QString& office : offices) Changed(office);
}

// Distinct offices that hold products, groups left out, sorted.
QStringList ProductServer::Offices() const {
  static const QStringList groups = {QLatin1String(kNationalGroup), QLatin1String(kTropicalGroup),
                                     QLatin1String(kOutlookGroup), QLatin1String(kRoundupGroup)};
  QStringList offices;
  for (const QString& office : officeOf_)
    if (!offices.contains(office) && !groups.contains(office)) offices << office;
  offices.sort();
  return offices;
}

bool ProductServer::ServesBundle(const QString& group) const {
  // Roundups are never served as a bundle. A catalogued office is served even without products, as
  // an empty zip. Any other name must hold at least one product.
  if (group == QLatin1String(kRoundupGroup)) return false;
  return catalogueOffices_.contains(group) ||
         std::find(officeOf_.cbegin(), officeOf_.cend(), group) != officeOf_.cend();
}

QStringList ProductServer::Identifiers(const QString& office) const {
  QStringList ids;
  for (auto it = officeOf_.cbegin(); it != officeOf_.cend(); ++it)
    if (it.value() == office) ids << it.key();
  ids.sort();
  return ids;
}

QByteArray ProductServer::BundleBytes(const QString& office) {
  // bundles_ gains an entry through Changed, SetLastModified or Built, so an office that once held
  // products still gets its bundle, possibly an empty zip.
  if (!bundles_.contains(office) && !catalogueOffices_.contains(office)) return QByteArray();
  return Built(office).zip;
}

QByteArray ProductServer::MemberBytes(const QString& id8) {
  if (!officeOf_.contains(id8)) return QByteArray();
  // Read from the built bundle, so it is the shifted text when shifting is on.
  return Built(officeOf_.value(id8)).members.value(id8 + QStringLiteral(".txt"));
}

// Pins the stamp for the next build. Changed drops the pin, so it lasts only until the office's
// products change.
void ProductServer::SetLastModified(const QString& office, const QDateTime& when) {
  Bundle& bundle = bundles_[office];
  bundle.lastModified = when.toUTC();
  bundle.lastModifiedSet = true;
}

QDateTime ProductServer::LastModified(const QString& office) { return Built(office).lastModified; }

// Nothing is rebuilt here. Marking stale defers the zip and map data to the next request.
void ProductServer::Changed(const QString& office) {
  Bundle& bundle = bundles_[office];
  bundle.stale = true;
  bundle.lastModifiedSet = false;
  mapData_.stale = true;
}

ProductServer::Bundle& ProductServer::Built(const QString& office) {
  Bundle& bundle = bundles_[office];
  // An up-to-date bundle is returned as it is, keeping its stamp and zip bytes.
  if (!bundle.stale) return bundle;
  QDateTime now = QDateTime::currentDateTimeUtc();
  // Truncated to whole seconds so that stamps compare exactly with the second-resolution HTTP
  // dates.
  now.setTime(QTime(now.time().hour(), now.time().minute(), now.time().second()));
  bundle.members.clear();
  const bool national = office == QLatin1String(kNationalGroup) || office == QLatin1String(kTropicalGroup) ||
                        office == QLatin1String(kOutlookGroup);
  // Moved to now, an office's products keep the order they were issued in:
  // the last one reads as issued now, each earlier one a minute before the
  // next (a statement that cancels part of a warning still comes after it).
  QList<QDateTime> issued;
  // The office's distinct issue times, oldest first. A product without a valid issue time has none
  // here.
  if (shiftToNow_ && !national) {
    for (auto it = officeOf_.cbegin(); it != officeOf_.cend(); ++it)
      if (it.value() == office)
        if (const QDateTime at = IssueTime(SplitLines(products_.value(it.key()))); at.isValid()) issued << at;
    std::sort(issued.begin(), issued.end());
    issued.erase(std::unique(issued.begin(), issued.end()), issued.end());
  }
  for (auto it = officeOf_.cbegin(); it != officeOf_.cend(); ++it) {
    if (it.value() != office) continue;
    QByteArray product = products_.value(it.key());
    if (shiftToNow_ && national) {
      // National and tropical groups keep their products' own times relative to their headings,
      // through ShiftNationalProduct.
      product = ShiftNationalProduct(product, now);
    } else if (shiftToNow_) {
      // Example: with three distinct times, the oldest has rank 0 and is shifted to now minus 120
      // s. A product whose time is invalid or missing gets rank -1, and so now. Products issued at
      // the same time share a slot.
      const qsizetype rank = issued.indexOf(IssueTime(SplitLines(product)));
      const qint64 earlier = rank < 0 ? 0 : issued.size() - 1 - rank;
      product = ShiftProduct(product, now.addSecs(-60 * earlier));
    }
    bundle.members.insert(it.key() + QStringLiteral(".txt"), product);
  }
  if (!bundle.lastModifiedSet) {
    // Later than the previous stamp, so that a client sees every change.
    const QDateTime previous = bundle.lastModified;
    // Example: a previous stamp of 14:45:00 with now also 14:45:00 gives 14:45:01.
    bundle.lastModified = previous.isValid() && previous >= now ? previous.addSecs(1) : now;
  }
  bundle.zip = Zip(bundle.members, bundle.lastModified);
  bundle.stale = false;
  return bundle;
}

// --- time -------------------------------------------------------------------

void ProductServer::SetShiftToNow(bool on) {
  // No-op when unchanged. Otherwise every bundle and the map data are rebuilt on the next request.
  if (shiftToNow_ == on) return;
  shiftToNow_ = on;
  Refresh();
}

void ProductServer::Refresh() {
  // Also drops pinned stamps, so every rebuilt bundle is stamped at now or just after its previous
  // stamp.
  for (const QString& office : bundles_.keys()) Changed(office);
  mapData_.stale = true;
}

// Moves the heading's ddHHmm to now, every UGC block's expiry to one hour later, and the first
// issuance line after the heading to now in UTC. The line endings are kept. Example: now 12 Apr
// 14:45 UTC gives heading "121445" and expiry "121545".
QByteArray ProductServer::ShiftProduct(const QByteArray& product, const QDateTime& nowUtc) {
  QList<Line> lines = SplitLines(product);
  const qsizetype heading = HeadingIndex(lines);
  // A text without a heading is returned unchanged.
  if (heading < 0) return product;
  const QDateTime now = nowUtc.toUTC();
  const QByteArray headingTime = now.toString(QStringLiteral("ddHHmm")).toLatin1();
  const QByteArray expires = now.addSecs(3600).toString(QStringLiteral("ddHHmm")).toLatin1();
  lines[heading].text.replace(12, 6, headingTime);
  bool inUgc = false, issuanceDone = false;
  for (qsizetype i = heading + 1; i < lines.size(); ++i) {
    QByteArray& text = lines[i].text;
    if (IsUgcStart(text)) inUgc = true;
    // Lines inside a UGC block are never taken for the issuance line.
    if (inUgc) {
      const qsizetype at = UgcTimeAt(text);
      if (at >= 0) {
        text.replace(at, 6, expires);
        inUgc = false;
      } else if (!text.trimmed().endsWith('-')) {
        inUgc = false;
      }
      continue;
    }
    if (!issuanceDone && IsIssuanceLine(text)) {
      // The whole issuance line is replaced, and its local zone becomes UTC.
      text = QLocale::c().toString(now, QStringLiteral("hmm AP 'UTC' ddd MMM d yyyy")).toLatin1();
      issuanceDone = true;
    }
  }
  return JoinLines(lines);
}

// Does what ShiftProduct does, and also moves every ddHHmmZ or dd/HHmmZ token and every "SPC ...
// ddHHmm" line so it keeps its distance from the issue time. Example: issued 12 Apr 14:45 with a
// token "121600Z" and now 3 May 09:00 gives "031015Z".
QByteArray ProductServer::ShiftNationalProduct(const QByteArray& product, const QDateTime& nowUtc) {
  const QList<Line> original = SplitLines(product);
  const qsizetype heading = HeadingIndex(original);
  if (heading < 0) return product;
  const QByteArray& headingText = original[heading].text;
  const int day = headingText.mid(12, 2).toInt(), hour = headingText.mid(14, 2).toInt(),
            minute = headingText.mid(16, 2).toInt();
  // Without an issuance line the heading is taken in a month of 31 days.
  QDateTime issued = IssueTime(original);
  // January of 2001 has 31 days, so any heading day from 1 to 31 is valid. A day of 0 or a bad
  // hour leaves the time invalid, and only ShiftProduct applies.
  if (!issued.isValid()) issued = QDateTime(QDate(2001, 1, day), QTime(hour, minute), QTimeZone::utc());
  if (!issued.isValid()) return ShiftProduct(product, nowUtc);
  const QDateTime now = nowUtc.toUTC();
  auto moved = [&](int d, int h, int m) {
    const QDateTime at = NearestDay(issued, d, h, m);
    return at.isValid() ? std::optional<QDateTime>(now.addSecs(issued.secsTo(at))) : std::nullopt;
  };
  static const QRegularExpression token(
      QStringLiteral("(?<![0-9/])([0-3][0-9])(/?)([0-2][0-9])([0-5][0-9])Z(?![0-9A-Za-z])"));
  static const QRegularExpression spcLine(QStringLiteral("^(SPC [A-Z]+ )([0-3][0-9])([0-2][0-9])([0-5][0-9])(\\s*)$"));
  // ShiftProduct keeps the lines one for one, so heading still indexes the same line in the
  // shifted text.
  QList<Line> lines = SplitLines(ShiftProduct(product, nowUtc));
  for (qsizetype i = heading + 1; i < lines.size(); ++i) {
    QString text = QString::fromLatin1(lines[i].text);
    const QRegularExpressionMatch spc = spcLine.match(text);
    if (spc.hasMatch()) {
      if (const auto at = moved(spc.captured(2).toInt(), spc.captured(3).toInt(), spc.captured(4).toInt()))
        text = spc.captured(1) + at->toString(QStringLiteral("ddHHmm")) + spc.captured(5);
    } else {
      QString out;
      qsizetype last = 0;
      for (auto it = token.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const auto at = moved(m.captured(1).toInt(), m.captured(3).toInt(), m.captured(4).toInt());
        // A token whose day cannot be placed near the issue time is left as written.
        if (!at) continue;
        out += text.mid(last, m.capturedStart() - last);
        // The optional '/' is kept, so each token keeps its written form.
        out += at->toString(QStringLiteral("dd")) + m.captured(2) + at->toString(QStringLiteral("HHmm")) + u'Z';
        last = m.capturedEnd();
      }
      text = out + text.mid(last);
    }
    lines[i].text = text.toLatin1();
  }
  return JoinLines(lines);
}

// --- the map data file -------------------------------------------------------

QByteArray ProductServer::MapDataBytes() { return BuiltMapData().bytes; }
QDateTime ProductServer::MapDataLastModified() { return BuiltMapData().lastModified; }

// Rebuilt only when stale. A rebuild counts as a change only when the bytes differ.
ProductServer::Generated& ProductServer::BuiltMapData() {
  if (!mapData_.stale) return mapData_;
  QDateTime now = QDateTime::currentDateTimeUtc();
  now.setTime(QTime(now.time().hour(), now.time().minute(), now.time().second()));
  // Written in the same form as a VTEC end time, and used for every entry while shifting is on.
  const QByteArray shiftedEnd = now.addSecs(3600).toString(QStringLiteral("yyMMdd'T'HHmm'Z'")).toLatin1();

  // The segments of the products served, in order of issue.
  struct Issued {
    QDateTime time;
    QList<Segment> segments;
  };
  QList<Issued> issued;
  for (auto it = products_.cbegin(); it != products_.cend(); ++it) {
    const QString group = officeOf_.value(it.key());
    // Outlook and roundup products add nothing to the map.
    if (group == QLatin1String(kOutlookGroup) || group == QLatin1String(kRoundupGroup)) continue;
    const QList<Line> lines = SplitLines(it.value());
    QList<Segment> segments = Segments(lines);
    if (!segments.isEmpty()) issued.append({IssueTime(lines), std::move(segments)});
  }
  // Products without a valid issue time come first, in the order products_ yields them, then the
  // rest by issue time, ties keeping their order.
  std::stable_sort(issued.begin(), issued.end(), [](const Issued& a, const Issued& b) {
    if (!a.time.isValid() || !b.time.isValid()) return !a.time.isValid() && b.time.isValid();
    return a.time < b.time;
  });

  // Each event's state per UGC, and its latest polygons.
  using Event = QByteArray;  // office.phenomenon.significance.number
  struct State {
    QByteArray action, end, code;
  };
  struct Shape {
    QString ugc;
    QByteArray end, code, office;
    QList<QList<QPair<int, int>>> polygons;
  };
  static const QList<QByteArray> ended = {"CAN", "EXP", "UPG"};
  // Keyed by event and UGC. Later products overwrite earlier ones, so the latest action for each
  // UGC decides.
  QMap<QPair<Event, QString>, State> states;
  QMap<Event, Shape> shapes;
  for (const Issued& product : issued) {
    for (const Segment& segment : product.segments) {
      for (const Vtec& v : segment.vtecs) {
        const Event event = v.office + '.' + v.phenomenon + '.' + v.significance + '.' + v.number;
        const QByteArray code = LegendCode(v.phenomenon, v.significance);
        for (const QString& ugc : segment.ugcs) states.insert({event, ugc}, {v.action, v.end, code});
        // An event keeps the polygons of its latest segment that has polygons and an action not in
        // ended, with that segment's first UGC.
        if (!segment.polygons.isEmpty() && !ended.contains(v.action))
          shapes.insert(event, {segment.ugcs.first(), v.end, code, v.office, segment.polygons});
      }
    }
  }

  QStringList lines;
  QSet<Event> active;
  for (auto it = states.cbegin(); it != states.cend(); ++it) {
    // A UGC whose latest action is CAN, EXP or UPG is left out. An event with no UGC left is not
    // active.
    if (ended.contains(it->action)) continue;
    active.insert(it.key().first);
    const QString& ugc = it.key().second;
    const auto centre = centres_.constFind(ugc);
    // A UGC without a known centre writes no line, but its event stays active for its polygons.
    if (centre == centres_.cend()) continue;
    // Fields: legend code, the C or Z of the UGC, the UGC, the end, then the centre as lon;lat.
    lines << QStringLiteral("%1,%2,%3,%4,%5;%6")
                 .arg(QString::fromLatin1(it->code), ugc.mid(2, 1), ugc,
                      QString::fromLatin1(shiftToNow_ ? shiftedEnd : it->end), QString::fromLatin1(centre->first),
                      QString::fromLatin1(centre->second));
  }
  for (auto it = shapes.cbegin(); it != shapes.cend(); ++it) {
    // Polygons are drawn only for events with at least one UGC still running.
    if (!active.contains(it.key())) continue;
    for (const QList<QPair<int, int>>& polygon : it->polygons) {
      // Fewer than three corners make no shape and are dropped.
      if (polygon.size() < 3) continue;
      QStringList corners;
      for (const auto& [lat, lon] : polygon)
        // Guam's office writes east longitudes.
        corners << QString::number(lat / 100.0, 'f', 2)
                << QString::number((it->office == "PGUM" ? lon : -lon) / 100.0, 'f', 2);
      lines << QStringLiteral("%1,L,%2,%3,%4")
                   .arg(QString::fromLatin1(it->code), it->ugc, QString::fromLatin1(shiftToNow_ ? shiftedEnd : it->end),
                        corners.join(u';'));
    }
  }
  // Sorted and deduplicated, so the order never depends on map iteration and identical lines from
  // two events appear once.
  lines.sort();
  lines.removeDuplicates();
  QByteArray bytes;
  for (const QString& line : lines) bytes += line.toLatin1() + "\r\n";

  // The stamp moves only when the bytes change, or on the first build, using the same one-second
  // step as Built.
  if (bytes != mapData_.bytes || !mapData_.lastModified.isValid()) {
    const QDateTime previous = mapData_.lastModified;
    mapData_.lastModified = previous.isValid() && previous >= now ? previous.addSecs(1) : now;
  }
  mapData_.bytes = bytes;
  mapData_.stale = false;
  return mapData_;
}

// --- HTTP -------------------------------------------------------------------

void ProductServer::Read(QTcpSocket* socket) {
  // After the one answer, further bytes are read and thrown away so that buffered data does not
  // keep signalling.
  if (socket->property("gcAnswered").toBool()) {
    socket->readAll();
    return;
  }
  // A partial request waits in a dynamic property of the socket between calls.
  const QByteArray request = socket->property("gcRequest").toByteArray() + socket->readAll();
  const qsizetype headerEnd = request.indexOf("\r\n\r\n");
  if (headerEnd < 0) {
    if (request.size() > kMaxRequestHeader)
      socket->abort();
    else
      socket->setProperty("gcRequest", request);
    return;
  }
  // Marked answered before any reply, so a connection gets at most one answer even when the reply
  // is delayed or held.
  socket->setProperty("gcAnswered", true);
  socket->setProperty("gcRequest", QVariant());
  const QList<QByteArray> first = request.left(request.indexOf("\r\n")).split(' ');
  const QByteArray method = first.value(0);
  QByteArray target = first.value(1);
  // The query is dropped, so "/weather/KOUN.zip?x=1" is served as "/weather/KOUN.zip".
  if (const qsizetype query = target.indexOf('?'); query >= 0) target.truncate(query);
  const QString path = QString::fromLatin1(target);
  // Every request whose header is complete is recorded, bad ones included.
  requests_ << path;
  // The request line must be exactly three words and the target must begin with '/'.
  if (first.size() != 3 || !target.startsWith('/')) {
    Write(socket, method, path, {400, "text/html", "<html><body>Bad Request</body></html>", {}});
    return;
  }
  if (method != "GET" && method != "HEAD") {
    Write(socket, method, path, {405, "text/html", "<html><body>Method Not Allowed</body></html>", {}});
    return;
  }
  const auto found = faults_.constFind(path);
  if (found == faults_.cend()) {
    Reply(socket, method, path, Answer::Normal);
    return;
  }
  const Fault fault = found.value();
  // A one-shot fault is removed before it plays, so the next request to the path gets the normal
  // answer.
  if (faultOnce_.remove(path)) faults_.remove(path);
  std::visit(
      [&](const auto& kind) {
        using Kind = std::decay_t<decltype(kind)>;
        if constexpr (std::is_same_v<Kind, Slow>) {
          // The guard makes a delay that outlives a closed connection do nothing. The socket is
          // also the timer's context, so its deletion cancels the call.
          QPointer<QTcpSocket> guarded(socket);
          QTimer::singleShot(kind.ms, socket, [this, guarded, method, path] {
            if (guarded) Reply(guarded, method, path, Answer::Normal);
          });
        } else if constexpr (std::is_same_v<Kind, Hold>) {
          // Nothing is sent. Release answers the request and Cut closes it.
          held_.append({path, method, QPointer<QTcpSocket>(socket), nullptr});
        } else if constexpr (std::is_same_v<Kind, Drop>) {
          Log(QStringLiteral("%1 %2 dropped").arg(QString::fromLatin1(method), path));
          // Closes without any response at all.
          socket->disconnectFromHost();
        } else if constexpr (std::is_same_v<Kind, NotFound>) {
          Reply(socket, method, path, Answer::NotFound);
        } else if constexpr (std::is_same_v<Kind, ErrorPage>) {
          Reply(socket, method, path, Answer::ErrorPage);
        } else if constexpr (std::is_same_v<Kind, ShortBody>) {
          Reply(socket, method, path, Answer::ShortBody);
        } else if constexpr (std::is_same_v<Kind, Corrupt>) {
          Reply(socket, method, path, Answer::Corrupt);
        } else if constexpr (std::is_same_v<Kind, ServerError>) {
          Write(socket, method, path, {kind.status, "text/html", kErrorPage, {}});
        } else if constexpr (std::is_same_v<Kind, Redirect>) {
          const QByteArray page = "<html><body>Moved</body></html>";
          // Written here rather than through Write, so the redirect carries a Location and never a
          // Last-Modified.
          socket->write("HTTP/1.1 302 Found\r\nLocation: " + kind.location.toLatin1() +
                        "\r\nContent-Type: text/html\r\nContent-Length: " + QByteArray::number(page.size()) +
                        "\r\nConnection: close\r\n\r\n" + (method == "HEAD" ? QByteArray() : page));
          socket->disconnectFromHost();
          Log(QStringLiteral("%1 %2 302 to %3").arg(QString::fromLatin1(method), path, kind.location));
        } else if constexpr (std::is_same_v<Kind, Oversize>) {
          const Response response = Resolve(path);
          // Claims 1 073 741 824 bytes (2^30) but sends at most the first 1024 bytes of the body
          // before closing.
          socket->write(
              "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + ReasonPhrase(response.status) +
              "\r\nContent-Type: " + response.contentType + "\r\nContent-Length: 1073741824" +
              (response.lastModified.isEmpty() ? QByteArray() : "\r\nLast-Modified: " + response.lastModified) +
              "\r\nConnection: close\r\n\r\n" + (method == "HEAD" ? QByteArray() : response.body.left(1024)));
          socket->disconnectFromHost();
          Log(QStringLiteral("%1 %2 oversize").arg(QString::fromLatin1(method), path));
        } else if constexpr (std::is_same_v<Kind, Reset>) {
          const Response response = Resolve(path);
          // The header announces the full body, then a quarter of it is sent and abort resets the
          // connection instead of closing it.
          socket->write(Header(response) +
                        (method == "HEAD" ? QByteArray() : response.body.left(response.body.size() / 4)));
          socket->flush();
          socket->abort();
          Log(QStringLiteral("%1 %2 reset").arg(QString::fromLatin1(method), path));
        } else if constexpr (std::is_same_v<Kind, NotZip>) {
          // Status 200 with a zip type, but a body of plain text.
          Write(socket, method, path,
                {200, "application/zip", "This is no zip archive: the server sent something else.\r\n",
                 "Thu, 01 Jan 2015 00:00:00 GMT"});
        } else if constexpr (std::is_same_v<Kind, Empty>) {
          Write(socket, method, path, {200, "application/zip", QByteArray(), "Thu, 01 Jan 2015 00:00:00 GMT"});
        } else if constexpr (std::is_same_v<Kind, Drip>) {
          const Response response = Resolve(path);
          socket->write(Header(response));
          // Shared between the timer's lambda and the held_ entry, so Release can send the rest of
          // the body even after the timer stops.
          auto drip = std::make_shared<Dripping>();
          drip->body = method == "HEAD" ? QByteArray() : response.body;
          drip->timer = new QTimer(socket);
          QObject::connect(drip->timer, &QTimer::timeout, socket, [socket, drip] {
            // One byte per tick. A HEAD body is empty, so the first tick closes the connection.
            if (drip->sent < drip->body.size()) socket->write(drip->body.mid(drip->sent++, 1));
            if (drip->sent < drip->body.size()) return;
            drip->timer->stop();
            socket->disconnectFromHost();
          });
          // The interval is at least 1 ms, whatever the fault asks.
          drip->timer->start(std::max(1, kind.everyMs));
          held_.append({path, method, QPointer<QTcpSocket>(socket), drip});
          Log(QStringLiteral("%1 %2 dripping").arg(QString::fromLatin1(method), path));
        }
      },
      fault);
}

void ProductServer::Release(const QString& path) {
  // The copy is walked after held_ has been pruned of the path, so every request for it is
  // finished once.
  const QList<HeldRequest> held = held_;
  held_.erase(std::remove_if(held_.begin(), held_.end(), [&](const HeldRequest& h) { return h.path == path; }),
              held_.end());
  for (const HeldRequest& request : held) {
    // A request whose socket has already gone is skipped.
    if (request.path != path || !request.socket) continue;
    if (!request.drip) {
      Reply(request.socket, request.method, path, Answer::Normal);
      continue;
    }
    Dripping& drip = *request.drip;
    if (drip.timer) drip.timer->stop();
    // A dripping response gets the rest of its body at once. Its header went out when it started.
    request.socket->write(drip.body.mid(drip.sent));
    drip.sent = drip.body.size();
    request.socket->disconnectFromHost();
  }
}

// Closes each held request for the path without sending anything more. A drip has already sent its
// header and some of its body.
void ProductServer::Cut(const QString& path) {
  const QList<HeldRequest> held = held_;
  held_.erase(std::remove_if(held_.begin(), held_.end(), [&](const HeldRequest& h) { return h.path == path; }),
              held_.end());
  for (const HeldRequest& request : held) {
    if (request.path != path || !request.socket) continue;
    if (request.drip && request.drip->timer) request.drip->timer->stop();
    request.socket->disconnectFromHost();
    Log(QStringLiteral("%1 %2 cut").arg(QString::fromLatin1(request.method), path));
  }
}

int ProductServer::Held() const {
  // Counts only entries whose socket still exists. Entries for closed sockets stay in held_ until
  // Release or Cut for their path.
  return int(std::count_if(held_.cbegin(), held_.cend(), [](const HeldRequest& h) { return !h.socket.isNull(); }));
}

// A one-member archive stamped with the current time.
QByteArray ProductServer::ZipOf(const QString& memberName, const QByteArray& bytes) {
  QMap<QString, QByteArray> members;
  members.insert(memberName, bytes);
  return Zip(members, QDateTime::currentDateTimeUtc());
}

void ProductServer::Reply(QTcpSocket* socket, const QByteArray& method, const QString& path, Answer answer) {
  auto script = scripts_.find(path);
  // Scripted answers for the path are used one per normal request, in order. Fault answers never
  // use them up, and scripted answers carry no Last-Modified.
  if (answer == Answer::Normal && script != scripts_.end() && !script->isEmpty()) {
    const Scripted next = script->takeFirst();
    Write(socket, method, path, {next.status, next.contentType, next.body, {}});
    return;
  }
  Response response;
  switch (answer) {
    case Answer::NotFound:
      response = {404, "text/html", kNotFoundPage, {}};
      break;
    case Answer::ErrorPage:
      response = {200, "text/html", kErrorPage, {}};
      break;
    case Answer::Corrupt:
      response = Resolve(path);
      // From a quarter of the body onward, every byte is overwritten with 0xA5. The length is
      // kept, so the header still matches the body.
      for (qsizetype i = response.body.size() / 4; i < response.body.size(); ++i) response.body[i] = char(0xA5);
      break;
    case Answer::Normal:
    case Answer::ShortBody:
      response = Resolve(path);
      break;
  }
  // For ShortBody the header announces the full length, but Write sends only half the body.
  Write(socket, method, path, response, answer == Answer::ShortBody);
}

// Checks in order: clock, version, map data, bundle zips under /weather/, then pictures,
// documents, the status message and products in /ingest_files/ or /weather/. Anything else is 404.
ProductServer::Response ProductServer::Resolve(const QString& path) {
  const Response notFound{404, "text/html", kNotFoundPage, {}};
  if (path == QLatin1String(kClockPath)) {
    // The server's clock is offset by the configured minutes, e.g. 30 gives the current UTC time
    // plus half an hour.
    const QDateTime clock = QDateTime::currentDateTimeUtc().addSecs(qint64(clockOffsetMinutes_) * 60);
    return {200,
            "text/plain",
            "DATETIME\r\n" + clock.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toLatin1() + "\r\n",
            {}};
  }
  if (path == QLatin1String(kVersionPath))
    return {
        200, "text/plain", QByteArray::number(kVersionMajor) + '.' + QByteArray::number(kVersionMinor) + "\r\n", {}};
  if (path == QLatin1String(kMapDataPath)) {
    const Generated& data = BuiltMapData();
    return {200, "text/plain", data.bytes, Rfc1123(data.lastModified)};
  }
  static const QString weather = QStringLiteral("/weather/");
  if (path.startsWith(weather) && path.endsWith(QStringLiteral(".zip"))) {
    // "/weather/KOUN.zip" gives the office "KOUN".
    const QString office = path.mid(weather.size(), path.size() - weather.size() - 4);
    if (!ServesBundle(office)) return notFound;
    const Bundle& bundle = Built(office);
    return {200, "application/zip", bundle.zip, Rfc1123(bundle.lastModified)};
  }
  static const QString ingest = QStringLiteral("/ingest_files/");
  for (const QString& folder : {ingest, weather}) {
    if (!path.startsWith(folder)) continue;
    const QString file = path.mid(folder.size());
    if (pictures_.contains(file)) {
      // The type comes from the extension: gif, png, and jpeg for anything else.
      const QString ext = file.section(QLatin1Char('.'), -1).toLower();
      const QByteArray type = ext == QLatin1String("gif")   ? "image/gif"
                              : ext == QLatin1String("png") ? "image/png"
                                                            : "image/jpeg";
      return {200, type, pictures_.value(file), {}};
    }
    // Only names ending in upper-case ".TXT" are texts. "/ingest_files/TOROUNOK.TXT" gives the
    // name "TOROUNOK".
    if (!path.endsWith(QStringLiteral(".TXT"))) continue;
    const QString name = path.mid(folder.size(), path.size() - folder.size() - 4);
    // Documents come before the status message and products, so a document named GCSTATUS takes
    // the built-in one's place.
    if (documents_.contains(name)) return {200, "text/plain", documents_.value(name), {}};
    if (name == QStringLiteral("GCSTATUS"))
      return {200, "text/plain", StatusMessage(QDateTime::currentDateTimeUtc()), {}};
    if (!officeOf_.contains(name)) return notFound;
    return {200, "text/plain", MemberBytes(name), {}};
  }
  return notFound;
}

QByteArray ProductServer::Header(const Response& response) const {
  // Content-Length is always the full body, even when Write sends half and HEAD sends none.
  QByteArray header = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + ReasonPhrase(response.status) +
                      "\r\nContent-Type: " + response.contentType +
                      "\r\nContent-Length: " + QByteArray::number(response.body.size());
  // omitLastModified_ drops the Last-Modified line from every response that goes through Header.
  if (!response.lastModified.isEmpty() && !omitLastModified_) header += "\r\nLast-Modified: " + response.lastModified;
  if (response.status == 405) header += "\r\nAllow: GET, HEAD";
  return header + "\r\nConnection: close\r\n\r\n";
}

// A HEAD request gets the headers alone. The log line reads like "GET /weather/KOUN.zip 200 1234",
// with " (short)" added for a half body.
void ProductServer::Write(QTcpSocket* socket, const QByteArray& method, const QString& path, const Response& response,
                          bool shortBody) {
  const bool head = method == "HEAD";
  socket->write(Header(response));
  qsizetype sent = 0;
  if (!head) {
    sent = shortBody ? response.body.size() / 2 : response.body.size();
    socket->write(response.body.constData(), sent);
  }
  // Every answer closes the connection, as its Connection: close header says.
  socket->disconnectFromHost();
  Log(QStringLiteral("%1 %2 %3 %4%5")
          .arg(QString::fromLatin1(method), path)
          .arg(response.status)
          .arg(sent)
          .arg(shortBody ? QStringLiteral(" (short)") : QString()));
}

void ProductServer::Log(const QString& line) const {
  // Without a log callback the line is dropped.
  if (log_) log_(line);
}

}  // namespace testing_support

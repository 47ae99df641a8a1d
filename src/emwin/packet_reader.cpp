/*
 * Reads EMWIN packets from a serial port and hands the valid blocks to the product store.
 * OnReceive hunts for a sync. ProcessData waits until a batch's worth of bytes is waiting and
 * reads them all, and ProcessBatch cuts them into 1116-byte packets from the sync on, carrying the
 * bytes after the last whole packet into the next batch. Examine parses each packet's header
 * fields in order, and a failed check counts the packet bad and may set the status. Every thousand
 * packets a line of counts is appended to a dated statistics file.
 */
#include "packet_reader.h"

#include <cmath>

#include "platform/clock.h"
#include "platform/file_roads.h"
#include "platform/program_folder.h"
#include "shell/log.h"
#include "shell/program_settings.h"
#include "shell/program_state.h"

namespace {

constexpr int kPacket = 1116;
const QByteArray kSync("\0/PF", 4);

// A decimal number between the keys, trimmed; nullopt when it is none.
std::optional<long long> Number(const QByteArray& text) {
  const QByteArray t = text.trimmed();
  if (t.isEmpty()) return std::nullopt;
  bool ok = false;
  const long long value = t.toLongLong(&ok);
  if (!ok) return std::nullopt;
  return value;
}

}  // namespace

// At least six characters, each a space, a character from '.' to ':' (point, slash, digits, colon)
// or a letter.
bool FileCheck(const QByteArray& text) {
  if (text.size() < 6) return false;
  for (char c : text) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (!(u == 32 || (u >= 46 && u <= 58) || (u >= 65 && u <= 90) || (u >= 97 && u <= 122))) return false;
  }
  return true;
}

// Letters and digits with at most one point, never first or last: "A.TXT" passes, while ".TXT",
// "A.", "A.B.C" and "" fail.
bool SafeFileName(const QByteArray& name) {
  int points = 0;
  for (qsizetype i = 0; i < name.size(); ++i) {
    const char c = name[i];
    if (c == '.') {
      if (i == 0 || i == name.size() - 1 || ++points > 1) return false;
      continue;
    }
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
  }
  return !name.isEmpty();
}

PacketReader::PacketReader(ReaderView* view) : view_(view), store_(this) {}

void PacketReader::Status(const QString& text) {
  statusText_ = text;
  if (view_) view_->UpdateStatus(1.0, text);
}

// The oldest entry is trimmed before the new one is added.
void PacketReader::ProductStored(const QString& name) {
  if (!view_) return;
  // The list keeps 100 entries and the newest: the products of a batch are
  // reported together, at its end.
  if (view_->RecentCount() > 100) view_->RemoveRecentAt(100);
  view_->ProductStored(name);
}

// The hunted bytes are dropped, so a new run hunts again.
void PacketReader::Start() { receiveBuffer_.clear(); }

void PacketReader::ResetCounters() { totalBlocks_ = badBlocks_ = periodBlocks_ = periodBad_ = 0; }

// Rounded to the nearest integer: total 3 and bad 1 give 66.67, shown as "67%". A total of 0 gives
// "0%".
QString PacketReader::PercentGood(double total, double bad) {
  if (total <= 0) return QStringLiteral("0%");
  return QString::number(static_cast<long long>(std::nearbyint(100.0 * (total - bad) / total))) + QLatin1Char('%');
}

// One file per local day, named month, day and year followed by "log.txt", in the program folder.
QString PacketReader::StatisticsFile() {
  const QDateTime local = platform::clock().nowLocal();
  return platform::programPath(local.toString(QStringLiteral("MMddyyyy")) + QStringLiteral("log.txt"));
}

void PacketReader::ShowCounters() {
  if (view_)
    view_->ShowCounters(QString::number(static_cast<long long>(totalBlocks_)),
                        QString::number(static_cast<long long>(badBlocks_)), PercentGood(totalBlocks_, badBlocks_));
}

// Until a sync is in the buffer, a call with at least 8 bytes waiting replaces the buffer with
// what it reads. Once a sync is in the buffer, each call goes to ProcessData, and processing_
// keeps the calls from overlapping.
void PacketReader::OnReceive(PacketPort& port, bool primary) {
  (void)primary;
  if (port.IsOpen() && !receiveBuffer_.contains(kSync)) {
    // Hunting: the bytes read are only searched for a sync.
    if (port.BytesWaiting() >= 8) receiveBuffer_ = port.ReadAll();
    return;
  }
  if (!port.IsOpen()) {
    SwitchDataSource(DataSource::EmwinReceiver);
    LogVerbose(QStringLiteral("COM"), QStringLiteral("Verbose Logging COMM PORT CLOSED"));
  }
  if (!processing_) ProcessData(port);
}

// Any call, even with too few bytes waiting, resets the silence count and calls BatchTaken. Below
// 1130 bytes only progress shows: 565 waiting shows 0.5.
void PacketReader::ProcessData(PacketPort& port) {
  processing_ = true;
  silentMinutes_ = 0;
  SwitchDataSource(DataSource::EmwinReceiver);
  if (totalBlocks_ > 0) ShowCounters();
  if (view_) view_->BatchTaken();
  const int waiting = port.BytesWaiting();
  if (waiting < 1130) {
    if (view_) view_->UpdateStatus(waiting / 1130.0, statusText_);
    processing_ = false;
    return;
  }
  if (view_) view_->UpdateStatus(1.0, statusText_);
  receiveBuffer_ = port.ReadAll();
  ProcessBatch(receiveBuffer_);
  processing_ = false;
}

// Example: a 2500-byte batch with its sync at 100. The carried tail plus bytes 0 to 99 are
// examined first, then packets at 100 and 1216, and bytes 2332 to 2499 (168) carry over.
void PacketReader::ProcessBatch(const QByteArray& batch) {
  const qsizetype sync = batch.indexOf(kSync);
  if (sync < 0) return;
  // The products the batch completes are stored together at its end.
  struct Batch {
    // EndBatch runs on every exit from this method, so the store's batch is always closed.
    ProductStore& store;
    explicit Batch(ProductStore& s) : store(s) { store.BeginBatch(); }
    ~Batch() { store.EndBatch(); }
  } storing(store_);
  Examine(carriedTail_ + batch.left(sync));
  // The packets from the sync on, 1116 bytes each; after a bad one the cut
  // goes on from the next sync, so one bad byte costs one packet.
  qsizetype at = sync;
  while (batch.size() - at >= kPacket) {
    if (Examine(batch.mid(at, kPacket))) {
      at += kPacket;
      continue;
    }
    // After a bad packet the cut restarts at the next sync after its start. With none left, the
    // rest is dropped and no tail is carried.
    const qsizetype next = batch.indexOf(kSync, at + 1);
    if (next < 0) {
      at = batch.size();
      break;
    }
    at = next;
  }
  carriedTail_ = batch.mid(at);
}

// An empty message keeps the previous status text. Every bad piece counts in both the period and
// total counters.
void PacketReader::Bad(const QString& message) {
  if (!message.isEmpty()) {
    statusText_ = message;
    if (view_) view_->UpdateStatus(1.0, message);
  }
  SwitchDataSource(DataSource::EmwinReceiver);
  periodBad_ += 1;
  badBlocks_ += 1;
}

// Every piece counts as a block first. The header runs /PF name, /PN part, /PT total, /CS
// checksum, /FD date, then CR LF, then the data.
bool PacketReader::Examine(const QByteArray& piece) {
  periodBlocks_ += 1;
  totalBlocks_ += 1;
  if (periodBlocks_ >= 1000) {
    const QDateTime local = platform::clock().nowLocal();
    const QString line = local.toString(QStringLiteral("hh:mm AP")) + QStringLiteral(" --- Number of Blocks: ") +
                         QString::number(static_cast<long long>(periodBlocks_)) + QStringLiteral("  Number Bad: ") +
                         QString::number(static_cast<long long>(periodBad_)) + QStringLiteral("  Percent Good: ") +
                         PercentGood(periodBlocks_, periodBad_);
    // Appended as a log is (its history kept, never written through a
    // link); what is no file in its place is left and said once.
    QString why;
    if (!platform::appendToLog(StatisticsFile(), line.toLatin1() + "\r\n", &why))
      LogEventOnce(QStringLiteral("EMWINIngest"), 75,
                   QStringLiteral("The EMWIN block statistics are not kept: ") + why);
    periodBlocks_ = periodBad_ = 0;
  }
  if (view_ && view_->RecentCount() > 100) view_->RemoveRecentAt(100);

  const qsizetype pf = piece.indexOf("/PF"), pn = piece.indexOf("/PN"), pt = piece.indexOf("/PT"),
                  cs = piece.indexOf("/CS"), fd = piece.indexOf("/FD");
  // Each failed check returns false through the comma expression, after Bad has counted the piece.
  if (pf < 0 || pn < 0 || pt < 0 || cs < 0 || fd < 0) return Bad(QString()), false;
  const QString badName = QStringLiteral("Bad Filename in data block");
  if (pf > pn) return Bad(badName), false;
  const QByteArray rawName = piece.mid(pf + 3, pn - pf - 3).trimmed();
  // A name becomes a path: letters and digits with one inner point only.
  if (!FileCheck(rawName) || !SafeFileName(rawName)) return Bad(badName), false;
  QString name = QString::fromLatin1(rawName).toUpper();
  // A name with GPH gets ".GPH" added and must then be 10 or 12 characters long.
  if (name.contains(QLatin1String("GPH"))) name += QStringLiteral(".GPH");
  bool known = false;
  for (const char* kind : {".ZIS", ".TXT", ".ZIP", ".ZAP", ".ZZZ", ".GIF", ".JPG", ".HTM", ".GPH", ".ASC"})
    if (name.contains(QLatin1String(kind))) known = true;
  if (!known || (name.contains(QLatin1String("GPH")) && name.size() != 10 && name.size() != 12))
    return Bad(QStringLiteral("Bad Filename in ") + name), false;
  // Positions count from 1 as the headers do.
  if (pt + 1 > 100 || pn > pt) return Bad(QString()), false;
  const QByteArray partText = piece.mid(pn + 3, pt - pn - 3).trimmed();
  const auto part = Number(partText);
  if (!part) return Bad(QString()), false;
  const QString badPacketCs = QStringLiteral("Bad Checksum (Data Packet) in ") + name;
  if (cs + 1 > 100 || pt > cs) return Bad(badPacketCs), false;
  const QByteArray totalText = piece.mid(pt + 3, cs - pt - 3).trimmed();
  const auto total = Number(totalText);
  if (!total) return Bad(QString()), false;
  if (cs > fd) return Bad(badPacketCs), false;
  // When /FD starts within the first 100 bytes the checksum runs to it. Otherwise it runs to the
  // next '/' after /CS, or to the end.
  const qsizetype csEnd = fd + 1 <= 100 ? fd : piece.indexOf('/', cs + 3);
  const QByteArray checksumText = piece.mid(cs + 3, (csEnd < 0 ? piece.size() : csEnd) - cs - 3).trimmed();
  const QString badChecksum =
      QStringLiteral("Bad Checksum in ") + name +
      QStringLiteral("  Part %1 of %2").arg(QString::fromLatin1(partText), QString::fromLatin1(totalText));
  const auto checksum = Number(checksumText);
  // The checksum must be a number of 2 to 6 characters.
  if (!checksum || checksumText.size() < 2 || checksumText.size() > 6) return Bad(badChecksum), false;
  const qsizetype crlf = piece.indexOf("\r\n");
  if (crlf < 0) return Bad(QString()), false;
  const QString badPacket = QStringLiteral("Bad Data Packet in ") + name;
  if (fd > crlf) return Bad(badPacket), false;
  const QByteArray date = piece.mid(fd + 3, crlf - fd - 3).trimmed();
  if (!FileCheck(date)) return Bad(badPacket), false;
  // A part outside 1 .. total is no part of a file.
  if (*part < 1 || *total < 1 || *part > *total || *total > 32767) return Bad(badPacket), false;

  // Up to 1024 data bytes after CR LF, fewer when the piece is shorter.
  QByteArray block = piece.mid(crlf + 2, 1024);
  const bool text = name.contains(QLatin1String(".TXT")) || name.contains(QLatin1String(".HTM"));
  // .TXT, .HTM, .ZAP and .ZIS go to the text folder; everything else goes to the graphics folder.
  QString folder = Options().emwinGraphicsDir;
  if (text || name.contains(QLatin1String(".ZAP")) || name.contains(QLatin1String(".ZIS")))
    folder = Options().emwinTextDir;
  if (!folder.endsWith(QLatin1Char('/')) && !folder.endsWith(QLatin1Char('\\'))) folder += QLatin1Char('/');
  if (view_)
    view_->ShowBlock(text ? QString::fromLatin1(block).trimmed()
                          : QStringLiteral("Graphical or compressed file. Cannot be displayed."));
  // The checksum is the plain sum of the unsigned bytes: "AB" gives 65 + 66 = 131.
  long long sum = 0;
  for (char c : block) sum += static_cast<unsigned char>(c);
  if (sum != *checksum) return Bad(badChecksum), false;
  // The store takes the NUL bytes out of text (a text product sent as a zip keeps them).
  store_.FileStore(block, name, QString::fromLatin1(date), int(*part), int(*total), folder);
  return true;
}

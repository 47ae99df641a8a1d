#include "rapidcast_summary.h"

#include <QFileInfo>
#include <QLocale>
#include <array>
#include <cstdio>
#include <optional>

#include "platform/clock.h"
#include "platform/file_roads.h"
#include "platform/message_box.h"
#include "platform/program_folder.h"
#include "shell/log.h"
#include "shell/system_routines.h"
#include "warnings/time_stamps.h"

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// Windows-1252 at 0x80-0x9F; the unassigned bytes keep the C1 character of their value.
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

char EncodeChar(char16_t c) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return char(c);
  for (int i = 0; i < int(kHighControls.size()); ++i)
    if (kHighControls[i] == c) return char(0x80 + i);
  return '?';
}

bool Has(const QString& text, const char* word) { return text.contains(QLatin1String(word)); }

// The expiry text on one line: line breaks out, blanks trimmed, each pair
// of blanks made one in a single pass (four blanks become two).
QString ExpiryOnOneLine(const QString& englishExpire) {
  QString e = englishExpire;
  e.remove(kCrLf);
  e = TrimBlanks(e);
  e.replace(QStringLiteral("  "), QStringLiteral(" "));
  return e;
}

bool TakenCondensed(const QString& type) {
  const bool kind = Has(type, "Advisory") || Has(type, "Warning") || Has(type, "Watch") ||
                    Has(type, "Significant Weather") ||
                    (Has(type, "Emergency") && !Has(type, "Special Weather Statement"));
  return kind && !Has(type, "Expiration") && !Has(type, "Cancellation");
}

bool TakenFull(const QString& type) {
  const bool kind = Has(type, "Alert") || Has(type, "Statement") || Has(type, "Hazardous Weather Outlook") ||
                    Has(type, "Advisory") || Has(type, "Warning") || Has(type, "Watch") || Has(type, "Emergency");
  return kind && !Has(type, "Expiration") && !Has(type, "Cancellation");
}

// The storm kinds whose sentences name counties or parishes with their expiry.
bool StormKind(const QString& type) {
  return Has(type, "Severe Thunderstorm Watch") || Has(type, "Tornado Watch") || Has(type, "Flash Flood Warning") ||
         Has(type, "Severe Thunderstorm Warning") || Has(type, "Tornado Warning");
}

// "counties", "parishes" or "counties and parishes" (with noun "areas": the same).
QString PlaceWords(const WarningRow& row, const QString& noun) {
  if (!Has(row.State, "LA")) return noun;
  if (row.State.size() > 4) return noun + QStringLiteral(" and parishes");
  return QStringLiteral("parishes");
}

// Takes the action suffixes out of the whole body built so far, the blank
// before each staying ("Tornado Watch - Extension remains" becomes
// "Tornado Watch  remains").
void CleanActionSuffixes(QString& body) {
  for (const char* suffix : {"- Update", "- Cancellation", "- Expiration", "- Expansion", "- Extension"})
    body.remove(QLatin1String(suffix));
}

QString CurrentDateText() {
  return QLocale::c().toString(platform::clock().nowLocal().date(), QStringLiteral("MMM d, yyyy"));
}

// T: the local clock as a stamp, through UTC, shown as local time.
QString CurrentTimeText() { return FormatStampLocal(StampText(LocalStampToUtc(LocalClockStampText())), true); }

// "9:05 PM", or "2105 Z" on a computer that keeps UTC.
QString LastUpdatedTime() {
  const QTime now = platform::clock().nowLocal().time();
  if (GetTimeZone() == 0)
    return QStringLiteral("%1%2 Z").arg(now.hour(), 2, 10, QLatin1Char('0')).arg(now.minute(), 2, 10, QLatin1Char('0'));
  const int hour = now.hour() % 12 == 0 ? 12 : now.hour() % 12;
  return QStringLiteral("%1:%2 %3")
      .arg(hour)
      .arg(now.minute(), 2, 10, QLatin1Char('0'))
      .arg(now.hour() < 12 ? QStringLiteral("AM") : QStringLiteral("PM"));
}

// A product's file read whole; what is no plain file (a named pipe, a
// device) is not read.
QByteArray ReadProductFile(const QString& path) {
  platform::ReadFailure failure = platform::ReadFailure::None;
  std::optional<QByteArray> bytes = platform::readWholeFile(path, platform::kReadCap, &failure);
  if (bytes) return *std::move(bytes);
  if (failure == platform::ReadFailure::Missing) throw RapidcastFault{kFileNotFound, QStringLiteral("File not found")};
  throw RapidcastFault{kPathFileAccess, QStringLiteral("Path/File access error")};
}

void WriteWhole(const QString& path, const QByteArray& bytes) {
  QString why;
  if (!platform::replaceFileAtomically(path, bytes, &why)) {
    if (platform::saysDiskFull(why)) throw RapidcastFault{kDiskFull, QStringLiteral("Disk full")};
    throw RapidcastFault{kPathFileAccess, QStringLiteral("Path/File access error")};
  }
}

// The local-folder delivery; the result words go to panel 1.
QString CopyToLocalFolder(const QString& localDir) {
  const QString cannot = QStringLiteral("Error: Cannot Create Summary Message.");
  // The run may come from the main timer: its messages do not wait for their close.
  if (!QFileInfo(localDir).isDir()) {
    platform::showMessageModeless(QStringLiteral("Rapidcast is trying to save to a directory that doesn't exist. "
                                                 "Please create it or choose another location."),
                                  QStringLiteral("Galecrest Error"), platform::MsgIcon::Critical);
    return cannot;
  }
  // The same folder by any spelling or link would be a copy onto itself.
  const QString canonical = QFileInfo(localDir).canonicalFilePath();
  if (canonical.isEmpty() || canonical == QFileInfo(platform::programFolder()).canonicalFilePath()) {
    platform::showMessageModeless(QStringLiteral("You need to choose a different store directory than your Galecrest "
                                                 "directory for the Rapidcast Java Crawler"),
                                  QStringLiteral("Galecrest"), platform::MsgIcon::NoIcon);
    return cannot;
  }
  const std::optional<QByteArray> bytes = platform::readWholeFile(SummaryFile());
  if (!bytes) throw RapidcastFault{kPathFileAccess, QStringLiteral("Path/File access error")};
  WriteWhole(localDir + QStringLiteral("summary.txt"), *bytes);
  return QStringLiteral("Done!");
}

}  // namespace

QByteArray ToWindows1252(const QString& text) {
  QByteArray out;
  out.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
      out += '?';  // one character outside the code page
      ++i;
      continue;
    }
    out += EncodeChar(c.unicode());
  }
  return out;
}

QString FromWindows1252(const QByteArray& bytes) {
  QString out;
  out.reserve(bytes.size());
  for (const char b : bytes) {
    const auto u = static_cast<unsigned char>(b);
    out += (u >= 0x80 && u < 0xA0) ? QChar(kHighControls[u - 0x80]) : QChar(u);
  }
  return out;
}

QString SummaryFile() { return platform::programPath(QStringLiteral("summary.txt")); }
QString RapidcastLogFile() { return platform::programPath(QStringLiteral("rapidcast.log")); }

bool AppendRapidcastLog(const QString& text) {
  // Appended as a log is, with the cap of the program's logs (past it the
  // last entries are kept): a link in its place is never written through,
  // its history carried over into a file of the folder's own; a named pipe
  // or a device is not written, and the entry is said on stderr then, and
  // in the program's log once.
  QString why;
  if (platform::appendToLog(RapidcastLogFile(), ToWindows1252(text), &why)) return true;
  std::fprintf(stderr, "Galecrest: the Rapidcast log cannot be written (%s); entry: %s\n", qPrintable(why),
               qPrintable(QString(text).remove(kCrLf)));
  LogEventOnce(QStringLiteral("Rapidcast"), 75, QStringLiteral("The Rapidcast log is not kept: ") + why);
  return false;
}

QString ProductTextForSummary(const QByteArray& bytes) {
  const QString text = FromWindows1252(bytes);
  QString out;
  out.reserve(text.size() + text.size() / 20);
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (c == QLatin1Char('\r')) {
      while (i + 1 < text.size() && text[i + 1] == QLatin1Char('\r')) ++i;
      if (i + 1 < text.size() && text[i + 1] == QLatin1Char('\n')) ++i;
      out += kCrLf;
    } else if (c == QLatin1Char('\n')) {
      out += kCrLf;
    } else if (c.unicode() < 0x20 && c != QLatin1Char('\t')) {
      continue;
    } else {
      out += c;
    }
  }
  return out;
}

QString CondensedSentence(const WarningRow& row) {
  const QString& type = row.WarningType;
  if (!TakenCondensed(type)) return {};
  const QString e = ExpiryOnOneLine(row.EnglishExpire);
  const bool severalAreas = row.Area.contains(QLatin1Char(','));
  const bool louisiana = Has(row.State, "LA");
  const QString a = QStringLiteral("A ") + type;  // the kind as listed, its action suffix included
  if (StormKind(type)) {
    if (severalAreas)
      return a + QStringLiteral(" remains in effect until ") + e + QStringLiteral(" for the following ") +
             PlaceWords(row, QStringLiteral("counties")) + QStringLiteral("...") + row.Area + QStringLiteral("..") +
             kCrLf;
    QString area = row.Area;
    area.remove(QLatin1Char('.'));
    return a + QStringLiteral(" remains in effect until ") + e + QStringLiteral(" for ") + area +
           (louisiana ? QStringLiteral(" Parish") : QStringLiteral(" County")) + QStringLiteral("...") + kCrLf;
  }
  if (Has(type, "Coastal") || Has(type, "Marine"))
    return a + QStringLiteral(" remains in effect until ") + e +
           QStringLiteral(" for the following coastal or marine locations...") + row.Area + QStringLiteral("..") +
           kCrLf;
  if (severalAreas)
    return a + QStringLiteral(" remains in effect through ") + e + QStringLiteral(" for the following ") +
           PlaceWords(row, QStringLiteral("areas")) + QStringLiteral("...") + row.Area + QStringLiteral("..") + kCrLf;
  // One area: its name as listed, with its closing point, and "..".  In
  // Louisiana the parish's name is followed by " Parish" and the sentence's
  // own point ("for Caddo Parish.", not "for Caddo. Parish..").
  if (!louisiana) return a + QStringLiteral(" remains in effect for ") + row.Area + QStringLiteral("..") + kCrLf;
  QString area = row.Area;
  if (area.endsWith(QLatin1Char('.'))) area.chop(1);
  return a + QStringLiteral(" remains in effect for ") + area + QStringLiteral(" Parish.") + kCrLf;
}

QString BuildSummary(const WarningList& rows, const RapidcastOptions& options) {
  const QString t = CurrentTimeText();
  const QString d = CurrentDateText();
  if (rows.empty())
    return QStringLiteral("  ") + d + QLatin1Char(' ') + t + QLatin1Char(' ') + options.lead + options.noWarnings +
           options.closing;

  QString body;
  if (options.condensed) {
    const QString heading = QStringLiteral("  ") + d + QLatin1Char(' ') + t + QStringLiteral("  ");
    for (const WarningRow& row : rows) {
      const QString sentence = CondensedSentence(row);
      if (sentence.isEmpty()) continue;
      body += sentence;
      // A storm kind's sentence for several areas cleans the body so far;
      // the sentences after it keep their suffixes unless another follows.
      if (StormKind(row.WarningType) && row.Area.contains(QLatin1Char(','))) CleanActionSuffixes(body);
    }
    return heading + QLatin1Char(' ') + options.lead + (body.isEmpty() ? options.noWarnings : body) + options.closing;
  }

  const QString heading = d + QLatin1Char(' ') + t + QStringLiteral("  ");
  for (const WarningRow& row : rows) {
    if (!TakenFull(row.WarningType)) continue;
    body += ProductTextForSummary(ReadProductFile(row.Filename)) + kCrLf + kCrLf;
  }
  return heading + options.lead + kCrLf + kCrLf + (body.isEmpty() ? options.noWarnings : body) + options.closing;
}

QCoro::Task<> RapidcastSummary::GenSum(WarningList rows) {
  RapidcastView& view = view_;
  view.EnableGenerate(false);
  std::optional<RapidcastFault> fault;
  try {
    const RapidcastOptions options = view.Options();
    view.SetStatusText(1, QStringLiteral("Creating Summary Message..."));
    const QString summary = BuildSummary(rows, options);
    WriteWhole(SummaryFile(), ToWindows1252(summary + kCrLf));
    view.SetScrollText(QString(summary).replace(kCrLf, QStringLiteral("  ")));

    if (!QFileInfo::exists(SummaryFile())) {
      view.SetStatusText(1, QStringLiteral("Could not find summary file"));
    } else if (options.localFolder) {
      view.SetStatusText(1, CopyToLocalFolder(options.localDir));
    } else {
      co_await view.UploadFile();
    }
  } catch (const RapidcastFault& f) {
    fault = f;
  }

  if (fault) {
    view.ResetMousePointer();
    view.EnableGenerate(true);
    view.SetStatusText(1, QStringLiteral("Error: Cannot Upload Summary Message."));
    AppendRapidcastLog(QString::number(fault->number) + QStringLiteral(" : ") + fault->description + kCrLf);
    co_return;
  }

  view.SetStatusText(2, QStringLiteral("Last Updated: ") + LastUpdatedTime());
  view.StopScroll();
  view.StartScroll();
  view.EnableGenerate(true);
}

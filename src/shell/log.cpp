#include "log.h"

#include <cstdio>

#include "platform/clock.h"
#include "platform/file_lock.h"
#include "platform/program_folder.h"
#include "platform/text_file.h"
#include "shell/system_routines.h"

bool gVerboseLog = false;

namespace {
constexpr qsizetype kKeptCharacters = 50000;
const QString kCrLf = QStringLiteral("\r\n");
}  // namespace

QString LogFilePath() { return platform::programPath(QStringLiteral("galecrest.log")); }
QString LogLockPath() { return platform::programPath(QStringLiteral("galecrest.log.lock")); }

QString LogTimeStamp(const QDateTime& local) {
  const QTime t = local.time();
  const QDate d = local.date();
  int hour12 = t.hour() % 12;
  if (hour12 == 0) hour12 = 12;
  return QStringLiteral("%1:%2:%3 %4 %5/%6/%7")
      .arg(hour12, 2, 10, QLatin1Char('0'))
      .arg(t.minute(), 2, 10, QLatin1Char('0'))
      .arg(t.second(), 2, 10, QLatin1Char('0'))
      .arg(t.hour() < 12 ? QStringLiteral("AM") : QStringLiteral("PM"))
      .arg(d.month())
      .arg(d.day())
      .arg(d.year() % 100, 2, 10, QLatin1Char('0'));
}

void LogEvent(const QString& tag, int number, const QString& text) {
  // The upload program appends to the same file: hold the lock across the
  // read and the rewrite so that neither loses the other's entry.
  platform::FileLock lock(LogLockPath());
  if (!lock.locked()) return;

  const QString path = LogFilePath();
  // The log as it is; what is no plain file (a named pipe, a device) or
  // cannot be read is left as it is, and the entry is said on stderr.  Of a
  // log past the cap (gcupload's entries can take it there) its tail is
  // read, which holds more than the characters kept.
  QString content;
  platform::ReadFailure failure = platform::ReadFailure::None;
  std::optional<QByteArray> old = platform::readWholeFile(path, kLogCap, &failure);
  if (!old && failure == platform::ReadFailure::TooLarge) {
    old = platform::readFileTail(path, kLogTail, &failure);  // (cut far before what is kept)
  }
  if (old) {
    content = TrimBlanks(QString::fromUtf8(*old));
  } else if (failure != platform::ReadFailure::Missing) {
    std::fprintf(stderr, "Galecrest: the log %s cannot be read (%s); entry: %s\n", qPrintable(path),
                 qPrintable(platform::readFailureText(failure)), qPrintable(tag + QStringLiteral(": ") + text));
    return;
  }
  content.replace(QStringLiteral("\r\n\r\n\r\n"), kCrLf);
  if (content.size() > kKeptCharacters) {
    content = content.right(kKeptCharacters);
    if (!content.isEmpty() && content.front().isLowSurrogate()) content.remove(0, 1);
  }

  QString out = content + kCrLf;
  const QString stamp = LogTimeStamp(platform::clock().nowLocal());
  if (number >= 1) {
    out += QString::number(number) + QStringLiteral(" : ") + text + kCrLf;
    out += QStringLiteral("Occured in function/sub ") + tag + QStringLiteral(" at ") + stamp + kCrLf;
  } else if (gVerboseLog) {
    out += QStringLiteral("Verbose Logging in Function: ") + tag + QStringLiteral(" at ") + stamp + kCrLf;
    out += text + kCrLf;
  }

  // Written aside and renamed over the old file, so that a crash or a full
  // disk keeps the old log; a log that cannot be written says so on stderr.
  QString why;
  if (!platform::replaceFileAtomically(path, out.toUtf8(), &why)) {
    std::fprintf(stderr, "Galecrest: the log cannot be written (%s); entry: %s\n", qPrintable(why),
                 qPrintable(tag + QStringLiteral(": ") + text));
  }
}

void LogVerbose(const QString& tag, const QString& text) {
  if (gVerboseLog) LogEvent(tag, 0, text);
}

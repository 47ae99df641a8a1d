#include "log.h"

#include <cstdio>
#include <optional>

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

namespace {

// The log of which this process said that its lock cannot be taken.
QString gLockFailureSaidOf;

}  // namespace

void WriteLogEntry(const QString& writer, const QString& entry,
                   const std::function<QByteArray(const QByteArray&)>& compose) {
  // The program and the upload program write the same file: the lock is
  // held across the read and the rewrite so that neither loses the other's
  // entry.  A lock that cannot be taken even anew (its folder cannot be
  // written, say) holds no entry back: it is written without the lock, and
  // that is said once, on stderr and in the log.
  const QString path = LogFilePath();
  platform::FileLock lock(LogLockPath());
  QByteArray lockNote;
  if (!lock.locked() && gLockFailureSaidOf != path) {
    gLockFailureSaidOf = path;
    const QString note = QStringLiteral("the log's lock file cannot be taken (") + lock.failure() +
                         QStringLiteral("); its entries are written without it");
    std::fprintf(stderr, "%s: %s\n", qPrintable(writer), qPrintable(note));
    lockNote = (QStringLiteral("\r\n75 : ") + note + kCrLf + QStringLiteral("Occured in function/sub LogEvent at ") +
                LogTimeStamp(platform::clock().nowLocal()) + kCrLf)
                   .toUtf8();
  }

  // The log as it is kept: only a plain file of the folder's own is read (a
  // link to another file in its place is replaced with the log, never read
  // nor written through); what is no file (a named pipe, a device) or
  // cannot be read is left as it is, and the entry is said on stderr.
  platform::ReadFailure failure = platform::ReadFailure::None;
  std::optional<QByteArray> old = platform::readLog(path, &failure);
  if (!old && failure != platform::ReadFailure::Missing && failure != platform::ReadFailure::Linked) {
    std::fprintf(stderr, "%s: the log %s cannot be read (%s); entry: %s\n", qPrintable(writer), qPrintable(path),
                 qPrintable(platform::readFailureText(failure)), qPrintable(entry));
    return;
  }
  // Written aside and renamed over the old file, so that a crash or a full
  // disk keeps the old log; a log that cannot be written says so on stderr.
  QString why;
  if (!platform::replaceFileAtomically(path, compose(old.value_or(QByteArray())) + lockNote, &why)) {
    std::fprintf(stderr, "%s: the log cannot be written (%s); entry: %s\n", qPrintable(writer), qPrintable(why),
                 qPrintable(entry));
  }
}

void LogEvent(const QString& tag, int number, const QString& text) {
  const QString stamp = LogTimeStamp(platform::clock().nowLocal());
  QString entry;
  if (number >= 1) {
    entry += QString::number(number) + QStringLiteral(" : ") + text + kCrLf;
    entry += QStringLiteral("Occured in function/sub ") + tag + QStringLiteral(" at ") + stamp + kCrLf;
  } else if (gVerboseLog) {
    entry += QStringLiteral("Verbose Logging in Function: ") + tag + QStringLiteral(" at ") + stamp + kCrLf;
    entry += text + kCrLf;
  }
  WriteLogEntry(QStringLiteral("Galecrest"), tag + QStringLiteral(": ") + text, [&](const QByteArray& old) {
    // The kept content: its blanks trimmed, runs of line breaks shrunk, its
    // last characters; then a line break and the entry.
    QString content = TrimBlanks(QString::fromUtf8(old));
    content.replace(QStringLiteral("\r\n\r\n\r\n"), kCrLf);
    if (content.size() > kKeptCharacters) {
      content = content.right(kKeptCharacters);
      if (!content.isEmpty() && content.front().isLowSurrogate()) content.remove(0, 1);
    }
    return (content + kCrLf + entry).toUtf8();
  });
}

void LogVerbose(const QString& tag, const QString& text) {
  if (gVerboseLog) LogEvent(tag, 0, text);
}

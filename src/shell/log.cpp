#include "log.h"

#include <QSet>

#include <cstdio>
#include <memory>
#include <optional>

#include "platform/clock.h"
#include "platform/file_roads.h"
#include "platform/program_folder.h"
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

// What this process said of the log whose lock cannot be taken: the log,
// and whether its entries were then written under no lock at all.
QString gLockFailureSaidOf;
bool gSaidUnderNoLock = false;

// Holds the log's lock, or the program folder's own lock when the log's
// lock file cannot be taken; the entry that says so once is in note.  When
// neither can be had, the entry is written under no lock, and that is said
// once too.
class LogLock {
 public:
  explicit LogLock(const QString& writer) : lock_(LogLockPath()) {
    if (lock_.locked()) return;
    folder_ = std::make_unique<platform::FolderLock>(platform::programFolder());
    const bool noLock = !folder_->locked();
    if (gLockFailureSaidOf == LogFilePath() && (gSaidUnderNoLock || !noLock)) return;
    gLockFailureSaidOf = LogFilePath();
    gSaidUnderNoLock = noLock;
    const QString text =
        QStringLiteral("the log's lock file cannot be taken (") + lock_.failure() +
        (noLock ? QStringLiteral("), nor the program folder's lock: its entries are written under no lock, and "
                                 "one that another writer writes at the same moment may be lost")
                : QStringLiteral("); its entries are written under the program folder's lock"));
    std::fprintf(stderr, "%s: %s\n", qPrintable(writer), qPrintable(text));
    note_ = (QStringLiteral("\r\n75 : ") + text + kCrLf + QStringLiteral("Occured in function/sub LogEvent at ") +
             LogTimeStamp(platform::clock().nowLocal()) + kCrLf)
                .toUtf8();
  }
  // The entry that says that the lock could not be taken, once.
  const QByteArray& note() const { return note_; }

 private:
  platform::FileLock lock_;
  std::unique_ptr<platform::FolderLock> folder_;
  QByteArray note_;
};

// Says on stderr what kept the entry out of the log, with the entry.
void SayNotLogged(const QString& writer, const QString& what, const QString& entry) {
  std::fprintf(stderr, "%s: %s; entry: %s\n", qPrintable(writer), qPrintable(what), qPrintable(entry));
}

}  // namespace

bool RewriteLogEntry(const QString& writer, const QString& entry,
                     const std::function<QByteArray(const QByteArray&)>& compose) {
  const QString path = LogFilePath();
  const LogLock lock(writer);
  // The log's history: a log that is there but cannot be read (no right, no
  // file) is left as it is.
  platform::ReadFailure failure = platform::ReadFailure::None;
  const std::optional<QByteArray> old = platform::readLog(path, &failure);
  if (!old && failure != platform::ReadFailure::Missing) {
    SayNotLogged(writer,
                 QStringLiteral("the log ") + path + QStringLiteral(" cannot be read (") +
                     platform::readFailureText(failure) + QLatin1Char(')'),
                 entry);
    return false;
  }
  // Written aside and renamed over the old file, so that a crash or a full
  // disk keeps the old log.
  QString why;
  if (platform::replaceFileAtomically(path, platform::writerAsidePath(path),
                                      compose(old.value_or(QByteArray())) + lock.note(), &why))
    return true;
  SayNotLogged(writer, QStringLiteral("the log cannot be written (") + why + QLatin1Char(')'), entry);
  return false;
}

void AppendLogEntry(const QString& writer, const QString& entry, const QByteArray& bytes) {
  const LogLock lock(writer);
  QString why;
  if (!platform::appendToLog(LogFilePath(), bytes + lock.note(), &why))
    SayNotLogged(writer, QStringLiteral("the log cannot be written (") + why + QLatin1Char(')'), entry);
}

namespace {
LogEventRoad gLogEventRoad;
}  // namespace

void SetLogEventRoad(LogEventRoad road) { gLogEventRoad = std::move(road); }

QString LogEntryText(const QString& tag, int number, const QString& text) {
  const QString stamp = LogTimeStamp(platform::clock().nowLocal());
  QString entry;
  if (number >= 1) {
    entry += QString::number(number) + QStringLiteral(" : ") + text + kCrLf;
    entry += QStringLiteral("Occured in function/sub ") + tag + QStringLiteral(" at ") + stamp + kCrLf;
  } else if (gVerboseLog) {
    entry += QStringLiteral("Verbose Logging in Function: ") + tag + QStringLiteral(" at ") + stamp + kCrLf;
    entry += text + kCrLf;
  }
  return entry;
}

bool LogEvent(const QString& tag, int number, const QString& text) {
  if (gLogEventRoad) {
    if (number >= 1 || gVerboseLog) gLogEventRoad(tag, number, text);
    return true;
  }
  const QString entry = LogEntryText(tag, number, text);
  return RewriteLogEntry(QStringLiteral("Galecrest"), tag + QStringLiteral(": ") + text, [&](const QByteArray& old) {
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

void LogEventOnce(const QString& tag, int number, const QString& text) {
  static QSet<QString> said;
  if (said.contains(text)) return;
  said.insert(text);
  LogEvent(tag, number, text);
}

void LogVerbose(const QString& tag, const QString& text) {
  if (gVerboseLog) LogEvent(tag, 0, text);
}

#pragma once
// The program's log, galecrest.log in the program folder.  Every call keeps
// the last 50,000 characters of the file and appends one entry: an error
// entry for numbers of 1 or more, a verbose trace (only while verbose
// logging is on) for numbers below 1.

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <functional>

#include "platform/file_roads.h"

// Verbose logging on; off at every start, switched by the Log menu.
extern bool gVerboseLog;

// False when the entry could not be written into the log (a full disk):
// it was said on stderr only.
bool LogEvent(const QString& tag, int number, const QString& text);

// The entry LogEvent writes, as its lines stand in the log (empty for a
// number below 1 while verbose logging is off).
QString LogEntryText(const QString& tag, int number, const QString& text);

// How this process writes LogEvent's entries (the number 1 or more, or a
// verbose trace while verbose logging is on): by default the program's own
// road above.  The upload program, which only appends to the log, gives its
// own, so that what the shared code logs in it (the settings store's note
// that no secret service answered) is appended, in the program's entry form
// (LogEntryText): it is no upload's failure.
using LogEventRoad = std::function<void(const QString& tag, int number, const QString& text)>;
void SetLogEventRoad(LogEventRoad road);

// LogEvent, once in a run for the same text: a failure that would come
// again at every write (a log of the program's that is no file).
void LogEventOnce(const QString& tag, int number, const QString& text);

// A verbose trace: LogEvent with number 0 while verbose logging is on;
// with it off the log is left alone.
void LogVerbose(const QString& tag, const QString& text);

// "hh:mm:ss AM/PM m/d/yy", as the log writes its times.
QString LogTimeStamp(const QDateTime& local);

// The log file's path, and the lock file every writer of it holds while it writes.
QString LogFilePath();
QString LogLockPath();

// The roads of the log's entries, the program's (LogEvent) and the upload
// program's, each under the log's lock (galecrest.log.lock), so that
// neither loses the other's entry.  A lock file that cannot be taken holds
// no entry back: the writers then hold the program folder's own lock
// instead (platform::FolderLock), and that is said once.  When that cannot
// be had either (another program holds the folder locked past the wait),
// the entry is written under no lock, where one that another writer writes
// at the same moment may be lost, and that is said once too.  What cannot be
// done is said on stderr as "<writer>: ...", with entry, the entry's text.
//
// RewriteLogEntry: the log's history as it is kept (platform::readLog: also
// through a second name or a symbolic link, which the new log then
// replaces, never writing through it) is given to compose, and what compose
// makes of it is written aside under this process's own name and renamed
// over the log; false when the log is left as it was.
bool RewriteLogEntry(const QString& writer, const QString& entry,
                     const std::function<QByteArray(const QByteArray&)>& compose);
// AppendLogEntry: bytes appended to the log (platform::appendToLog: the
// log's history kept, its cap too).
void AppendLogEntry(const QString& writer, const QString& entry, const QByteArray& bytes);

// The most of the log that an entry reads whole: the program keeps 50,000
// characters, and gcupload adds an entry of a line or two at a time.  Of a
// log past it the last kLogTail bytes are read, which hold the 50,000
// characters kept (three bytes at most each, and runs of line breaks
// shrinking by two thirds at most).
using platform::kLogCap;
using platform::kLogTail;

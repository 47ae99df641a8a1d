#pragma once
// The program's log, galecrest.log in the program folder.  Every call keeps
// the last 50,000 characters of the file and appends one entry: an error
// entry for numbers of 1 or more, a verbose trace (only while verbose
// logging is on) for numbers below 1.

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <functional>

#include "platform/text_file.h"

// Verbose logging on; off at every start, switched by the Log menu.
extern bool gVerboseLog;

void LogEvent(const QString& tag, int number, const QString& text);

// A verbose trace: LogEvent with number 0 while verbose logging is on;
// with it off the log is left alone.
void LogVerbose(const QString& tag, const QString& text);

// "hh:mm:ss AM/PM m/d/yy", as the log writes its times.
QString LogTimeStamp(const QDateTime& local);

// The log file's path, and the lock file every writer of it holds while it writes.
QString LogFilePath();
QString LogLockPath();

// The one road of every entry into the log, the program's (LogEvent) and
// the upload program's: under the log's lock (galecrest.log.lock), the log
// as it is kept (platform::readLog) is given to compose, and what compose
// makes of it is written aside and renamed over the log.  What cannot be
// done is said on stderr as "<writer>: ...", with entry, the entry's text.
void WriteLogEntry(const QString& writer, const QString& entry,
                   const std::function<QByteArray(const QByteArray&)>& compose);

// The most of the log that an entry reads whole: the program keeps 50,000
// characters, and gcupload adds an entry of a line or two at a time.  Of a
// log past it the last kLogTail bytes are read, which hold the 50,000
// characters kept (three bytes at most each, and runs of line breaks
// shrinking by two thirds at most).
using platform::kLogCap;
using platform::kLogTail;

#pragma once
// The program's log, galecrest.log in the program folder.  Every call keeps
// the last 50,000 characters of the file and appends one entry: an error
// entry for numbers of 1 or more, a verbose trace (only while verbose
// logging is on) for numbers below 1.

#include <QDateTime>
#include <QString>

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

// The most of the log that an entry reads whole: the program keeps 50,000
// characters, and gcupload appends an entry of a line or two at a time.  Of
// a log past it the last kLogTail bytes are read, which hold the 50,000
// characters kept (three bytes at most each, and runs of line breaks
// shrinking by two thirds at most).
inline constexpr qint64 kLogCap = 4 * 1024 * 1024;
inline constexpr qint64 kLogTail = 1024 * 1024;

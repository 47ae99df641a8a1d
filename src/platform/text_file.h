#pragma once
// Line-oriented text files as the program keeps them: lines ended by
// CR LF when written; CR LF or LF accepted when read.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

namespace platform {

// The whole file; nullopt when it cannot be read.
std::optional<QByteArray> readWholeFile(const QString& path);

// The file's lines without their line ends; nullopt when it cannot be read.
// A final line without a line end is a line; a final line end starts none.
std::optional<QStringList> readLines(const QString& path);

// Every line followed by CR LF.
QByteArray joinLines(const QStringList& lines);

// Replaces path's contents with bytes through tempPath: the temporary file
// is written, flushed to disk and renamed over path, so that path holds
// either its old or its new contents whole, whatever happens.  On failure
// path is untouched (tempPath may stay behind).
bool replaceFileAtomically(const QString& path, const QString& tempPath, const QByteArray& bytes);

}  // namespace platform

#pragma once
// Line-oriented text files as the program keeps them: lines ended by
// CR LF when written; CR LF or LF accepted when read.  Text is UTF-8; a
// line that is not valid UTF-8 (a file of an older release, a hand-edited
// accent) is read as Latin-1 and, while it stays unchanged, written back
// with its own bytes.  The files themselves are read and written by the
// roads of file_roads.h.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

namespace platform {

// The file's lines without their line ends; nullopt when it cannot be read
// (read as readWholeFile reads it).  A final line without a line end is a
// line; a final line end starts none.
std::optional<QStringList> readLines(const QString& path);
// The same for bytes already read.
QStringList splitLines(const QByteArray& bytes);

// Every line followed by CR LF.
QByteArray joinLines(const QStringList& lines);

// One line's text, and its bytes as joinLines writes them.
QString decodeLine(const QByteArray& bytes);
QByteArray encodeLine(const QString& line);

}  // namespace platform

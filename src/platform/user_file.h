#pragma once
// A file of the user's that the program reads whole and later writes back
// whole on its own, without the user asking for that file to be written:
// the links' URLS.ini at the exit, bookmarks.ini after each change, the
// map's mapcolors.ini at the map's close.  It is written only once the
// program has read it, or found it missing (it is then created, as ever).
// One that is there but could not be read (no right to read it, too large,
// a named pipe, a folder) is never written over: what the program holds is
// not what the file holds.  The words that say so go where the user makes
// the change that is not kept.

#include <QByteArray>
#include <QString>
#include <optional>

#include "platform/file_roads.h"

namespace platform {

class UserFile {
 public:
  // A file not read yet, which is not to be written.
  UserFile() = default;
  // The file at path, read at most cap bytes; known to the user by its
  // file name ("URLS.ini").  Not read yet.
  explicit UserFile(QString path, qint64 cap = kReadCap);

  // Reads the file whole (readWholeFile): its bytes, or nullopt when it is
  // missing or cannot be read.  What this reading finds decides whether the
  // file may be written.
  std::optional<QByteArray> Read();

  // What the last reading found: None when it read the file (or none was
  // made), Missing, or why the file that is there could not be read.
  ReadFailure Failure() const { return failure_; }
  // Whether the program may write the file: the last reading read it or
  // found it missing.  Never before a reading.
  bool MayWrite() const;
  // "URLS.ini cannot be read (no right to read it)" after a reading that
  // found the file there but could not read it; empty otherwise.
  QString CannotReadText() const;
  // The same, followed by what is not kept in it: "URLS.ini cannot be read
  // (no right to read it): the links are not saved into it" for "the
  // links" (plural words).  Empty when CannotReadText() is.
  QString NotSavedText(const QString& what) const;

  // Replaces the file whole with bytes (replaceFileAtomically: written
  // aside and renamed over it, so that it holds its old or its new contents
  // whole).  False, with why, when the file may not be written (nothing is
  // touched) or when the writing failed (the file stays as it was).
  bool Write(const QByteArray& bytes, QString* why = nullptr) const;

  const QString& Path() const { return path_; }
  // The file's name, as the user knows it.
  QString Name() const;

 private:
  QString path_;
  qint64 cap_ = kReadCap;
  bool read_ = false;
  ReadFailure failure_ = ReadFailure::None;
};

}  // namespace platform

/*
 * Stands between reading and writing a user's file: Read records what readWholeFile found, and
 * MayWrite, the two texts and Write all judge by that record, so Read must come first.
 */
#include "user_file.h"

#include <QFileInfo>
#include <utility>

namespace platform {

UserFile::UserFile(QString path, qint64 cap) : path_(std::move(path)), cap_(cap) {}

std::optional<QByteArray> UserFile::Read() {
  // Reset first so that a failure from an earlier reading cannot outlive a successful one.
  failure_ = ReadFailure::None;
  std::optional<QByteArray> bytes = readWholeFile(path_, cap_, &failure_);
  if (bytes) failure_ = ReadFailure::None;
  read_ = true;
  return bytes;
}

bool UserFile::MayWrite() const {
  // An empty path, as from the default constructor, is never written.
  return read_ && !path_.isEmpty() && (failure_ == ReadFailure::None || failure_ == ReadFailure::Missing);
}

QString UserFile::CannotReadText() const {
  if (!read_ || failure_ == ReadFailure::None || failure_ == ReadFailure::Missing) return QString();
  return cannotReadText(Name(), failure_);
}

QString UserFile::NotSavedText(const QString& what) const {
  const QString unread = CannotReadText();
  if (unread.isEmpty()) return unread;
  return unread + QStringLiteral(": ") + what + QStringLiteral(" are not saved into it");
}

bool UserFile::Write(const QByteArray& bytes, QString* why) const {
  if (!MayWrite()) {
    if (why) *why = read_ ? CannotReadText() : Name() + QStringLiteral(" has not been read");
    return false;
  }
  return replaceFileAtomically(path_, bytes, why);
}

QString UserFile::Name() const { return QFileInfo(path_).fileName(); }

}  // namespace platform

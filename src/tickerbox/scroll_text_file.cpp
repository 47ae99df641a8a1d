#include "tickerbox/scroll_text_file.h"

#include "platform/file_roads.h"

namespace tkb {

ScrollTextFile ReadScrollTextFile(const QString& path) {
  ScrollTextFile result;
  if (path.isEmpty()) return result;
  // Read whole as the program reads its files: what is no plain file (a
  // folder, a named pipe, a device) is no file here and is not opened.
  platform::ReadFailure failure = platform::ReadFailure::None;
  const std::optional<QByteArray> bytes = platform::readWholeFile(path, platform::kReadCap, &failure);
  if (!bytes && (failure == platform::ReadFailure::Missing || failure == platform::ReadFailure::NotAFile))
    return result;
  result.exists = true;
  if (!bytes) {
    // The opening fails, and so does the reading of the file that is not
    // open; a file past the cap does not fit.
    if (failure == platform::ReadFailure::NoRight) result.errors.push_back(ControlError::PermissionDenied());
    if (failure == platform::ReadFailure::TooLarge) result.errors.push_back(ControlError::OutOfMemory());
    result.errors.push_back(ControlError::BadFileNameOrNumber());
    return result;
  }
  result.text = QString::fromLatin1(*bytes);
  result.text.replace(QLatin1String("\r\n"), QLatin1String("|"));
  return result;
}

}  // namespace tkb

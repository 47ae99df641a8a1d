#include "tickerbox/scroll_text_file.h"

#include <QFile>
#include <QFileInfo>

namespace tkb {

ScrollTextFile ReadScrollTextFile(const QString& path) {
  ScrollTextFile result;
  if (path.isEmpty() || !QFileInfo(path).isFile()) return result;
  result.exists = true;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    // The opening fails, and so does the reading of the file that is not open.
    result.errors.push_back(ControlError::PermissionDenied());
    result.errors.push_back(ControlError::BadFileNameOrNumber());
    return result;
  }
  const QByteArray bytes = file.readAll();
  if (file.error() != QFileDevice::NoError) {
    result.errors.push_back(ControlError::BadFileNameOrNumber());
    return result;
  }
  result.text = QString::fromLatin1(bytes);
  result.text.replace(QLatin1String("\r\n"), QLatin1String("|"));
  return result;
}

}  // namespace tkb

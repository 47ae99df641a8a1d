/*
 * Creates a tkbTextScroll when the name matches kProgId or kClassName in any case; otherwise, or
 * for null, returns null.
 */
#include "tickerbox/windows/tickerbox.h"

extern "C" QWidget* tickerbox_create_control(const char* className, QWidget* parent) {
  if (!className) return nullptr;
  const QString name = QString::fromUtf8(className);
  if (name.compare(QLatin1String(tkb::kProgId), Qt::CaseInsensitive) == 0 ||
      name.compare(QLatin1String(tkb::kClassName), Qt::CaseInsensitive) == 0)
    return new tkbTextScroll(parent);
  return nullptr;
}

#include "product_text.h"

#include <QFile>

#include "platform/text_file.h"
#include "warnings/product_decoder.h"
#include "warnings/product_expiry.h"

QString NormaliseProductFile(const QString& path) {
  gProductBad = false;
  const auto raw = platform::readWholeFile(path);
  // A file of no bytes counts as unreadable.
  if (!raw || raw->isEmpty()) {
    gProductBad = true;
    return QString();
  }
  const QByteArray text = decoder::NormaliseText(std::string_view(raw->constData(), size_t(raw->size())));
  // Rewritten in place, with one more line break at its end.
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(text + "\r\n") != text.size() + 2 || !f.flush()) {
    gProductBad = true;
    return QString();
  }
  return QString::fromLatin1(text);
}

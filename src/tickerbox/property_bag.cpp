/*
 * Keeps a control's saved properties as a list of name and value pairs, searched front to back
 * without regard to case, and gives the fifteen stored names with their defaults. ReadProperty,
 * WriteProperty and Contains all match names the same way. A name keeps the spelling of its first
 * write, because later writes replace only the value.
 */
#include "tickerbox/property_bag.h"

namespace tkb {

QVariant PropertyBag::ReadProperty(const QString& name, const QVariant& defaultValue) const {
  for (const auto& [n, v] : entries_)
    if (n.compare(name, Qt::CaseInsensitive) == 0) return v;
  return defaultValue;
}

void PropertyBag::WriteProperty(const QString& name, const QVariant& value) {
  for (auto& [n, v] : entries_)
    if (n.compare(name, Qt::CaseInsensitive) == 0) {
      v = value;
      return;
    }
  // Only a name not yet present reaches here, so each name appears once and Names() lists them in
  // the order of their first write.
  entries_.emplace_back(name, value);
}

bool PropertyBag::Contains(const QString& name) const {
  for (const auto& entry : entries_)
    if (entry.first.compare(name, Qt::CaseInsensitive) == 0) return true;
  return false;
}

QStringList PropertyBag::Names() const {
  QStringList names;
  for (const auto& entry : entries_) names << entry.first;
  return names;
}

const QStringList& StoredPropertyNames() {
  static const QStringList names = {
      QStringLiteral("BackColor"),         QStringLiteral("Enabled"),         QStringLiteral("Font"),
      QStringLiteral("BackStyle"),         QStringLiteral("BorderStyle"),     QStringLiteral("Text"),
      QStringLiteral("FontColor"),         QStringLiteral("ShadowColor"),     QStringLiteral("ShadowSize"),
      QStringLiteral("ShadowDirection"),   QStringLiteral("ScrollDirection"), QStringLiteral("ScrollSpeed"),
      QStringLiteral("ScrollRepeatCount"), QStringLiteral("TextAlign"),       QStringLiteral("WordWrap"),
  };
  return names;
}

QVariant StoredPropertyDefault(const QString& name, std::uint32_t ambientBackColor, const QFont& ambientFont) {
  // Lowered once, so "BACKCOLOR" and "backcolor" both find the colour default; a name not in the
  // list falls through to an empty QVariant.
  const QString n = name.toLower();
  if (n == QLatin1String("backcolor")) return QVariant::fromValue<std::uint32_t>(ambientBackColor);
  if (n == QLatin1String("enabled")) return true;
  if (n == QLatin1String("font")) return ambientFont;
  // The defaults keep distinct value types: 16-bit integers, 32-bit integers, unsigned colours, a
  // float repeat count and bools.
  if (n == QLatin1String("backstyle")) return QVariant::fromValue<std::int16_t>(1);
  if (n == QLatin1String("borderstyle")) return QVariant::fromValue<std::int16_t>(1);
  if (n == QLatin1String("text")) return QString();
  if (n == QLatin1String("fontcolor")) return QVariant::fromValue<std::uint32_t>(0);
  if (n == QLatin1String("shadowcolor")) return QVariant::fromValue<std::uint32_t>(0x808080);
  if (n == QLatin1String("shadowsize")) return QVariant::fromValue<std::int16_t>(3);
  if (n == QLatin1String("shadowdirection")) return QVariant::fromValue<std::int32_t>(4);
  if (n == QLatin1String("scrolldirection")) return QVariant::fromValue<std::int32_t>(1);
  if (n == QLatin1String("scrollspeed")) return QVariant::fromValue<std::int32_t>(10);
  if (n == QLatin1String("scrollrepeatcount")) return QVariant::fromValue<float>(1);
  if (n == QLatin1String("textalign")) return QVariant::fromValue<std::int32_t>(1);
  if (n == QLatin1String("wordwrap")) return false;
  return {};
}

}  // namespace tkb

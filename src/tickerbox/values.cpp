/*
 * Converts property values between the forms the control uses: OLE colour numbers to and from
 * QColor and text, and QVariant values to Long, Integer, Single, Boolean, text, colour and font.
 * Each numeric conversion first turns the variant into a double through NumberOf, which handles
 * numbers, booleans, enums and text, and then passes it to RoundChecked, which rounds it and
 * checks the target range. Failures are thrown as ControlError overflow or type mismatch. NumberOf
 * parses text with ParseNumberText, which is also exported for direct use. A system colour is
 * looked up in a table indexed by the colour's low byte.
 */
#include "tickerbox/values.h"

#include <QGuiApplication>
#include <QPalette>
#include <cfloat>
#include <cmath>
#include <limits>

#include "tickerbox/control_error.h"

namespace tkb {

namespace {

// A value with this bit set names a system colour, not RGB.
constexpr std::uint32_t kSystemColorFlag = 0x80000000u;
// The highest valid system colour index; the table below holds kLastSystemColor + 1 entries, 0
// through 24.
constexpr std::uint32_t kLastSystemColor = 24;  // COLOR_INFOBK

// The system colours by index: the palette role that stands for each on this
// desktop, and the classic colour used when no GUI application is running.
struct SystemColor {
  QPalette::ColorGroup group;
  QPalette::ColorRole role;
  // Held as a QRgb in 0xRRGGBB order, unlike the OLE form; QColor::fromRgb ignores the zero alpha
  // byte, so the colour is opaque.
  QRgb classic;
};
// Entry n must stay at position n, since it is the colour for kSystemColorFlag + n.
constexpr SystemColor kSystemColors[kLastSystemColor + 1] = {
    {QPalette::Active, QPalette::Button, 0xC8C8C8},           // 0 scroll bars
    {QPalette::Active, QPalette::Window, 0x000000},           // 1 desktop
    {QPalette::Active, QPalette::Highlight, 0x99B4D1},        // 2 active title bar
    {QPalette::Inactive, QPalette::Highlight, 0xBFCDDB},      // 3 inactive title bar
    {QPalette::Active, QPalette::Window, 0xF0F0F0},           // 4 menu bar
    {QPalette::Active, QPalette::Base, 0xFFFFFF},             // 5 window background
    {QPalette::Active, QPalette::Shadow, 0x646464},           // 6 window frame
    {QPalette::Active, QPalette::WindowText, 0x000000},       // 7 menu text
    {QPalette::Active, QPalette::Text, 0x000000},             // 8 window text
    {QPalette::Active, QPalette::HighlightedText, 0x000000},  // 9 active title bar text
    {QPalette::Active, QPalette::Mid, 0xB4B4B4},              // 10 active border
    {QPalette::Inactive, QPalette::Mid, 0xF4F7FC},            // 11 inactive border
    {QPalette::Active, QPalette::Dark, 0xABABAB},             // 12 application workspace
    {QPalette::Active, QPalette::Highlight, 0x3399FF},        // 13 highlight
    {QPalette::Active, QPalette::HighlightedText, 0xFFFFFF},  // 14 highlighted text
    {QPalette::Active, QPalette::Button, 0xF0F0F0},           // 15 button face
    {QPalette::Active, QPalette::Dark, 0xA0A0A0},             // 16 button shadow
    {QPalette::Disabled, QPalette::Text, 0x6D6D6D},           // 17 disabled text
    {QPalette::Active, QPalette::ButtonText, 0x000000},       // 18 button text
    {QPalette::Inactive, QPalette::Text, 0x434E54},           // 19 inactive title bar text
    {QPalette::Active, QPalette::Light, 0xFFFFFF},            // 20 3D highlight
    {QPalette::Active, QPalette::Shadow, 0x696969},           // 21 3D dark shadow
    {QPalette::Active, QPalette::Midlight, 0xE3E3E3},         // 22 3D light
    {QPalette::Active, QPalette::ToolTipText, 0x000000},      // 23 tooltip text
    {QPalette::Active, QPalette::ToolTipBase, 0xFFFFE1},      // 24 tooltip background
};

// A number already in a double: rounded halves to even, checked against the range.
double RoundChecked(double v, double lowest, double highest) {
  // Infinity and NaN are rejected here, because NaN would pass both range comparisons below.
  if (!std::isfinite(v)) throw ControlError::Overflow();
  // Under the default rounding mode nearbyint rounds halves to even: 2.5 gives 2, 3.5 gives 4, and
  // -2.5 gives -2.
  const double r = std::nearbyint(v);
  // The range is checked after rounding: for Integer, 32767.4 gives 32767, but 32767.5 rounds to
  // 32768 and overflows.
  if (r < lowest || r > highest) throw ControlError::Overflow();
  return r;
}

// Any number a variant holds, as a double; text is parsed.  An empty variant is 0.
double NumberOf(const QVariant& value) {
  if (!value.isValid()) return 0;
  switch (value.metaType().id()) {
    case QMetaType::Bool:
      // With True as -1, ToInteger(true) is -1 and ToOleColor(true) is 0xFFFFFFFF.
      return value.toBool() ? -1 : 0;  // True is -1
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::SChar:
    case QMetaType::Char:
      return static_cast<double>(value.toLongLong());
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UChar:
      // Unsigned values go through toULongLong so they keep their size until the range check; UInt
      // 0x80000005 stays 2147483653.
      return static_cast<double>(value.toULongLong());
    case QMetaType::Float:
    case QMetaType::Double:
      return value.toDouble();
    case QMetaType::QString:
    case QMetaType::QByteArray: {
      double v = 0;
      // Empty or unparsable text, such as "abc", is a type mismatch, not zero.
      if (!ParseNumberText(value.toString(), &v)) throw ControlError::TypeMismatch();
      return v;
    }
    default:
      break;
  }
  // Enumerations whose type id matched no case above are converted by their numeric value.
  if (value.metaType().flags() & QMetaType::IsEnumeration) return static_cast<double>(value.toLongLong());
  throw ControlError::TypeMismatch();
}

}  // namespace

bool IsValidOleColor(std::uint32_t ole) {
  if ((ole & 0xFF000000u) == 0) return true;
  // 0x80000018 is valid, but 0x80000019 and 0x01000000 are not.
  return (ole & 0xFF000000u) == kSystemColorFlag && (ole & 0x00FFFFFFu) <= kLastSystemColor;
}

QColor OleColorToQColor(std::uint32_t ole) {
  if (!IsValidOleColor(ole)) return {};
  if (ole & kSystemColorFlag) {
    // Validity has already cleared bits 8 to 23, so the low byte is the whole index.
    const SystemColor& c = kSystemColors[ole & 0xFF];
    // Reading the palette needs a GUI application; with only a core application, or none, the
    // classic colour is returned.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
      return QGuiApplication::palette().color(c.group, c.role);
    return QColor::fromRgb(c.classic);
  }
  // The low byte is red, the next is green, the next blue: 0x563412 gives red 0x12, green 0x34 and
  // blue 0x56.
  return QColor(static_cast<int>(ole & 0xFF), static_cast<int>((ole >> 8) & 0xFF),
                static_cast<int>((ole >> 16) & 0xFF));
}

std::uint32_t QColorToOleColor(const QColor& color) {
  // Converting to the RGB spec first gives HSV or other colours real channels; alpha is dropped.
  const QColor rgb = color.toRgb();
  return static_cast<std::uint32_t>(rgb.red()) | (static_cast<std::uint32_t>(rgb.green()) << 8) |
         (static_cast<std::uint32_t>(rgb.blue()) << 16);
}

// 0x80000005 becomes "&H80000005", and 255 becomes "&HFF".
QString ColorText(std::uint32_t ole) { return QStringLiteral("&H") + QString::number(ole, 16).toUpper(); }

QString SingleText(float value) { return QString::number(static_cast<double>(value), 'g', 7); }

bool ParseNumberText(const QString& text, double* value) {
  const QString t = text.trimmed();
  if (t.startsWith(QLatin1String("&H"), Qt::CaseInsensitive)) {
    const QString digits = t.mid(2);
    // "&H" alone, or more than eight digits, is not a number.
    if (digits.isEmpty() || digits.size() > 8) return false;
    bool ok = false;
    const qulonglong v = digits.toULongLong(&ok, 16);
    if (!ok) return false;
    // Eight digits make a 32-bit value: &HFFFFFFFF is -1.
    *value =
        v > 0x7FFFFFFFull ? static_cast<double>(static_cast<long long>(v) - 0x100000000ll) : static_cast<double>(v);
    return true;
  }
  if (t.isEmpty()) return false;
  bool ok = false;
  const double v = t.toDouble(&ok);
  if (!ok) return false;
  *value = v;
  return true;
}

// 2147483647.5 rounds to the even 2147483648 and overflows.
std::int32_t ToLong(const QVariant& value) {
  return static_cast<std::int32_t>(RoundChecked(NumberOf(value), std::numeric_limits<std::int32_t>::min(),
                                                std::numeric_limits<std::int32_t>::max()));
}

std::int16_t ToInteger(const QVariant& value) {
  return static_cast<std::int16_t>(RoundChecked(NumberOf(value), std::numeric_limits<std::int16_t>::min(),
                                                std::numeric_limits<std::int16_t>::max()));
}

float ToSingle(const QVariant& value) {
  const double v = NumberOf(value);
  // Nothing is rounded; a finite value within float range narrows and may lose precision.
  if (!std::isfinite(v) || std::fabs(v) > FLT_MAX) throw ControlError::Overflow();
  return static_cast<float>(v);
}

bool ToBoolean(const QVariant& value) {
  // The words True and False are checked only for a QString; any other type goes straight to
  // NumberOf.
  if (value.metaType().id() == QMetaType::QString) {
    const QString t = value.toString().trimmed();
    if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) return true;
    if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) return false;
  }
  // "0" gives false, "&H1" gives true, and "yes" is a type mismatch.
  return NumberOf(value) != 0;
}

QString ToText(const QVariant& value) {
  if (!value.isValid()) return {};
  switch (value.metaType().id()) {
    case QMetaType::QString:
      return value.toString();
    case QMetaType::QByteArray:
      return QString::fromLatin1(value.toByteArray());
    case QMetaType::Bool:
      return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Float:
      return SingleText(value.toFloat());
    default:
      break;
  }
  // The result is discarded; only the type check matters.
  NumberOf(value);  // throws when the value is no number
  return value.toString();
}

std::uint32_t ToOleColor(const QVariant& value) {
  // The range runs from the Long minimum to the unsigned maximum, so both signed and unsigned
  // forms of a colour pass.
  const double v = RoundChecked(NumberOf(value), std::numeric_limits<std::int32_t>::min(),
                                std::numeric_limits<std::uint32_t>::max());
  // The value goes through int64 so negatives wrap: -2147483643 (from "&H80000005") becomes
  // 0x80000005.
  return static_cast<std::uint32_t>(static_cast<std::int64_t>(v));
}

QFont ToFont(const QVariant& value) {
  // Text that QFont::fromString rejects, and any other type, is a type mismatch.
  if (value.metaType().id() == QMetaType::QFont) return value.value<QFont>();
  if (value.metaType().id() == QMetaType::QString) {
    QFont font;
    if (font.fromString(value.toString())) return font;
  }
  throw ControlError::TypeMismatch();
}

}  // namespace tkb

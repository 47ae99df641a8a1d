#pragma once
// Values of the control's properties: OLE colours and the conversions that
// assignments make (from the property bag and from the property page's
// text boxes).
//
// An OLE colour is 32-bit: red + 256 * green + 65536 * blue, or, with the
// high byte 0x80, the system colour whose index is the low byte.  Numbers are
// converted as the original assignments did: a fraction rounds to the
// nearest integer, halves to the even one; a text holds a decimal number or
// "&H" and hexadecimal digits; a value outside the target's range is an
// overflow, anything else that is no number a type mismatch.  The errors are
// thrown as ControlError.

#include <QColor>
#include <QFont>
#include <QString>
#include <QVariant>
#include <cstdint>

namespace tkb {

// A colour the face and the picture can take: RGB, or a system colour.
bool IsValidOleColor(std::uint32_t ole);
// The colour to paint with; an invalid QColor when the value is no colour.
// System colours come from the application's palette.
QColor OleColorToQColor(std::uint32_t ole);
std::uint32_t QColorToOleColor(const QColor& color);

// "&H" and the upper-case hexadecimal digits without leading zeros: "&H80FF".
QString ColorText(std::uint32_t ole);
// A number as text the way the page shows it: 1, 2.5, 1000.
QString SingleText(float value);

// A decimal number or "&H" and up to eight hexadecimal digits (a 32-bit
// value, so "&HFFFFFFFF" is -1); false when the text is no number.
bool ParseNumberText(const QString& text, double* value);

std::int32_t ToLong(const QVariant& value);
std::int16_t ToInteger(const QVariant& value);
float ToSingle(const QVariant& value);
bool ToBoolean(const QVariant& value);
QString ToText(const QVariant& value);
std::uint32_t ToOleColor(const QVariant& value);  // a Long, or an unsigned 32-bit value
QFont ToFont(const QVariant& value);              // a font, or the text of QFont::toString()

}  // namespace tkb

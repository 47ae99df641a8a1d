#pragma once
// UGC codes: the counties and zones a product concerns, from its UGC lines
// (state, "C" or "Z", three-digit numbers joined by "-", ">" for a range,
// "ALL" for a whole state, and the expiry DDHHMM as the last group).

#include <QString>
#include <QStringList>

#include "warnings/product_decoder.h"

// The file's UGC lines decoded (decoder::DecodeUgc): the codes, six
// characters each (ILZ014, ILZALL), no code twice (compared without regard
// to case), in the order found, range members in ascending order; their
// states; whether the last prefix was a zone prefix; the expiry DDHHMM of
// the last UGC block.  An unreadable file gives no codes and the expiry "0".
decoder::UgcCodes ReadUgcFile(const QString& path);
// The expiry DDHHMM of the file's last UGC block ("0" when none).
QString DecodeUgcFile(const QString& path);
// The codes of UGC text (groups joined without separators) added to codes.
decoder::UgcCodes ExpandUgcCodes(const QStringList& codes, const QString& ugcText);
// At least six characters, the last six digits.
bool HasUgcExpiry(const QString& text);

#pragma once
// UGC codes: the counties and zones a product concerns, from its UGC lines
// (state, "C" or "Z", three-digit numbers joined by "-", ">" for a range,
// "ALL" for a whole state, and the expiry DDHHMM as the last group).

#include <QString>
#include <QStringList>

#include "warnings/product_decoder.h"

// The codes of the product being processed: six characters each (ILZ014,
// ILZALL), no code twice (compared without regard to case), in the order
// found, range members in ascending order.
extern QStringList ProductUgcCodes;
// The states of the product's codes in order of first appearance, joined
// by ", ".  Only added to here; the callers empty it before each product.
extern QString gUgcStates;
// True when the last prefix read was a zone prefix.
extern bool gUgcIsZone;

// Finds the file's UGC lines, fills ProductUgcCodes, and returns the
// expiry DDHHMM of the last UGC block ("0" when none).
QString DecodeUgcFile(const QString& path);
// Adds the codes of UGC text (groups joined without separators) to ProductUgcCodes.
void ExpandUgcCodes(const QString& ugcText);
// At least six characters, the last six digits.
bool HasUgcExpiry(const QString& text);

// The program-wide values take what one decode found: the codes replace the
// list, the states are added to gUgcStates, the zone flag follows the last prefix.
void PublishUgcCodes(const decoder::UgcCodes& ugc);

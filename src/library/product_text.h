#pragma once
// Product text as every reader expects it (decoder::NormaliseText): lines
// ended by CR LF, at most one empty line in a row, a "$$" line somewhere,
// and no transmission framing (SOH, ETX, sequence-number lines).

#include <QString>

// Rewrites the file in place into that form and returns the text (the file
// has one more line break at its end).  On failure (missing, empty or
// unwritable file) returns the empty text and sets gProductBad.
QString NormaliseProductFile(const QString& path);

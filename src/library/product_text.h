#pragma once
// Product text as every reader expects it: lines ended by CR LF, at most
// one empty line in a row, a "$$" line somewhere, and no end-of-text
// separators between the products of a file.

#include <QString>

// Rewrites the file in place into that form and returns the text (the file
// has one more line break at its end).  On failure (missing, empty or
// unwritable file) returns the empty text and sets gProductBad.
QString NormaliseProductFile(const QString& path);

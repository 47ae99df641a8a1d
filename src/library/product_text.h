#pragma once
// Product text as every reader expects it (decoder::NormaliseText): lines
// ended by CR LF, at most one empty line in a row, a "$$" line somewhere,
// and no transmission framing (SOH, ETX, sequence-number lines).

#include <QString>

// What the normalisation of a product file gives.
struct NormalisedFile {
  QString text;      // the normalised text; empty when bad
  bool bad = false;  // the file was missing, empty or could not be rewritten
};

// Rewrites the file in place into that form and returns the text (the file
// has one more line break at its end).
NormalisedFile NormaliseProduct(const QString& path);
// The bytes that NormaliseProduct writes for a file of these bytes.
QByteArray NormalisedProductBytes(const QByteArray& raw);
// The text alone: empty on failure (missing, empty or unwritable file).
QString NormaliseProductFile(const QString& path);

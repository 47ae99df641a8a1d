#pragma once
// Product text as every reader expects it (decoder::NormaliseText): lines
// ended by CR LF, at most one empty line in a row, a "$$" line somewhere,
// and no transmission framing (SOH, ETX, sequence-number lines).

#include <QByteArray>
#include <QString>

// What the normalisation of a product file gives.
struct NormalisedFile {
  QString text;      // the normalised text; empty when bad
  bool bad = false;  // the file was missing, empty or could not be rewritten
};

// Rewrites the work file (created anew) into that form and returns the text (the file
// has one more line break at its end).
NormalisedFile NormaliseProduct(const QString& path);
// The bytes that NormaliseProduct writes for a file of these bytes.
QByteArray NormalisedProductBytes(const QByteArray& raw);
// The text alone: empty on failure (missing, empty or unwritable file).
QString NormaliseProductFile(const QString& path);

// The lines of a file's bytes one after another, as Latin-1 text without
// their line ends (CR LF, LF or CR).
class LatinLines {
 public:
  explicit LatinLines(const QByteArray& bytes) : bytes_(bytes) {}
  // The next line; false at the end.
  bool Next(QString& line) {
    if (at_ >= bytes_.size()) return false;
    const qsizetype newline = bytes_.indexOf('\n', at_);
    const qsizetype end = newline < 0 ? bytes_.size() : newline + 1;
    line = QString::fromLatin1(bytes_.constData() + at_, end - at_);
    at_ = end;
    while (line.endsWith(QLatin1Char('\n')) || line.endsWith(QLatin1Char('\r'))) line.chop(1);
    return true;
  }

 private:
  const QByteArray& bytes_;
  qsizetype at_ = 0;
};

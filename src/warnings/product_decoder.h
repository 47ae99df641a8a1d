#pragma once
// Decoding a product in memory, once: normalisation of its text, its UGC
// codes, its expiry and issue stamp, its kind, and its segments, as a value.
// The routines that take a file (NormaliseProductFile, GetProductExpiry,
// DecodeUgcFile, NewWarnType) are thin wrappers over these; their value
// forms give every result to the caller, and the store cuts its part files
// by the segments.
//
// Texts are bytes, one character per byte (products are ASCII with the odd
// Latin-1 byte); nothing here writes a file or asks the clock unless a rule
// needs the current month.

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "warnings/time_stamps.h"

namespace platform {
class Clock;
}

namespace decoder {

// The lines of a text, without their line ends; a line ends at CR LF, a lone
// CR or a lone LF.  The views point into the text.
std::vector<std::string_view> SplitLines(std::string_view text);

// --- normalisation --------------------------------------------------------

// The product text as every reader expects it: lines ended by CR LF, at
// most one empty line in a row, a "$$" line somewhere.  The transmission
// framing of a capture (SOH and ETX characters and the sequence-number line
// after an SOH) is removed and nothing else: the products of a capture keep
// every line.  Empty for an empty input.
QByteArray NormaliseText(std::string_view raw);

// The products of a capture of several products: the pieces between an SOH
// and the next ETX (or SOH, or the end).  A text without SOH is one product.
std::vector<QByteArray> SplitCapture(std::string_view raw);

// --- UGC codes --------------------------------------------------------------

// At most this many codes are kept of one product; a product naming more is
// no real product, and its expansion stops there.
inline constexpr int kMaxUgcCodes = 5000;

struct UgcCodes {
  QByteArray expiry = QByteArrayLiteral("0");  // DDHHMM of the last UGC block, "0" without one
  QStringList codes;                           // ILZ014, ILZALL; no code twice (any case); in the order found
  QString states;                              // the codes' states in order of first appearance, joined by ", "
  bool isZone = false;                         // the last prefix read was a zone prefix
  bool tooMany = false;                        // the expansion stopped at kMaxUgcCodes

  // Adds one code unless present (compared without regard to case).
  void Add(const QString& code);
  void Add(std::string_view code);
  // The same for a code whose bytes are at hand: the code itself is kept (shared, not copied).
  void Add(const QString& code, std::string_view bytes);

 private:
  friend class UgcAdder;  // the decoder's adding of many codes at once
  bool Seen(std::string_view code);
  void Keep(quint64 key);
  // The codes so far as numbers: a short list searched in turn, a hash set
  // once the product names many.  The codes from keyed_ on, added by the
  // decoder at once, are taken in when a code is next added one by one.
  std::vector<quint64> few_;
  QSet<quint64> many_;
  qsizetype keyed_ = 0;
};

// --- UGC lines ----------------------------------------------------------------
//
// How a line of a product reads as a UGC line, one reading for the decoder
// and for the store's cut into parts, so that the two never disagree on a
// line: the blanks and tabs at its ends and inside it separate nothing (one
// byte changed on the way, a relay's blank after a "-" or a tab after the
// line's last "-", changes nothing of what the line names).

// Whether the line starts a UGC block: read without its blanks and tabs,
// its third character is "Z" or "C", its seventh "-" or ">", and its sixth
// a digit or its fourth to sixth "ALL".
bool StartsUgcBlock(std::string_view line);
// Whether the line has the form of a UGC line as the store cuts at one:
// without the blanks and tabs at its ends at least 7 characters, the last
// "-" or ">", and the last character before it that is no blank or tab a
// digit.  The store cuts only at such a line that the decoder reads as a
// UGC line (UgcLinesRead) or that begins as one (BeginsLikeUgcLine): its
// header ends at the first, and a segment without one stays with the part
// before it.  Prose that ends in a number and "-" ("CREST FORECASTS FROM
// 10 TO 15 -") has the form and is no UGC line.
bool IsStoreUgcLine(std::string_view line);
// Whether the line begins as a UGC line does: after the blanks and tabs
// it begins with, two capital letters, "C" or "Z", then a digit, ">" or "-"
// (ILZ014-, NCC-019-, ILZ14-).  No line of the real products that the
// decoder does not read as a UGC line begins so (the watch outlines' "AVC
// 20 S RIC" has a blank after its letters); a garbled UGC line that the
// decoder reads no codes from still does, and its segment is a part of its
// own, without codes.
bool BeginsLikeUgcLine(std::string_view line);
// The lines of a text that the decoder reads as UGC lines (DecodeUgc): those
// that start a UGC block and those of a block whose groups or expiry it
// takes; their indices, ascending.
std::vector<uint32_t> UgcLinesRead(const std::vector<std::string_view>& lines);
// The line's groups as the decoder reads them: the line without any blank
// or tab (a view into the line, or into scratch when blanks or tabs stand
// inside it).
std::string_view UgcLineText(std::string_view line, std::string& scratch);

// Finds the UGC lines of a product and expands them.
UgcCodes DecodeUgc(const std::vector<std::string_view>& lines);
// Adds the codes of UGC text (the groups of UGC lines joined without
// separators).  Only a two-letter state followed by "C" or "Z" starts a new
// prefix; a malformed group is skipped up to its "-".
void ExpandUgc(std::string_view ugcText, UgcCodes& into);
// At least six characters, the last six digits.
bool HasUgcExpiry(std::string_view text);

// --- expiry -----------------------------------------------------------------

struct Expiry {
  Stamp expiry = 0;  // UTC expiry stamp; 0 when the product cannot be used
  Stamp issue = 0;   // the heading's DDHHMM in the month it belongs to
  bool bad = false;  // the product cannot be used (no heading, no heading time)
};

// The expiry of a product from its lines and its decoded UGC codes.  The
// clock is read only where no line of the product names the month.
Expiry DecodeExpiry(const std::vector<std::string_view>& lines, const UgcCodes& ugc, const platform::Clock& clock);

// --- kind -------------------------------------------------------------------

enum NewProductKind : uint8_t {
  kNewWatch = 1,
  kNewAdvisory = 2,
  kNewWarning = 4,
  kNewStatement = 8,
  kNewStormReport = 16,
};

struct Kind {
  QString displayName;  // "Tornado Warning - Update"
  QString label;        // the three-letter label
  int back = 0;         // row colours, red + 256 x green + 65,536 x blue
  int fore = 0;
  uint8_t newKinds = 0;  // NewProductKind bits
};

// Classifies a product.  A product with VTEC is decided by its phenomenon
// and significance codes (the table's rows in order), one without by the
// headline words as the table writes them (case-sensitive); the category is
// the first three characters of the product identifier.
Kind Classify(std::string_view text, std::string_view category);

// --- the whole product -----------------------------------------------------

// One segment of a product: where its part stands in the product's text,
// and what its part file (header, part, trailer, CR LF, as the warnings
// store writes it) decodes to.  The part is the segment's lines from its
// first to its "$$" line; the first part's first line is trimmed of its
// blanks.  Its texts are built only when asked for (Segments::PartText,
// Segments::FileText).
struct Segment {
  uint32_t first = 0, firstSize = 0;  // the part's first line: its offset in the text and its size
  uint32_t rest = 0, restSize = 0;    // the lines after it, from the line break before them to the "$$" line's end
  Expiry expiry;
  UgcCodes ugc;
  Kind kind;
};

// The most segments a product is cut into; segments past it stay with the last.
inline constexpr int kMaxSegments = 100;

struct Segments {
  QByteArray text;             // the text the parts stand in, its lines ended by CR LF (a product's own, shared)
  QByteArray header;           // shared by the parts: the first line and the lines up to the first UGC line, trimmed
  QByteArray trailer;          // everything after the text's last "$$"
  std::vector<Segment> parts;  // empty: the product is handled whole

  // The segment alone, beginning with CR LF (what the crawler shows).
  QByteArray PartText(const Segment& part) const;
  // The part file: header + PartText + trailer + CR LF.
  QByteArray FileText(const Segment& part) const;
};

// Cuts a product into its segments, each ending in a "$$" line.  A segment
// without a UGC line in a product that has UGC lines is no part of its own:
// it stays with the part before it.  Segments are decoded only when asked.
Segments SplitSegments(std::string_view text);
void DecodeSegments(Segments& segments, std::string_view category, const platform::Clock& clock);

struct DecodedProduct {
  QByteArray text;  // the normalised text
  bool bad = false;
  Expiry expiry;
  UgcCodes ugc;
  Kind kind;
  Segments segments;  // filled when asked for
};

// The product's date line, such as "1030 AM CDT THU MAY 12 2011": a time
// word (any case) and a year of this century as a word of its own.
bool IsIssuanceLine(std::string_view line);

// Normalises and decodes a product from its raw bytes.
DecodedProduct DecodeProduct(std::string_view raw, std::string_view productId, const platform::Clock& clock,
                             bool withSegments = false);

}  // namespace decoder

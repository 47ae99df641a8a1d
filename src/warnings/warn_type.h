#pragma once
// Product classification: what kind of product a text is, and how its row
// looks in the warnings grid.

#include <QString>
#include <array>
#include <cstdint>

// Kinds of new product, for the warning check's status line.
enum NewProductFlag { kFlagWatches = 0, kFlagAdvisories, kFlagWarnings, kFlagStatements, kFlagStormReports };
extern std::array<bool, 5> gNewProductFlags;

// The last classification's row colours (red + 256 x green + 65,536 x blue)
// and three-letter label.
extern int gWarnBackColor;
extern int gWarnForeColor;
extern QString gPILHeader;

inline constexpr int Rgb(int r, int g, int b) { return r + 256 * g + 65536 * b; }
// The colours of a product no row names (and of the rows without colours of their own).
inline constexpr int kUnknownBackColor = Rgb(255, 255, 255);
inline constexpr int kUnknownForeColor = Rgb(0, 0, 0);

// Classifies the product (decoder::Classify): the display name goes to
// displayName (and is returned); the label, colours and new-product flags
// are set.  The product identifier's first three characters (after
// trimming) are its category.
QString NewWarnType(const QString& productText, const QString& productId, QString& displayName);

// Sets the flags of a classification's new-product kinds (decoder::NewProductKind bits).
void NoteNewProductKinds(uint8_t kinds);

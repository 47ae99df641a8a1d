#pragma once
// Product classification: what kind of product a text is, and how its row
// looks in the warnings grid.

#include <QString>
#include <array>
#include <cstdint>

#include "warnings/product_decoder.h"

// Kinds of new product, for the warning check's status line.
enum NewProductFlag { kFlagWatches = 0, kFlagAdvisories, kFlagWarnings, kFlagStatements, kFlagStormReports };
using NewProductFlags = std::array<bool, 5>;

inline constexpr int Rgb(int r, int g, int b) { return r + 256 * g + 65536 * b; }
// The colours of a product no row names (and of the rows without colours of their own).
inline constexpr int kUnknownBackColor = Rgb(255, 255, 255);
inline constexpr int kUnknownForeColor = Rgb(0, 0, 0);

// Classifies the product (decoder::Classify): its display name, three-letter
// label, row colours (red + 256 x green + 65,536 x blue) and new-product
// kinds.  The product identifier's first three characters (after trimming)
// are its category.
decoder::Kind ClassifyProduct(const QString& productText, const QString& productId);
// The display name alone, also left in displayName.
QString NewWarnType(const QString& productText, const QString& productId, QString& displayName);

// Sets the flags of a classification's new-product kinds in flags.
void NoteNewProductKinds(NewProductFlags& flags, uint8_t kinds);

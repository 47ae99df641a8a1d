#pragma once
// When a product expires.  A product names its expiry at the end of its
// UGC line, else in a "VALID" line, else it runs 12 hours from its
// heading time.  Only the day of the month stands in the first two: the
// month and year come from the product's issuance line, else from the
// clock.

#include <QByteArray>
#include <QString>

#include "warnings/product_decoder.h"
#include "warnings/time_stamps.h"

// What a product file's expiry reading finds.
struct ProductExpiry {
  Stamp expiry = 0;       // the UTC expiry stamp; 0 when the file cannot be used
  Stamp issue = 0;        // the heading's DDHHMM in the month it belongs to; 0 when unusable
  bool bad = false;       // the file could not be used
  decoder::UgcCodes ugc;  // the product's UGC codes; none when unusable
};

// The same for a product's bytes; what names it in the log should its
// reading fail ("Filename: <path>").
ProductExpiry ProductExpiryOf(const QByteArray& bytes, const QString& what);
// Reads the product file's expiry, issue stamp and UGC codes.
ProductExpiry ReadProductExpiry(const QString& path);
// The product's UTC expiry stamp alone; 0 when the file cannot be used.
Stamp GetProductExpiry(const QString& path);

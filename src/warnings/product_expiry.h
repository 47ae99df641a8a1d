#pragma once
// When a product expires.  A product names its expiry at the end of its
// UGC line, else in a "VALID" line, else it runs 12 hours from its
// heading time.  Only the day of the month stands in the first two: the
// month and year come from the product's issuance line, else from the
// clock.

#include <QString>

#include "warnings/time_stamps.h"

// The issue stamp of the last product read (the heading's DDHHMM in the
// month it belongs to); 0 when the file could not be used.
extern Stamp gProductIssueStamp;
// Set when the last product file read could not be used.
extern bool gProductBad;

// The product's UTC expiry stamp; 0 when the file cannot be used.  Also
// fills gProductIssueStamp, gProductBad and the UGC codes.
Stamp GetProductExpiry(const QString& path);

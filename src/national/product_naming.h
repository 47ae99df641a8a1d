#pragma once
// The stored names of the national and tropical product kinds: the key of
// a kind in the stored files' names, the View items and the text viewers.

#include <QString>

// The Storm Prediction Center's identifiers ("SELWNSUS", "WWUS20" ...):
// "SELMKC" ... "STAHRY", or the empty name for any other text (compared
// whole, case kept).
QString SPCHeaderChange(const QString& identifier);
// The hurricane center's identifiers: "ATLBUL" ... "EPACTWD", or empty.
QString TPCHeaderChange(const QString& identifier);

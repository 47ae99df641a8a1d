#pragma once
// Readable Qt values in test failures.  Included into every test source by
// the build, so that every translation unit prints them the same way.

#include <QString>
#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

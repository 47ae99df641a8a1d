#pragma once
// Readable Qt values in test failures.  Included into every test source by
// the build, so that every translation unit prints them the same way.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdio>
#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

inline void PrintTo(const QStringList& list, std::ostream* os) {
  *os << '{';
  for (qsizetype i = 0; i < list.size(); ++i) *os << (i ? ", " : "") << '"' << list[i].toStdString() << '"';
  *os << '}';
}

// Bytes as text with the unprintable ones escaped; long values cut in the middle.
inline void PrintTo(const QByteArray& bytes, std::ostream* os) {
  auto put = [os](char c) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (c == '\r')
      *os << "\\r";
    else if (c == '\n')
      *os << "\\n";
    else if (c == '"' || c == '\\')
      *os << '\\' << c;
    else if (u < 0x20 || u >= 0x7f) {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02x", u);
      *os << hex;
    } else
      *os << c;
  };
  *os << bytes.size() << " bytes \"";
  if (bytes.size() <= 400) {
    for (char c : bytes) put(c);
  } else {
    for (char c : bytes.left(200)) put(c);
    *os << "\" ... \"";
    for (char c : bytes.right(200)) put(c);
  }
  *os << '"';
}

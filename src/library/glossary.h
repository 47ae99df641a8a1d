#pragma once
// The severe-weather glossary: the window's built-in terms and the lookup
// of a term's definition in glossary.doc of the program folder, read afresh
// every time.

#include <QString>
#include <QStringList>

// The 184 terms in the window's order, spelt as they are looked up.
const QStringList& GlossaryTerms();

// program folder/glossary.doc
QString GlossaryFile();

// A term's header and definition as the lookup finds them.
struct GlossaryMatch {
  bool found = false;
  int headerLine = 0;  // 1-based line of the matching header
  QString header;      // that line as read
  QString definition;  // the following lines up to the next "Case" line, trimmed and joined
  QString unreadable;  // why a file that is there cannot be read ("not a file", "no right to read it")
};
// The first line, in file order, whose characters from the sixth on begin
// with the term (compared over the term's length, ignoring case); then the
// lines up to the next line beginning with "Case".  Not found when the file
// cannot be read, or ends before the header or before that closing line.
// What is no plain file (a named pipe, a device) is not read.
GlossaryMatch FindGlossaryEntry(const QString& term, const QString& file = GlossaryFile());

// The definition, or "Cannot find definition in glossary"; for a file that
// is there but cannot be read, that it cannot ("glossary.doc cannot be read
// (no right to read it)").
QString LookupGlossary(const QString& term, const QString& file = GlossaryFile());

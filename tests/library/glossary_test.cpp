// The glossary lookup over small glossary files that show its rules, and
// over the shipped glossary.doc.
#include <gtest/gtest.h>

#include "library/glossary.h"
#include "support/test_env.h"

using testing_support::writeFile;

namespace {

// Tests the glossary in three ways: the fixed list of terms the window shows, LookupGlossary over
// small glossary.doc files written into a scratch program folder, and FindGlossaryEntry over the
// shipped file for every listed term. The lookup rows show the file format. An entry starts with
// "Case " plus the term, matched without regard to case and by prefix, so the first header that
// begins with the term wins. Its lines are trimmed and joined up to the next line starting with
// "Case". kMissing comes back for an unclosed entry, an absent term or a missing file.
const QString kMissing = "Cannot find definition in glossary";

TEST(Glossary, TheTermsInTheWindowsOrder) {
  const QStringList& terms = GlossaryTerms();
  // 184 terms, kept as written, including spelling and trailing blanks, and in window order rather
  // than sorted.
  ASSERT_EQ(terms.size(), 184);
  EXPECT_EQ(terms.first(), "Altocumulus Castellanus");
  EXPECT_EQ(terms.last(), "Winter Weather Advisory");
  EXPECT_TRUE(terms.contains("Inflow Bands ")) << "with its trailing blank";
  EXPECT_TRUE(terms.contains("Covective Temperature"));
  EXPECT_EQ(terms.indexOf("Dry Line") + 1, terms.indexOf("Dry Line Bulge"));
}

TEST(Glossary, LookupRules) {
  testing_support::ScopedProgramEnv env;
  const QString file = env.root() + "/glossary.doc";
  const struct {
    const char* what;
    QByteArray contents;  // nullptr-like empty with missing: no file
    bool missingFile;
    const char* term;
    QString shows;
  } cases[] = {
      {"a plain entry", "Case Anvil\r\nThe flat top of a storm.\r\nCase Cell\r\nA convective unit.\r\nCase\r\n", false,
       "Anvil", "The flat top of a storm."},
      {"case is ignored in the header", "Case ANVIL\r\nTop.\r\nCase\r\n", false, "anvil", "Top."},
      {"a longer namesake earlier wins", "Case Dry Line Bulge\r\nA bulge.\r\nCase Dry Line\r\nA line.\r\nCase\r\n",
       false, "Dry Line", "A bulge."},
      {"the prefix term first finds itself", "Case Dry Line\r\nA line.\r\nCase Dry Line Bulge\r\nA bulge.\r\nCase\r\n",
       false, "Dry Line Bulge", "A bulge."},
      {"lines run together, trimmed", "Case Anvil\r\n  The flat \r\n  top.\r\nCase\r\n", false, "Anvil",
       "The flattop."},
      {"a Cases line ends the definition", "Case Anvil\r\nOne.\r\nCases two.\r\nCase\r\n", false, "Anvil", "One."},
      {"a lower-case cases line does not", "Case Anvil\r\nOne.\r\ncases two.\r\nCase\r\n", false, "Anvil",
       "One.cases two."},
      {"the last entry without a Case line", "Case Cell\r\nA unit.\r\nCase Anvil\r\nTop.\r\n", false, "Anvil",
       kMissing},
      {"a term the file lacks", "Case Anvil\r\nTop.\r\nCase\r\n", false, "Virga", kMissing},
      {"the trailing blank counts", "Case Inflow Bands\r\nBands.\r\nCase\r\n", false, "Inflow Bands ", kMissing},
      {"... when the header has it", "Case Inflow Bands \r\nBands.\r\nCase\r\n", false, "Inflow Bands ", "Bands."},
      {"a definition line is found before the header", "Case Cell\r\nSee: Anvil top\r\nCase Anvil\r\nTop.\r\nCase\r\n",
       false, "Anvil", ""},
      {"no file", "", true, "Anvil", kMissing},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Removing the file first means the "no file" row cannot see the previous row's file.
    QFile::remove(file);
    if (!c.missingFile) {
      ASSERT_TRUE(writeFile(file, c.contents));
    }
    // Each row gets a fresh file, so rows do not depend on one another.
    EXPECT_EQ(LookupGlossary(c.term, file), c.shows);
  }
}

// Every term of the window finds its own entry first in the shipped file.
TEST(Glossary, TheShippedFileHoldsEveryTerm) {
  const QString file = QStringLiteral(GALECREST_SOURCE_DATA_DIR "/glossary.doc");
  for (const QString& term : GlossaryTerms()) {
    SCOPED_TRACE(term.toStdString());
    // The match also returns its header line, which shows that the term's own entry comes first
    // and not a longer namesake that begins with the same words.
    const GlossaryMatch match = FindGlossaryEntry(term, file);
    ASSERT_TRUE(match.found);
    EXPECT_EQ(match.header, "Case " + term);
    EXPECT_GE(match.definition.size(), 20);
  }
}

}  // namespace

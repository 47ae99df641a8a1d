/*
 * Maps a product identifier to its stored name by walking a fixed table for each group. The first
 * entry that lists the identifier, compared whole and with its exact case, gives the name. An
 * identifier in no entry gives an empty string, which callers must handle.
 */
#include "product_naming.h"

#include <initializer_list>

namespace {

// One stored name and every identifier that maps to it, so that several feed headers land under
// one stored name.
struct Entry {
  std::initializer_list<const char*> identifiers;
  const char* name;
};

// Scans the entries in order, and each entry's identifiers in turn, returning at the first equal
// one. For example, "SWODY2US" passes the first six entries and matches the third identifier of
// the seventh, giving "SWODY2"; "swody2us" gives an empty string.
QString Lookup(std::initializer_list<Entry> table, const QString& identifier) {
  for (const Entry& entry : table)
    for (const char* id : entry.identifiers)
      if (identifier == QLatin1String(id)) return QLatin1String(entry.name);
  return QString();
}

}  // namespace

// The names given here are the stored-name column of the national alarm rows, such as "SELMKC" for
// row 1.
QString SPCHeaderChange(const QString& identifier) {
  return Lookup(
      {
          {{"WWUS20", "SELWNSUS"}, "SELMKC"},
          {{"WWUS30", "SAWWNSUS"}, "SAWMKC"},
          {{"WOUS20", "WWAWNSUS"}, "WWAMKC"},
          {{"WOUS64", "WOUWNSUS"}, "WOUWNS"},
          {{"SWOWKCUS", "SWOWNSUS"}, "SWOMCD"},
          // Today's feed names the day 1 and 2 outlooks SWODY1US and SWODY2US.
          {{"ACUS01", "DY1ONEUS", "SWODY1US"}, "SWODY1"},
          {{"ACUS02", "DY2TWOUS", "SWODY2US"}, "SWODY2"},
          {{"ACUS03", "DY3THRUS", "SWODY3US"}, "SWODY3"},
          {{"WWUS36", "PWOMKCUS", "PWOWNSUS"}, "PWOMKC"},
          {{"WWUS60", "NWUS22", "STAHRYUS"}, "STAHRY"},
      },
      identifier);
}

// The numbered identifiers of a basin share one name, so their products share one stored name and
// differ in their file names only by the stamp prefix.
QString TPCHeaderChange(const QString& identifier) {
  return Lookup(
      {
          {{"WTNT31", "WTNT32", "WTNT33", "WTNT34", "WTNT35", "WTNT61", "WTNT51", "WONT41", "HAPT31US", "HAPT32US",
            "HAPT33US", "HAPT34US", "HAPT35US", "HAPT61US", "HADDS1US", "TCET51US"},
           "ATLBUL"},
          {{"WTNT21", "WTNT22", "WTNT23", "WTNT24", "WTNT25", "HAFT21US", "HAFT22US", "HAFT23US", "HAFT24US",
            "HAFT25US"},
           "ATLFCST"},
          {{"WTNT41", "WTNT42", "WTNT43", "WTNT44", "WTNT45", "HADT41US", "HADT42US", "HADT43US", "HADT44US",
            "HADT45US"},
           "ATLDISC"},
          {{"WTNT71", "WTNT72", "WTNT73", "WTNT74", "WTNT75", "HAAT71US", "HAAT72US", "HAAT73US", "HAAT74US",
            "HAAT75US"},
           "ATLSTRIKE"},
          {{"ABNT20", "HAWTWOUS", "HAWT20US"}, "ATLTWO"},
          {{"HATTWDUS", "HATT20US"}, "ATLTWD"},
          {{"WTPZ31", "WTPZ32", "WTPZ33", "WTPZ34", "WTPZ35", "WTPZ61", "HEPZ31US", "HEPZ32US", "HEPZ33US", "HEPZ34US",
            "HEPZ35US", "HEPZ61US"},
           "EPACBUL"},
          {{"WTPZ21", "WTPZ22", "WTPZ23", "WTPZ24", "WTPZ25", "HEFZ21US", "HEFZ22US", "HEFZ23US", "HEFZ24US",
            "HEFZ25US"},
           "EPACFCST"},
          {{"WTPZ41", "WTPZ42", "WTPZ43", "WTPZ44", "WTPZ45", "HEDZ41US", "HEDZ42US", "HEDZ43US", "HEDZ44US",
            "HEDZ45US"},
           "EPACDISC"},
          {{"ABPZ20", "HEWZ20US"}, "EPACTWO"},
          {{"AXPZ20", "HETNHCUS"}, "EPACTWD"},
      },
      identifier);
}

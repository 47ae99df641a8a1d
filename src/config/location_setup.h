#pragma once
// The location set-up: the county table counties.ini as the location window
// lists it, the fixed state, office and marine area lists, and the changes
// the window makes to the user's LocationSet (offices and states with their
// reference counts, UGC codes, display lines).  Plain classes; the window
// (config/windows/location_window.h) shows them.

#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

#include "shell/location_set.h"

// The 52 names of the state list; "District of Columbia" is entry 7.
const QStringList& LocationStateList();
inline constexpr int kDistrictOfColumbiaEntry = 7;
// The 118 entries of the office list ("OUN Oklahoma, Oklahoma City").
const QStringList& LocationOfficeList();
// The 26 marine areas, from Maine round to Washington, then the Great Lakes.
const QStringList& MarineAreaList();

// The office id of a three-letter office: "PHFO" for Honolulu, else "K" + office.
QString OfficeId(const QString& office);

// counties.ini, read once.
class CountyTable {
 public:
  struct County {
    QString line;       // "Cleveland,OK,OUN,OKC027,OKZ025"
    QString display;    // "Cleveland,OK"
    QString office;     // "OUN"
    QStringList codes;  // "OKC027", "OKZ025"
    bool codesValid;    // the codes split into groups of a comma and six characters
  };
  struct Zone {
    QString line;    // "Lake Erie ...,OH,CLE,LEZ142"
    QString name;    // the line without its last 14 characters
    QString state;   // the two characters at L + 2
    QString office;  // the three characters at L + 5
    QString code;    // the last six characters
  };

  // An empty table when the file cannot be read.
  static CountyTable Load(const QString& path);
  bool Empty() const { return counties_.empty() && zones_.empty(); }

  // The listing of a state section ("All of " + state first, except for the
  // District of Columbia); empty when the table has no such section.
  QStringList StateListing(const QString& state, bool districtOfColumbia) const;
  // The listing of an office entry: "Entire county warning area", then every
  // county line naming ",OFF" (the entry's first three characters).
  QStringList OfficeListing(const QString& officeEntry) const;
  // "All of " + area, then the zone names of the area's section.
  QStringList MarineListing(const QString& area) const;

  // The county whose line begins with the display line (ignoring case).
  const County* FindCounty(const QString& display) const;
  // The first zone of the marine part whose name equals the text (ignoring case).
  const Zone* FindZoneNamed(const QString& name) const;
  // The first zone line of the marine part that contains the text (case counts).
  const Zone* FindZoneContaining(const QString& name) const;

 private:
  std::vector<County> counties_;
  std::vector<std::pair<QString, std::vector<size_t>>> stateSections_;
  std::vector<Zone> zones_;
  std::vector<std::pair<QString, std::vector<size_t>>> marineSections_;
  QHash<QString, size_t> byDisplay_;  // lower-case display line -> county
};

// The changes the location window makes, on the program's LocationSet and
// the window's display lines.  Each entry is taken whole or not at all; an
// entry that cannot be taken is named in the result (and the rest go on).
class LocationEditor {
 public:
  LocationEditor(LocationSet& set, LocationDisplayLines& display, const CountyTable& table)
      : set_(set), display_(display), table_(table) {}

  struct Result {
    QStringList failed;  // the entries that could not be taken, with why
    bool ok() const { return failed.isEmpty(); }
  };

  using Progress = std::function<void(int percent)>;

  // Adds the selected entries of a listing (entries and their selection, in
  // list order); progress gets the percentage of every position of the list.
  Result AddCounties(const QStringList& listing, const std::vector<bool>& selected, const Progress& progress = {});
  Result AddCounties(const QStringList& chosen) {
    return AddCounties(chosen, std::vector<bool>(size_t(chosen.size()), true));
  }
  Result RemoveCounties(const QStringList& chosen);
  Result AddMarine(const QStringList& listing, const std::vector<bool>& selected, const Progress& progress = {});
  Result AddMarine(const QStringList& chosen) {
    return AddMarine(chosen, std::vector<bool>(size_t(chosen.size()), true));
  }
  Result RemoveMarine(const QStringList& chosen);
  // Empties every list: counties, marine zones, offices, states.
  void RemoveAll();

 private:
  bool AddPlace(const QString& office, const QString& state, QString* why);
  bool RemovePlace(const QString& office, const QString& state, QString* why);
  bool CountyCodeStillNeeded(const QString& code) const;
  bool MarineCodeStillNeeded(const QString& code) const;

  LocationSet& set_;
  LocationDisplayLines& display_;
  const CountyTable& table_;
};

// The percentage the progress caption shows for position i of n entries.
int ProgressPercent(int i, int n);

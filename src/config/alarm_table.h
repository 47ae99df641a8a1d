#pragma once
// The alarm settings table: for every product kind, whether it is examined
// at all and which alerts a new product of the kind raises.  Two grids, the
// local one (21 kinds) and the national and tropical one (20 kinds), kept in
// the "[Alarm Configuration]" section of galecrest.cfg.  The warning check
// and the national and tropical cycles read the cells live.

#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <vector>

enum AlarmGridIndex { kLocalGrid = 0, kNationalGrid = 1 };

// Columns of a grid row.
enum AlarmColumn {
  kColName = 0,
  kColCheck = 1,
  kColCrawler = 2,
  kColAudio = 3,
  kColSoundFile = 4,
  kColPrint = 5,
  kColEmail = 6,
  kColSave = 7,
  kAlarmColumns = 8,
};

inline constexpr int kLocalAlarmRows = 21;
inline constexpr int kNationalAlarmRows = 20;

// The full path of each row's sound, by grid and row (1-based); empty where
// no line of the file named the row.  Outlives the table's loads.
extern std::array<std::array<QString, kLocalAlarmRows + 1>, 2> gAlarmSoundFiles;

class AlarmTable {
 public:
  AlarmTable();

  static const QStringList& RowNames(int grid);
  // The grid's format string: the column headers, then the row names.
  static QString FormatString(int grid);
  static int RowCount(int grid) { return grid == kLocalGrid ? kLocalAlarmRows : kNationalAlarmRows; }
  // program folder/Audio/warning.wav
  static QString DefaultSoundPath();

  // Cell text; row 1..RowCount, column 0..7 (column 0 is the kind's name).
  QString TextMatrix(int grid, int row, int column) const;
  void SetTextMatrix(int grid, int row, int column, const QString& text);
  bool IsOn(int grid, int row, int column) const { return TextMatrix(grid, row, column) == QLatin1String("YES"); }

  // The user picks a sound for a row.  A path holding a comma or a line
  // break cannot be kept in the file's comma-separated line, and one holding
  // "[Counties" is kept out too, so that the alarm section never holds the
  // text of the location sections' first line: such paths are refused (false).
  bool SetSoundFile(int grid, int row, const QString& path);

  // Rebuilds both grids from the file's "[Alarm Configuration]" section:
  // rows start empty, rows no line names stay empty.  Returns false when
  // the file could not be read.
  bool Load(const QString& configPath);

  // Writes both grids as the section, in front of the rest of the file,
  // through temp.cfg; on failure the file stays as it was, the failure
  // message is shown and false is returned.
  bool SaveAlarm(const QString& configPath, const QString& tempPath) const;

  // The section's 41 lines, as SaveAlarm writes them.
  QStringList SectionLines() const;

 private:
  void HandleLine(int grid, int row, const QStringList& fields);
  std::array<std::vector<std::array<QString, kAlarmColumns>>, 2> cells_;
};

// The alarm settings as the program uses them while it runs (the alarm
// window's grid): read from galecrest.cfg at first use, and again after
// ForgetLiveAlarmTable (the alarm window's load).
AlarmTable& LiveAlarmTable();
void ForgetLiveAlarmTable();

// The alarm window's sound test: the alerts install what plays a sound
// (false when it cannot be played); without one nothing plays.
void SetSoundTester(std::function<bool(const QString& path)> tester);
bool TestSound(const QString& path);

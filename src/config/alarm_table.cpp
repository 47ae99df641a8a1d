/*
 * Keeps the alarm settings as two grids of text cells and moves them between memory and the
 * configuration file. Load rebuilds the cells from the lines between "[Alarm Configuration]" and
 * the first location header; SaveAlarm writes SectionLines back in front of the location sections.
 * Each row's sound lives twice: its full path in gAlarmSoundFiles, which is saved, and its file
 * name in the sound column, which is shown. LiveAlarmTable holds one table, loaded at first use.
 */
#include "alarm_table.h"

#include <QFileInfo>

#include "platform/file_roads.h"
#include "platform/message_box.h"
#include "platform/program_folder.h"
#include "platform/text_file.h"
#include "shell/config_file.h"

// Slot 0 of each grid is unused, and the national grid leaves slot 21 unused too.
std::array<std::array<QString, kLocalAlarmRows + 1>, 2> gAlarmSoundFiles;

namespace {

const QString kSectionLine = QStringLiteral("[Alarm Configuration]");
const QString kCountiesPrefix = QStringLiteral("[Counties");
// The old single watches row; Load copies such a line into both Tornado Watches (row 4) and Severe
// T-storm Watches (row 5) of the local grid.
const QString kLegacyWatches = QStringLiteral("Severe T-storm/Tornado Watches");

// The line that ends the alarm section: a section line of its own whose
// name begins "[Counties" ("[Counties Selected]"), never the same text
// inside another line (a sound's path).
bool StartsTheLocations(const QString& line) {
  return line.startsWith(kCountiesPrefix) && line.endsWith(QLatin1Char(']'));
}

// The part of a path after its last folder separator.
QString FileNameOf(const QString& path) {
  // Without either separator the cut is -1 and the whole text is returned; for C:\snd/a.wav the
  // cut is 6 and the result a.wav.
  const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
  return path.mid(cut + 1);
}

}  // namespace

AlarmTable::AlarmTable() {
  for (int g = 0; g < 2; ++g) {
    // Row 0 is an unused slot so that rows are addressed 1..RowCount; column 0 holds the kind's
    // name.
    cells_[size_t(g)].resize(size_t(RowCount(g)) + 1);
    for (int r = 1; r <= RowCount(g); ++r) cells_[size_t(g)][size_t(r)][kColName] = RowNames(g)[r - 1];
  }
}

const QStringList& AlarmTable::RowNames(int grid) {
  static const QStringList local = {
      QStringLiteral("Tornado Warnings"),
      QStringLiteral("Severe T-Storm Warnings"),
      QStringLiteral("Severe Weather Statements"),
      QStringLiteral("Tornado Watches"),
      QStringLiteral("Severe T-storm Watches"),
      QStringLiteral("Flash Flood Warnings"),
      QStringLiteral("Flash Flood Statements"),
      QStringLiteral("Flood Watches"),
      QStringLiteral("Flood Warnings"),
      QStringLiteral("Flood Statements"),
      QStringLiteral("Non-precipitation Warnings"),
      QStringLiteral("Special Weather Statements"),
      QStringLiteral("Hazardous Weather Outlooks"),
      QStringLiteral("Civil Emergency Messages"),
      QStringLiteral("Special Marine Warnings"),
      QStringLiteral("Marine Weather Statements"),
      QStringLiteral("Coastal Flood/Heavy Surf"),
      QStringLiteral("Winter Weather Warnings"),
      QStringLiteral("Local Hurricane Statements"),
      QStringLiteral("Local Storm/Damage Reports"),
      QStringLiteral("Short Term Forecasts (NOW)"),
  };
  static const QStringList national = {
      QStringLiteral("Public Watch Box"),
      QStringLiteral("Preliminary Watch Box"),
      QStringLiteral("Watch Box Status Report"),
      QStringLiteral("Mesoscale Discussion"),
      QStringLiteral("SPC Day 1 Outlook"),
      QStringLiteral("SPC Day 2 Outlook"),
      QStringLiteral("SPC Day 3 Outlook"),
      QStringLiteral("Public Severe Weather Outlook"),
      QStringLiteral("Latest US Storm Damage Report"),
      QStringLiteral("Atlantic Storm Bulletin"),
      QStringLiteral("Atlantic Storm Forecast/Advisory"),
      QStringLiteral("Atlantic Storm Discussion"),
      QStringLiteral("Atlantic Storm Strike Probability"),
      QStringLiteral("Atlantic Tropical Outlook"),
      QStringLiteral("Atlantic Tropical Discussion"),
      QStringLiteral("E Pacific Storm Bulletin"),
      QStringLiteral("E Pacific Storm Forecast/Advisory"),
      QStringLiteral("E Pacific Storm Discussion"),
      QStringLiteral("E Pacific Tropical Outlook"),
      QStringLiteral("E Pacific Tropical Discussion"),
  };
  return grid == kLocalGrid ? local : national;
}

QString AlarmTable::FormatString(int grid) {
  const QString headers = grid == kLocalGrid
                              ? QStringLiteral("| Check | Crawler | Audio Alarm | Sound File | Print | E-mail | Save")
                              : QStringLiteral("| Check | Crawler | Audio Alarm |  Sound File | Print | E-mail | Save");
  return headers + QStringLiteral(";|") + RowNames(grid).join(QLatin1Char('|'));
}

QString AlarmTable::DefaultSoundPath() { return platform::programPath(QStringLiteral("Audio/warning.wav")); }

QString AlarmTable::TextMatrix(int grid, int row, int column) const {
  if (grid < 0 || grid > 1 || row < 1 || row > RowCount(grid) || column < 0 || column >= kAlarmColumns) return {};
  return cells_[size_t(grid)][size_t(row)][size_t(column)];
}

void AlarmTable::SetTextMatrix(int grid, int row, int column, const QString& text) {
  // Column 0 is refused too, so names never change; setting column 4 here changes only the shown
  // name, not the saved path.
  if (grid < 0 || grid > 1 || row < 1 || row > RowCount(grid) || column < 1 || column >= kAlarmColumns) return;
  cells_[size_t(grid)][size_t(row)][size_t(column)] = text;
}

bool AlarmTable::SetSoundFile(int grid, int row, const QString& path) {
  if (grid < 0 || grid > 1 || row < 1 || row > RowCount(grid)) return false;
  // The path must stay one field of one line, and no writer of the file may
  // take its line for the start of the location sections.
  if (path.contains(QLatin1Char(',')) || path.contains(QLatin1Char('\r')) || path.contains(QLatin1Char('\n')) ||
      path.contains(QLatin1String("[Counties")))
    return false;
  gAlarmSoundFiles[size_t(grid)][size_t(row)] = path;
  cells_[size_t(grid)][size_t(row)][kColSoundFile] = FileNameOf(path);
  return true;
}

void AlarmTable::HandleLine(int grid, int row, const QStringList& fields) {
  // Fields run name, check, crawler, audio, print, e-mail, save, sound path: the sound comes last
  // in the line but sits in column 4.
  auto& cell = cells_[size_t(grid)][size_t(row)];
  cell[kColCheck] = fields.value(1);
  cell[kColCrawler] = fields.value(2);
  cell[kColAudio] = fields.value(3);
  cell[kColPrint] = fields.value(4);
  cell[kColEmail] = fields.value(5);
  cell[kColSave] = fields.value(6);
  if (grid == kLocalGrid && fields.size() == 9) cell[kColSave] = fields.value(8);  // an older nine-field line
  const QString sound = fields.value(7);
  // A sound that is empty or no existing file falls back to the default path, shown as
  // warning.wav.
  if (!sound.isEmpty() && QFileInfo(sound).isFile()) {
    gAlarmSoundFiles[size_t(grid)][size_t(row)] = sound;
    cell[kColSoundFile] = FileNameOf(sound);
  } else {
    gAlarmSoundFiles[size_t(grid)][size_t(row)] = DefaultSoundPath();
    cell[kColSoundFile] = QStringLiteral("warning.wav");
  }
}

// The fresh table drops cells of a previous load, but gAlarmSoundFiles is not reset.
bool AlarmTable::Load(const QString& configPath) {
  *this = AlarmTable();
  auto lines = platform::readLines(configPath);
  if (!lines) return false;
  for (int grid = 0; grid < 2; ++grid) {
    // Both grids scan the same lines; a line lands only in the grid whose names hold its first
    // field, and the section line matches none.
    qsizetype i = lines->indexOf(kSectionLine);
    if (i < 0) return true;
    // From the section line itself up to the location sections' first line.
    for (; i < lines->size() && !StartsTheLocations((*lines)[i]); ++i) {
      const QStringList fields = (*lines)[i].split(QLatin1Char(','));
      // An unknown name gives indexOf -1, so row 0 and the line is skipped unless it is the legacy
      // watches line.
      const qsizetype row = RowNames(grid).indexOf(fields.first()) + 1;  // exact, case counts
      if (row > 0) {
        HandleLine(grid, int(row), fields);
      } else if (grid == kLocalGrid && fields.first() == kLegacyWatches) {
        HandleLine(grid, 4, fields);
        HandleLine(grid, 5, fields);
      }
    }
  }
  return true;
}

QStringList AlarmTable::SectionLines() const {
  QStringList lines;
  for (int grid = 0; grid < 2; ++grid) {
    for (int row = 1; row <= RowCount(grid); ++row) {
      const auto& cell = cells_[size_t(grid)][size_t(row)];
      QString line;
      for (int column : {kColName, kColCheck, kColCrawler, kColAudio, kColPrint, kColEmail, kColSave})
        line += cell[size_t(column)] + QLatin1Char(',');
      // Eight fields in HandleLine's order; the full path, not the shown name, is saved.
      line += gAlarmSoundFiles[size_t(grid)][size_t(row)];
      lines << line;
    }
  }
  return lines;
}

bool AlarmTable::SaveAlarm(const QString& configPath, const QString& tempPath) const {
  QString why;
  auto fail = [&why] {
    platform::showMessage(
        platform::saysDiskFull(why) ? config_file::DiskFullMessage() : config_file::WriteFailureMessage(),
        QStringLiteral("Galecrest Error"), platform::MsgIcon::Critical);
    return false;
  };
  auto lines = platform::readLines(configPath);
  if (!lines) return fail();
  qsizetype i = 0;
  while (i < lines->size() && !StartsTheLocations((*lines)[i])) ++i;
  // With no location header the file is left unchanged and the failure message shows.
  if (i >= lines->size()) return fail();

  QStringList out;
  out << kSectionLine << SectionLines() << config_file::kCountiesSelected;
  // Lines before the first location header are not kept, and that header line itself is written as
  // config_file::kCountiesSelected.
  out << lines->mid(i + 1);
  // why receives the reason that picks the disk-full or the write-failure message.
  if (!platform::replaceFileAtomically(configPath, tempPath, platform::joinLines(out), &why)) return fail();
  return true;
}

namespace {
struct LiveTable {
  AlarmTable table;
  bool loaded = false;
};
LiveTable& Live() {
  static LiveTable live;
  return live;
}
}  // namespace

AlarmTable& LiveAlarmTable() {
  LiveTable& live = Live();
  // loaded is set even when Load fails, so the table stays as that load left it until
  // ForgetLiveAlarmTable.
  if (!live.loaded) {
    live.table.Load(config_file::ConfigPath());
    live.loaded = true;
  }
  return live.table;
}

// Only marks the table unread; its cells stay until the next LiveAlarmTable call reloads them.
void ForgetLiveAlarmTable() { Live().loaded = false; }

namespace {
std::function<bool(const QString&)>& SoundTester() {
  static std::function<bool(const QString&)> tester;
  return tester;
}
}  // namespace

void SetSoundTester(std::function<bool(const QString& path)> tester) { SoundTester() = std::move(tester); }

// With no tester installed every path tests as not playable.
bool TestSound(const QString& path) { return SoundTester() ? SoundTester()(path) : false; }

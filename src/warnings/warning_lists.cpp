#include "warning_lists.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <optional>

#include <sys/stat.h>

#include "platform/file_roads.h"
#include "platform/program_folder.h"
#include "shell/frame_hold.h"
#include "shell/main_frame.h"
#include "shell/program_state.h"
#include "warnings/active_warnings_model.h"
#include "warnings/county_zone.h"
#include "warnings/event_endings.h"
#include "warnings/product_expiry.h"
#include "warnings/product_intake.h"
#include "warnings/store_match.h"
#include "warnings/warnings_store.h"

WarningList ActiveWarningList;
WarningList IncomingWarningList;

namespace {

class NoView : public WarningsView {
 public:
  void ShowStormReports(const QString&) override {}
  void RemoveSelected() override {}
};

WarningsView*& CurrentView() {
  static NoView none;
  static WarningsView* view = &none;
  return view;
}

// Whether a row's Expire (a stamp as decimal text) is not later than now;
// a text that is no number counts as expired.  The rebuild asks it of every
// row: the number is read once and kept with the row.
bool Expired(WarningRow& row, Stamp utcNow) {
  if (row.expires == 0) {
    bool ok = false;
    const Stamp stamp = row.Expire.toLongLong(&ok);
    row.expires = ok && stamp > 0 ? stamp : -1;
  }
  return row.expires < 0 || row.expires <= utcNow;
}

// A storm report of warnings/ as the panel shows it.
struct StormReport {
  QString path;
  Stamp expiry = 0;
  QStringList codes;
  std::optional<QByteArray> text;
  // Which reading of the report this is: a new number for every reading
  // that found other text at the path (or the first), so that the reports
  // shown are the same while their numbers are.
  quint64 reading = 0;
};

// A storm report's file name, "*LSR*.TXT" in any case as the folder's list
// takes it.
bool IsStormReportName(const QString& name) {
  if (!name.endsWith(QLatin1String(".TXT"), Qt::CaseInsensitive)) return false;
  const qsizetype at = name.indexOf(QLatin1String("LSR"), 0, Qt::CaseInsensitive);
  return at >= 0 && at + 3 <= name.size() - 4;
}

// The report at path; known, when given, is what was read there before:
// its reading number stays when the text is the same.
StormReport ReadStormReport(const QString& path, const StormReport* known = nullptr) {
  static quint64 readings = 0;
  const ProductExpiry read = ReadProductExpiry(path);
  StormReport report{path, read.expiry, read.ugc.codes, platform::readWholeFile(path)};
  report.reading = known && known->path == path && known->text == report.text ? known->reading : ++readings;
  return report;
}

// The storm-report panel of the reports' texts, in list order: each text
// followed by a line of 70 stars, each in front of those before it (the
// last stands at the top), made in one pass.
QString PanelText(const std::vector<const QByteArray*>& texts) {
  static const QString stars = QString(70, QLatin1Char('*')) + QStringLiteral("\r\n");
  qsizetype size = 0;
  for (const QByteArray* text : texts) size += text->size() + stars.size();
  QString panel;
  panel.reserve(size);
  for (auto text = texts.rbegin(); text != texts.rend(); ++text) {
    panel.append(QLatin1String((*text)->constData(), (*text)->size()));
    panel.append(stars);
  }
  return panel;
}

// The storm reports of warnings/, in name order, listed again only when
// someone else changed its names, and brought up to date by the names the
// program changed itself: the expired ones deleted, the others with the
// codes they name.
const std::vector<StormReport>& StormReportFiles(Stamp utcNow) {
  static StoreNamesSeen seen;
  static std::vector<StormReport> reports;
  const QString folder = WarningsFolder();
  QStringList changed;
  switch (seen.Look(&changed)) {
    case StoreNamesSeen::Since::Unchanged:
      break;
    case StoreNamesSeen::Since::OwnChanges: {
      changed.removeDuplicates();
      for (const QString& name : changed) {
        if (!IsStormReportName(name)) continue;
        const QString path = folder + QLatin1Char('/') + name;
        const auto at = std::lower_bound(reports.begin(), reports.end(), path,
                                         [](const StormReport& r, const QString& p) { return r.path < p; });
        const bool listed = at != reports.end() && at->path == path;
        struct stat info {};
        const bool there = ::stat(QFile::encodeName(path).constData(), &info) == 0 && S_ISREG(info.st_mode);
        if (listed && there)
          *at = ReadStormReport(path, &*at);
        else if (listed)
          reports.erase(at);
        else if (there)
          reports.insert(at, ReadStormReport(path));
      }
      break;
    }
    case StoreNamesSeen::Since::Unknown: {
      std::vector<StormReport> known;
      known.swap(reports);
      auto was = known.cbegin();
      QDir dir(folder);
      for (const QString& name : dir.entryList({QStringLiteral("*LSR*.TXT")}, QDir::Files, QDir::Name)) {
        const QString path = folder + QLatin1Char('/') + name;
        while (was != known.cend() && was->path < path) ++was;
        reports.push_back(ReadStormReport(path, was != known.cend() ? &*was : nullptr));
      }
      break;
    }
  }
  std::erase_if(reports, [utcNow](const StormReport& report) {
    if (report.expiry > utcNow) return false;
    RemoveStoreFile(report.path);
    return true;
  });
  return reports;
}

// The storm reports still valid that concern the user (or name no place).
std::vector<const StormReport*> CurrentReports(Stamp utcNow) {
  std::vector<const StormReport*> shown;
  const LocationMatcher matcher(gLocationSet);
  for (const StormReport& report : StormReportFiles(utcNow)) {
    QStringList codes = report.codes;
    if (matcher.Match(codes)) shown.push_back(&report);
  }
  return shown;
}

}  // namespace

WarningsView& View() { return *CurrentView(); }

namespace {

// The storm reports the view was last given, by their readings; nothing
// while a view has been given none.
std::optional<std::vector<quint64>>& ShownReports() {
  static std::optional<std::vector<quint64>> shown;
  return shown;
}

}  // namespace

void SetWarningsView(WarningsView* view) {
  static NoView none;
  CurrentView() = view ? view : &none;
  ShownReports().reset();  // the new view is given the panel at the next rebuild
}

QStringList CurrentStormReports(Stamp utcNow) {
  QStringList files;
  for (const StormReport* report : CurrentReports(utcNow)) files << report->path;
  return files;
}

QString StormReportPanelText(const QStringList& files) {
  std::vector<QByteArray> read;
  read.reserve(size_t(files.size()));
  for (const QString& file : files)
    if (auto text = platform::readWholeFile(file)) read.push_back(std::move(*text));
  std::vector<const QByteArray*> texts;
  texts.reserve(read.size());
  for (const QByteArray& text : read) texts.push_back(&text);
  return PanelText(texts);
}

namespace {

// The rows to name again at the next rebuild: file -> codes, zones.
QHash<QString, std::pair<QStringList, bool>>& RowsToName() {
  static QHash<QString, std::pair<QStringList, bool>> rows;
  return rows;
}

// The rows of RowsToName named from their codes; the names are taken.
void NameRows(WarningList& rows) {
  QHash<QString, std::pair<QStringList, bool>>& named = RowsToName();
  if (named.isEmpty()) return;
  const NameTablesHeld names;
  for (WarningRow& row : rows) {
    const auto found = named.constFind(row.Filename);
    if (found == named.constEnd() || (row.Codes == found->first && row.Zones == found->second)) continue;
    QString table = platform::programPath(found->second ? QStringLiteral("zones.ini") : QStringLiteral("counties.ini"));
    row.Codes = found->first;
    row.Zones = found->second;
    row.Area = GetCountyZone(row.Codes, table);
  }
  named.clear();
}

}  // namespace

void NameRowAtRebuild(const QString& file, const QStringList& codes, bool zones) {
  RowsToName().insert(file, {codes, zones});
}

namespace {

// The rows to keep at the next rebuild though their files are missing.
QSet<QString>& RowsToKeep() {
  static QSet<QString> rows;
  return rows;
}

// The rows the user deleted: file -> the places the row named then (upper
// case) and its expiry.
struct DeletedRow {
  QSet<QString> codes;
  QString expire;
};
QHash<QString, DeletedRow>& DeletedRows() {
  static QHash<QString, DeletedRow> rows;
  return rows;
}

}  // namespace

void KeepRowAtRebuild(const QString& file) { RowsToKeep().insert(file); }

namespace {

// The rows to drop at the next rebuild though their files stay.
QSet<QString>& RowsToDrop() {
  static QSet<QString> rows;
  return rows;
}

}  // namespace

void DropRowAtRebuild(const QString& file) { RowsToDrop().insert(file); }

void NoteRowDeleted(const WarningRow& row) {
  DeletedRow deleted;
  for (const QString& code : row.Codes) deleted.codes.insert(code.toUpper());
  deleted.expire = row.Expire;
  DeletedRows().insert(row.Filename, std::move(deleted));
}

bool RowWasDeleted(const QString& file) { return DeletedRows().contains(file); }

bool DeletedRowStands(const QString& file, const QStringList& codes) {
  const auto deleted = DeletedRows().constFind(file);
  if (deleted == DeletedRows().constEnd()) return false;
  return std::all_of(codes.cbegin(), codes.cend(),
                     [&deleted](const QString& code) { return deleted->codes.contains(code.toUpper()); });
}

void MoveDeletedRow(const QString& from, const QString& to) {
  if (from == to) return;
  QHash<QString, DeletedRow>& rows = DeletedRows();
  if (!rows.contains(from)) return;
  rows.insert(to, rows.take(from));
}

void ForgetDeletedRows() { DeletedRows().clear(); }

void RebuildActiveList(Stamp utcNow) { RebuildActiveList(utcNow, {}, {}); }

MainImage WarningsPicture() { return ActiveWarningList.empty() ? MainImage::NoWarnings : MainImage::WarningsActive; }

void RebuildActiveList(Stamp utcNow, const EventEndings& endings, const EventEndings& newRowEndings) {
  // The rows' files are looked at only when the folder's names have
  // changed, and only those the program changed when it alone did.
  static StoreNamesSeen seen;
  QStringList changedNames;
  const StoreNamesSeen::Since since = seen.Look(&changedNames);
  QSet<QStringView> changed;
  std::vector<size_t> changedHashes;  // sorted
  for (const QString& name : changedNames) {
    changed.insert(name);
    changedHashes.push_back(qHash(QStringView(name), 0));
  }
  std::sort(changedHashes.begin(), changedHashes.end());
  auto unchanged = [&](const WarningRow& row) {
    if (since == StoreNamesSeen::Since::Unchanged) return true;
    if (since != StoreNamesSeen::Since::OwnChanges) return false;
    // Most rows are told by the hash of their name kept with their file,
    // without a look at the name.
    const QString& file = row.Filename;
    if (row.file && row.file->path.size() == file.size() &&
        !std::binary_search(changedHashes.begin(), changedHashes.end(), row.file->nameHash))
      return true;
    return !changed.contains(QStringView(file).mid(file.lastIndexOf(QLatin1Char('/')) + 1));
  };
  // One row per part file: a row of this run replaces an earlier row of its
  // file (a part stored again after its files went, say).  A run that
  // brought no rows replaces none: nothing is hashed then.
  QSet<QString> listed;
  if (!IncomingWarningList.empty()) {
    listed.reserve(qsizetype(IncomingWarningList.size()));
    for (const WarningRow& row : IncomingWarningList) listed.insert(row.Filename);
  }
  // The rows listed again are no longer the user's deleted rows; those
  // whose warnings have expired are forgotten.
  QHash<QString, DeletedRow>& deleted = DeletedRows();
  if (!deleted.isEmpty()) {
    for (const WarningRow& row : IncomingWarningList) deleted.remove(row.Filename);
    deleted.removeIf([utcNow](QHash<QString, DeletedRow>::iterator row) { return row->expire.toLongLong() <= utcNow; });
  }
  QSet<QString> keep, drop;
  keep.swap(RowsToKeep());
  drop.swap(RowsToDrop());
  // Surviving rows of the active list follow the rows of this run; what is
  // learnt of a row's file stays with it.
  std::vector<size_t> kept;
  kept.reserve(ActiveWarningList.size());
  for (size_t i = 0; i < ActiveWarningList.size(); ++i) {
    WarningRow& row = ActiveWarningList[i];
    if (listed.contains(row.Filename)) continue;  // its file's row of this run stands in its place
    if (drop.contains(row.Filename)) continue;    // its file holds another product now
    if (Expired(row, utcNow)) {
      RemoveStoreFile(row.Filename);
      continue;
    }
    if (!row.file || !unchanged(row)) {
      std::shared_ptr<const RowFile> read = ReadRowFile(row.Filename, row.file);
      // (A part that could not be written back is as it was: its product holds it.)
      if (!read && keep.contains(row.Filename)) read = row.file;
      row.file = std::move(read);
    }
    if (!row.file) continue;  // the file is gone
    if (!row.file->stormReport) kept.push_back(i);
  }
  // This run's rows, as their files are now (a file gone since its row was
  // made is dropped at the next rebuild).
  for (WarningRow& row : IncomingWarningList) row.file = ReadRowFile(row.Filename, row.file);
  QStringList ended;  // the part files the endings took away
  ApplyEventEndings(IncomingWarningList, newRowEndings, &ended);

  ActiveWarningsModel& model = ActiveWarningsModel::Instance();
  if (!IncomingWarningList.empty() || kept.size() != ActiveWarningList.size() || !endings.empty() ||
      !RowsToName().isEmpty()) {
    WarningList rows = std::move(IncomingWarningList);
    IncomingWarningList.clear();
    rows.reserve(rows.size() + kept.size());
    for (size_t i : kept) rows.push_back(ActiveWarningList[i]);
    NameRows(rows);
    ApplyEventEndings(rows, endings, &ended);
    model.Update(std::move(rows));
  }
  ForgetPartFiles(ended);
  IncomingWarningList.clear();
  ShowIdleTrayPicture(model.rowCount() > 0 ? MainImage::WarningsActive : MainImage::NoWarnings);

  // The storm-report panel (as StormReportPanelText makes it), made and
  // shown only when its reports are not those the view was last given.
  std::vector<const QByteArray*> texts;
  std::vector<quint64> readings;
  for (const StormReport* report : CurrentReports(utcNow))
    if (report->text) {
      texts.push_back(&*report->text);
      readings.push_back(report->reading);
    }
  std::optional<std::vector<quint64>>& shown = ShownReports();
  if (shown && *shown == readings) return;
  View().ShowStormReports(PanelText(texts));
  shown = std::move(readings);
}

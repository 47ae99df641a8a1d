#include "warning_reload.h"

#include <QDir>
#include <QFile>

#include <exception>

#include "platform/clock.h"
#include "platform/program_folder.h"
#include "platform/text_file.h"
#include "shell/log.h"
#include "shell/main_frame.h"
#include "shell/program_state.h"
#include "warnings/active_warnings_model.h"
#include "warnings/county_zone.h"
#include "warnings/event_endings.h"
#include "warnings/product_decoder.h"
#include "warnings/product_intake.h"
#include "warnings/warning_check.h"
#include "warnings/warning_lists.h"
#include "warnings/warnings_store.h"

namespace {

const QString kTag = QStringLiteral("Load");

// The codes the lists were last matched against, as a set; nullopt until a
// reload or a check has matched them.
std::optional<QStringList>& MatchedCodes() {
  static std::optional<QStringList> codes;
  return codes;
}

// A stored part matched again; false when it concerns none of the places,
// and its file is then deleted.  A row that stays names the codes that
// still match: of those it named (a later product of its event may have
// taken some off), else of its file.
bool MatchFileAgain(const QString& path, const LocationMatcher& matcher, WarningRow* row) {
  const std::optional<QByteArray> bytes = platform::readWholeFile(path);
  if (!bytes) return true;  // gone: the rebuild drops its row
  const decoder::UgcCodes ugc =
      decoder::DecodeUgc(decoder::SplitLines(std::string_view(bytes->constData(), size_t(bytes->size()))));
  QStringList codes = row && !row->Codes.isEmpty() ? row->Codes : ugc.codes;
  if (codes.isEmpty()) return true;  // concerns everyone
  if (!matcher.Match(codes)) {
    QFile::remove(path);
    return false;
  }
  if (row) {
    QString table = platform::programPath(ugc.isZone ? QStringLiteral("zones.ini") : QStringLiteral("counties.ini"));
    row->Area = GetCountyZone(codes, table);
    row->Codes = codes;
  }
  return true;
}

void MatchRowsAgain(WarningList& rows, const LocationMatcher& matcher) {
  WarningList kept;
  for (WarningRow& row : rows)
    if (MatchFileAgain(row.Filename, matcher, &row)) kept.push_back(std::move(row));
  rows = std::move(kept);
}

// One file of the walk.  What the file ends of its events' earlier
// warnings goes to endings, whether the file stays or not.
void ReloadFile(const QDir& dir, const QString& name, Stamp utcNow, const LocationMatcher& matcher,
                EventEndings& endings) {
  const QString path = dir.filePath(name);
  const std::optional<QByteArray> bytes = platform::readWholeFile(path);
  if (!bytes) {
    LogEvent(kTag, 53, QStringLiteral("File Not Found On Startup:LoadWarnings -- ") + name);
    return;
  }
  const std::string_view text(bytes->constData(), size_t(bytes->size()));
  const auto lines = decoder::SplitLines(text);
  const decoder::UgcCodes ugc = decoder::DecodeUgc(lines);
  const decoder::Expiry expiry = decoder::DecodeExpiry(lines, ugc, platform::clock());
  if (expiry.bad) return;  // stays, unlisted
  AddStoredEndings(text, expiry.issue, endings);
  if (expiry.expiry < utcNow) {
    QFile::remove(path);
    Frame().SetStatus(QStringLiteral("Status: Removed expired product: ") + name);
    return;
  }
  // A stored product stays; it is listed itself only when it has no UGC
  // codes (it then has no parts, and the check listed it whole).
  if (IsStoredProductName(name) && !ugc.codes.isEmpty()) return;

  const QByteArray label = name.mid(15, 3).toLatin1();
  const decoder::Kind kind = decoder::Classify(text, std::string_view(label.constData(), size_t(label.size())));
  QStringList codes = ugc.codes;
  const bool matched = matcher.Match(codes);
  if (!matched) {
    QFile::remove(path);
    return;
  }
  if (expiry.expiry <= utcNow || bytes->contains("LSR")) return;
  QString table = platform::programPath(ugc.isZone ? QStringLiteral("zones.ini") : QStringLiteral("counties.ini"));
  WarningRow row;
  row.Filename = path;
  row.WarningType = kind.displayName;
  row.State = ugc.states + QLatin1Char('.');
  row.Area = GetCountyZone(codes, table);
  row.Expire = StampText(expiry.expiry);
  row.EnglishExpire = FormatStampLocal(row.Expire, true);
  row.FG = QString::number(kind.fore);
  row.BG = QString::number(kind.back);
  row.Codes = codes;
  row.file = RowFileOf(path, *bytes);
  IncomingWarningList.push_back(std::move(row));
}

}  // namespace

void ReloadStoredWarningFiles(const QStringList& names) {
  MainFrame& frame = Frame();
  frame.SetMainTimerEnabled(false);
  SetWarningCommandsEnabled(false);
  frame.SetTrayImage(MainImage::CheckRunning);
  const Stamp utcNow = CurrentUtcStamp();
  frame.SetStatus(QStringLiteral("Status: Loading old warnings..."));
  const LocationMatcher matcher(gLocationSet);
  const QDir dir(WarningsFolder());
  EventEndings endings;
  for (const QString& name : names) {
    // A file that fails is logged and the walk goes on with the next.
    try {
      ReloadFile(dir, name, utcNow, matcher, endings);
    } catch (const std::exception& e) {
      LogEvent(kTag, 1, name + QStringLiteral(": ") + QString::fromLocal8Bit(e.what()));
    }
  }
  MatchedCodes() = LocationCodes(gLocationSet);
  // The next check matches the store's products again where they were cut
  // short, knowing what the files read here ended (the expired among them
  // are gone now).
  NoteStartupEndings(endings);
  try {
    RebuildActiveList(utcNow, endings);
  } catch (const std::exception& e) {
    LogEvent(kTag, 1, QString::fromLocal8Bit(e.what()));
  }
  frame.RestoreCaption();
  frame.SetStatus(QStringLiteral("Status: OK"));
  SetWarningCommandsEnabled(true);
  frame.SetMainTimerEnabled(true);
  // "Last Updated" waits for the first check that reaches the server: the
  // stored warnings are no update.
  if (gLocationSet.countyCodes.isEmpty() && gLocationSet.marineCodes.isEmpty())
    frame.SetStatus(QStringLiteral("Select location(s) from the Setup/Location Setup menu"));
}

bool MatchListsToLocations(const LocationSet& locations) {
  const QStringList codes = LocationCodes(locations);
  std::optional<QStringList>& matched = MatchedCodes();
  const bool changed = matched && *matched != codes;
  matched = codes;
  if (!changed) return false;
  const LocationMatcher matcher(locations);
  WarningList active = ActiveWarningList;
  MatchRowsAgain(active, matcher);
  if (active != ActiveWarningList) ActiveWarningsModel::Instance().Update(std::move(active));
  MatchRowsAgain(IncomingWarningList, matcher);
  // The storm reports' parts (a stored product stays, for later copies to
  // be compared with; the panel shows only the reports that concern the user).
  const QDir dir(WarningsFolder());
  for (const QString& name : dir.entryList({QStringLiteral("*LSR*.TXT")}, QDir::Files, QDir::Name))
    if (!IsStoredProductName(name)) MatchFileAgain(dir.filePath(name), matcher, nullptr);
  return true;
}

void ReloadStoredWarnings() { ReloadStoredWarningFiles(QDir(WarningsFolder()).entryList(QDir::Files, QDir::Name)); }

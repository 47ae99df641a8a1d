#include "warning_reload.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

#include <exception>

#include "platform/clock.h"
#include "platform/file_roads.h"
#include "platform/program_folder.h"
#include "shell/log.h"
#include "shell/main_frame.h"
#include "shell/program_state.h"
#include "warnings/county_zone.h"
#include "warnings/event_endings.h"
#include "warnings/product_decoder.h"
#include "warnings/product_intake.h"
#include "warnings/store_match.h"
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

// A stored part whose row names no codes matched again; false when it
// concerns none of the places, and its file is then deleted.
bool MatchFileAgain(const QString& path, const LocationMatcher& matcher) {
  const std::optional<QByteArray> bytes = platform::readWholeFile(path);
  if (!bytes) return true;  // gone: the rebuild drops its row
  QStringList codes =
      decoder::DecodeUgc(decoder::SplitLines(std::string_view(bytes->constData(), size_t(bytes->size())))).codes;
  if (codes.isEmpty() || matcher.Match(codes)) return true;  // (a part without codes concerns everyone)
  RemoveStoreFile(path);
  return false;
}

// A row matched again: it keeps the codes it named that still match (a
// later product of its event may have taken some off), and names them (now,
// or at the rebuild when rename is set) when it lost some; a row left with
// none loses its file and is false.  No file is read.
bool MatchRowAgain(WarningRow& row, const LocationMatcher& matcher, bool atRebuild) {
  if (row.Codes.isEmpty()) return true;  // a product without codes concerns everyone
  QStringList codes = row.Codes;
  if (!matcher.Match(codes)) {
    RemoveStoreFile(row.Filename);
    return false;
  }
  if (codes.size() == row.Codes.size()) return true;
  if (atRebuild) {
    NameRowAtRebuild(row.Filename, codes, row.Zones);
    return true;
  }
  QString table = platform::programPath(row.Zones ? QStringLiteral("zones.ini") : QStringLiteral("counties.ini"));
  row.Area = GetCountyZone(codes, table);
  row.Codes = codes;
  return true;
}

// The latest expiry of a stored product's segments (its own when it has none).
Stamp LastsUntil(std::string_view text, const QString& name, Stamp expiry) {
  decoder::Segments segments = decoder::SplitSegments(text);
  if (segments.parts.size() < 2) return expiry;
  const QByteArray label = name.mid(15, 3).toLatin1();
  decoder::DecodeSegments(segments, std::string_view(label.constData(), size_t(label.size())), platform::clock());
  for (const decoder::Segment& segment : segments.parts)
    if (!segment.expiry.bad) expiry = std::max(expiry, segment.expiry.expiry);
  return expiry;
}

// One file of the walk; false when it was deleted.  What the file ends of
// its events' earlier warnings goes to endings, whether the file stays or
// not.
bool ReloadFile(const QString& folder, const QString& name, Stamp utcNow, const LocationMatcher& matcher,
                EventEndings& endings, StoreFiles& files) {
  const QString path = folder + name;
  auto remove = [&] {
    RemoveStoreFile(path);
    files.Remove(name);
    return false;
  };
  platform::ReadFailure failure = platform::ReadFailure::None;
  const std::optional<QByteArray> bytes = platform::readWholeFile(path, platform::kReadCap, &failure);
  if (!bytes) {
    if (failure == platform::ReadFailure::Missing && !QFileInfo(path).isSymLink()) {
      LogEvent(kTag, 53, QStringLiteral("File Not Found On Startup:LoadWarnings -- ") + name);
      return false;
    }
    // What cannot be read is set aside: a part is then written again by
    // the next check, as a part that went missing.
    if (!SetUnreadableAside(path, failure)) return true;
    files.Remove(name);
    return false;
  }
  const bool stored = IsStoredProductName(name);
  if (stored) NoteStoredHeading(name, *bytes);
  // A second copy of a part, as an older release could write one when the
  // part's own name had gone from the store: one part, one row.
  if (!stored && files.HasOtherNamesakes(name)) {
    const PartPlace place = FindOrFreePartFile(folder, PartNamesakeOf(name), *bytes, files, {}, name);
    if (place.present && place.path != path) return remove();
  }
  const std::string_view text(bytes->constData(), size_t(bytes->size()));
  const auto lines = decoder::SplitLines(text);
  const decoder::UgcCodes ugc = decoder::DecodeUgc(lines);
  const decoder::Expiry expiry = decoder::DecodeExpiry(lines, ugc, platform::clock());
  if (expiry.bad) return true;  // stays, unlisted
  // What the product ended (its stored file holds every part, and marks
  // the endings as its own).
  if (stored) AddStoredEndings(text, expiry.issue, endings);
  // A stored product lasts as long as its latest segment: a later copy of it
  // is known as a copy while any of its parts is in force.
  const Stamp lasts = stored && expiry.expiry < utcNow ? LastsUntil(text, name, expiry.expiry) : expiry.expiry;
  if (lasts < utcNow) {
    Frame().SetStatus(QStringLiteral("Status: Removed expired product: ") + name);
    return remove();
  }
  // A stored product stays; it is listed itself only when it has no UGC
  // codes (it then has no parts, and the check listed it whole).
  if (stored && !ugc.codes.isEmpty()) {
    NoteStoredProduct(name, ugc.codes, text, lasts);
    return true;
  }

  const QByteArray label = name.mid(15, 3).toLatin1();
  const decoder::Kind kind = decoder::Classify(text, std::string_view(label.constData(), size_t(label.size())));
  QStringList codes = ugc.codes;
  const bool matched = matcher.Match(codes);
  if (!matched) return remove();
  NoteStoredFile(text, expiry.expiry);
  if (expiry.expiry <= utcNow || bytes->contains("LSR")) return true;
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
  row.Zones = ugc.isZone;
  row.file = RowFileOf(path, *bytes);
  IncomingWarningList.push_back(std::move(row));
  return true;
}

}  // namespace

void ReloadStoredWarningFiles(const QStringList& names) {
  MainFrame& frame = Frame();
  // What the reload takes from the window comes back however it ends (a
  // failure that leaves the walk early included).
  FrameHold held(kWarningRunParts, &WarningsPicture);
  const Stamp utcNow = CurrentUtcStamp();
  frame.SetStatus(QStringLiteral("Status: Loading old warnings..."));
  const LocationMatcher matcher(gLocationSet);
  const QString folder = WarningsFolder() + QLatin1Char('/');
  StoreFiles files;  // the names, measured only where a part has namesakes
  files.Name(folder, names);
  // A product an older release stored twice is one product, with one row per part.
  QStringList walked = names;
  if (FoldIdenticalNamesakes(folder, files)) {
    walked = files.Names();
    walked.sort();
  }
  // Every row valid is listed, those the user deleted included.
  ForgetDeletedRows();
  EventEndings endings;
  QStringList left;  // the names still in the store after the walk
  left.reserve(walked.size());
  BeginStartupReading();
  ForgetStoredHeadings();
  const NameTablesHeld tables;
  for (const QString& name : walked) {
    // A file that fails is logged and the walk goes on with the next.
    try {
      if (ReloadFile(folder, name, utcNow, matcher, endings, files)) left << name;
    } catch (const std::exception& e) {
      LogEvent(kTag, 1, name + QStringLiteral(": ") + QString::fromLocal8Bit(e.what()));
    }
  }
  MatchedCodes() = LocationCodes(gLocationSet);
  // The endings known beyond the files read (the expired among them are
  // gone now); the next check matches the store's products again where they
  // were cut short.
  EndStartupReading(endings, left, utcNow);
  try {
    RebuildActiveList(utcNow, {}, KnownEndings());
  } catch (const std::exception& e) {
    LogEvent(kTag, 1, QString::fromLocal8Bit(e.what()));
  }
  held.GiveBack(FramePart::Caption);
  frame.SetStatus(QStringLiteral("Status: OK"));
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
  const NameTablesHeld names;
  // The grid's rows change with the rebuild: a row that concerns none of the
  // places has lost its file, one that lost some is named again then.
  for (WarningRow& row : ActiveWarningList) MatchRowAgain(row, matcher, true);
  std::erase_if(IncomingWarningList, [&](WarningRow& row) { return !MatchRowAgain(row, matcher, false); });
  // The storm reports' parts (a stored product stays, for later copies to
  // be compared with; the panel shows only the reports that concern the user).
  const QDir dir(WarningsFolder());
  for (const QString& name : dir.entryList({QStringLiteral("*LSR*.TXT")}, QDir::Files, QDir::Name))
    if (!IsStoredProductName(name)) MatchFileAgain(dir.filePath(name), matcher);
  return true;
}

void ReloadStoredWarnings() {
  // The store's files, and what has taken the place of one (a named pipe,
  // a link to a device), which the walk sets aside.
  QStringList names = QDir(WarningsFolder()).entryList(QDir::Files | QDir::System, QDir::Name);
  names.removeIf([](const QString& name) { return !name.endsWith(QLatin1String(".TXT")); });
  ReloadStoredWarningFiles(names);
}

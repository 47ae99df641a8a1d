#include "config_file.h"

#include <QFile>

#include "platform/message_box.h"
#include "platform/program_folder.h"
#include "platform/servers.h"
#include "platform/text_file.h"
#include "shell/log.h"
#include "shell/reg_settings.h"
#include "shell/settings_schema.h"

namespace config_file {

QString ConfigPath() { return platform::programPath(QStringLiteral("galecrest.cfg")); }
QString TempConfigPath() { return platform::programPath(QStringLiteral("temp.cfg")); }

QString WriteFailureMessage() {
  return QStringLiteral(
             "You have either deleted, edited, or currently have open GALECREST.CFG. Please do not touch this file "
             "under any circumstance as it is crucial to this program's operation. If you need a new galecrest.cfg, "
             "simply visit the web page at ") +
         platform::serverAddress(platform::kWebSite) + QLatin1Char('/');
}

bool IsDamaged(const QByteArray& bytes) {
  if (bytes.contains('\0')) return true;
  const qsizetype counties = bytes.indexOf(kCountiesSelected.toLatin1());
  if (counties < 0) return true;
  const QByteArray email = kEmail.toLatin1();
  for (qsizetype at = bytes.indexOf(email, counties); at >= 0; at = bytes.indexOf(email, at + 1)) {
    const qsizetype end = at + email.size();
    const bool lineStart = at == 0 || bytes[at - 1] == '\n';
    const bool lineEnd = end == bytes.size() || bytes[end] == '\n' ||
                         (bytes[end] == '\r' && (end + 1 == bytes.size() || bytes[end + 1] == '\n'));
    if (lineStart && lineEnd) return false;
  }
  return true;
}

QString SetDamagedFileAside(const QString& path) {
  QString aside = path + QStringLiteral(".damaged");
  for (int n = 2; QFile::exists(aside); ++n) aside = path + QStringLiteral(".damaged%1").arg(n);
  return QFile::rename(path, aside) ? aside : QString();
}

ReadOutcome ReadAtStartup(const QString& path, StartupConfig* out) {
  *out = StartupConfig();
  const auto bytes = platform::readWholeFile(path);
  if (!bytes) return ReadOutcome::Unreadable;
  if (IsDamaged(*bytes)) return ReadOutcome::Damaged;
  const QStringList lines = platform::splitLines(*bytes);
  qsizetype i = 0;
  const qsizetype n = lines.size();
  // Everything up to "[Counties Selected]" (the alarm table) is passed over.
  while (i < n && lines[i] != kCountiesSelected) ++i;
  if (i >= n) return ReadOutcome::Read;
  ++i;

  // Each section runs to the next section's line; a null list passes its lines over.
  LocationSet& loc = out->locations;
  struct Step {
    const QString& until;
    QStringList* into;
  } steps[] = {
      {kCountyZoneCodes, nullptr},           {kMarineSelected, &loc.countyCodes}, {kMarineZoneCodes, nullptr},
      {kNwsOfficeHeaders, &loc.marineCodes}, {kNwsCount, &loc.offices},           {kStates, &loc.officeCounts},
      {kStatesCount, &loc.states},           {kEmail, &loc.stateCounts},
  };
  for (const Step& step : steps) {
    while (i < n && lines[i] != step.until) {
      if (step.into) step.into->append(lines[i]);
      ++i;
    }
    if (i >= n) return ReadOutcome::Read;
    ++i;  // past the section line
  }
  // "[Email]" has been passed; its recipients run to "[End]" or the last line.
  if (i < n) out->hasEmailSection = true;
  while (i < n && lines[i] != kEnd) out->recipients.append(lines[i++]);
  return ReadOutcome::Read;
}

LocationDisplayLines ReadDisplayLines(const QString& path) {
  LocationDisplayLines display;
  auto lines = platform::readLines(path);
  if (!lines) return display;
  qsizetype i = 0;
  const qsizetype n = lines->size();
  auto collect = [&](const QString& start, const QString& stop, QStringList* into) {
    while (i < n && (*lines)[i] != start) ++i;
    if (i >= n) return false;
    ++i;
    while (i < n && (*lines)[i] != stop) into->append((*lines)[i++]);
    return i < n;
  };
  if (collect(kCountiesSelected, kCountyZoneCodes, &display.counties))
    collect(kMarineSelected, kMarineZoneCodes, &display.marine);
  return display;
}

bool WriteSettings(const QString& path, const QString& tempPath, const LocationSet& locations,
                   const LocationDisplayLines& display, const QStringList& recipients, int marineArea,
                   CRegSettings& settings, FailureReport report) {
  // The marine area is written only when it changed.
  auto saveMarine = [&] {
    const QString area = QString::number(marineArea);
    if (setting::Get(settings, setting::Marine) != area) setting::Save(settings, setting::Marine, area);
  };
  QString why;
  auto fail = [&] {
    LogEvent(QStringLiteral("WriteSettings"), 1,
             why.isEmpty() ? QStringLiteral("galecrest.cfg cannot be rewritten") : why);
    if (report == FailureReport::MessageBox)
      platform::showMessage(WriteFailureMessage(), QStringLiteral("Galecrest Error"), platform::MsgIcon::Critical);
    saveMarine();
    return false;
  };
  auto lines = platform::readLines(path);
  if (!lines) {
    why = QStringLiteral("cannot read ") + path;
    return fail();
  }

  QStringList out;
  qsizetype i = 0;
  const qsizetype n = lines->size();
  // The head, up to and including the first line that holds "[Counties Selected]".
  for (; i < n; ++i) {
    out << (*lines)[i];
    if ((*lines)[i].contains(kCountiesSelected)) break;
  }
  if (i >= n) {
    why = path + QStringLiteral(" has no line [Counties Selected]");
    return fail();
  }
  ++i;

  out << display.counties;
  out << kCountyZoneCodes << locations.countyCodes;
  out << kMarineSelected << display.marine;
  out << kMarineZoneCodes << locations.marineCodes;
  out << kNwsOfficeHeaders << locations.offices;
  out << kNwsCount << locations.officeCounts;
  out << kStates << locations.states;
  out << kStatesCount << locations.stateCounts;

  // The old location sections are replaced; the "[Email]" line must follow them.
  while (i < n && (*lines)[i] != kEmail) ++i;
  if (i >= n) {
    why = path + QStringLiteral(" has no line [Email] after its locations");
    return fail();
  }
  out << kEmail << recipients << kEnd;

  if (!platform::replaceFileAtomically(path, tempPath, platform::joinLines(out), &why)) return fail();
  saveMarine();
  return true;
}

}  // namespace config_file

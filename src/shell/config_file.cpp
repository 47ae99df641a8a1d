#include "config_file.h"

#include <QFile>

#include "platform/file_roads.h"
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

QString DiskFullMessage() {
  return QStringLiteral(
      "Galecrest cannot save galecrest.cfg: the disk is full. The file is kept as it was; make room on the disk and "
      "save again.");
}

namespace {

// Where a whole line equal to section starts, from `from` on; -1 when none does.
qsizetype SectionLineAt(const QByteArray& bytes, const QString& section, qsizetype from) {
  const QByteArray name = section.toLatin1();
  for (qsizetype at = bytes.indexOf(name, from); at >= 0; at = bytes.indexOf(name, at + 1)) {
    const qsizetype end = at + name.size();
    const bool lineStart = at == 0 || bytes[at - 1] == '\n';
    const bool lineEnd = end == bytes.size() || bytes[end] == '\n' ||
                         (bytes[end] == '\r' && (end + 1 == bytes.size() || bytes[end + 1] == '\n'));
    if (lineStart && lineEnd) return at;
  }
  return -1;
}

// A value that would not read back as the one line it is written as: a
// line that is a section line, or one with a line feed in it (a carriage
// return alone ends no line).
bool ReadsBackAsAnotherLine(const QString& value) {
  static const QStringList sections = {QStringLiteral("[Alarm Configuration]"),
                                       kCountiesSelected,
                                       kCountyZoneCodes,
                                       kMarineSelected,
                                       kMarineZoneCodes,
                                       kNwsOfficeHeaders,
                                       kNwsCount,
                                       kStates,
                                       kStatesCount,
                                       kEmail,
                                       kEnd};
  return value.contains(QLatin1Char('\n')) || sections.contains(value);
}

}  // namespace

bool IsDamaged(const QByteArray& bytes) {
  if (bytes.contains('\0')) return true;
  const qsizetype counties = SectionLineAt(bytes, kCountiesSelected, 0);
  return counties < 0 || SectionLineAt(bytes, kEmail, counties) < 0;
}

QString SetDamagedFileAside(const QString& path) {
  QString aside = path + QStringLiteral(".damaged");
  for (int n = 2; QFile::exists(aside); ++n) aside = path + QStringLiteral(".damaged%1").arg(n);
  return QFile::rename(path, aside) ? aside : QString();
}

ReadOutcome ReadAtStartup(const QString& path, StartupConfig* out, platform::ReadFailure* failure) {
  *out = StartupConfig();
  const auto bytes = platform::readWholeFile(path, kConfigFileCap, failure);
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
                   const LocationDisplayLines& display, const QStringList& recipients, std::optional<int> marineArea,
                   CRegSettings& settings, FailureReport report) {
  // The open window's marine area, saved as every window saves its values:
  // the store writes it only when it is not what the program read of it
  // (the user picked another), so that another program's change made
  // while the window was open stays.
  auto saveMarine = [&] {
    if (marineArea) setting::Save(settings, setting::Marine, QString::number(*marineArea));
  };
  QString why;
  QString message = WriteFailureMessage();
  auto fail = [&] {
    LogEvent(QStringLiteral("WriteSettings"), 1,
             why.isEmpty() ? QStringLiteral("galecrest.cfg cannot be rewritten") : why);
    if (report == FailureReport::MessageBox)
      platform::showMessage(message, QStringLiteral("Galecrest Error"), platform::MsgIcon::Critical);
    saveMarine();
    return false;
  };

  // Every value must come back as the line it is: one that would read back
  // as a section line (or as more than one line) would move the sections
  // after it at the next start.  Such a save is refused.
  for (const QStringList* values :
       {&display.counties, &locations.countyCodes, &display.marine, &locations.marineCodes, &locations.offices,
        &locations.officeCounts, &locations.states, &locations.stateCounts, &recipients}) {
    for (const QString& value : *values) {
      if (!ReadsBackAsAnotherLine(value)) continue;
      why = QStringLiteral("the entry \"") + value + QStringLiteral("\" cannot be kept as a line of its own");
      message = QStringLiteral("The locations and e-mail recipients were not saved: the entry \"") + value +
                QStringLiteral(
                    "\" would read back from galecrest.cfg as a section line or as more than one line. Please change "
                    "it and save again.");
      return fail();
    }
  }

  auto lines = platform::readLines(path);
  if (!lines) {
    why = QStringLiteral("cannot read ") + path;
    return fail();
  }

  QStringList out;
  qsizetype i = 0;
  const qsizetype n = lines->size();
  // The head, up to and including the line "[Counties Selected]": a section
  // line is a whole line, so the same text inside another line (a sound's
  // path in the alarm section) is part of the head.
  for (; i < n; ++i) {
    out << (*lines)[i];
    if ((*lines)[i] == kCountiesSelected) break;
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

  if (!platform::replaceFileAtomically(path, tempPath, platform::joinLines(out), &why)) {
    if (platform::saysDiskFull(why)) message = DiskFullMessage();
    return fail();
  }
  saveMarine();
  return true;
}

}  // namespace config_file

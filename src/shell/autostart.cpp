/*
 * Writes or removes the desktop autostart entry. The Exec line is an optional env prefix, carrying
 * this run's program-folder, settings and server variables, followed by the program path.
 * ExecArgument quotes each of these.
 */
#include "autostart.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/file_roads.h"
#include "platform/servers.h"

QString AutostartEntryPath() {
  QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
  if (config.isEmpty()) config = QDir::homePath() + QStringLiteral("/.config");
  return config + QStringLiteral("/autostart/galecrest.desktop");
}

namespace {
// A text as one argument of a desktop entry's Exec line: quoted, with the
// characters that quoting reserves escaped and "%" (a field code) doubled.
QString ExecArgument(const QString& text) {
  // Example: a"b%c becomes "a\"b%%c".
  QString quoted;
  for (QChar c : text) {
    if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
      quoted += QLatin1Char('\\');
    if (c == QLatin1Char('%')) quoted += QLatin1Char('%');
    quoted += c;
  }
  return QLatin1Char('"') + quoted + QLatin1Char('"');
}
}  // namespace

QStringList AutostartEnvironment() {
  QStringList assignments;
  for (const char* folder : {"GALECREST_HOME", "GALECREST_REGISTRY"}) {
    const QString value = qEnvironmentVariable(folder);
    // Made absolute so that a relative value does not depend on the working directory of the run
    // started at login.
    if (!value.isEmpty()) assignments << QLatin1String(folder) + QLatin1Char('=') + QFileInfo(value).absoluteFilePath();
  }
  for (const platform::ServerAddress* server : platform::kServerAddresses) {
    const QByteArray name = QByteArray("GALECREST_") + server->name;
    // Only servers whose variable is set in this run are passed on, with the address serverAddress
    // gives now.
    if (qEnvironmentVariableIsEmpty(name.constData())) continue;
    assignments << QString::fromLatin1(name) + QLatin1Char('=') + platform::serverAddress(*server);
  }
  return assignments;
}

bool SetStartWithSystem(bool on, const QString& program) {
  const QString path = AutostartEntryPath();
  // Turning it off succeeds when the entry is already absent.
  if (!on) return !QFileInfo::exists(path) || QFile::remove(path);
  if (!QDir().mkpath(QFileInfo(path).absolutePath())) return false;
  QString exec;
  const QStringList environment = AutostartEnvironment();
  // With no assignments the Exec line is the quoted program alone.
  if (!environment.isEmpty()) {
    exec = QStringLiteral("env");
    for (const QString& assignment : environment) exec += QLatin1Char(' ') + ExecArgument(assignment);
    exec += QLatin1Char(' ');
  }
  exec += ExecArgument(program);
  const QByteArray entry =
      "[Desktop Entry]\nType=Application\nName=Galecrest\nComment=Severe weather alerts\nExec=" + exec.toUtf8() +
      "\nTerminal=false\nX-GNOME-Autostart-enabled=true\n";
  // The entry is replaced whole, through a ".part" path beside it.
  return platform::replaceFileAtomically(path, path + QStringLiteral(".part"), entry);
}

#include "autostart.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/text_file.h"

QString AutostartEntryPath() {
  QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
  if (config.isEmpty()) config = QDir::homePath() + QStringLiteral("/.config");
  return config + QStringLiteral("/autostart/galecrest.desktop");
}

namespace {
// A path as one argument of a desktop entry's Exec line.
QString ExecArgument(const QString& path) {
  QString quoted;
  for (QChar c : path) {
    if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
      quoted += QLatin1Char('\\');
    quoted += c;
  }
  return QLatin1Char('"') + quoted + QLatin1Char('"');
}
}  // namespace

bool SetStartWithSystem(bool on, const QString& program) {
  const QString path = AutostartEntryPath();
  if (!on) return !QFileInfo::exists(path) || QFile::remove(path);
  if (!QDir().mkpath(QFileInfo(path).absolutePath())) return false;
  const QByteArray entry = "[Desktop Entry]\nType=Application\nName=Galecrest\nComment=Severe weather alerts\nExec=" +
                           ExecArgument(program).toUtf8() + "\nTerminal=false\nX-GNOME-Autostart-enabled=true\n";
  return platform::replaceFileAtomically(path, path + QStringLiteral(".part"), entry);
}

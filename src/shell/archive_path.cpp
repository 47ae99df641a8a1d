/*
 * Works out the archive folder values from the stored settings. Stored folders that no longer
 * exist fall back to the program folder and the default archive path, and an open dialog can
 * supply the path in force through a registered function.
 */
#include "archive_path.h"

#include <QFileInfo>

#include "platform/program_folder.h"
#include "shell/settings_schema.h"

namespace {
std::function<std::optional<QString>()>& OpenDialogPath() {
  static std::function<std::optional<QString>()> path;
  return path;
}
}  // namespace

ArchiveChoice LoadArchiveChoice(const CRegSettings& settings) {
  ArchiveChoice c;
  c.drive = setting::Get(settings, setting::SaveDrive);
  const QString dir = setting::Get(settings, setting::SaveDir);
  c.dir = QFileInfo(dir).isDir() ? dir : platform::programFolder();
  const QString path = setting::Get(settings, setting::SavePath);
  c.path = QFileInfo(path).isDir() ? path : setting::DefaultArchivePath();
  return c;
}

void SetOpenArchiveDialogPath(std::function<std::optional<QString>()> path) { OpenDialogPath() = std::move(path); }

QString CurrentArchivePath(const CRegSettings& settings) {
  // An empty function, or one that returns nullopt, falls through to the stored path.
  if (OpenDialogPath())
    if (auto open = OpenDialogPath()()) return *open;
  return LoadArchiveChoice(settings).path;
}

#include "jumpmarks.h"

#include <QFile>

#include "platform/program_folder.h"
#include "platform/text_file.h"
#include "shell/log.h"
#include "shell/reg_settings.h"
#include "shell/settings_schema.h"

Jumpmarks gJumpmarks;

namespace {}  // namespace

QString JumpmarksPath() { return platform::programPath(QStringLiteral("URLS.ini")); }

bool LoadJumpmarks(const QString& path, Jumpmarks& marks, const CRegSettings& settings) {
  auto lines = platform::readLines(path);
  if (!lines) return false;
  for (int index = 0; index < kJumpmarkCount; ++index) {
    const qsizetype first = qsizetype(index) * 4;
    Jumpmark& m = marks[size_t(index)];
    // The prefixes "U:" and "P:" are dropped whatever the first two characters are.
    if (first >= lines->size()) return false;
    m.Caption = (*lines)[first];
    if (first + 1 >= lines->size()) return false;
    m.URL = (*lines)[first + 1];
    if (first + 2 >= lines->size()) return false;
    m.UserName = (*lines)[first + 2].mid(2);
    if (first + 3 >= lines->size()) return false;
    m.Password = (*lines)[first + 3].mid(2);
    if (m.Password.isEmpty()) m.Password = setting::Get(settings, setting::JumpmarkPassword(index));
  }
  return true;
}

void SaveJumpmarks(const QString& path, const Jumpmarks& marks, CRegSettings& settings) {
  QStringList lines;
  for (int index = 0; index < kJumpmarkCount; ++index) {
    const Jumpmark& m = marks[size_t(index)];
    lines << m.Caption << m.URL << QStringLiteral("U:") + m.UserName << QStringLiteral("P:");
    if (m.Password.isEmpty())
      setting::Delete(settings, setting::JumpmarkPassword(index));
    else
      setting::Save(settings, setting::JumpmarkPassword(index), m.Password);
  }
  QString why;
  const QString scratch = path + QStringLiteral(".new");
  if (!platform::replaceFileAtomically(path, scratch, platform::joinLines(lines), &why)) {
    QFile::remove(scratch);
    LogEvent(QStringLiteral("SaveJumpmarks"), 1, why);
  }
}

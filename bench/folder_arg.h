#pragma once
// The benchmarks' "--folder DIR": the folder their scratch folder is made
// in (a disk folder, as users run the program), else the system's
// temporary folder.  Taken out of args, which keeps the other arguments.

#include <QDir>
#include <QString>
#include <QStringList>

inline QString TakeFolderArg(QStringList& args) {
  const qsizetype at = args.indexOf(QStringLiteral("--folder"));
  if (at < 0 || at + 1 >= args.size()) return QDir::tempPath();
  const QString folder = args[at + 1];
  args.remove(at, 2);
  return folder;
}

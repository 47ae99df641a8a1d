#pragma once
// Whether warnings/ has settled: its last change more than two seconds old,
// so that a record the program takes of its names now is trusted.

#include <QDateTime>
#include <QFile>
#include <algorithm>

#include <sys/stat.h>

#include "warnings/warnings_store.h"

inline bool StoreFolderSettled() {
  struct stat info {};
  if (::stat(QFile::encodeName(WarningsFolder()).constData(), &info) != 0) return false;
  const qint64 last = std::max(qint64(info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1000000,
                               qint64(info.st_ctim.tv_sec) * 1000 + info.st_ctim.tv_nsec / 1000000);
  return QDateTime::currentMSecsSinceEpoch() - last > 2100;
}

#include "program_exit.h"

#include <QCoreApplication>

namespace {
std::function<void()>& Unloader() {
  static std::function<void()> unloader;
  return unloader;
}
}  // namespace

void SetMainWindowUnloader(std::function<void()> unloader) { Unloader() = std::move(unloader); }

void UnloadMainWindow() {
  if (Unloader()) {
    Unloader()();
  } else if (QCoreApplication::instance()) {
    QCoreApplication::quit();
  }
}

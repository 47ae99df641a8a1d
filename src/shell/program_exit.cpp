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
    QCoreApplication::exit(0);  // as the main window ends the program: no window can refuse it
  }
}

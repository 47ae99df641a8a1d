/*
 * Saves galecrest.cfg by asking the installed hook for the open location window, then handing
 * config_file::WriteSettings the global locations and recipients with either the window's display
 * lines and marine area or, with no window, the file's own display lines and no marine area.
 */
#include "configuration.h"

#include "shell/main_frame.h"
#include "shell/program_state.h"

namespace {
std::function<std::optional<OpenLocationWindow>()>& Hook() {
  static std::function<std::optional<OpenLocationWindow>()> hook;
  return hook;
}
}  // namespace

void SetLocationWindowHook(std::function<std::optional<OpenLocationWindow>()> hook) { Hook() = std::move(hook); }

bool SaveConfiguration(CRegSettings& settings, config_file::FailureReport report) {
  std::optional<OpenLocationWindow> window;
  if (Hook()) window = Hook()();
  const LocationDisplayLines display =
      window ? window->display : config_file::ReadDisplayLines(config_file::ConfigPath());
  const std::optional<int> marine = window ? std::optional<int>(window->marineArea) : std::nullopt;
  const bool written = config_file::WriteSettings(config_file::ConfigPath(), config_file::TempConfigPath(),
                                                  gLocationSet, display, gEmailRecipients, marine, settings, report);
  // The window is unloaded whether or not the write succeeded, and only after WriteSettings has
  // taken its values.
  if (window && window->unload) window->unload();
  if (written) Frame().SetStatus(QStringLiteral("Status: OK"));
  return written;
}

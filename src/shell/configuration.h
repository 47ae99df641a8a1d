#pragma once
// Saving the user's configuration: galecrest.cfg from the program's
// locations and recipients, with the display lines and the marine area of
// the location window when it is open (else the display lines of the file,
// and the stored "Marine" left as it is).  The location window installs
// itself while it is open; saving unloads it.

#include <functional>
#include <optional>

#include "shell/config_file.h"
#include "shell/location_set.h"

class CRegSettings;

struct OpenLocationWindow {
  LocationDisplayLines display;
  int marineArea = 0;
  std::function<void()> unload;
};

// The open location window, or nullopt; an empty hook means none is open.
void SetLocationWindowHook(std::function<std::optional<OpenLocationWindow>()> hook);

// Rewrites galecrest.cfg (config_file::WriteSettings); on success the status
// line shows "Status: OK".  The location window, when open, is unloaded
// afterwards either way.  True when the file was written.
bool SaveConfiguration(CRegSettings& settings,
                       config_file::FailureReport report = config_file::FailureReport::MessageBox);

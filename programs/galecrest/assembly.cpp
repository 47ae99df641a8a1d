/*
 * Builds the service objects on this function's stack, passes their addresses to InstallServices,
 * installs the configuration, library, national-products and warnings windows, then runs the
 * program. The services outlive the run because RunGalecrest returns before they are destroyed.
 */
#include "assembly.h"

#include "conditions/windows/conditions_windows.h"
#include "config/windows/config_windows.h"
#include "emwin/windows/emwin_windows.h"
#include "library/library_services.h"
#include "library/windows/text_window.h"
#include "map/windows/map_windows.h"
#include "national/national_products.h"
#include "national/stored_products.h"
#include "shell/windows/app.h"
#include "warnings/warning_check.h"
#include "warnings/windows/warnings_grid.h"

int RunAssembledGalecrest(QApplication& app) {
  ProductLibraryServices library;
  WarningEngine warnings;
  NationalProducts national;
  EmwinWindows emwin;
  ConditionsWindows conditions;
  PublishingWindows publishing;
  InstallServices({&warnings, &national, &library, &conditions, &publishing, &emwin});
  InstallConfigurationWindows();
  InstallLibraryWindows();
  InstallNationalProducts();
  InstallWarningsWindows();
  return RunGalecrest(app);
}

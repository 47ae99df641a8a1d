#pragma once
// The configuration windows' commands of the main window's Setup menu.

// Installs the commands of the windows built so far ("Location Setup...").
void InstallConfigurationWindows();

#pragma once
// Unloading the main window ends the program (its unload rewrites the
// configuration and closes every other window).  Code below the main
// window asks for it here; the main window installs what it does.

#include <functional>

void SetMainWindowUnloader(std::function<void()> unloader);
// Runs the installed unloader, else quits the event loop.
void UnloadMainWindow();

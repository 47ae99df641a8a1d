#pragma once
// Starting the program when the user logs in: the desktop's autostart entry
// (an XDG desktop file in the user's autostart folder), written while the
// choice is on and removed when it is off.

#include <QString>

// $XDG_CONFIG_HOME/autostart/galecrest.desktop (~/.config when the variable is unset).
QString AutostartEntryPath();

// Writes the entry that starts program, or removes it.  False when the file
// could not be written or removed; nothing is shown.
bool SetStartWithSystem(bool on, const QString& program);

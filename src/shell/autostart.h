#pragma once
// Starting the program when the user logs in: the desktop's autostart entry
// (an XDG desktop file in the user's autostart folder), written while the
// choice is on and removed when it is off.

#include <QString>
#include <QStringList>

// $XDG_CONFIG_HOME/autostart/galecrest.desktop (~/.config when the variable is unset).
QString AutostartEntryPath();

// Writes the entry that starts program, or removes it.  False when the file
// could not be written or removed; nothing is shown.  The entry starts the
// program with the server addresses and the folders in force now: each
// GALECREST_ variable set in this run's environment is passed on (the
// program folder and the settings file as absolute paths), so the copy
// started at login talks to the same servers and keeps the same data.
bool SetStartWithSystem(bool on, const QString& program);

// The assignments the entry starts the program with ("NAME=value"), in a fixed order.
QStringList AutostartEnvironment();

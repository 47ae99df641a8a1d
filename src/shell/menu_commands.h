#pragma once
// The commands of the main window's menus that the shell owns and that do
// more than set a flag: the log and release-notes viewers, the help page,
// and the program update check.

#include <QCoroTask>
#include <QString>

// major "." minor, as the update check compares it ("4.2").
QString ProgramVersionText();

void ViewLogFile();
void ViewWhatsNew();
void OpenHelpPage();

enum class UpdateCheck { ServerDown, Current, Declined, Downloading, Busy, AlreadyRunning, Cancelled };
// Fetches "/GCversion.txt" from the program's web site and compares its
// first line with ProgramVersionText(); offers the download page when they
// differ in any way.  A task of its own: the menu stays usable while it
// waits, a second start while it runs does nothing, and the exit road
// cancels it (it then shows nothing).
QCoro::Task<UpdateCheck> CheckForProgramUpdate();

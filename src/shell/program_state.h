#pragma once
// Program-wide state that the windows used to hold in hidden controls and
// globals: the user's locations and e-mail recipients, the product server
// addresses, and the run's flags.

#include <QString>
#include <QStringList>
#include <array>

#include "shell/location_set.h"

class CRegSettings;

// The one settings store of the main program (null until it starts; tests set their own).
extern CRegSettings* gSettings;

// The user's chosen locations; filled at start-up, changed by the location set-up.
extern LocationSet gLocationSet;
// The e-mail and pager recipient lines, in the order they are sent to.
extern QStringList gEmailRecipients;

// Base addresses of the product servers by data source; element 0 is the
// primary server's product folder from start-up on.
extern std::array<QString, 3> gServerURLs;
// The primary server's product folder: "http://", the host, "/weather/".
QString PrimaryProductFolder();

// Stop the running download work / exit requested.
extern bool gStopRequested;
extern bool gExiting;
// A stop request (the Stop command, the exit road): sets gStopRequested and
// counts the request.  A run that must not be ended by a stop asked for
// before it began notes the count at its start and stops only when it has
// grown, rather than clearing the flag that another run may still have to
// see.
void RequestStop();
int StopRequestCount();
// The program is on its way out: the Exit command, or the session's end (a
// termination signal, a log-off) at the exit road's query-unload.  A Stop
// alone is not.
bool ProgramEnding();
// Request time-out of downloads, in seconds.
extern int gRequestTimeout;
// The printer the program prints on (the setting "Printer" when the system has it, else the default).
extern QString gPrinterName;

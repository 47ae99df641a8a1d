/*
 * Defines the program-wide globals declared in the header, plus a private count of stop requests.
 * RequestStop raises the flag and bumps the count, so a run can tell a new stop from an older one.
 */
#include "program_state.h"

#include "platform/servers.h"
#include "shell/tasks.h"

CRegSettings* gSettings = nullptr;
LocationSet gLocationSet;
QStringList gEmailRecipients;
std::array<QString, 3> gServerURLs;
bool gStopRequested = false;
bool gExiting = false;
int gRequestTimeout = 60;
QString gPrinterName;

namespace {
int stopRequests = 0;
}  // namespace

void RequestStop() {
  gStopRequested = true;
  ++stopRequests;
}

int StopRequestCount() { return stopRequests; }

bool ProgramEnding() { return gExiting || RunningTasks::Instance().Closing(); }

QString PrimaryProductFolder() {
  return platform::serverAddress(platform::kPrimaryServer) + QStringLiteral("/weather/");
}

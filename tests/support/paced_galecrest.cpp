// The program as it ships, its polling timers and the ingest's data-loss
// watch ticking GALECREST_TEST_PACE times faster than their intervals say
// (platform::paced()): for the process tests that watch in seconds what the
// program does over minutes.
#include <QApplication>

#include "assembly.h"
#include "platform/clock.h"

int main(int argc, char* argv[]) {
  platform::setTimerPace(qEnvironmentVariableIntValue("GALECREST_TEST_PACE"));
  QApplication app(argc, argv);
  return RunAssembledGalecrest(app);
}

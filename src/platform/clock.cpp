/*
 * Backs clock() with a swappable pointer that falls back to a static system clock, and scales
 * polling intervals by one global pace.
 */
#include "clock.h"

#include <algorithm>

namespace platform {

QDateTime Clock::nowUtc() const { return QDateTime::currentDateTimeUtc(); }
QTimeZone Clock::zone() const { return QTimeZone::systemTimeZone(); }

namespace {
const Clock gSystemClock;
const Clock* gClock = &gSystemClock;
}  // namespace

const Clock& clock() { return *gClock; }
void setClock(const Clock* c) { gClock = c ? c : &gSystemClock; }

namespace {
int gTimerPace = 1;
}  // namespace

void setTimerPace(int pace) { gTimerPace = pace > 0 ? pace : 1; }
std::chrono::milliseconds paced(std::chrono::milliseconds interval) {
  // Integer division can reach zero, so the result is floored at 1 ms: 500 ms at pace 1000 gives
  // 0, then 1 ms.
  return std::max(std::chrono::milliseconds(1), interval / gTimerPace);
}

}  // namespace platform

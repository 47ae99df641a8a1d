#include "clock.h"

namespace platform {

QDateTime Clock::nowUtc() const { return QDateTime::currentDateTimeUtc(); }
QTimeZone Clock::zone() const { return QTimeZone::systemTimeZone(); }

namespace {
const Clock gSystemClock;
const Clock* gClock = &gSystemClock;
}  // namespace

const Clock& clock() { return *gClock; }
void setClock(const Clock* c) { gClock = c ? c : &gSystemClock; }

}  // namespace platform

#include "platform/Clock.h"

#include "platform/Tick.h"

namespace platform {

namespace {
Clock* gClock = nullptr;
} // namespace

Clock::~Clock() = default;

void SetClock(Clock* clock) {
    gClock = clock;
}

std::uint32_t ClockTickCount() {
    return gClock ? gClock->TickCount() : GetTickCount();
}

} // namespace platform

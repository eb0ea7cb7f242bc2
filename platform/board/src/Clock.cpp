#include "platform/Clock.h"

#include <ctime>

namespace platform {

namespace {

std::uint64_t MonotonicNanoseconds() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return std::uint64_t(now.tv_sec) * 1000000000u + std::uint64_t(now.tv_nsec);
}

class RealTime : public Clock {
public:
    std::uint32_t TickCount() override { return std::uint32_t(MonotonicNanoseconds() / 1000000u); }
    void WaitMicroseconds(std::uint32_t microseconds) override {
        // A busy wait: the waits the board library asks for are short and
        // come between register accesses, where a sleep would overshoot.
        const std::uint64_t end = MonotonicNanoseconds() + std::uint64_t(microseconds) * 1000u;
        while (MonotonicNanoseconds() < end) {
        }
    }
};

RealTime gRealTime;
Clock* gClock = &gRealTime;

} // namespace

Clock::~Clock() = default;

void SetClock(Clock* clock) {
    gClock = clock ? clock : &gRealTime;
}

std::uint32_t GetTickCount() {
    return gClock->TickCount();
}

void WaitMicroseconds(std::uint32_t microseconds) {
    gClock->WaitMicroseconds(microseconds);
}

} // namespace platform

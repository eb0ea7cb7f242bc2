#pragma once
// The clock behind the board library's waits: real time on a real module,
// virtual time (exact and instant) in the board simulator.
#include <cstdint>

#include "platform/Export.h"

namespace platform {

class PLATFORM_API Clock {
public:
    virtual ~Clock();
    // Milliseconds; wraps like the 32-bit system tick.
    virtual std::uint32_t TickCount() = 0;
};

// The host's choice; null restores real time. The clock stays the
// caller's; it must outlive its use.
PLATFORM_API void SetClock(Clock* clock);
PLATFORM_API std::uint32_t ClockTickCount();

} // namespace platform

#pragma once
// The one time source of the process: the millisecond tick and the
// microsecond wait. Real time (CLOCK_MONOTONIC) unless a host installs a
// clock of its own; the board simulator installs virtual time, exact and
// instant.
#include <cstdint>

#include "platform/Export.h"

namespace platform {

class PLATFORM_API Clock {
public:
    virtual ~Clock();
    // Milliseconds; wraps like the 32-bit system tick.
    virtual std::uint32_t TickCount() = 0;
    // Lets at least that many microseconds pass.
    virtual void WaitMicroseconds(std::uint32_t microseconds) = 0;
};

// The host's choice; null restores real time. The clock stays the
// caller's; it must outlive its use.
PLATFORM_API void SetClock(Clock* clock);

// Milliseconds of the current clock (GetTickCount in the Windows API).
PLATFORM_API std::uint32_t GetTickCount();
// A busy wait of at least that many microseconds on the current clock.
PLATFORM_API void WaitMicroseconds(std::uint32_t microseconds);

} // namespace platform

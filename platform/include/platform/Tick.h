#pragma once
#include <cstdint>

#include "platform/Export.h"

namespace platform {

// Milliseconds of a monotonic clock; wraps like the 32-bit system tick.
PLATFORM_API std::uint32_t GetTickCount();

} // namespace platform

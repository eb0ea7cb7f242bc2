#pragma once
// The landmarks of the module's address and configuration spaces that a
// host needs to address it through CChip: where DRAM begins, the video
// control register and its running bit, the size of configuration space
// and its base address registers.
#include <cstdint>

namespace halvard {

inline constexpr std::int32_t kDramWindow = 0x1000000;
inline constexpr std::int32_t kVideoControl = 0xE0000;
inline constexpr int kCaptureRunningBit = 13; // of the video control register
inline constexpr int kConfigSpaceSize = 0x100;
// Base address registers 0x10 to 0x24: writing one moves the module away
// from the region the driver has mapped.
inline constexpr int kCfgFirstBar = 0x10;
inline constexpr int kCfgLastBar = 0x24;

} // namespace halvard

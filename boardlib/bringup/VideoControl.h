#pragma once
// Video control and window programming shared by the control-register step
// and capture start.
#include <cstdint>

class CChip;

namespace halvard::bringup {

// The video control value as the control-register step leaves it: capture
// bits cleared, the video option bit placed by chip pass, and on passes
// other than 1 the capture-both flag in bit 11. Bits 12-31 unchanged.
std::uint32_t ProgramVideoControl(std::uint32_t v, int chipPass, int videoOption, int captureBoth);
// Bit 7 on chip pass 1, bit 9 on the others.
std::uint32_t CaptureEnableBit(int chipPass);
// 0xE000C, 0xE0018, 0xE0010 from the video window table.
void WriteVideoWindow(CChip& chip, int chipPass, int standard);

} // namespace halvard::bringup

// Video control and window programming shared by the control-register
// step and capture start.
#include "bringup/VideoControl.h"

#include "bringup/BoardRegisters.h"
#include "halvard/CChip.h"

namespace halvard::bringup {

std::uint32_t ProgramVideoControl(std::uint32_t v, int chipPass, int videoOption, int captureBoth) {
    if (chipPass == 1) {
        v &= ~(0x3Fu | Bit(7));
        v = (v & ~Bit(kPass1VideoOptionBit)) |
            (static_cast<std::uint32_t>(videoOption & 1) << kPass1VideoOptionBit);
        v |= Bit(8);
        v &= ~Bit(9);
        v |= Bit(10);
        v &= ~Bit(11);
    } else {
        v &= ~0xFFu;
        v = (v & ~Bit(kVideoOptionBit)) |
            (static_cast<std::uint32_t>(videoOption & 1) << kVideoOptionBit);
        v &= ~(Bit(9) | Bit(10));
        v = (v & ~Bit(kCaptureBothBit)) |
            (static_cast<std::uint32_t>(captureBoth & 1) << kCaptureBothBit);
    }
    return v;
}

std::uint32_t CaptureEnableBit(int chipPass) {
    return chipPass == 1 ? Bit(kPass1CaptureEnableBit) : Bit(kCaptureEnableBit);
}

void WriteVideoWindow(CChip& chip, int chipPass, int standard) {
    if (!ValidStandard(standard))
        return;
    const VideoWindow& w = kVideoWindows[standard];
    std::int32_t vertical = w.vertical;
    if (chipPass == 1)
        vertical -= kPass1VerticalLess;
    else if (chipPass >= 2)
        vertical |= kVerticalPass2Bits;
    chip.write_reg(kVideoVertical, vertical);
    const auto window = [](std::int32_t start, std::int32_t end) {
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(start) << kWindowStartShift |
                                         static_cast<std::uint32_t>(end) << kWindowEndShift);
    };
    chip.write_reg(kVideoWindowB, window(w.startB, w.endB));
    chip.write_reg(kVideoWindowA, window(w.startA, w.endA));
}

} // namespace halvard::bringup

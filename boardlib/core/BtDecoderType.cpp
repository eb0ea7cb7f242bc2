// The Bt819's revision, from the high nibble of its ID register.
#include "core/ChipInternal.h"

using halvard::kDecoderBt819;

namespace {

constexpr int kIdRegister = 0x17;

} // namespace

int CChip::GetBtDecoderType() {
    if (GfxChip.m_driverData.decoderType != kDecoderBt819)
        return 0;
    switch ((Bt819_read_reg(kIdRegister) >> 4) & 0xF) {
    case 0xE:
        return 4;
    case 0xC:
        return 3;
    case 0x7:
        return 2;
    case 0x6:
        return 1;
    default:
        return 0;
    }
}

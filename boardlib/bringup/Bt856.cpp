// The Bt856 video encoder: its set-up table, register access and
// video-present test, as the Bt819's.
#include "bringup/BoardRegisters.h"
#include "bringup/I2cRegisters.h"
#include "halvard/CChip.h"

using namespace halvard;
using namespace halvard::bringup;

namespace {

constexpr int kWriteOnly = 2;
// Every row is written with 0, whatever its value and kind.
constexpr CSetupEntry kSetup[] = {
    {0xCE, 0x00, kWriteOnly, "first  byte"},    {0xD0, 0x00, kWriteOnly, "second byte"},
    {0xD2, 0x00, kWriteOnly, "first  byte cc"}, {0xD4, 0x00, kWriteOnly, "second byte cc"},
    {0xD6, 0x00, kWriteOnly, "hsync begin"},    {0xD8, 0x00, kWriteOnly, "hsync end"},
    {0xDA, 0x00, kWriteOnly, "hsync timing"},   {0xDC, 0x00, kWriteOnly, "modes and control"},
    {0xDE, 0x00, kWriteOnly, "caption"},
};
constexpr const char* kSlave = "iic_bt856_gem";
constexpr int kStatus = 0x00;
constexpr std::uint32_t kVideoPresent = 0x80;
constexpr int kBlockBytes = 31;

} // namespace

int CChip::Bt856_init(int, int) {
    CChip& chip = GfxChip;
    chip.SelectVideoPort();
    chip.iic_reset();
    chip.iic_set_slave(kSlave);
    for (const CSetupEntry& entry : kSetup)
        chip.Bt856_write_reg(entry.reg, 0);
    return 1;
}

void CChip::Bt856_write_reg(int reg, int value) {
    WriteSlaveRegister(GfxChip, reg, value, kRegisterAttempts);
}

int CChip::Bt856_read_reg(int reg) {
    int value = 0;
    ReadSlaveRegister(GfxChip, reg, value);
    return value;
}

void CChip::Bt856_read_reg_all(char* buffer) {
    if (buffer != nullptr)
        ReadSlaveBlock(GfxChip, kBlockBytes, buffer);
}

int CChip::Bt856_video_signal_present() {
    int status = 0;
    if (!ReadSlaveRegister(GfxChip, kStatus, status))
        return 0;
    return (static_cast<std::uint32_t>(status) & kVideoPresent) ? 1 : 0;
}

// The SAA7111 video decoder: its set-up table, register access and
// video-present test.
#include "bringup/BoardRegisters.h"
#include "bringup/Decoders.h"
#include "bringup/I2cRegisters.h"
#include "halvard/CChip.h"

using namespace halvard;
using namespace halvard::bringup;

namespace {

constexpr int kWrite = 0;
constexpr int kSkip = 1;
constexpr CSetupEntry kSetup[] = {
    {0x00, 0x00, kSkip, "chip version"},
    {0x01, 0x00, kSkip, "reserved for chip version"},
    {0x02, 0xD8, kWrite, "composite video input"},
    {0x03, 0x23, kWrite, "analog control 2"},
    {0x04, 0x00, kWrite, "static gain control1"},
    {0x05, 0x00, kWrite, "static gain control2"},
    {0x06, 0x1A, kWrite, "hsync begin"},
    {0x07, 0x00, kWrite, "hsync stop"},
    {0x08, 0xC8, kWrite, "field control"},
    {0x09, 0x00, kWrite, "luminance control"},
    {0x0A, 0x80, kWrite, "brightness"},
    {0x0B, 0x47, kWrite, "contrast"},
    {0x0C, 0x40, kWrite, "chrominance saturation"},
    {0x0D, 0x00, kWrite, "hue"},
    {0x0E, 0x01, kWrite, "chroma bandwidth"},
    {0x0F, 0x00, kSkip, "reserved"},
    {0x10, 0x40, kWrite, "yuvout"},
    {0x11, 0x0C, kWrite, "color killer"},
    {0x12, 0x80, kWrite, "no dither"},
};
// The second input: the input register once more, another value.
constexpr int kInputRegister = 0x02;
constexpr int kSecondInputValue = 0xDF;
constexpr int kSecondInputNumber = 1;

constexpr int kStatus = 0x1F;
constexpr std::uint32_t kNoSignal = 0x40;
// The block read: registers 0x00 to 0x18, then 0x20 to 0x33 from byte 32.
constexpr int kFirstBlock = 25;
constexpr int kSecondStart = 0x20;
constexpr int kSecondOffset = 32;
constexpr int kSecondBlock = 20;

} // namespace

namespace halvard::bringup {

const DecoderChip kSaa7111 = {
    kDecoderSaa7111,
    "SAA7111",
    "iic_7111_dec",
    "iic_7111_dec",
    [](CChip& chip, int standard, int input) { chip.Sa7111_init(standard, input); },
    [](CChip& chip) { return chip.Sa7111_video_signal_present(); },
};

} // namespace halvard::bringup

// One table for every standard.
void CChip::Sa7111_init(int, int input) {
    CChip& chip = GfxChip;
    chip.SelectVideoPort();
    chip.iic_reset();
    chip.iic_set_slave(kSaa7111.slave);
    for (const CSetupEntry& entry : kSetup) {
        if (entry.kind != kSkip)
            chip.Sa7111_write_reg(entry.reg, entry.value);
    }
    if (input == kSecondInputNumber)
        chip.Sa7111_write_reg(kInputRegister, kSecondInputValue);
}

// One try: the SAA7111's writes are not repeated.
void CChip::Sa7111_write_reg(int reg, int value) {
    WriteSlaveRegister(GfxChip, reg, value, 1);
}

int CChip::Sa7111_read_reg(int reg) {
    int value = 0;
    ReadSlaveRegister(GfxChip, reg, value);
    return value;
}

void CChip::Sa7111_read_reg_all(char* buffer) {
    if (buffer == nullptr)
        return;
    CChip& chip = GfxChip;
    for (int i = 0; i < kRegisterAttempts; ++i) {
        if (chip.iic_write_byte(0) && chip.iic_read(kFirstBlock, buffer) &&
            chip.iic_write_byte(kSecondStart) &&
            chip.iic_read(kSecondBlock, buffer + kSecondOffset))
            return;
    }
}

int CChip::Sa7111_video_signal_present() {
    int status = 0;
    if (!ReadSlaveRegister(GfxChip, kStatus, status))
        return 0;
    return (static_cast<std::uint32_t>(status) & kNoSignal) ? 0 : 1;
}

// The video decoders: Bt819, SAA7111 and SAA7110 set-up, register access and
// video-present tests.
#include "bringup/BoardRegisters.h"
#include "bringup/I2cRegisters.h"
#include "bringup/Texts.h"
#include "halvard/CChip.h"
#include "platform/MessageSink.h"

using namespace halvard;
using namespace halvard::bringup;

namespace {

enum Bt819Kind : int { kCompare = 0, kNotWritten = 1, kWriteOnly = 2, kExtended = 3 };
constexpr int kBt819Entries = 32;
constexpr int kBt819ExtendedRegister = 0x1B;
constexpr int kBt819Status = 0x00;
constexpr std::uint32_t kBt819VideoPresent = 0x80;
constexpr int kBt819BlockBytes = 31;

// One table per video standard (NTSC square, NTSC, PAL square, PAL).
#define BT819_TABLE(fmt, crop, vact, hdelay, hact, hscaleHi, hscaleLo, agc, burst)                 \
    {                                                                                              \
        {0x1F, 0x00, kWriteOnly, "Soft Reset"}, {0x00, 0x00, kNotWritten, "device status"},        \
            {0x01, fmt, kCompare, "input format register"},                                        \
            {0x02, 0x00, kCompare, "temporal decimation filter"},                                  \
            {0x03, crop, kCompare, "MSB Cropping register"},                                       \
            {0x04, 0x02, kCompare, "Vertical Delay Register"},                                     \
            {0x05, vact, kCompare, "Vertical Active Register"},                                    \
            {0x06, hdelay, kCompare, "Horizontal Delay Register"},                                 \
            {0x07, hact, kCompare, "Horizontal Active Register"},                                  \
            {0x08, hscaleHi, kCompare, "Horizontal Scaling Register Upper"},                       \
            {0x09, hscaleLo, kCompare, "Horizontal Scaling Register Lower"},                       \
            {0x0A, 0x00, kCompare, "Brightness Control Register"},                                 \
            {0x0B, 0x20, kCompare, "Miscellaneous Control Register"},                              \
            {0x0C, 0xD8, kCompare, "Luma Y Gain Register"},                                        \
            {0x0D, 0xFE, kCompare, "Chroma U Gain Register"},                                      \
            {0x0E, 0xB4, kCompare, "Chroma V Gain Register"},                                      \
            {0x0F, 0x00, kCompare, "Hue Control Register"}, {0x10, 0x00, kExtended, "Reserved"},   \
            {0x11, 0x00, kExtended, "Reserved"}, {0x12, 0x06, kCompare, "Output Format Register"}, \
            {0x13, 0x60, kCompare, "Vertical Scaling Register Upper"},                             \
            {0x14, 0x00, kCompare, "Vertical Scaling Register Lower"},                             \
            {0x15, 0x01, kNotWritten, "Test Control Register"},                                    \
            {0x16, 0x0E, kCompare, "Video Timing Polarity"},                                       \
            {0x17, 0x70, kNotWritten, "ID Code Register"},                                         \
            {0x18, agc, kCompare, "AGC Delay Register"},                                           \
            {0x19, burst, kCompare, "Burst Delay Register"},                                       \
            {0x1A, 0x82, kCompare, "ADC Interface Register"},                                      \
            {0x1B, 0x40, kExtended, "Reserved/VideoTimingControl"},                                \
            {0x1C, 0x00, kExtended, "Reserved"}, {0x1D, 0x00, kExtended, "Reserved"},              \
            {0x1E, 0x00, kExtended, "Reserved"},                                                   \
    }

constexpr CSetupEntry kBt819Tables[kStandardCount][kBt819Entries] = {
    BT819_TABLE(0x49, 0x22, 0x0B, 0x78, 0x80, 0x02, 0xAC, 0x68, 0x5D),
    BT819_TABLE(0x49, 0x22, 0x0B, 0x80, 0xD0, 0x00, 0xF8, 0x68, 0x5D),
    BT819_TABLE(0x53, 0x23, 0x6F, 0x9A, 0x00, 0x03, 0x3C, 0x7F, 0x72),
    BT819_TABLE(0x53, 0x22, 0x6F, 0x90, 0xD0, 0x05, 0x04, 0x7F, 0x72),
};
#undef BT819_TABLE

// Second input, written after the table and never compared.
constexpr CSetupEntry kBt819SecondInput[] = {
    {0x0B, 0x60, kWriteOnly, "Miscellaneous Control Register"},
    {0x1A, 0x80, kWriteOnly, "ADC Interface Register"},
    {0x01, 0x78, kWriteOnly, "input format register"},
};

constexpr int kSkip = 1;
constexpr CSetupEntry kSaa7111Table[] = {
    {0x00, 0x00, kSkip, "chip version"},
    {0x01, 0x00, kSkip, "reserved for chip version"},
    {0x02, 0xD8, 0, "composite video input"},
    {0x03, 0x23, 0, "analog control 2"},
    {0x04, 0x00, 0, "static gain control1"},
    {0x05, 0x00, 0, "static gain control2"},
    {0x06, 0x1A, 0, "hsync begin"},
    {0x07, 0x00, 0, "hsync stop"},
    {0x08, 0xC8, 0, "field control"},
    {0x09, 0x00, 0, "luminance control"},
    {0x0A, 0x80, 0, "brightness"},
    {0x0B, 0x47, 0, "contrast"},
    {0x0C, 0x40, 0, "chrominance saturation"},
    {0x0D, 0x00, 0, "hue"},
    {0x0E, 0x01, 0, "chroma bandwidth"},
    {0x0F, 0x00, kSkip, "reserved"},
    {0x10, 0x40, 0, "yuvout"},
    {0x11, 0x0C, 0, "color killer"},
    {0x12, 0x80, 0, "no dither"},
};
constexpr int kSaa7111InputRegister = 0x02;
constexpr int kSaa7111SecondInput = 0xDF;
constexpr int kSaa7111Status = 0x1F;
constexpr std::uint32_t kSaa7111NoSignal = 0x40;
constexpr int kSaa7111FirstBlock = 25;
constexpr int kSaa7111SecondStart = 0x20;
constexpr int kSaa7111SecondOffset = 32;
constexpr int kSaa7111SecondBlock = 20;

constexpr int kSecondInput = 1;
constexpr int kExtendedBtRevisionA = 3;
constexpr int kExtendedBtRevisionB = 4;

} // namespace

void CChip::init_decoder() {
    CChip& chip = GfxChip;
    const CDriver_data& data = chip.m_driverData;
    switch (data.decoderType) {
    case kDecoderSaa7111:
        chip.Sa7111_init(data.videoStandard, data.decoderInput);
        break;
    case kDecoderSaa7110:
        chip.Sa7110_init(data.videoStandard, data.decoderInput);
        break;
    case kDecoderBt819:
        chip.Bt819_init(data.videoStandard, data.decoderInput);
        break;
    default:
        break;
    }
}

int CChip::Bt819_init(int standard, int input) {
    CChip& chip = GfxChip;
    const CDriver_data& data = chip.m_driverData;
    // No table for another standard: nothing is written.
    if (!ValidStandard(standard))
        return 0;
    const int revision = chip.GetBtDecoderType();
    const bool extended = revision == kExtendedBtRevisionA || revision == kExtendedBtRevisionB;
    chip.SelectVideoPort();
    chip.iic_reset();
    chip.iic_set_slave(data.gemFlag ? "iic_bt819_gem" : "iic_bt819");

    int result = 1;
    auto writeAndCompare = [&](const CSetupEntry& entry) {
        chip.Bt819_write_reg(entry.reg, entry.value);
        int actual = 0;
        const bool read = ReadSlaveRegister(chip, entry.reg, actual);
        if (read && (actual & 0xFF) == entry.value)
            return;
        // A read that failed every attempt is a mismatch whatever it gave.
        result = 0;
        if (data.diagnosticMessages)
            platform::ShowMessageBox(
                kTitleVideoDecoder,
                Format(kTextDecoderMismatch, entry.reg, entry.value, actual & 0xFF), kWarningBox);
    };
    const CSetupEntry* table = kBt819Tables[standard];
    for (int i = 1; i < kBt819Entries; ++i) {
        const CSetupEntry& entry = table[i];
        switch (entry.kind) {
        case kCompare:
            writeAndCompare(entry);
            break;
        case kWriteOnly:
            chip.Bt819_write_reg(entry.reg, entry.value);
            break;
        case kExtended:
            if (extended && entry.reg == kBt819ExtendedRegister)
                writeAndCompare(entry);
            break;
        default:
            break;
        }
    }
    if (input == kSecondInput) {
        for (const CSetupEntry& entry : kBt819SecondInput)
            chip.Bt819_write_reg(entry.reg, entry.value);
    }
    return result;
}

void CChip::Sa7111_init(int, int input) {
    CChip& chip = GfxChip;
    chip.SelectVideoPort();
    chip.iic_reset();
    chip.iic_set_slave("iic_7111_dec");
    for (const CSetupEntry& entry : kSaa7111Table) {
        if (entry.kind != kSkip)
            chip.Sa7111_write_reg(entry.reg, entry.value);
    }
    if (input == kSecondInput)
        chip.Sa7111_write_reg(kSaa7111InputRegister, kSaa7111SecondInput);
}

// The SAA7110 is known by its type bits only; nothing is set up or read.
void CChip::Sa7110_init(int, int) {}
void CChip::Sa7110_write_reg(int, int) {}
int CChip::Sa7110_read_reg(int) {
    return 0;
}
void CChip::Sa7110_read_reg_all(char*) {}
int CChip::Sa7110_video_signal_present() {
    return 0;
}

void CChip::Bt819_write_reg(int reg, int value) {
    WriteSlaveRegister(GfxChip, reg, value, kRegisterAttempts);
}

void CChip::Sa7111_write_reg(int reg, int value) {
    WriteSlaveRegister(GfxChip, reg, value, 1);
}

int CChip::Bt819_read_reg(int reg) {
    int value = 0;
    ReadSlaveRegister(GfxChip, reg, value);
    return value;
}

int CChip::Sa7111_read_reg(int reg) {
    int value = 0;
    ReadSlaveRegister(GfxChip, reg, value);
    return value;
}

void CChip::Bt819_read_reg_all(char* buffer) {
    if (buffer != nullptr)
        ReadSlaveBlock(GfxChip, kBt819BlockBytes, buffer);
}

void CChip::Sa7111_read_reg_all(char* buffer) {
    if (buffer == nullptr)
        return;
    CChip& chip = GfxChip;
    for (int i = 0; i < kRegisterAttempts; ++i) {
        if (chip.iic_write_byte(0) && chip.iic_read(kSaa7111FirstBlock, buffer) &&
            chip.iic_write_byte(kSaa7111SecondStart) &&
            chip.iic_read(kSaa7111SecondBlock, buffer + kSaa7111SecondOffset))
            return;
    }
}

// A decoder that does not answer sees no signal.
int CChip::Bt819_video_signal_present() {
    int status = 0;
    if (!ReadSlaveRegister(GfxChip, kBt819Status, status))
        return 0;
    return (static_cast<std::uint32_t>(status) & kBt819VideoPresent) ? 1 : 0;
}

int CChip::Sa7111_video_signal_present() {
    int status = 0;
    if (!ReadSlaveRegister(GfxChip, kSaa7111Status, status))
        return 0;
    return (static_cast<std::uint32_t>(status) & kSaa7111NoSignal) ? 0 : 1;
}

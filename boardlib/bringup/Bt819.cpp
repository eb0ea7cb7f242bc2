// The Bt819 video decoder: its revision from the ID register, its set-up
// table, register access and video-present test.
#include "bringup/BoardRegisters.h"
#include "bringup/BringupRecord.h"
#include "bringup/Decoders.h"
#include "bringup/I2cRegisters.h"
#include "bringup/Texts.h"
#include "halvard/CChip.h"
#include "platform/MessageSink.h"

using namespace halvard;
using namespace halvard::bringup;

namespace {

// How a set-up row is treated.
enum Kind : int {
    kCompare = 0,    // written, read back and compared
    kNotWritten = 1, // status and identification
    kWriteOnly = 2,  // written, never read back
    kExtended = 3,   // register 0x1B on an extended Bt819 only, compared
};

// One row per register; the value by video standard: NTSC square, NTSC,
// PAL square, PAL.
struct SetupRow {
    int reg;
    Kind kind;
    const char* name;
    int value[kStandardCount];
};

constexpr SetupRow kSetup[] = {
    {0x1F, kWriteOnly, "Soft Reset", {0x00, 0x00, 0x00, 0x00}}, // never written
    {0x00, kNotWritten, "device status", {0x00, 0x00, 0x00, 0x00}},
    {0x01, kCompare, "input format register", {0x49, 0x49, 0x53, 0x53}},
    {0x02, kCompare, "temporal decimation filter", {0x00, 0x00, 0x00, 0x00}},
    {0x03, kCompare, "MSB Cropping register", {0x22, 0x22, 0x23, 0x22}},
    {0x04, kCompare, "Vertical Delay Register", {0x02, 0x02, 0x02, 0x02}},
    {0x05, kCompare, "Vertical Active Register", {0x0B, 0x0B, 0x6F, 0x6F}},
    {0x06, kCompare, "Horizontal Delay Register", {0x78, 0x80, 0x9A, 0x90}},
    {0x07, kCompare, "Horizontal Active Register", {0x80, 0xD0, 0x00, 0xD0}},
    {0x08, kCompare, "Horizontal Scaling Register Upper", {0x02, 0x00, 0x03, 0x05}},
    {0x09, kCompare, "Horizontal Scaling Register Lower", {0xAC, 0xF8, 0x3C, 0x04}},
    {0x0A, kCompare, "Brightness Control Register", {0x00, 0x00, 0x00, 0x00}},
    {0x0B, kCompare, "Miscellaneous Control Register", {0x20, 0x20, 0x20, 0x20}},
    {0x0C, kCompare, "Luma Y Gain Register", {0xD8, 0xD8, 0xD8, 0xD8}},
    {0x0D, kCompare, "Chroma U Gain Register", {0xFE, 0xFE, 0xFE, 0xFE}},
    {0x0E, kCompare, "Chroma V Gain Register", {0xB4, 0xB4, 0xB4, 0xB4}},
    {0x0F, kCompare, "Hue Control Register", {0x00, 0x00, 0x00, 0x00}},
    {0x10, kExtended, "Reserved", {0x00, 0x00, 0x00, 0x00}},
    {0x11, kExtended, "Reserved", {0x00, 0x00, 0x00, 0x00}},
    {0x12, kCompare, "Output Format Register", {0x06, 0x06, 0x06, 0x06}},
    {0x13, kCompare, "Vertical Scaling Register Upper", {0x60, 0x60, 0x60, 0x60}},
    {0x14, kCompare, "Vertical Scaling Register Lower", {0x00, 0x00, 0x00, 0x00}},
    {0x15, kNotWritten, "Test Control Register", {0x01, 0x01, 0x01, 0x01}},
    {0x16, kCompare, "Video Timing Polarity", {0x0E, 0x0E, 0x0E, 0x0E}},
    {0x17, kNotWritten, "ID Code Register", {0x70, 0x70, 0x70, 0x70}},
    {0x18, kCompare, "AGC Delay Register", {0x68, 0x68, 0x7F, 0x7F}},
    {0x19, kCompare, "Burst Delay Register", {0x5D, 0x5D, 0x72, 0x72}},
    {0x1A, kCompare, "ADC Interface Register", {0x82, 0x82, 0x82, 0x82}},
    {0x1B, kExtended, "Reserved/VideoTimingControl", {0x40, 0x40, 0x40, 0x40}},
    {0x1C, kExtended, "Reserved", {0x00, 0x00, 0x00, 0x00}},
    {0x1D, kExtended, "Reserved", {0x00, 0x00, 0x00, 0x00}},
    {0x1E, kExtended, "Reserved", {0x00, 0x00, 0x00, 0x00}},
};
static_assert(std::size(kSetup) == 32);

// The second input, written after the table and never compared.
constexpr CSetupEntry kSecondInput[] = {
    {0x0B, 0x60, kWriteOnly, "Miscellaneous Control Register"},
    {0x1A, 0x80, kWriteOnly, "ADC Interface Register"},
    {0x01, 0x78, kWriteOnly, "input format register"},
};
constexpr int kSecondInputNumber = 1;

constexpr int kExtendedRegister = 0x1B;
constexpr int kStatus = 0x00;
constexpr std::uint32_t kVideoPresent = 0x80;
constexpr int kBlockBytes = 31;

// The probe: the high nibble of the ID register names the revision.
constexpr int kIdRegister = 0x17;
struct Revision {
    int idNibble;
    int revision;
    bool extended; // has register 0x1B
};
constexpr Revision kRevisions[] = {
    {0x6, 1, false},
    {0x7, 2, false},
    {0xC, 3, true},
    {0xE, 4, true},
};
constexpr int kUnknownRevision = 0;

bool Extended(int revision) {
    for (const Revision& r : kRevisions) {
        if (r.revision == revision)
            return r.extended;
    }
    return false;
}

} // namespace

namespace halvard::bringup {

const DecoderChip kBt819 = {
    kDecoderBt819,
    "Bt819",
    "iic_bt819",
    "iic_bt819_gem",
    [](CChip& chip, int standard, int input) { (void)chip.Bt819_init(standard, input); },
    [](CChip& chip) { return chip.Bt819_video_signal_present(); },
};

} // namespace halvard::bringup

int CChip::GetBtDecoderType() {
    if (GfxChip.m_driverData.decoderType != kDecoderBt819)
        return kUnknownRevision;
    const int nibble = (Bt819_read_reg(kIdRegister) >> 4) & 0xF;
    for (const Revision& r : kRevisions) {
        if (r.idNibble == nibble)
            return r.revision;
    }
    return kUnknownRevision;
}

int CChip::Bt819_init(int standard, int input) {
    CChip& chip = GfxChip;
    const CDriver_data& data = chip.m_driverData;
    // No table for another standard: nothing is written.
    if (!ValidStandard(standard))
        return 0;
    const int revision = chip.GetBtDecoderType();
    RecordDecoderRevision(revision);
    const bool extended = Extended(revision);
    chip.SelectVideoPort();
    chip.iic_reset();
    chip.iic_set_slave(data.gemFlag ? kBt819.gemSlave : kBt819.slave);

    int result = 1;
    auto writeAndCompare = [&](int reg, int value) {
        chip.Bt819_write_reg(reg, value);
        int actual = 0;
        const bool read = ReadSlaveRegister(chip, reg, actual);
        if (read && (actual & 0xFF) == value)
            return;
        // A read that failed every attempt is a mismatch whatever it gave.
        result = 0;
        if (data.diagnosticMessages)
            platform::ShowMessageBox(kTitleVideoDecoder,
                                     Format(kTextDecoderMismatch, reg, value, actual & 0xFF),
                                     kWarningBox);
    };
    // The soft reset row is never written.
    for (std::size_t i = 1; i < std::size(kSetup); ++i) {
        const SetupRow& row = kSetup[i];
        const int value = row.value[standard];
        switch (row.kind) {
        case kCompare:
            writeAndCompare(row.reg, value);
            break;
        case kWriteOnly:
            chip.Bt819_write_reg(row.reg, value);
            break;
        case kExtended:
            if (extended && row.reg == kExtendedRegister)
                writeAndCompare(row.reg, value);
            break;
        case kNotWritten:
            break;
        }
    }
    if (input == kSecondInputNumber) {
        for (const CSetupEntry& entry : kSecondInput)
            chip.Bt819_write_reg(entry.reg, entry.value);
    }
    return result;
}

void CChip::Bt819_write_reg(int reg, int value) {
    WriteSlaveRegister(GfxChip, reg, value, kRegisterAttempts);
}

int CChip::Bt819_read_reg(int reg) {
    int value = 0;
    ReadSlaveRegister(GfxChip, reg, value);
    return value;
}

void CChip::Bt819_read_reg_all(char* buffer) {
    if (buffer != nullptr)
        ReadSlaveBlock(GfxChip, kBlockBytes, buffer);
}

// A decoder that does not answer sees no signal.
int CChip::Bt819_video_signal_present() {
    int status = 0;
    if (!ReadSlaveRegister(GfxChip, kStatus, status))
        return 0;
    return (static_cast<std::uint32_t>(status) & kVideoPresent) ? 1 : 0;
}

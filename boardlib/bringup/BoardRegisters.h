#pragma once
// Registers, bits and constant tables of the module that the bring-up uses.
#include <cstdint>

#include "platform/MessageSink.h"

namespace halvard::bringup {

// Module register offsets.
inline constexpr std::int32_t kVideoControl = 0xE0000;
inline constexpr std::int32_t kVideoControlLatch = 0xE0004; // written 0 after each change
inline constexpr std::int32_t kVideoVertical = 0xE000C;
inline constexpr std::int32_t kVideoWindowA = 0xE0010;
inline constexpr std::int32_t kVideoWindowB = 0xE0018;
inline constexpr std::int32_t kModuleControl = 0x700F8;
inline constexpr std::int32_t kMicrocodeControl = 0xF8000;
inline constexpr std::int32_t kDspHostData = 0x00;
inline constexpr std::int32_t kDspHostProbe = 0x18;
inline constexpr std::int32_t kDspHostControl = 0x1C;
inline constexpr std::int32_t kDspHostCount = 0x0C;

// DRAM as the module maps it, and the sizing pattern.
inline constexpr std::int32_t kDramBase = 0x1000000;
inline constexpr std::int32_t kOneMiB = 0x100000;
inline constexpr std::int32_t kTwoMiB = 0x200000;
inline constexpr std::int32_t kFourMiB = 0x400000;
inline constexpr std::int32_t kSizingPattern = 0x12345678;
inline constexpr std::int32_t kSizingFill = 0x55555555;

// Configuration space.
inline constexpr int kCfgCommandStatus = 4;
inline constexpr std::uint32_t kCommandStatusEnable = 0xF0010006; // memory, bus master, status

// Video control register bits.
inline constexpr std::uint32_t Bit(int n) {
    return std::uint32_t{1} << n;
}
inline constexpr int kPass1CaptureEnableBit = 7;
inline constexpr int kCaptureEnableBit = 9;
inline constexpr int kPass1VideoOptionBit = 6;
inline constexpr int kVideoOptionBit = 8;
inline constexpr int kCaptureBothBit = 11;
inline constexpr int kDecoderTypeLowBit = 12;
inline constexpr int kCaptureRunningBit = 13;
inline constexpr int kNoSignalBit = 14;
inline constexpr int kDecoderTypeHighBit = 31;

// Module control register.
inline constexpr std::uint32_t kModuleReset = Bit(31);
inline constexpr std::uint32_t kModulePortBits = 0xF;
inline constexpr std::uint32_t kAd2181Mode = Bit(3);
// Microcode control register.
inline constexpr std::uint32_t kMicrocodeResetBits = 0x00FF0000; // bits 16-23
inline constexpr std::uint32_t kMicrocodeBusy = Bit(24);

// DSP probe.
inline constexpr std::int32_t kDspProbeReset = 0x40;
inline constexpr std::int32_t kDspProbeWord = 0x12345678;
inline constexpr std::uint32_t kDspProbeHigh = 0x1234;
inline constexpr std::uint32_t kDspProbeLow = 0x0001;

inline constexpr int kDspAd2171 = 0;
inline constexpr int kDspAd2181 = 1;

inline constexpr int kDecoderSaa7111 = 0;
inline constexpr int kDecoderSaa7110 = 1;
inline constexpr int kDecoderBadBits = 2;
inline constexpr int kDecoderBt819 = 3;

inline constexpr int kNoEncoder = -1;

// Video standards and their suffixes.
inline constexpr int kStandardCount = 4;
inline constexpr const char* kStandardSuffix[kStandardCount] = {"ns", "nr", "ps", "pr"};
inline bool ValidStandard(int standard) {
    return standard >= 0 && standard < kStandardCount;
}

// Video window table, one column per standard.
struct VideoWindow {
    std::int32_t vertical;
    std::int32_t startA, startB;
    std::int32_t endA, endB;
};
inline constexpr VideoWindow kVideoWindows[kStandardCount] = {
    {258, 4, 4, 644, 644},
    {258, 12, 12, 716, 716},
    {306, 4, 4, 772, 772},
    {306, 12, 12, 716, 716},
};
inline constexpr std::int32_t kPass1VerticalLess = 6;
inline constexpr std::int32_t kVerticalPass2Bits = 0x2400;
inline constexpr int kWindowStartShift = 26;
inline constexpr int kWindowEndShift = 16;

// Video encoders, in probe order.
struct EncoderEntry {
    const char* name;
    int address;
};
inline constexpr int kEncoderCount = 2;
inline constexpr EncoderEntry kEncoders[kEncoderCount] = {{"ADV7176", 0x54}, {"SAA7185", 0x88}};

// Set-up table entry of the I2C devices.
struct CSetupEntry {
    std::int32_t reg;
    std::int32_t value;
    std::int32_t kind;
    const char* name;
};

// Message box flags of the bring-up's messages.
inline constexpr unsigned kInfoBox = platform::kMbSetForeground | platform::kMbIconInformation;
inline constexpr unsigned kWarningBox = platform::kMbSetForeground | platform::kMbIconExclamation;

} // namespace halvard::bringup

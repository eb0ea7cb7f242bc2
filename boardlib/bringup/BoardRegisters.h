#pragma once
// Constant tables and values of the bring-up steps (the module's registers,
// bits and types are named in core/ModuleRegisters.h).
#include <cstdint>

#include "core/ModuleRegisters.h"
#include "platform/MessageSink.h"

namespace halvard::bringup {

// DRAM as the module maps it, and the sizing pattern.
inline constexpr std::int32_t kOneMiB = 0x100000;
inline constexpr std::int32_t kTwoMiB = 0x200000;
inline constexpr std::int32_t kFourMiB = 0x400000;
inline constexpr std::int32_t kSizingPattern = 0x12345678;
inline constexpr std::int32_t kSizingFill = 0x55555555;

// Configuration space.
inline constexpr std::uint32_t kCommandStatusEnable = 0xF0010006; // memory, bus master, status

// Video control register bits.
inline constexpr int kPass1CaptureEnableBit = 7;
inline constexpr int kCaptureEnableBit = 9;
inline constexpr int kPass1VideoOptionBit = 6;
inline constexpr int kVideoOptionBit = 8;
inline constexpr int kCaptureBothBit = 11;
inline constexpr int kDecoderTypeLowBit = 12;
inline constexpr int kNoSignalBit = 14;
inline constexpr int kDecoderTypeHighBit = 31;

// DSP probe.
inline constexpr std::int32_t kDspProbeReset = 0x40;
inline constexpr std::int32_t kDspProbeWord = 0x12345678;
inline constexpr std::uint32_t kDspProbeHigh = 0x1234;
inline constexpr std::uint32_t kDspProbeLow = 0x0001;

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

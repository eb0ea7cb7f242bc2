#pragma once
// Constants and helpers shared by the core's source files.
#include <cstdint>

#include "halvard/CChip.h"
#include "platform/DriverChannel.h"

namespace halvard {

// Windows types of the driver data block.
inline constexpr int kWindows95 = 0;
inline constexpr int kWindowsNT = 1;

// VxD request codes: the index of each name in the driver's request table.
enum VxdRequest : std::uint32_t {
    kGetDiocVersion = 0,
    kGetVxdVersion = 1,
    kGetContigMemory = 2,
    kGetPciServices = 3,
    kGetPciSelBR0 = 4,
    kGetPciSelBR1 = 5,
    kGetPciSelBR2 = 6,
    kGetPciSelContig = 7,
    kGetVxdStructure = 8,
    kPciFindModule = 9,
    kPciCnfgRead = 10,
    kPciCnfgWrite = 11,
    kGetLinearMemory = 12,
};
inline constexpr int kVxdRequestCount = 13;
extern const char* const kVxdRequestNames[kVxdRequestCount];

inline constexpr std::uint32_t kMinVxdVersion = 0x100;
inline constexpr std::uint32_t kAdapterBlockBytes = 360;

// Module address space landmarks and registers.
inline constexpr std::int32_t kConfigWindow = 0x70000;
inline constexpr std::int32_t kSecondWindow = 0x800000;
inline constexpr std::int32_t kDramWindow = 0x1000000;
inline constexpr std::int32_t kModuleControl = 0x700F8;
inline constexpr std::int32_t kMicrocodeControl = 0xF8000;
inline constexpr std::int32_t kIicData = 0xE0008;
inline constexpr std::int32_t kIicControl = 0xE0028;

// Configuration offsets.
inline constexpr int kCfgId = 0x00;
inline constexpr int kCfgCommand = 0x04;
inline constexpr int kCfgRevision = 0x08;
inline constexpr int kCfgSubsystem = 0x2C;
inline constexpr std::uint32_t kCommandMemoryAndMaster = 0x6; // bits 1 and 2

// What a read gives when the transfer fails or no module is selected: the
// value of a PCI read that nobody answers.
inline constexpr std::int32_t kNoAnswer = std::int32_t(0xFFFFFFFFu);

// The I/O port that makes a one-microsecond delay step: one byte written
// to it, one read back.
inline constexpr std::uint16_t kDelayPort = 0xED;
inline void PortDelayStep() {
    platform::PortOut8(kDelayPort, 0);
    (void)platform::PortIn8(kDelayPort);
}

// Single accesses are word aligned.
inline constexpr std::uint32_t kWordAlignMask = ~std::uint32_t(3);

} // namespace halvard

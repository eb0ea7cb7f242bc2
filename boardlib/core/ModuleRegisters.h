#pragma once
// The module's vocabulary, named once: its address space, registers and
// their bits (the landmarks a host needs are in halvard/ModuleMap.h),
// configuration offsets, the PCF8584 controller's control and status
// bits, and the types of DSP, video decoder and video encoder (the chips
// themselves are in bringup/, one file each). Every part of the library
// takes its names from here.
//
// The simulated module (boardsim/SimModule.h) writes the same map in names
// of its own on purpose: it models the hardware as its documents describe
// it, not as this library sees it, so that a misreading here does not
// repeat itself there. tests/boardsim/RegisterMapTest.cpp holds the two
// maps' offsets equal.
#include <cstdint>

#include "halvard/CChip.h"
#include "halvard/ModuleMap.h"

namespace halvard {

// Windows types of the driver data block.
inline constexpr int kWindows95 = 0;
inline constexpr int kWindowsNT = 1;

inline constexpr std::uint32_t Bit(int n) {
    return std::uint32_t{1} << n;
}

// Module address space landmarks.
inline constexpr std::int32_t kConfigWindow = 0x70000; // NT: configuration space
inline constexpr std::int32_t kSecondWindow = 0x800000;

// Registers (module register offsets).
inline constexpr std::int32_t kDspHostData = 0x00; // DSP host interface 0x00 to 0x1C
inline constexpr std::int32_t kDspHostCount = 0x0C;
inline constexpr std::int32_t kDspHostProbe = 0x18;
inline constexpr std::int32_t kDspHostControl = 0x1C;
inline constexpr std::int32_t kVideoControlLatch = 0xE0004; // written 0 after each change
inline constexpr std::int32_t kIicData = 0xE0008;           // PCF8584 S0
inline constexpr std::int32_t kVideoVertical = 0xE000C;
inline constexpr std::int32_t kVideoWindowA = 0xE0010;
inline constexpr std::int32_t kVideoWindowB = 0xE0018;
inline constexpr std::int32_t kIicControl = 0xE0028; // PCF8584 S1
inline constexpr std::int32_t kMicrocodeControl = 0xF8000;
inline constexpr std::int32_t kModuleControl = 0x700F8; // configuration dword 0xF8

// Module control register.
inline constexpr std::uint32_t kModuleReset = Bit(31);
inline constexpr std::uint32_t kVideoPortBit = Bit(0);      // set: video port (I2C controller)
inline constexpr std::uint32_t kPortBits = Bit(0) | Bit(1); // clear: DSP port
inline constexpr std::uint32_t kAd2181Mode = Bit(3);
inline constexpr std::uint32_t kModulePortBits = 0xF;

// Microcode control register.
inline constexpr std::uint32_t kMicrocodePortBits = Bit(26) | Bit(27); // cleared by both ports
inline constexpr std::uint32_t kMicrocodeResetBits = 0x00FF0000;       // bits 16-23
inline constexpr std::uint32_t kMicrocodeBusy = Bit(24);

// Configuration space.
inline constexpr int kCfgId = 0x00;
inline constexpr int kCfgCommand = 0x04;
inline constexpr int kCfgRevision = 0x08;
inline constexpr int kCfgSubsystem = 0x2C;
inline constexpr std::uint32_t kCommandMemorySpace = Bit(1);
inline constexpr std::uint32_t kCommandBusMaster = Bit(2);
inline constexpr std::uint32_t kCommandMemoryAndMaster = kCommandMemorySpace | kCommandBusMaster;
inline constexpr std::uint32_t kChipPassMask = 0xF;
inline constexpr std::uint32_t kVendorMask = 0xFFFF;

// PCF8584 control register (S1) bits, and the control bytes made of them.
inline constexpr int kIicPin = 0x80;
inline constexpr int kIicEso = 0x40;
inline constexpr int kIicEs1 = 0x20;
inline constexpr int kIicEs2 = 0x10;
inline constexpr int kIicEni = 0x08;
inline constexpr int kIicSta = 0x04;
inline constexpr int kIicSto = 0x02;
inline constexpr int kIicAck = 0x01;
inline constexpr int kIicOwnAddressNext = kIicPin;           // interface off
inline constexpr int kIicOwnAddressReset = 0;                // the same, in iic_reset
inline constexpr int kIicClockNext = kIicEs1;                // iic_reset
inline constexpr int kIicClockNextSetUp = kIicPin | kIicEs1; // init_iic_controller
inline constexpr int kIicIdle = kIicPin | kIicEso | kIicAck; // interface on
inline constexpr int kIicStart = kIicPin | kIicEso | kIicSta | kIicAck;
inline constexpr int kIicRepeatedStart = kIicEso | kIicSta | kIicAck;
inline constexpr int kIicNoAck = kIicEso; // leave the last byte read unacknowledged
inline constexpr int kIicStop = kIicPin | kIicEso | kIicSto | kIicAck;
// Status bits.
inline constexpr int kIicStatusPin = 0x80; // 0: byte transfer finished
inline constexpr int kIicStatusLrb = 0x08; // 1: last byte not acknowledged
inline constexpr int kIicStatusBb = 0x01;  // 1: bus free

// DSP types.
inline constexpr int kDspAd2171 = 0;
inline constexpr int kDspAd2181 = 1;

// Decoder types, as the video control register's bits 31 and 12 give them
// (the chips themselves: bringup/Decoders.h).
inline constexpr int kDecoderSaa7111 = 0;
inline constexpr int kDecoderSaa7110 = 1;
inline constexpr int kDecoderBadBits = 2;
inline constexpr int kDecoderBt819 = 3;

// Video encoder types: the index in the probe order (bringup/Encoders.h).
inline constexpr int kNoEncoder = -1;
inline constexpr int kEncoderAdv7176 = 0;
inline constexpr int kEncoderSaa7185 = 1;

} // namespace halvard

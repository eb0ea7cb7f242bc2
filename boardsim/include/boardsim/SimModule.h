#pragma once
// One simulated capture/encoder module: its PCI configuration space and its
// base region 0 (registers, the I2C controller, the DSP host interface, the
// second window, DRAM). Reads and writes go to per-offset handlers.
//
// The map below names the registers as the module's own documents do, on
// purpose apart from the library's names (boardlib/core/ModuleRegisters.h),
// so that the model does not inherit the library's reading of the
// hardware; tests/boardsim/RegisterMapTest.cpp holds the offsets equal.
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "boardsim/I2cSlaves.h"
#include "boardsim/Pcf8584.h"
#include "boardsim/SimConfig.h"
#include "boardsim/Trace.h"

namespace boardsim {

// Module address space.
inline constexpr std::uint32_t kRegionSize = 0x2000000;
inline constexpr std::uint32_t kConfigWindow = 0x70000;
inline constexpr std::uint32_t kConfigSize = 0x100;
inline constexpr std::uint32_t kSecondWindow = 0x800000;
inline constexpr std::uint32_t kSecondWindowSize = 0x10000;
inline constexpr std::uint32_t kDramBase = 0x1000000;
inline constexpr std::uint32_t kDramWindowSize = 0x400000;

// Registers.
inline constexpr std::uint32_t kVideoControl = 0xE0000;
inline constexpr std::uint32_t kVideoAck = 0xE0004;
inline constexpr std::uint32_t kIicData = 0xE0008;
inline constexpr std::uint32_t kVideoVertical = 0xE000C;
inline constexpr std::uint32_t kVideoWindowA = 0xE0010;
inline constexpr std::uint32_t kVideoWindowB = 0xE0018;
inline constexpr std::uint32_t kIicControl = 0xE0028;
inline constexpr std::uint32_t kMicrocodeControl = 0xF8000;
inline constexpr std::uint32_t kHipLast = 0x1C; // DSP host interface 0x00 to 0x1C
// The encoder's microcode memory, written by the microcode loaders.
inline constexpr std::uint32_t kMicrocodeMemory = 0xF0000;
inline constexpr std::uint32_t kMicrocodeMemorySize = 0x8000;
// The GEM registers, loaded from their template: a plain register file.
inline constexpr std::uint32_t kGemRegisters = 0xC0000;
inline constexpr std::uint32_t kGemRegistersSize = 0x1000;
// Registers that the library shadows (0x1400000 to 0x14001FF): a plain
// register file here.
inline constexpr std::uint32_t kShadowedRegisters = 0x1400000;
inline constexpr std::uint32_t kShadowedRegistersSize = 0x200;
// Base address register 0 decodes 32 MiB: its low 25 bits read 0.
inline constexpr std::uint32_t kBar0SizeMask = ~(kRegionSize - 1);
inline constexpr std::uint32_t kCfgCommand = 0x04;
inline constexpr std::uint32_t kCfgBar0 = 0x10;
inline constexpr std::uint32_t kCommandMemorySpace = 0x2;
// Module control register: bit 0 selects the video port (I2C controller),
// bits 0-1 clear the DSP port (host interface).
inline constexpr std::uint32_t kVideoPortBit = 0x1;
inline constexpr std::uint32_t kPortBits = 0x3;
// The module control register is configuration dword 0xF8, so it appears
// at 0x700F8 of region 0 as well.
inline constexpr std::uint32_t kCfgModuleControl = 0xF8;

inline constexpr std::uint32_t kNoDevice = 0xFFFFFFFFu;

class SimModule {
public:
    // now: the simulator's time in microseconds; without it the module
    // keeps a time of its own that Elapse moves on.
    SimModule(const SimConfig& config, int index, Trace* trace, const std::uint64_t* now = nullptr);
    SimModule(const SimModule&) = delete;
    SimModule& operator=(const SimModule&) = delete;
    void Elapse(std::uint64_t microseconds) { localNow_ += microseconds; }

    // Configuration dwords by offset (bits 0-1 ignored).
    std::uint32_t ConfigRead(std::uint32_t offset);
    void ConfigWrite(std::uint32_t offset, std::uint32_t value);
    // Words of region 0 as the PCI bus delivers them: outside the region,
    // with the memory space of the command register disabled, or once base
    // address register 0 no longer holds the base it was mapped at, a read
    // gives 0xFFFFFFFF and a write is lost.
    std::uint32_t Read(std::uint32_t address);
    void Write(std::uint32_t address, std::uint32_t value);
    bool Decodes() const;
    // Which part of region 0 an address falls into, decoded once for
    // read, write, peek and the trace.
    enum class Area { kConfig, kDram, kSecond, kMicrocode, kGem, kShadowed, kRegister };
    static Area AreaOf(std::uint32_t address);
    // Accesses to offsets that the model does not implement.
    unsigned Unimplemented() const { return unimplemented_; }

    int Index() const { return index_; }
    int DeviceNumber() const { return 0x0B + index_; }

    // For tests and the program: what the module holds now.
    std::uint32_t Peek(std::uint32_t address) const;
    std::uint32_t ModuleControl() const { return config_[kCfgModuleControl / 4]; }
    std::uint32_t CommandStatus() const { return config_[1]; }
    unsigned ResetPulses() const { return resetPulses_; }
    unsigned Writes(std::uint32_t address) const;
    bool CaptureRunning() const { return running_; }
    Pcf8584& Iic() { return iic_; }
    RegisterSlave* Decoder() { return decoder_; }
    RegisterSlave* Slave(std::uint8_t address);
    void SetSignal(bool present) { signal_ = present; }
    // AD2171 words received over the host interface, in order.
    const std::vector<std::uint32_t>& HipWrites() const { return hipLog_; }

private:
    std::uint32_t* Storage(Area area, std::uint32_t address);
    void NoteUnimplemented(char op, std::uint32_t address, std::uint32_t value);
    static bool Implemented(std::uint32_t address);
    bool VideoPortSelected() const;
    std::uint32_t ReadRegister(std::uint32_t address);
    void WriteRegister(std::uint32_t address, std::uint32_t value);
    std::uint32_t VideoControlValue();
    std::uint32_t CaptureEnableBit() const;
    bool DspPortSelected() const;

    SimConfig cfg_;
    int index_;
    Trace* trace_;
    std::uint64_t localNow_ = 0;
    std::uint32_t mappedBase_ = 0;
    unsigned unimplemented_ = 0;
    std::map<std::uint32_t, std::uint32_t> microcodeMemory_;
    bool signal_;
    std::uint32_t config_[64] = {};
    std::uint32_t statusErrors_ = 0;
    std::vector<std::uint32_t> dram_;
    std::map<std::uint32_t, std::uint32_t> second_;
    std::map<std::uint32_t, std::uint32_t> other_;
    std::map<std::uint32_t, unsigned> writes_;
    std::vector<std::uint32_t> hipLog_;
    std::uint32_t videoControl_ = 0;
    bool running_ = false;
    int runningCountdown_ = 0;
    std::uint32_t microcode_ = 0;
    int busyReads_ = 0;
    unsigned resetPulses_ = 0;
    Pcf8584 iic_;
    RegisterSlave* decoder_ = nullptr;
};

} // namespace boardsim

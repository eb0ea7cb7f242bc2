// The library and the simulated module each name the module's registers in
// their own words; the offsets behind the names are one map.
#include <gtest/gtest.h>

#include "boardsim/SimModule.h"
#include "core/ModuleRegisters.h"

TEST(RegisterMap, LibraryAndSimulatorAgreeOnEveryOffset) {
    struct Pair {
        const char* name;
        std::uint32_t library;
        std::uint32_t simulator;
    } pairs[] = {
        {"configuration window", halvard::kConfigWindow, boardsim::kConfigWindow},
        {"configuration space size", halvard::kConfigSpaceSize, boardsim::kConfigSize},
        {"second window", halvard::kSecondWindow, boardsim::kSecondWindow},
        {"DRAM window", halvard::kDramWindow, boardsim::kDramBase},
        {"video control", halvard::kVideoControl, boardsim::kVideoControl},
        {"video control latch", halvard::kVideoControlLatch, boardsim::kVideoAck},
        {"I2C data (S0)", halvard::kIicData, boardsim::kIicData},
        {"video vertical", halvard::kVideoVertical, boardsim::kVideoVertical},
        {"video window A", halvard::kVideoWindowA, boardsim::kVideoWindowA},
        {"video window B", halvard::kVideoWindowB, boardsim::kVideoWindowB},
        {"I2C control (S1)", halvard::kIicControl, boardsim::kIicControl},
        {"microcode control", halvard::kMicrocodeControl, boardsim::kMicrocodeControl},
        {"module control", halvard::kModuleControl,
         boardsim::kConfigWindow + boardsim::kCfgModuleControl},
        {"last DSP host register", halvard::kDspHostControl, boardsim::kHipLast},
        {"command dword", halvard::kCfgCommand, boardsim::kCfgCommand},
        {"base address register 0", halvard::kCfgFirstBar, boardsim::kCfgBar0},
        {"memory space enable", halvard::kCommandMemorySpace, boardsim::kCommandMemorySpace},
        {"video port bit", halvard::kVideoPortBit, boardsim::kVideoPortBit},
        {"port bits", halvard::kPortBits, boardsim::kPortBits},
    };
    for (const Pair& p : pairs)
        EXPECT_EQ(p.library, p.simulator) << p.name;
}

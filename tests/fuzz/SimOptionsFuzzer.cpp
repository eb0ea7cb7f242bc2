// Any text as the --sim option list: parsed or refused with a message,
// and whatever is accepted builds a simulator that answers a probe.
#include <cstddef>
#include <cstdint>
#include <string>

#include "boardsim/SimConfig.h"
#include "boardsim/Simulator.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    boardsim::SimConfig config;
    std::string error;
    if (!boardsim::ParseSimOptions(text, &config, &error)) {
        if (error.empty())
            __builtin_trap();
        return 0;
    }
    boardsim::Simulator sim(config);
    sim.GetTrace().SetRecording(false);
    for (int k = 0; k < sim.ModuleCount(); ++k) {
        boardsim::SimModule& m = sim.Module(k);
        if (m.ConfigRead(0) != 0x000A1011u)
            __builtin_trap();
        m.Read(0xE0000);
        m.Write(0xE0028, 0xC10000);
    }
    return 0;
}

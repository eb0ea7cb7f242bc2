#pragma once
// A simulated module behind the driver channel, with GfxChip discovering
// and selecting it, and helpers that read the simulator's trace.
#include <cstdint>
#include <string>
#include <vector>

#include "Fixture.h"
#include "boardsim/Simulator.h"
#include "halvard/CChip.h"

namespace bringup_test {

struct Board {
    explicit Board(const boardsim::SimConfig& config = boardsim::SimConfig(), bool select = true)
        : sim(config), installation(sim, true, &MessageRecorder::Record, &recorder) {
        GfxChip.ModuleSize();
        if (select)
            GfxChip.SetModuleToTest(0);
        Clear();
    }
    ~Board() { GfxChip.ExitHandler(); }

    void Clear() {
        sim.GetTrace().Clear();
        recorder.messages.clear();
    }
    std::vector<std::string> Lines(boardsim::TraceView view = boardsim::TraceView::kBus) const {
        return sim.Lines(view);
    }
    boardsim::SimModule& Module() { return sim.Module(0); }

    boardsim::Simulator sim;
    MessageRecorder recorder;
    boardsim::SimInstallation installation;
};

inline boardsim::SimConfig Config(const std::string& options) {
    boardsim::SimConfig config;
    std::string error;
    if (!boardsim::ParseSimOptions(options, &config, &error))
        ADD_FAILURE() << error;
    return config;
}

inline std::string Hex8(std::uint32_t v) {
    return boardsim::Trace::Hex8(v);
}

// The values written to one address of a region ("reg", "dram", "cfg",
// "pairs"), in order.
inline std::vector<std::uint32_t> WritesTo(const std::vector<std::string>& lines,
                                           const std::string& region, std::uint32_t address) {
    const std::string prefix = "W " + region + " " + Hex8(address) + " ";
    std::vector<std::uint32_t> out;
    for (const std::string& line : lines) {
        if (line.rfind(prefix, 0) == 0)
            out.push_back(
                static_cast<std::uint32_t>(std::stoul(line.substr(prefix.size()), nullptr, 16)));
    }
    return out;
}

inline std::size_t CountPrefix(const std::vector<std::string>& lines, const std::string& prefix) {
    std::size_t n = 0;
    for (const std::string& line : lines)
        n += line.rfind(prefix, 0) == 0;
    return n;
}

// Lines that begin with one of the prefixes, in trace order.
inline std::vector<std::string> Only(const std::vector<std::string>& lines,
                                     const std::vector<std::string>& prefixes) {
    std::vector<std::string> out;
    for (const std::string& line : lines) {
        for (const std::string& prefix : prefixes) {
            if (line.rfind(prefix, 0) == 0) {
                out.push_back(line);
                break;
            }
        }
    }
    return out;
}

inline std::size_t IndexOf(const std::vector<std::string>& lines, const std::string& line,
                           std::size_t from = 0) {
    for (std::size_t i = from; i < lines.size(); ++i) {
        if (lines[i] == line)
            return i;
    }
    return lines.size();
}

} // namespace bringup_test

#pragma once
// The simulated module of every board test: a simulator behind the driver
// channel, the clock and the message sink, GfxChip put back to the state of
// a freshly loaded library, and readers of the simulator's trace. A test
// attaches GfxChip either the way module discovery would, through the
// core's own operations (Attach, Select: for the core on its own), or by
// discovery itself (Discover: ModuleSize and SetModuleToTest).
//
// Every test that uses it fails when the library touched an offset that
// the model does not implement.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "boardsim/Simulator.h"
#include "halvard/CChip.h"
#include "platform/MessageSink.h"

struct CChipTestAccess {
    static CDriver_data& Data(CChip& chip) { return chip.m_driverData; }
    static CAddressSegment& Segment(CChip& chip, int k) { return chip.m_segments[k]; }
    // Back to the state of a freshly loaded library (the driver channel's
    // library-wide flags aside, which follow the driver handle).
    static void Reset(CChip& chip) {
        std::memset(&chip.m_driverData, 0, sizeof chip.m_driverData);
        std::memset(chip.m_segments, 0, sizeof chip.m_segments);
        chip.m_registerShadow.RemoveAll();
        chip.m_status = 0;
        chip.m_iicControlShadow = 0;
    }
};

inline constexpr std::int32_t kTestDramBase = 0x1000000;

struct Message {
    std::string title;
    std::string text;
    unsigned flags;
    bool operator==(const Message&) const = default;
};

inline void PrintTo(const Message& m, std::ostream* os) {
    *os << "[" << m.title << "] " << m.text << " (" << std::hex << m.flags << ")";
}

// Records every message box (the trace shows them too, as MSG lines).
class MessageRecorder {
public:
    std::vector<Message> messages;
    std::vector<std::string> Texts() const {
        std::vector<std::string> out;
        for (const Message& m : messages)
            out.push_back(m.text);
        return out;
    }
    static int Record(void* context, const platform::MessageBoxRequest& r) {
        static_cast<MessageRecorder*>(context)->messages.push_back({r.title, r.text, r.flags});
        return platform::kIdOk;
    }
};

class SimBoard {
public:
    enum class Start { kNothing, kDiscover, kDiscoverAndSelect };

    explicit SimBoard(const boardsim::SimConfig& config = boardsim::SimConfig(),
                      Start start = Start::kNothing)
        : sim_(std::make_unique<boardsim::Simulator>(config)),
          install_(std::make_unique<boardsim::SimInstallation>(
              *sim_, true, &MessageRecorder::Record, &recorder)),
          sim(*sim_) {
        CChipTestAccess::Reset(GfxChip);
        if (start != Start::kNothing)
            Discover(start == Start::kDiscoverAndSelect);
    }
    ~SimBoard() {
        if (discovered_)
            GfxChip.ExitHandler();
        EXPECT_EQ(expectedUnimplemented, sim_->Unimplemented())
            << "the library touched offsets the simulated module does not implement "
               "(UNIMPL lines of the trace)";
    }
    SimBoard(const SimBoard&) = delete;
    SimBoard& operator=(const SimBoard&) = delete;

    // A test that reaches past the model on purpose says how often.
    unsigned expectedUnimplemented = 0;

    boardsim::Simulator& Sim() { return *sim_; }
    boardsim::SimModule& Module(int k = 0) { return sim_->Module(k); }
    CDriver_data& Data() { return CChipTestAccess::Data(GfxChip); }

    // Module discovery and, when asked, module 0 selected; the trace and
    // the messages start afresh.
    void Discover(bool select = true) {
        GfxChip.ModuleSize();
        discovered_ = true;
        if (select)
            GfxChip.SetModuleToTest(0);
        Clear();
    }

    // What module discovery does, through the core's documented operations;
    // no module is selected afterwards. False when no module was found.
    bool Attach() {
        CDriver_data& d = Data();
        d.windowsType = GfxChip.GetOs();
        if (d.windowsType == 1) {
            d.driverHandle = GfxChip.GetNThandle();
            if (d.driverHandle == kInvalidDriverHandle)
                return false;
            d.modulesFound = 1;
            d.moduleIndex = 0;
            d.adapters[0].pciId = kModulePciId;
            Prepare(0);
        } else {
            if (!GfxChip.get_vxd_info(8))
                return false;
            int n = 0;
            while (n < kMaxModules && d.adapters[n].pciId == kModulePciId)
                ++n;
            d.modulesFound = n;
            for (int k = 0; k < n; ++k) {
                d.moduleIndex = k;
                d.moduleSelector[k] = GfxChip.get_vxd_info(4) & 0xFFFF;
                Prepare(k);
            }
        }
        d.moduleIndex = -1;
        return true;
    }

    // Attach, select module k and start the trace afresh.
    void Select(int k = 0) {
        ASSERT_TRUE(Attach());
        GfxChip.SetModuleToTest(k);
        Clear();
    }

    void Clear() {
        sim_->GetTrace().Clear();
        recorder.messages.clear();
    }
    std::vector<std::string> Lines(boardsim::TraceView view = boardsim::TraceView::kBus) const {
        return sim_->Lines(view);
    }
    std::vector<std::string> TakeLines(boardsim::TraceView view = boardsim::TraceView::kBus) {
        auto lines = Lines(view);
        sim_->GetTrace().Clear();
        return lines;
    }
    std::size_t Count(const std::string& line) const {
        auto lines = Lines();
        return std::size_t(std::count(lines.begin(), lines.end(), line));
    }

private:
    void Prepare(int k) {
        CAddressSegment& s = CChipTestAccess::Segment(GfxChip, k);
        s.registerBase = 0;
        s.secondBase = 0x800000;
        s.dramBase = kTestDramBase; // as memory sizing leaves it
    }

    std::unique_ptr<boardsim::Simulator> sim_;
    bool discovered_ = false;

public:
    MessageRecorder recorder;

private:
    std::unique_ptr<boardsim::SimInstallation> install_;

public:
    boardsim::Simulator& sim;
};

inline constexpr SimBoard::Start kDiscover = SimBoard::Start::kDiscover;
inline constexpr SimBoard::Start kDiscoverAndSelect = SimBoard::Start::kDiscoverAndSelect;

inline boardsim::SimConfig Vxd(boardsim::SimConfig c = boardsim::SimConfig()) {
    c.personality = boardsim::Personality::kVxd;
    return c;
}

inline boardsim::SimConfig Config(const std::string& options) {
    boardsim::SimConfig config;
    std::string error;
    if (!boardsim::ParseSimOptions(options, &config, &error))
        ADD_FAILURE() << error;
    return config;
}

inline std::vector<std::string> L(std::initializer_list<const char*> lines) {
    return std::vector<std::string>(lines.begin(), lines.end());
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

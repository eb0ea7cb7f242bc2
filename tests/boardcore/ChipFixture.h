#pragma once
// A simulated module behind the driver channel and GfxChip attached to it
// the way module discovery leaves it, built from the library's own
// operations (GetOs, GetNThandle, get_vxd_info) so that the core can be
// tested on its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "boardsim/Simulator.h"
#include "halvard/CChip.h"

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

class ChipFixture {
public:
    explicit ChipFixture(const boardsim::SimConfig& config = boardsim::SimConfig())
        : sim_(std::make_unique<boardsim::Simulator>(config)),
          install_(std::make_unique<boardsim::SimInstallation>(*sim_)) {
        CChipTestAccess::Reset(GfxChip);
    }

    boardsim::Simulator& Sim() { return *sim_; }
    CDriver_data& Data() { return CChipTestAccess::Data(GfxChip); }

    // What module discovery does, through the documented operations; no
    // module is selected afterwards. False when no module was found.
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
        Sim().GetTrace().Clear();
    }

    std::vector<std::string> Lines(boardsim::TraceView view = boardsim::TraceView::kBus) {
        return Sim().Lines(view);
    }
    std::vector<std::string> TakeLines(boardsim::TraceView view = boardsim::TraceView::kBus) {
        auto lines = Lines(view);
        Sim().GetTrace().Clear();
        return lines;
    }
    std::size_t Count(const std::string& line) {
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
    std::unique_ptr<boardsim::SimInstallation> install_;
};

inline boardsim::SimConfig Vxd(boardsim::SimConfig c = boardsim::SimConfig()) {
    c.personality = boardsim::Personality::kVxd;
    return c;
}

inline std::vector<std::string> L(std::initializer_list<const char*> lines) {
    return std::vector<std::string>(lines.begin(), lines.end());
}

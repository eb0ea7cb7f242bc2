// Module selection and the getters and setters of the driver data block.
#include <cstring>

#include "core/ChipInternal.h"

using namespace halvard;

namespace {

constexpr std::uint32_t kSlotMask = 0xF8;
constexpr int kSlotShift = 3;
constexpr int kStandards = 4;
constexpr int kKnownPasses = 3;

// Entry 4 x chip pass + video standard; pass 0 names only the suffix.
const char* const kMicrocodeNames[kKnownPasses * kStandards] = {
    "ns",
    "nr",
    "ps",
    "pr",
    "Microcode\\mpegenc_p1_n_s",
    "Microcode\\mpegenc_p1_n_r",
    "Microcode\\mpegenc_p1_p_s",
    "Microcode\\mpegenc_p1_p_r",
    "Microcode\\mpgens",
    "Microcode\\mpgenr",
    "Microcode\\mpgeps",
    "Microcode\\mpgepr",
};

} // namespace

void CChip::SetModuleToTest(int module) {
    // An index outside the module table would select no entry: refused.
    if (module < 0 || module >= kMaxModules)
        return;
    CDriver_data& d = GfxChip.m_driverData;
    if (ModuleSelected() && d.windowsType == kWindows95) {
        std::uint32_t command = std::uint32_t(cfg_read(kCfgCommand));
        cfg_write(kCfgCommand, command & ~kCommandMemoryAndMaster);
    }
    d.moduleIndex = module;
    d.chipPass = std::int32_t(std::uint32_t(cfg_read(kCfgRevision)) & kChipPassMask);
    d.pciId = std::uint32_t(cfg_read(kCfgId));
    d.subsystemId = std::uint32_t(cfg_read(kCfgSubsystem));
    std::uint32_t command = std::uint32_t(cfg_read(kCfgCommand));
    cfg_write(kCfgCommand, command | kCommandMemoryAndMaster);
}

void CChip::GetDriverData(CDriver_data* data) {
    if (data)
        std::memcpy(data, &GfxChip.m_driverData, sizeof(CDriver_data));
}

int CChip::GetSlotsFound() {
    return GfxChip.m_driverData.modulesFound;
}
int CChip::GetModuleToTest() {
    return GfxChip.m_driverData.moduleIndex;
}
int CChip::GetModuleDeviceType() {
    return int(GfxChip.m_driverData.pciId);
}
int CChip::GetModuleSubsystemType() {
    return int(GfxChip.m_driverData.subsystemId);
}
int CChip::GetChipPass() {
    return GfxChip.m_driverData.chipPass;
}

int CChip::GetChipVendor() {
    return int(std::uint32_t(cfg_read(kCfgSubsystem)) & kVendorMask);
}

int CChip::GetPciBusSlot() {
    // No module selected: no adapter entry, no slot.
    if (!ModuleSelected())
        return -1;
    const CDriver_data& d = GfxChip.m_driverData;
    return int((d.adapters[d.moduleIndex].slot & kSlotMask) >> kSlotShift);
}

int CChip::GetDspType() {
    return GfxChip.m_driverData.dspType;
}
int CChip::GetDecoderType() {
    return GfxChip.m_driverData.decoderType;
}
int CChip::GetEncoderType() {
    return GfxChip.m_driverData.encoderType;
}
int CChip::GetDramSize() {
    return GfxChip.m_driverData.dramSize;
}
void CChip::SetDramSize(int size) {
    GfxChip.m_driverData.dramSize = size;
}
void CChip::SetMicrocodeFileType(int type) {
    GfxChip.m_driverData.microcodeFileType = type;
}

const char* CChip::GetMicrocodeFilename() {
    const CDriver_data& d = GfxChip.m_driverData;
    // Outside the table there is no name: an empty one, never a pointer
    // beyond it.
    if (d.chipPass < 0 || d.chipPass >= kKnownPasses || d.videoStandard < 0 ||
        d.videoStandard >= kStandards)
        return "";
    return kMicrocodeNames[kStandards * d.chipPass + d.videoStandard];
}

void CChip::SetBurstMode(int mode) {
    GfxChip.m_driverData.burstMode = mode;
}
void CChip::SetCaptureBoth(int flag) {
    GfxChip.m_driverData.captureBoth = flag;
}
int CChip::GetWindowsType() {
    return GfxChip.m_driverData.windowsType;
}
CVxDAdapterType* CChip::GetVxDPtr() {
    return GfxChip.m_driverData.adapters;
}

// Module discovery: the driver's view of the modules into the module table.
#include <cstring>

#include "core/ChipInternal.h"

using namespace halvard;

namespace {

constexpr std::uint32_t kSelectorMask = 0xFFFF;

} // namespace

void CChip::init_data_table() {
    std::memset(&GfxChip.m_driverData, 0, sizeof(CDriver_data));
}

void CChip::init_ioseg_table(int module) {
    CChip& chip = GfxChip;
    if (module < 0 || module >= kMaxModules)
        return;
    if (chip.m_driverData.pciId != kModulePciId)
        return;
    chip.m_segments[module].registerBase = 0;
    chip.m_segments[module].secondBase = kSecondWindow;
}

int CChip::ModuleSize() {
    CChip& chip = GfxChip;
    CDriver_data& data = chip.m_driverData;
    chip.init_data_table();
    data.windowsType = chip.GetOs();

    // A discovery that fails part way leaves no module selected either, so
    // that nothing reaches a module whose table entry is half filled.
    auto failed = [&]() {
        data.moduleIndex = -1;
        return 0;
    };
    auto readIdentity = [&]() {
        data.chipPass = chip.cfg_read(kCfgRevision) & kChipPassMask;
        data.pciId = static_cast<std::uint32_t>(chip.cfg_read(kCfgId));
        data.subsystemId = static_cast<std::uint32_t>(chip.cfg_read(kCfgSubsystem));
    };

    if (data.windowsType == kWindows95) {
        data.adapterBlock = chip.get_vxd_info(kGetVxdStructure);
        if (data.adapterBlock != 0) {
            data.pciServices = chip.get_vxd_info(kGetPciServices);
            if (data.pciServices == 0)
                return failed();
            int count = 0;
            while (count < kMaxModules && data.adapters[count].pciId == kModulePciId)
                ++count;
            data.modulesFound = count;
            if (count > 0) {
                for (int k = 0; k < count; ++k) {
                    data.moduleIndex = k;
                    data.moduleSelector[k] = chip.get_vxd_info(kGetPciSelBR0) & kSelectorMask;
                    readIdentity();
                    if (data.moduleSelector[k] == 0)
                        return failed();
                    chip.init_ioseg_table(k);
                }
                data.linearMemory = chip.get_vxd_info(kGetLinearMemory);
                data.contigMemory = chip.get_vxd_info(kGetContigMemory);
                data.contigSelector = chip.get_vxd_info(kGetPciSelContig) & kSelectorMask;
            }
        }
    } else {
        data.driverHandle = chip.GetNThandle();
        if (data.driverHandle != kInvalidDriverHandle) {
            data.modulesFound = 1;
            data.moduleIndex = 0;
            readIdentity();
            data.adapters[0].pciId = kModulePciId;
            chip.init_ioseg_table(0);
        }
    }
    data.moduleIndex = -1;
    return data.modulesFound;
}

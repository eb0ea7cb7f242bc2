// Bring-up step 10: the GEM registers, from their template.
#include <string>

#include "bringup/BoardRegisters.h"
#include "bringup/BringupRecord.h"
#include "bringup/FileNames.h"
#include "halvard/CChip.h"
#include "halvard/RegisterLoader.h"

using namespace halvard;

namespace {

constexpr int kPairDelayUs = 500;

} // namespace

void CChip::init_gem() {
    CChip& chip = GfxChip;
    const CDriver_data& data = chip.m_driverData;
    if (data.gemFlag == 0)
        return;
    const std::string name = bringup::GemTemplateName(data.videoStandard);
    if (name.empty())
        return;
    CRegisterLoader loader(name.c_str());
    if (!loader.IsOpen())
        bringup::RecordFailedTemplate(name);
    int offset = 0;
    int value = 0;
    while (loader.GetNextAddressData(offset, value) == 1) {
        chip.usdelay(kPairDelayUs);
        chip.write_reg(offset, value);
    }
}

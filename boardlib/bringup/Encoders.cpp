// The encoder table, its probe and bring-up step 7, which writes the
// template of the encoder found.
#include "bringup/Encoders.h"

#include <string>

#include "bringup/BoardRegisters.h"
#include "bringup/BringupRecord.h"
#include "bringup/FileNames.h"
#include "halvard/CChip.h"
#include "halvard/RegisterLoader.h"

using namespace halvard;

namespace halvard::bringup {

namespace {

const EncoderChip* const kEncoders[] = {&kAdv7176, &kSaa7185};

} // namespace

std::span<const EncoderChip* const> ProbedEncoders() {
    return kEncoders;
}

const EncoderChip* FindEncoder(int type) {
    for (const EncoderChip* encoder : kEncoders) {
        if (encoder->type == type)
            return encoder;
    }
    return nullptr;
}

} // namespace halvard::bringup

// The first encoder that answers a one-byte read at its address; the
// module and microcode control registers as they were before.
int CChip::DetermineEncoderType() {
    CChip& chip = GfxChip;
    const std::int32_t module = chip.read_reg(kModuleControl);
    const std::int32_t microcode = chip.read_reg(kMicrocodeControl);
    chip.SelectVideoPort();
    int found = kNoEncoder;
    for (const bringup::EncoderChip* encoder : bringup::ProbedEncoders()) {
        chip.iic_reset();
        char byte = 0;
        if (chip.iic_read(encoder->address, 0, 1, &byte)) {
            found = encoder->type;
            break;
        }
    }
    chip.write_reg(kModuleControl, module);
    chip.write_reg(kMicrocodeControl, microcode);
    return found;
}

void CChip::init_encoder() {
    CChip& chip = GfxChip;
    const CDriver_data& data = chip.m_driverData;
    const bringup::EncoderChip* encoder = bringup::FindEncoder(data.encoderType);
    const std::string name = bringup::EncoderTemplateName(data.encoderType, data.videoStandard);
    if (encoder == nullptr || name.empty())
        return;
    chip.SelectVideoPort();
    CRegisterLoader loader(name.c_str());
    if (!loader.IsOpen())
        bringup::RecordFailedTemplate(name);
    int sub = 0;
    int value = 0;
    while (loader.GetNextAddressData(sub, value) == 1)
        chip.iic_write(encoder->address, sub, value);
}

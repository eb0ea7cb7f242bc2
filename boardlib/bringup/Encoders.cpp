// Video encoders (ADV7176, SAA7185, Bt856) and the GEM registers.
#include <string>

#include "bringup/BoardRegisters.h"
#include "bringup/I2cRegisters.h"
#include "bringup/Names.h"
#include "halvard/CChip.h"
#include "halvard/RegisterLoader.h"

using namespace halvard;
using namespace halvard::bringup;

namespace {

constexpr const char* kRegistersFolder = "Registers\\";
constexpr const char* kTemplateExtension = ".dat";
constexpr int kGemPairDelayUs = 500;

constexpr CSetupEntry kBt856Table[] = {
    {0xCE, 0x00, 2, "first  byte"},    {0xD0, 0x00, 2, "second byte"},
    {0xD2, 0x00, 2, "first  byte cc"}, {0xD4, 0x00, 2, "second byte cc"},
    {0xD6, 0x00, 2, "hsync begin"},    {0xD8, 0x00, 2, "hsync end"},
    {0xDA, 0x00, 2, "hsync timing"},   {0xDC, 0x00, 2, "modes and control"},
    {0xDE, 0x00, 2, "caption"},
};
constexpr int kBt856Status = 0x00;
constexpr std::uint32_t kBt856VideoPresent = 0x80;
constexpr int kBt856BlockBytes = 31;

} // namespace

namespace halvard::bringup {

std::string EncoderTemplateName(int encoderType, int standard) {
    if (encoderType < 0 || encoderType >= kEncoderCount || !ValidStandard(standard))
        return std::string();
    return std::string(kRegistersFolder) + kEncoders[encoderType].name + "_" +
           kStandardSuffix[standard] + kTemplateExtension;
}

std::string GemTemplateName(int standard) {
    if (!ValidStandard(standard))
        return std::string();
    return std::string(kRegistersFolder) + "gem_" + kStandardSuffix[standard] + kTemplateExtension;
}

} // namespace halvard::bringup

void CChip::init_encoder() {
    CChip& chip = GfxChip;
    const CDriver_data& data = chip.m_driverData;
    const std::string name = EncoderTemplateName(data.encoderType, data.videoStandard);
    if (name.empty())
        return;
    chip.SelectVideoPort();
    CRegisterLoader loader(name.c_str());
    const int address = kEncoders[data.encoderType].address;
    int sub = 0;
    int value = 0;
    while (loader.GetNextAddressData(sub, value) == 1)
        chip.iic_write(address, sub, value);
}

void CChip::init_gem() {
    CChip& chip = GfxChip;
    const CDriver_data& data = chip.m_driverData;
    if (data.gemFlag == 0)
        return;
    const std::string name = GemTemplateName(data.videoStandard);
    if (name.empty())
        return;
    CRegisterLoader loader(name.c_str());
    int offset = 0;
    int value = 0;
    while (loader.GetNextAddressData(offset, value) == 1) {
        chip.usdelay(kGemPairDelayUs);
        chip.write_reg(offset, value);
    }
}

int CChip::Bt856_init(int, int) {
    CChip& chip = GfxChip;
    chip.SelectVideoPort();
    chip.iic_reset();
    chip.iic_set_slave("iic_bt856_gem");
    for (const CSetupEntry& entry : kBt856Table)
        chip.Bt856_write_reg(entry.reg, 0);
    return 1;
}

void CChip::Bt856_write_reg(int reg, int value) {
    WriteSlaveRegister(GfxChip, reg, value, kRegisterAttempts);
}

int CChip::Bt856_read_reg(int reg) {
    int value = 0;
    ReadSlaveRegister(GfxChip, reg, value);
    return value;
}

void CChip::Bt856_read_reg_all(char* buffer) {
    if (buffer != nullptr)
        ReadSlaveBlock(GfxChip, kBt856BlockBytes, buffer);
}

int CChip::Bt856_video_signal_present() {
    int status = 0;
    if (!ReadSlaveRegister(GfxChip, kBt856Status, status))
        return 0;
    return (static_cast<std::uint32_t>(status) & kBt856VideoPresent) ? 1 : 0;
}

// The ten-step bring-up of a module and the steps that belong to no device.
#include "bringup/BoardRegisters.h"
#include "bringup/BringupRecord.h"
#include "bringup/Texts.h"
#include "bringup/VideoControl.h"
#include "halvard/CChip.h"
#include "platform/MessageSink.h"

using namespace halvard;
using namespace halvard::bringup;

namespace {

struct BringupStep {
    void (CChip::*run)();
    const char* name;
};

constexpr BringupStep kBringupSteps[] = {
    {&CChip::init_soft_reset, "Soft Reset And Shut Down Video"},
    {&CChip::init_csr_regs, "CSR Registers"},
    {&CChip::init_control_store, "Load Control Store"},
    {&CChip::init_memory_size, "Size Memory"},
    {&CChip::init_iic_controller, "IIC Master Controller (8584)"},
    {&CChip::init_decoder, "Video Decoder"},
    {&CChip::init_encoder, "Video Encoder"},
    {&CChip::init_audio_reset, "Load AD2171/AD2181 DSP Microcode"},
    {&CChip::video_signal_shutdown, "Shut Off Video and Done Initialization"},
    {&CChip::init_gem, "Initialize GEM registers"},
};

constexpr const char* kDspMicrocodeFiles[] = {"DspMicrocode\\dsp1.lod", "DspMicrocode\\2181.lod"};

std::uint32_t Read(CChip& chip, std::int32_t offset) {
    return static_cast<std::uint32_t>(chip.read_reg(offset));
}
void Write(CChip& chip, std::int32_t offset, std::uint32_t value) {
    chip.write_reg(offset, static_cast<std::int32_t>(value));
}

// Whether init_output may run: a module with an address segment entry and a
// standard the tables know. Says why not through the message sink.
bool CanBringUp(const CDriver_data& data, int standard) {
    if (data.moduleIndex < 0 || data.moduleIndex >= kMaxModules) {
        platform::ShowMessageBox(kTitleChipInit, kTextNoModule, kWarningBox);
        return false;
    }
    if (!ValidStandard(standard)) {
        platform::ShowMessageBox(kTitleChipInit, Format(kTextBadStandard, standard), kWarningBox);
        return false;
    }
    return true;
}

} // namespace

void CChip::init_output(int loadMicrocode, int standard, int videoOption, int decoderInput,
                        int gemFlag, int diagnosticMessages, int burstMode) {
    CChip& chip = GfxChip;
    CDriver_data& data = chip.m_driverData;
    if (!CanBringUp(data, standard))
        return;
    StartBringupRecord();
    data.loadMicrocode = loadMicrocode;
    data.videoStandard = standard;
    data.videoOption = videoOption;
    data.decoderInput = decoderInput;
    data.gemFlag = gemFlag;
    data.diagnosticMessages = diagnosticMessages;
    data.burstMode = burstMode;
    data.captureBoth = 0;

    const auto command = static_cast<std::uint32_t>(chip.cfg_read(kCfgCommand));
    chip.cfg_write(kCfgCommand, command | kCommandStatusEnable);

    for (const BringupStep& step : kBringupSteps) {
        if (data.diagnosticMessages)
            platform::ShowMessageBox(kTitleChipInit, step.name, kInfoBox);
        (chip.*step.run)();
    }
}

void CChip::init_output(int loadMicrocode, int standard, int videoOption, int decoderInput,
                        int gemFlag, int diagnosticMessages, int burstMode, int iicClock) {
    if (!CanBringUp(GfxChip.m_driverData, standard))
        return;
    GfxChip.m_driverData.iicClock = iicClock;
    init_output(loadMicrocode, standard, videoOption, decoderInput, gemFlag, diagnosticMessages,
                burstMode);
}

void CChip::init_soft_reset() {
    CChip& chip = GfxChip;
    const int pass = chip.m_driverData.chipPass;
    Write(chip, kVideoControl, Read(chip, kVideoControl) & ~CaptureEnableBit(pass));
    chip.write_reg(kVideoControlLatch, 0);
    chip.msdelay(100);
    const std::uint32_t module = Read(chip, kModuleControl);
    Write(chip, kModuleControl, module | kModuleReset);
    Write(chip, kMicrocodeControl, Read(chip, kMicrocodeControl) & ~kMicrocodeResetBits);
    Write(chip, kModuleControl, module & ~kModuleReset);
    m_status = 0;
}

void CChip::init_csr_regs() {
    CChip& chip = GfxChip;
    chip.DetermineDspType();
    chip.load_video_type();
    const CDriver_data& data = chip.m_driverData;
    const std::uint32_t v = ProgramVideoControl(Read(chip, kVideoControl), data.chipPass,
                                                data.videoOption, data.captureBoth);
    Write(chip, kVideoControl, v);
    chip.write_reg(kVideoControlLatch, 0);
    WriteVideoWindow(chip, data.chipPass, data.videoStandard);
    chip.write_reg(kVideoControlLatch, 0);
}

void CChip::DetermineDspType() {
    CChip& chip = GfxChip;
    CDriver_data& data = chip.m_driverData;
    if (data.chipPass == 1) {
        data.dspType = kDspAd2171;
        return;
    }
    const std::uint32_t module = Read(chip, kModuleControl);
    Write(chip, kModuleControl, module & ~kModulePortBits);
    chip.write_reg(kDspHostControl, kDspProbeReset);
    chip.write_reg(kDspHostData, kDspProbeWord);
    chip.read_reg(kDspHostProbe);
    const std::uint32_t answer = Read(chip, kDspHostProbe);
    if ((answer & 0xFFFF) == kDspProbeLow && (answer >> 16) == kDspProbeHigh) {
        data.dspType = kDspAd2171;
    } else {
        data.dspType = kDspAd2181;
        Write(chip, kModuleControl, module | kAd2181Mode);
    }
}

void CChip::load_video_type() {
    CChip& chip = GfxChip;
    CDriver_data& data = chip.m_driverData;
    const std::uint32_t v = Read(chip, kVideoControl);
    data.decoderType = static_cast<int>((v >> kDecoderTypeHighBit) & 1) +
                       2 * static_cast<int>((v >> kDecoderTypeLowBit) & 1);
    if (data.decoderType == kDecoderBadBits) {
        const std::string text = Format(kTextBadDecoderBits, v);
        data.decoderType = kDecoderBt819;
        platform::ShowMessageBox(kTitleVideoType, text, kWarningBox);
    }
    data.encoderType = data.gemFlag ? chip.DetermineEncoderType() : kNoEncoder;
    RecordTypes(data.dspType, data.decoderType, data.encoderType);
}

void CChip::init_memory_size() {
    CChip& chip = GfxChip;
    CDriver_data& data = chip.m_driverData;
    if (data.moduleIndex >= 0 && data.moduleIndex < kMaxModules)
        chip.m_segments[data.moduleIndex].dramBase = kDramWindow;
    chip.write_dram(kTwoMiB + 4, kSizingPattern);
    chip.write_dram(kOneMiB + 4, kSizingPattern);
    chip.write_dram(0, kSizingFill);
    if (chip.read_dram(kTwoMiB + 4) == kSizingPattern)
        data.dramSize = kFourMiB;
    else if (chip.read_dram(kOneMiB + 4) == kSizingPattern)
        data.dramSize = kTwoMiB;
    else
        data.dramSize = kOneMiB;
    const std::string text = Format(kTextMemorySized, static_cast<unsigned>(data.dramSize));
    if (data.diagnosticMessages)
        platform::ShowMessageBox(kTitleMemorySizing, text, kWarningBox);
}

void CChip::init_audio_reset() {
    CChip& chip = GfxChip;
    const int type = chip.m_driverData.dspType;
    if (type == kDspAd2171 || type == kDspAd2181)
        chip.init_load_dspmicrocode(kDspMicrocodeFiles[type]);
}

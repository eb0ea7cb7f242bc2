// Loading the MPEG encoder microcode and booting the audio DSP.
#include <string>
#include <vector>

#include "bringup/BoardRegisters.h"
#include "bringup/BringupRecord.h"
#include "bringup/DspFile.h"
#include "bringup/FileNames.h"
#include "bringup/MicrocodeFile.h"
#include "bringup/Texts.h"
#include "halvard/CChip.h"
#include "platform/MessageSink.h"
#include "regloader/DataFile.h"

using namespace halvard;
using namespace halvard::bringup;

namespace {

constexpr int kPairDelaySteps = 10;
constexpr int kMicrocodePauseMs = 2;
constexpr int kBusyPolls = 2000;
constexpr int kBusyPollDelayMs = 1;
constexpr int kDspResetDelayMs = 100;
constexpr int kDspHostWordHigh = 8;
constexpr int kDspHostWordLow = 4;
constexpr int kDspHostWordMiddle = 0;

} // namespace

void CChip::init_control_store() {
    CChip& chip = GfxChip;
    const CDriver_data& data = chip.m_driverData;
    if (data.loadMicrocode == 0)
        return;
    const std::string name = MicrocodeFileName(chip, 1, data.microcodeFileType, data.burstMode);
    if (name.empty()) {
        if (data.diagnosticMessages)
            platform::ShowMessageBox(kTitleMicrocode,
                                     Format(kTextNoMicrocodeForPass, data.chipPass), kWarningBox);
        return;
    }
    RecordMicrocodeFile(name);
    chip.init_load_microcode(name);
}

void CChip::init_microcode() {
    CChip& chip = GfxChip;
    const CDriver_data& data = chip.m_driverData;
    StartMicrocodeRecord();
    if (data.loadMicrocode == 0)
        return;
    for (int part = 1; part <= 2; ++part) {
        const std::string name =
            MicrocodeFileName(chip, part, data.microcodeFileType, data.burstMode);
        if (name.empty()) {
            if (data.diagnosticMessages)
                platform::ShowMessageBox(
                    kTitleMicrocode, Format(kTextNoMicrocodeForPass, data.chipPass), kWarningBox);
            return;
        }
        RecordMicrocodeFile(name);
        chip.init_load_microcode(name);
    }
}

int CChip::init_load_microcode(std::string name) {
    CChip& chip = GfxChip;
    const CDriver_data& data = chip.m_driverData;
    chip.video_signal_shutdown();
    const bool raw = IsRawMicrocodeName(name);
    FilePtr file = OpenDataFile(name);
    if (!file) {
        platform::ShowMessageBox(kTitleMicrocode, Format(kTextFailedToOpen, name.c_str()),
                                 kWarningBox);
        RecordFailedMicrocode(name);
        return 0;
    }
    std::size_t length = 0;
    std::vector<char> buffer = ReadMicrocodeData(file.get(), length);
    const std::size_t held = raw ? RawPairCount(length) : TextRecordCount(length);
    if (data.diagnosticMessages)
        platform::ShowMessageBox(kTitleMicrocode,
                                 Format(kTextMicrocodeLoad, name.c_str(), static_cast<int>(held)),
                                 kWarningBox);

    std::size_t count = 0;
    if (raw) {
        std::vector<int> pairs = DecodeRawPairs(buffer.data(), length);
        count = RawPairCount(length);
        if (data.burstMode != 0) {
            chip.write_reg_pairs(pairs.data(), static_cast<std::int32_t>(count), kPairDelaySteps);
        } else {
            // Each pair alone, spaced by a read of the module control register.
            for (std::size_t i = 0; i < count; ++i) {
                chip.write_reg_pairs(pairs.data() + 2 * i, 1, kPairDelaySteps);
                chip.read_reg(kModuleControl);
            }
        }
    } else {
        count = ForEachTextRecord(
            buffer.data(), length, [&](std::uint32_t offset, std::uint32_t value) {
                chip.write_reg(static_cast<std::int32_t>(offset), static_cast<std::int32_t>(value));
                if (offset == static_cast<std::uint32_t>(kMicrocodeControl))
                    chip.msdelay(kMicrocodePauseMs);
            });
    }
    if (data.diagnosticMessages)
        platform::ShowMessageBox(kTitleMicrocode,
                                 Format(kTextMicrocodeDone, name.c_str(), static_cast<int>(count)),
                                 kWarningBox);

    buffer = std::vector<char>();
    for (int i = 0; i < kBusyPolls; ++i) {
        const auto control = static_cast<std::uint32_t>(chip.read_reg(kMicrocodeControl));
        chip.msdelay(kBusyPollDelayMs);
        if ((control & kMicrocodeBusy) == 0)
            break;
    }
    return 1;
}

int CChip::init_load_dspmicrocode(const char* path) {
    CChip& chip = GfxChip;
    const CDriver_data& data = chip.m_driverData;
    const std::string name = path != nullptr ? path : "";
    FilePtr file = OpenDataFile(name);
    if (!file) {
        platform::ShowMessageBox(kTitleDspMicrocode, Format(kTextFailedToOpen, name.c_str()),
                                 kWarningBox);
        RecordFailedDspMicrocode(name);
        m_status = 0;
        return 0;
    }
    const int type = data.dspType;
    chip.SelectDspPort();
    if (type == kDspAd2171)
        chip.hip_write(kDspHostControl, kDspProbeReset);
    else if (type == kDspAd2181)
        chip.init_soft_reset();
    chip.msdelay(kDspResetDelayMs);
    const std::string loading = Format(kTextDspLoad, name.c_str());
    if (data.diagnosticMessages)
        platform::ShowMessageBox(kTitleDspMicrocode, loading, kWarningBox);

    DspFileReader reader(file.get());
    std::uint32_t n = 0;
    // Without its count the file holds no program that can be placed.
    if (reader.Next(n)) {
        if (type == kDspAd2171)
            chip.hip_write(kDspHostCount, static_cast<int>(n));
        std::uint64_t index = DspFileReader::FirstIndex(n);
        // A program larger than the memory window is not loaded at all, so
        // that no word lands outside the window.
        const bool fits = type != kDspAd2181 || index < kDspWindowWords;
        if (!fits && data.diagnosticMessages)
            platform::ShowMessageBox(kTitleDspMicrocode,
                                     Format(kTextDspTooLarge, name.c_str(),
                                            static_cast<unsigned long long>(index + 1),
                                            unsigned(kDspWindowWords)),
                                     kWarningBox);
        std::uint32_t b0 = 0, b1 = 0, b2 = 0;
        while (fits && reader.NextTriple(b0, b1, b2)) {
            if (type == kDspAd2171) {
                chip.hip_write(kDspHostWordHigh, static_cast<int>(b1));
                chip.hip_write(kDspHostWordLow, static_cast<int>(b2));
                chip.hip_write(kDspHostWordMiddle, static_cast<int>(b0));
            } else if (type == kDspAd2181) {
                chip.write_reg(static_cast<std::int32_t>(kDspWindowBase + 4 * index),
                               static_cast<std::int32_t>(DspFileReader::Word(b0, b1, b2)));
                if (index == 0)
                    break;
                --index;
            } else {
                break;
            }
        }
    }
    if (data.diagnosticMessages)
        platform::ShowMessageBox(kTitleDspMicrocode, loading, kWarningBox);
    file.reset();
    m_status = 1;
    return 1;
}

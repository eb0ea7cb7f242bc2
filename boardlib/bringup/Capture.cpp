// Video signal detection, capture start and stop.
#include "bringup/BoardRegisters.h"
#include "bringup/Decoders.h"
#include "bringup/VideoControl.h"
#include "halvard/CChip.h"

using namespace halvard;
using namespace halvard::bringup;

namespace {

constexpr int kSignalTries = 10;
constexpr int kGoingPolls = 10;
constexpr int kGoingPollDelayMs = 100;
// Capture stop waits for the running bit at most this many reads, 1 ms
// apart, so that a module that never stops cannot hang its host.
constexpr int kShutdownPolls = 2000;
constexpr int kShutdownPollDelayMs = 1;

std::uint32_t ReadVideoControl(CChip& chip) {
    return static_cast<std::uint32_t>(chip.read_reg(kVideoControl));
}
void WriteVideoControl(CChip& chip, std::uint32_t v) {
    chip.write_reg(kVideoControl, static_cast<std::int32_t>(v));
}

} // namespace

int CChip::video_signal_present() {
    CChip& chip = GfxChip;
    for (int i = 0; i < kSignalTries; ++i) {
        const DecoderChip* decoder = FindDecoder(chip.m_driverData.decoderType);
        if (decoder && decoder->signal(chip) != 0)
            return 1;
    }
    return 0;
}

int CChip::video_signal_going() {
    CChip& chip = GfxChip;
    for (int i = 0; i < kGoingPolls; ++i) {
        if (ReadVideoControl(chip) & Bit(kCaptureRunningBit))
            return 1;
        chip.msdelay(kGoingPollDelayMs);
    }
    return 0;
}

int CChip::video_signal_absent() {
    return static_cast<int>((ReadVideoControl(GfxChip) >> kNoSignalBit) & 1);
}

void CChip::video_signal_capture() {
    CChip& chip = GfxChip;
    const CDriver_data& data = chip.m_driverData;
    const int pass = data.chipPass;
    std::uint32_t v = ReadVideoControl(chip);
    if (pass == 1)
        v &= ~(Bit(2) | Bit(5) | Bit(7));
    else
        v &= ~(Bit(2) | Bit(3) | Bit(6) | Bit(7) | Bit(9));
    WriteVideoControl(chip, v);
    chip.write_reg(kVideoControlLatch, 0);
    v = ProgramVideoControl(v, pass, data.videoOption, data.captureBoth);
    WriteVideoControl(chip, v);
    chip.write_reg(kVideoControlLatch, 0);
    WriteVideoWindow(chip, pass, data.videoStandard);
    WriteVideoControl(chip, v | CaptureEnableBit(pass));
}

void CChip::video_signal_shutdown() {
    CChip& chip = GfxChip;
    WriteVideoControl(chip, ReadVideoControl(chip) & ~CaptureEnableBit(chip.m_driverData.chipPass));
    for (int i = 0; i < kShutdownPolls; ++i) {
        if ((ReadVideoControl(chip) & Bit(kCaptureRunningBit)) == 0)
            return;
        chip.msdelay(kShutdownPollDelayMs);
    }
}

// Delays, the module reset line, the video and DSP port selection and the
// DSP host interface.
#include "core/ChipInternal.h"
#include "platform/Clock.h"

using namespace halvard;

namespace {

constexpr int kMicrosecondsPerMillisecond = 1000;
constexpr std::uint32_t kHipByte = 0xFF;

} // namespace

void CChip::usdelay(int microseconds) {
    platform::NoteDriver(platform::DriverNote::kDelayMicroseconds, microseconds);
    if (GfxChip.m_driverData.windowsType == kWindows95) {
        int steps = microseconds;
        do {
            PortDelayStep();
        } while (--steps > 0);
        return;
    }
    // The NT driver gives no finer timer than a count, which on a machine of
    // today is over in far less than asked: the I2C time-outs would then be
    // shorter than a byte on the wire. Wait the stated time instead.
    if (microseconds > 0)
        platform::WaitMicroseconds(std::uint32_t(microseconds));
}

void CChip::msdelay(int milliseconds) {
    platform::NoteDriver(platform::DriverNote::kDelayMilliseconds, milliseconds);
    std::uint32_t first = platform::GetTickCount();
    if (GfxChip.m_driverData.windowsType == kWindowsNT) {
        // Elapsed ticks, so that a wait across the tick's wrap-around lasts
        // as long as any other; a negative count waits as 0 does.
        std::uint32_t wait = milliseconds > 0 ? std::uint32_t(milliseconds) : 0;
        while (platform::GetTickCount() - first <= wait) {
        }
        return;
    }
    int count = milliseconds;
    do {
        usdelay(kMicrosecondsPerMillisecond);
    } while (--count > 0);
}

void CChip::SetReset() {
    std::uint32_t v = std::uint32_t(read_reg(kModuleControl));
    write_reg(kModuleControl, std::int32_t(v | kModuleReset));
}

void CChip::ClearReset() {
    std::uint32_t v = std::uint32_t(read_reg(kModuleControl));
    write_reg(kModuleControl, std::int32_t(v & ~kModuleReset));
}

void CChip::SelectVideoPort() {
    std::uint32_t v = std::uint32_t(read_reg(kModuleControl));
    write_reg(kModuleControl, std::int32_t(v | kVideoPortBit));
    std::uint32_t m = std::uint32_t(read_reg(kMicrocodeControl));
    write_reg(kMicrocodeControl, std::int32_t(m & ~kMicrocodePortBits));
}

void CChip::SelectDspPort() {
    std::uint32_t v = std::uint32_t(read_reg(kModuleControl));
    if (GfxChip.m_driverData.dspType == kDspAd2181)
        v |= kAd2181Mode;
    v &= ~kPortBits;
    write_reg(kModuleControl, std::int32_t(v));
    std::uint32_t m = std::uint32_t(read_reg(kMicrocodeControl));
    write_reg(kMicrocodeControl, std::int32_t(m & ~kMicrocodePortBits));
}

int CChip::hip_write(int offset, int value) {
    write_reg(offset, value & kHipByte);
    // The host interface latches this register only on a second write.
    if (offset == kDspHostCount)
        write_reg(offset, value & kHipByte);
    return 1;
}

int CChip::hip_read(int offset) {
    return read_reg(offset) & kHipByte;
}

void CChip::enable_interrupt(int) {}
void CChip::disable_interrupt(int) {}

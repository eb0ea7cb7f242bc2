// The SAA7110 video decoder: known by its type bits only; nothing is set
// up or read, and it never reports a signal.
#include "bringup/BoardRegisters.h"
#include "bringup/Decoders.h"
#include "halvard/CChip.h"

using namespace halvard;

namespace halvard::bringup {

const DecoderChip kSaa7110 = {
    kDecoderSaa7110,
    "SAA7110",
    "iic_7110_dec",
    "iic_7110_dec",
    [](CChip& chip, int standard, int input) { chip.Sa7110_init(standard, input); },
    [](CChip& chip) { return chip.Sa7110_video_signal_present(); },
};

} // namespace halvard::bringup

void CChip::Sa7110_init(int, int) {}
void CChip::Sa7110_write_reg(int, int) {}
int CChip::Sa7110_read_reg(int) {
    return 0;
}
void CChip::Sa7110_read_reg_all(char*) {}
int CChip::Sa7110_video_signal_present() {
    return 0;
}

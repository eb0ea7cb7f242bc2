// The ADV7176 video encoder, probed first; set up from its templates.
#include "bringup/BoardRegisters.h"
#include "bringup/Encoders.h"

namespace halvard::bringup {

const EncoderChip kAdv7176 = {kEncoderAdv7176, "ADV7176", 0x54};

} // namespace halvard::bringup

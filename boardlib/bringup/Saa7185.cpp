// The SAA7185 video encoder, probed after the ADV7176; set up from its
// templates. It shares its address with the Bt856 of a GEM module.
#include "bringup/BoardRegisters.h"
#include "bringup/Encoders.h"

namespace halvard::bringup {

const EncoderChip kSaa7185 = {kEncoderSaa7185, "SAA7185", 0x88};

} // namespace halvard::bringup

#pragma once
// Names of the data files that the bring-up reads, in the system's
// backslash spelling.
#include <string>

class CChip;

namespace halvard::bringup {

// "Registers\\ADV7176_ns.dat"; empty without an encoder or for an unknown
// standard.
std::string EncoderTemplateName(int encoderType, int standard);
// "Registers\\gem_ns.dat"; empty for an unknown standard.
std::string GemTemplateName(int standard);
// Microcode part 1 or 2 with the extension for the file type and burst
// mode; empty when the chip pass has no microcode names.
std::string MicrocodeFileName(CChip& chip, int part, int fileType, int burstMode);

} // namespace halvard::bringup

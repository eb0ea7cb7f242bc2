#include "bringup/FileNames.h"

#include <string>

#include "bringup/BoardRegisters.h"
#include "bringup/Encoders.h"
#include "bringup/Texts.h"
#include "halvard/CChip.h"

namespace halvard::bringup {

namespace {

constexpr const char* kRegistersFolder = "Registers\\";
constexpr const char* kTemplateExtension = ".dat";

} // namespace

std::string EncoderTemplateName(int encoderType, int standard) {
    const EncoderChip* encoder = FindEncoder(encoderType);
    if (encoder == nullptr || !ValidStandard(standard))
        return std::string();
    return std::string(kRegistersFolder) + encoder->name + "_" + kStandardSuffix[standard] +
           kTemplateExtension;
}

std::string GemTemplateName(int standard) {
    if (!ValidStandard(standard))
        return std::string();
    return std::string(kRegistersFolder) + "gem_" + kStandardSuffix[standard] + kTemplateExtension;
}

// "%s_%d" and the extension of microcode part 1 or 2 for the file type and
// burst mode; empty when the chip pass has no microcode of its own (pass 0
// names only a bare suffix, later passes nothing).
std::string MicrocodeFileName(CChip& chip, int part, int fileType, int burstMode) {
    const int pass = chip.GetChipPass();
    const char* base = chip.GetMicrocodeFilename();
    if ((pass != 1 && pass != 2) || base == nullptr || *base == '\0')
        return std::string();
    const bool raw = fileType != 0 && (part == 2 || burstMode != 0);
    return Format("%s_%d", base, part) + (raw ? ".bin" : ".dat");
}

} // namespace halvard::bringup

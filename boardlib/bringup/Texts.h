#pragma once
// Titles and texts of the bring-up's message boxes, and their formatting.
#include <cstdio>
#include <string>

namespace halvard::bringup {

inline constexpr const char* kTitleChipInit = "Chip Initialization ";
inline constexpr const char* kTitleMemorySizing = "Memory Sizing";
inline constexpr const char* kTitleVideoType = "Get the Video Type";
inline constexpr const char* kTitleMicrocode = "Microcode Loader";
inline constexpr const char* kTitleDspMicrocode = "Dsp Microcode Loader";
inline constexpr const char* kTitleVideoDecoder = "Video Decoder";

inline constexpr const char* kTextBadDecoderBits = "Video Decoder Bits Incorrect 0x%x";
inline constexpr const char* kTextMemorySized = "Memory Sized to %x ";
inline constexpr const char* kTextFailedToOpen = "Failed to Open %s";
inline constexpr const char* kTextMicrocodeLoad = "Microcode Load %s %d Address Data Pairs";
inline constexpr const char* kTextMicrocodeDone =
    "Microcode Load %s Complete %d Address Data Pairs";
inline constexpr const char* kTextDspLoad = "Dsp Microcode Load %s";
inline constexpr const char* kTextDspTooLarge =
    "Dsp Microcode %s Not Loaded: %llu Words Do Not Fit The %u Word Program Window";
inline constexpr const char* kTextDecoderMismatch =
    "Video Decoder Register 0x%x expect 0x%x actual 0x%x";
// Refusals of init_output.
inline constexpr const char* kTextNoModule = "No Module Selected, Initialization Not Done";
inline constexpr const char* kTextBadStandard =
    "Video Standard %d Out Of Range 0 to 3, Initialization Not Done";
inline constexpr const char* kTextNoMicrocodeForPass = "No Microcode For Chip Pass %d";

template <typename... Args> std::string Format(const char* format, Args... args) {
    const int length = std::snprintf(nullptr, 0, format, args...);
    if (length <= 0)
        return std::string();
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    std::snprintf(text.data(), text.size(), format, args...);
    text.resize(static_cast<std::size_t>(length));
    return text;
}

} // namespace halvard::bringup

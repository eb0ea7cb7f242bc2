#pragma once
// What the walks and the films read of an MPEG-1 or MPEG-2 video stream:
// its start codes and the frame rates its sequence header codes.
#include <cstdint>
#include <iterator>
#include <optional>

namespace sevrin {

inline constexpr std::uint8_t kPictureStartCode = 0x00;
inline constexpr std::uint8_t kSequenceHeaderCode = 0xB3;
inline constexpr std::uint8_t kExtensionStartCode = 0xB5;
inline constexpr std::uint8_t kGroupStartCode = 0xB8;

// Frames a second, as numerator and denominator.
struct FrameRate {
    int frames = 0;
    int per = 1;
};

// The rate of frame_rate_code 1 to 8; none for any other code.
inline std::optional<FrameRate> FrameRateOf(int code) {
    constexpr FrameRate kRates[] = {{24000, 1001}, {24, 1}, {25, 1},       {30000, 1001},
                                    {30, 1},       {50, 1}, {60000, 1001}, {60, 1}};
    if (code < 1 || code > int(std::size(kRates)))
        return std::nullopt;
    return kRates[code - 1];
}

} // namespace sevrin

#include "KeptSector.h"

namespace sevrin {

namespace {

constexpr std::uint8_t kKeptChannel = 1;
// CD-ROM XA submode bits.
constexpr std::uint8_t kRealTime = 0x40;
constexpr std::uint8_t kForm2 = 0x20;
constexpr std::uint8_t kData = 0x08;
constexpr std::uint8_t kAudio = 0x04;
constexpr std::uint8_t kVideo = 0x02;
constexpr std::uint8_t kVideoBits = kRealTime | kForm2 | kVideo;
constexpr std::uint8_t kAudioBits = kRealTime | kForm2 | kAudio;
// Coding information.
constexpr std::uint8_t kVcdVideoCoding = 0x0F;
constexpr std::uint8_t kVcdAudioCoding = 0x7F;
constexpr std::uint8_t kSvcdCoding = 0x80;
constexpr std::uint8_t kStillCoding = 0x1F;
constexpr std::uint8_t kHighResStillCoding = 0x3F;

// Real-time Form 2 with neither video, audio nor data: an empty sector.
bool IsEmptyForm2(std::uint8_t submode) {
    return (submode & (kRealTime | kForm2 | kData | kAudio | kVideo)) == (kRealTime | kForm2);
}

} // namespace

bool IsKeptSector(std::uint32_t subheader, KeptRule rule) {
    auto channel = std::uint8_t(subheader >> 16);
    auto submode = std::uint8_t(subheader >> 8);
    auto coding = std::uint8_t(subheader);
    bool video = (submode & kVideoBits) == kVideoBits;
    bool audio = (submode & kAudioBits) == kAudioBits;
    if (rule == KeptRule::kSegmentItem &&
        ((video && (coding == kStillCoding || coding == kHighResStillCoding)) ||
         IsEmptyForm2(submode)))
        return true;
    // A Super Video CD spreads one program stream over several channels (a
    // second audio stream and subtitles in channel 2): all of it is kept.
    if (coding == kSvcdCoding)
        return video || audio;
    if (channel != kKeptChannel)
        return false;
    return (video && coding == kVcdVideoCoding) || (audio && coding == kVcdAudioCoding);
}

} // namespace sevrin

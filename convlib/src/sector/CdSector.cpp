/*
 * Decides from a raw CD sector's subheader whether the sector belongs to the MPEG data, and from
 * the start of that data which kind of pack opens it. The checks build on each other: framing and
 * subheader copies first, then the rule for kept sectors, and only then the pack header. No state
 * is kept between calls, and the caller's buffer must reach past the pack's first bytes.
 */
#include "sevrin/CdSector.h"

namespace sevrin {

namespace {

constexpr std::uint8_t kVideoBits = kSubmodeRealTime | kSubmodeForm2 | kSubmodeVideo;
constexpr std::uint8_t kAudioBits = kSubmodeRealTime | kSubmodeForm2 | kSubmodeAudio;
constexpr std::uint32_t kPackStartCode = 0x000001BA;

// Real-time Form 2 with neither video, audio nor data: an empty sector.
bool IsEmptyForm2(std::uint8_t submode) {
    constexpr std::uint8_t kContent = kSubmodeData | kSubmodeAudio | kSubmodeVideo;
    return (submode & (kSubmodeRealTime | kSubmodeForm2 | kContent)) ==
           (kSubmodeRealTime | kSubmodeForm2);
}

std::uint32_t Long(const std::uint8_t* p) {
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

} // namespace

bool IsKeptSector(std::uint32_t subheader, KeptRule rule) {
    auto channel = std::uint8_t(subheader >> 16);
    auto submode = std::uint8_t(subheader >> 8);
    auto coding = std::uint8_t(subheader);
    bool video = (submode & kVideoBits) == kVideoBits;
    bool audio = (submode & kAudioBits) == kAudioBits;
    // The segment rule only adds sectors: stills and empty sectors pass on any channel, and all
    // others go on to the track rule below.
    if (rule == KeptRule::kSegmentItem &&
        ((video && (coding == kCodingStill || coding == kCodingHighResStill)) ||
         IsEmptyForm2(submode)))
        return true;
    // Tested before the channel, so the channel limit binds only MPEG-1 sectors.
    if (coding == kCodingMpeg2)
        return video || audio;
    if (channel != kVideoCdChannel)
        return false;
    return (video && coding == kCodingMpeg1Video) || (audio && coding == kCodingMpeg1Audio);
}

bool IsKeptRawSector(const std::uint8_t* rawSector, KeptRule rule) {
    // The subheader is stored twice; if the copies differ, neither is believed and the sector is
    // dropped.
    const std::uint8_t* copy = rawSector + kSubheaderOffset + kSubheaderSize;
    return HasSync(rawSector) && rawSector[kModeOffset] == kMode2 &&
           SubheaderOf(rawSector) == Long(copy) && IsKeptSector(SubheaderOf(rawSector), rule);
}

PackKind FirstPackKind(const std::uint8_t* rawSector, KeptRule rule) {
    if (!IsKeptRawSector(rawSector, rule))
        return PackKind::kNone;
    const std::uint8_t* data = rawSector + kDataFieldOffset;
    if (Long(data) != kPackStartCode)
        return PackKind::kNone;
    // The bits after the start code: '0010' opens an MPEG-1 pack, '01' an
    // MPEG-2 one.
    if ((data[4] >> 4) == 0x2)
        return PackKind::kMpeg1;
    // For example, 0x21 >> 4 is 0x2, and 0x44 >> 6 is 0x1.
    if ((data[4] >> 6) == 0x1)
        return PackKind::kMpeg2;
    return PackKind::kNone;
}

} // namespace sevrin

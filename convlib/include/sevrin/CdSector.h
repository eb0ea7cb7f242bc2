#pragma once
// The CD sector as the library reads it, defined once for the walks, the
// discs, their images and the time scans. A raw CD-ROM XA Mode 2 sector:
//
//   sync (12) | header (4) | subheader (4) | subheader copy (4) |
//   data field (2324) | error detection code (4)
//
// The header holds the sector's disc address as minutes, seconds and
// frames in BCD, then its mode; a Mode 1 sector's 2048 bytes of user data
// follow the header, a Form 1 sector's the subheaders.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace sevrin {

// Sizes. What a data file of an image stores for one sector is one of the
// four sector sizes.
inline constexpr int kSectorSize = 2352;           // the raw sector
inline constexpr int kMode2SectorSize = 2336;      // without sync and header
inline constexpr int kUserDataSize = 2048;         // Mode 1 or Form 1 user data
inline constexpr int kSubchannelSectorSize = 2448; // the raw sector, then 96 of subchannel
inline constexpr int kSyncSize = 12;
inline constexpr int kHeaderSize = 4;
inline constexpr int kSubheaderSize = 4;
inline constexpr int kDataFieldSize = 2324; // Form 2
inline constexpr int kEdcSize = 4;

// Offsets into the raw sector.
inline constexpr int kHeaderOffset = kSyncSize;
inline constexpr int kModeOffset = kHeaderOffset + 3;
inline constexpr int kMode1DataOffset = kHeaderOffset + kHeaderSize;
inline constexpr int kSubheaderOffset = kHeaderOffset + kHeaderSize;
inline constexpr int kDataFieldOffset = kSubheaderOffset + 2 * kSubheaderSize;
inline constexpr int kEdcOffset = kDataFieldOffset + kDataFieldSize;
static_assert(kEdcOffset + kEdcSize == kSectorSize);
static_assert(kSectorSize - kMode1DataOffset == kMode2SectorSize);

// What is left of a sector as a walk reads through it: after the sync,
// after the header, after both subheader copies.
inline constexpr int kAfterSync = kSectorSize - kSyncSize;
inline constexpr int kAfterHeader = kAfterSync - kHeaderSize;
inline constexpr int kAfterSubheaders = kDataFieldSize + kEdcSize;

inline constexpr std::array<std::uint8_t, kSyncSize> kSync = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                                              0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};

inline constexpr std::uint8_t kMode1 = 1;
inline constexpr std::uint8_t kMode2 = 2;

// Submode bits of the subheader.
inline constexpr std::uint8_t kSubmodeVideo = 0x02;
inline constexpr std::uint8_t kSubmodeAudio = 0x04;
inline constexpr std::uint8_t kSubmodeData = 0x08;
inline constexpr std::uint8_t kSubmodeForm2 = 0x20;
inline constexpr std::uint8_t kSubmodeRealTime = 0x40;

// Coding information of the subheader, as Video CDs use it.
inline constexpr std::uint8_t kCodingMpeg1Video = 0x0F;
inline constexpr std::uint8_t kCodingStill = 0x1F;
inline constexpr std::uint8_t kCodingHighResStill = 0x3F;
inline constexpr std::uint8_t kCodingMpeg1Audio = 0x7F;
inline constexpr std::uint8_t kCodingMpeg2 = 0x80;
// The channel of a Video CD's MPEG-1 sectors.
inline constexpr std::uint8_t kVideoCdChannel = 1;

// Time on the disc: 75 sectors a second; addresses count from the end of
// the 2-second pregap before the first track, which is also the gap a
// track written at once leaves before the next.
inline constexpr int kSectorsPerSecond = 75;
inline constexpr int kSecondsPerMinute = 60;
inline constexpr int kAddressOffset = 2 * kSectorsPerSecond;

// Sectors of a minutes:seconds:frames position, from position 0:00:00.
constexpr std::int64_t SectorsOfPosition(std::int64_t minutes, std::int64_t seconds,
                                         std::int64_t frames) {
    return (minutes * kSecondsPerMinute + seconds) * kSectorsPerSecond + frames;
}

inline bool HasSync(const std::uint8_t* rawSector) {
    // Compared as two words, not byte by byte: every sector of a walk or a
    // check is asked.
    return std::memcmp(rawSector, kSync.data(), kSyncSize) == 0;
}

// The subheader (file, channel, submode, coding) as a big-endian long.
inline std::uint32_t SubheaderOf(const std::uint8_t* rawSector) {
    const std::uint8_t* s = rawSector + kSubheaderOffset;
    return std::uint32_t(s[0]) << 24 | std::uint32_t(s[1]) << 16 | std::uint32_t(s[2]) << 8 | s[3];
}

// Which sectors carry MPEG data, given a sector's subheader: a real-time
// Form 2 video or audio sector. Video CD sectors are kept in channel 1
// only, video coded 0x0F, audio 0x7F. Super Video CD sectors (coded 0x80,
// either kind) are kept in any channel: a mastered Super Video CD carries
// its second audio stream and its subtitles in channel 2.
// A segment item keeps these and also its still pictures (video coded 0x1F
// normal, 0x3F high resolution, in the still's own channel) and the empty
// real-time Form 2 sectors between them, which belong to the mastered still.
enum class KeptRule : std::uint8_t { kTrack, kSegmentItem };

bool IsKeptSector(std::uint32_t subheader, KeptRule rule = KeptRule::kTrack);

// The same for a whole raw sector, as a walk sees it: the sync, mode 2,
// two equal subheader copies and a subheader the rule keeps.
bool IsKeptRawSector(const std::uint8_t* rawSector, KeptRule rule = KeptRule::kTrack);

// What the pack header that opens an MPEG data field says.
enum class PackKind { kNone, kMpeg1, kMpeg2 };

// The first-pack probe that tells a Video CD track from a Super Video CD
// one: the pack that opens the data field of a sector the rule keeps.
PackKind FirstPackKind(const std::uint8_t* rawSector, KeptRule rule = KeptRule::kTrack);

} // namespace sevrin

#pragma once
// The files a Video CD or Super Video CD describes itself with: INFO.VCD
// (INFO.SVD), ENTRIES.VCD (ENTRIES.SVD), PSD.VCD and LOT.VCD, parsed from
// their bytes. Each parser reads only the bytes it is given and bounds
// every count by what the file's own layout allows.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "sevrin/DiscInfo.h"

namespace sevrin::disc {

struct SegmentContent {
    SegmentKind kind = SegmentKind::kAudioOnly;
    bool pal = false;
    // 0 none; 1 or 2 streams; 3 one multi-channel stream (a Super Video
    // CD); on a Video CD 1 mono, 2 stereo, 3 dual channel.
    int audio = 0;
    // The 2nd or a later slot of an item.
    bool continuation = false;
    // Subtitle streams of a Super Video CD's item.
    int subtitles = 0;
};

// One segment slot is this many sectors.
inline constexpr int kSegmentSlotSectors = 150;
// Slots INFO's table has room for.
inline constexpr int kMaxSegmentSlots = 1980;
// PAL flags: one bit a sequence track.
inline constexpr int kMaxSequences = 98;

struct InfoFile {
    DiscKind kind = DiscKind::kUnknown;
    std::string systemId; // "VIDEO_CD", "SUPERVCD", "HQ-VCD" (raw, spaces cut)
    int version = 0;
    int profileTag = 0;
    std::string albumId; // raw bytes, trailing spaces cut
    int volumeCount = 0;
    int volumeNumber = 0;
    // PAL flag of each of the disc's sequence tracks (AVSEQ01 first).
    std::vector<bool> pal; // kMaxSequences flags
    int restriction = 0;
    bool extendedPlayback = false;
    std::uint32_t psdSize = 0;
    // Address of the first segment slot, -1 when none.
    int firstSegmentLsn = -1;
    int offsetMultiplier = 0;
    int listIds = 0;                      // LOT entries
    std::vector<SegmentContent> segments; // one a slot, item count long
};

// Null kind when the bytes are not an INFO file (wrong id, short).
bool ParseInfoFile(const std::uint8_t* data, std::size_t size, InfoFile& info);

struct EntryRecord {
    int track = 0; // the disc's track, 2 for the first sequence
    int lsn = 0;
    int number = 0; // its place in the file, 1 for the first
};

// At most 500 entries: what the file's 2048 bytes hold.
inline constexpr int kMaxEntries = 500;

// False when the bytes are not an ENTRIES file; entries whose BCD fields
// are not BCD are left out.
bool ParseEntriesFile(const std::uint8_t* data, std::size_t size,
                      std::vector<EntryRecord>& entries);

// The PSD's list types; its offsets count in units of the offset
// multiplier, 8 where INFO says none. LOT's first word is reserved, and an
// id not in use has 0xFFFF.
inline constexpr std::uint8_t kPsdPlayList = 0x10;
inline constexpr std::uint8_t kPsdSelectionList = 0x18;
inline constexpr std::uint8_t kPsdExtendedSelectionList = 0x1A;
inline constexpr std::uint8_t kPsdEndList = 0x1F;
inline constexpr std::uint8_t kPsdCommandList = 0x20;
inline constexpr int kDefaultOffsetMultiplier = 8;
inline constexpr std::size_t kLotReserved = 2;
inline constexpr std::uint16_t kLotUnused = 0xFFFF;

// Walks the PSD's lists one after the other (each at a multiple of the
// offset multiplier); stops at the first byte that starts no list. A
// Super Video CD's selection lists all carry the extended areas.
PsdCounts CountPsdLists(const std::uint8_t* psd, std::size_t size, int offsetMultiplier,
                        bool superVideoCd);
// LOT offsets that are in use (not 0xFFFF).
int CountLotEntries(const std::uint8_t* lot, std::size_t size);

// The big-endian word at p, as every field of these files is.
std::uint16_t Big16(const std::uint8_t* p);

// BCD minute, second, frame to a sector address; -1 when not BCD or before
// the disc's first sector.
int LsnOfBcdMsf(std::uint8_t minute, std::uint8_t second, std::uint8_t frame);

} // namespace sevrin::disc

#include "VideoCdFiles.h"

#include <algorithm>
#include <cstring>

#include "DiscSector.h"

namespace sevrin::disc {

namespace {

// INFO.VCD / INFO.SVD.
constexpr std::size_t kInfoIdSize = 8;
constexpr std::size_t kInfoVersionAt = 8;
constexpr std::size_t kInfoProfileAt = 9;
constexpr std::size_t kAlbumAt = 10;
constexpr std::size_t kAlbumSize = 16;
constexpr std::size_t kVolumeCountAt = 26;
constexpr std::size_t kVolumeNumberAt = 28;
constexpr std::size_t kPalFlagsAt = 30;
constexpr std::size_t kFlagsAt = 43;
constexpr std::size_t kPsdSizeAt = 44;
constexpr std::size_t kFirstSegmentAt = 48;
constexpr std::size_t kOffsetMultiplierAt = 51;
constexpr std::size_t kListIdsAt = 52;
constexpr std::size_t kItemCountAt = 54;
constexpr std::size_t kSegmentTableAt = 56;
constexpr std::size_t kInfoSize = kSegmentTableAt + kMaxSegmentSlots;

// ENTRIES.VCD / ENTRIES.SVD.
constexpr std::size_t kEntryCountAt = 10;
constexpr std::size_t kEntriesAt = 12;
constexpr std::size_t kEntrySize = 4;

// PSD list sizes.
constexpr std::size_t kPlayListHead = 14;
constexpr std::size_t kSelectionListHead = 20;
constexpr std::size_t kSelectionAreas = 16;
constexpr std::size_t kEndListSize = 8;
constexpr std::size_t kCommandListHead = 5;

std::uint32_t Big32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 |
           std::uint32_t(p[3]);
}

int FromBcd(std::uint8_t value) {
    if ((value & 0x0F) > 9 || (value >> 4) > 9)
        return -1;
    return (value >> 4) * 10 + (value & 0x0F);
}

std::string Text(const std::uint8_t* p, std::size_t size) {
    std::string text(reinterpret_cast<const char*>(p), size);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\0'))
        text.pop_back();
    return text;
}

DiscKind KindOf(const std::string& id, int version, int profile) {
    if (id == "VIDEO_CD") {
        if (version == 2)
            return DiscKind::kVideoCd20;
        if (version == 1)
            return profile == 1 ? DiscKind::kVideoCd11 : DiscKind::kVideoCd10;
        return DiscKind::kUnknown;
    }
    if (id == "SUPERVCD")
        return DiscKind::kSuperVideoCd;
    if (id == "HQ-VCD")
        return DiscKind::kHqVideoCd;
    return DiscKind::kUnknown;
}

// The slot byte: audio in bits 0-1, video in 2-4, continuation in 5,
// subtitles in 6-7.
SegmentContent ContentOf(std::uint8_t slot) {
    SegmentContent content;
    content.audio = slot & 0x03;
    const int video = (slot >> 2) & 0x07;
    content.continuation = (slot & 0x20) != 0;
    content.subtitles = slot >> 6;
    content.pal = video >= 5;
    switch (video & 0x03) {
    case 0:
        content.kind = video == 0 ? SegmentKind::kAudioOnly : SegmentKind::kUnknown;
        break;
    case 1:
        content.kind = SegmentKind::kStill;
        break;
    case 2:
        content.kind = SegmentKind::kHighResStill;
        break;
    default:
        content.kind = SegmentKind::kMotion;
        break;
    }
    return content;
}

} // namespace

std::uint16_t Big16(const std::uint8_t* p) {
    return std::uint16_t(p[0] << 8 | p[1]);
}

const char* DiscKindName(DiscKind kind) {
    switch (kind) {
    case DiscKind::kVideoCd10:
        return "Video CD 1.0";
    case DiscKind::kVideoCd11:
        return "Video CD 1.1";
    case DiscKind::kVideoCd20:
        return "Video CD 2.0";
    case DiscKind::kSuperVideoCd:
        return "Super Video CD";
    case DiscKind::kHqVideoCd:
        return "HQVCD";
    case DiscKind::kUnknown:
        break;
    }
    return "unknown";
}

int LsnOfBcdMsf(std::uint8_t minute, std::uint8_t second, std::uint8_t frame) {
    const int m = FromBcd(minute), s = FromBcd(second), f = FromBcd(frame);
    if (m < 0 || s < 0 || f < 0 || s >= kSecondsPerMinute || f >= kSectorsPerSecond)
        return -1;
    const int lsn = int(SectorsOfPosition(m, s, f)) - kAddressOffset;
    return lsn < 0 ? -1 : lsn;
}

bool ParseInfoFile(const std::uint8_t* data, std::size_t size, InfoFile& info) {
    info = InfoFile{};
    if (size < kInfoSize)
        return false;
    info.systemId = Text(data, kInfoIdSize);
    info.version = data[kInfoVersionAt];
    info.profileTag = data[kInfoProfileAt];
    info.kind = KindOf(info.systemId, info.version, info.profileTag);
    if (info.kind == DiscKind::kUnknown)
        return false;
    info.albumId = Text(data + kAlbumAt, kAlbumSize);
    info.volumeCount = Big16(data + kVolumeCountAt);
    info.volumeNumber = Big16(data + kVolumeNumberAt);
    info.pal.resize(kMaxSequences);
    for (int i = 0; i < kMaxSequences; ++i)
        info.pal[std::size_t(i)] = (data[kPalFlagsAt + std::size_t(i / 8)] >> (i % 8)) & 1;
    const std::uint8_t flags = data[kFlagsAt];
    info.restriction = (flags >> 1) & 0x03;
    info.extendedPlayback = info.kind == DiscKind::kVideoCd20 && (flags & 0x80) != 0;
    info.psdSize = Big32(data + kPsdSizeAt);
    info.offsetMultiplier = data[kOffsetMultiplierAt];
    info.listIds = Big16(data + kListIdsAt);
    const int slots = std::min<int>(Big16(data + kItemCountAt), kMaxSegmentSlots);
    if (slots > 0) {
        info.firstSegmentLsn = LsnOfBcdMsf(data[kFirstSegmentAt], data[kFirstSegmentAt + 1],
                                           data[kFirstSegmentAt + 2]);
        for (int i = 0; i < slots; ++i)
            info.segments.push_back(ContentOf(data[kSegmentTableAt + std::size_t(i)]));
    }
    return true;
}

bool ParseEntriesFile(const std::uint8_t* data, std::size_t size,
                      std::vector<EntryRecord>& entries) {
    entries.clear();
    if (size < kEntriesAt)
        return false;
    const std::string id = Text(data, kInfoIdSize);
    if (id != "ENTRYVCD" && id != "ENTRYSVD")
        return false;
    const std::size_t fit = (size - kEntriesAt) / kEntrySize;
    const std::size_t count =
        std::min({std::size_t(Big16(data + kEntryCountAt)), std::size_t(kMaxEntries), fit});
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* entry = data + kEntriesAt + i * kEntrySize;
        const int track = FromBcd(entry[0]);
        const int lsn = LsnOfBcdMsf(entry[1], entry[2], entry[3]);
        if (track < 1 || lsn < 0)
            continue;
        entries.push_back({track, lsn, int(i) + 1});
    }
    return true;
}

PsdCounts CountPsdLists(const std::uint8_t* psd, std::size_t size, int offsetMultiplier,
                        bool superVideoCd) {
    PsdCounts counts;
    const std::size_t step =
        std::size_t(offsetMultiplier > 0 ? offsetMultiplier : kDefaultOffsetMultiplier);
    std::size_t at = 0;
    while (at < size) {
        const std::uint8_t* list = psd + at;
        const std::size_t left = size - at;
        std::size_t length = 0;
        switch (list[0]) {
        case kPsdPlayList:
            if (left < kPlayListHead)
                return counts;
            length = kPlayListHead + 2 * std::size_t(list[1]);
            ++counts.playLists;
            break;
        case kPsdSelectionList:
        case kPsdExtendedSelectionList:
            if (left < kSelectionListHead)
                return counts;
            length = kSelectionListHead + 2 * std::size_t(list[2]);
            if (list[0] == kPsdExtendedSelectionList || superVideoCd)
                length += kSelectionAreas + 4 * std::size_t(list[2]);
            ++counts.selectionLists;
            break;
        case kPsdEndList:
            length = kEndListSize;
            ++counts.endLists;
            break;
        case kPsdCommandList:
            if (left < kCommandListHead)
                return counts;
            length = kCommandListHead + 2 * std::size_t(Big16(list + 1));
            ++counts.commandLists;
            break;
        default:
            // Zeros pad the last list to the multiplier; anything else ends
            // the walk.
            return counts;
        }
        at += (length + step - 1) / step * step;
    }
    return counts;
}

int CountLotEntries(const std::uint8_t* lot, std::size_t size) {
    int count = 0;
    for (std::size_t at = kLotReserved; at + 2 <= size; at += 2)
        if (Big16(lot + at) != kLotUnused)
            ++count;
    return count;
}

} // namespace sevrin::disc

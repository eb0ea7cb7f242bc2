// Clock references and time stamps read from a track's sectors, each
// sector on its own: the walks are not needed to find a few packs.
#include "sevrin/StreamTimes.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "EntryPicture.h"
#include "SectorSource.h"
#include "platform/Files.h"
#include "sevrin/CdSector.h"

namespace sevrin {

namespace {

constexpr std::uint32_t kPackStartCode = 0x000001BA;
constexpr std::uint32_t kStartCodePrefix = 0x000001;
constexpr std::uint8_t kFirstAudioStream = 0xC0;
constexpr std::uint8_t kFirstVideoStream = 0xE0;
constexpr std::uint8_t kLastVideoStream = 0xEF;
constexpr std::int32_t kMpeg1PackSize = 12;
constexpr std::int32_t kMpeg2PackSize = 14;
// The clock and time stamps count 33 bits and wrap.
constexpr std::int64_t kClockWrap = std::int64_t(1) << 33;
// How far the time stamps of a track's start and end are looked for: a
// few seconds of a Video CD.
constexpr std::int64_t kEdgeSectors = 4 * kSectorsPerSecond;
// How far after an entry's sector its picture is looked for: a second.
constexpr std::int64_t kEntrySearch = kSectorsPerSecond;
// A DAT file's sectors begin within its first bytes, after the RIFF header.
constexpr std::size_t kRiffSearch = 4096;
// Sectors are read in runs this long: a drive and a file both read a run
// far faster than its sectors one by one.
constexpr std::int64_t kRunSectors = 128;
// How far into a track its first stamp is looked for, and how far back
// from its end its last one, window by window: two minutes.
constexpr std::int64_t kHeadSearch = 2 * 60 * kSectorsPerSecond;
constexpr std::int64_t kTailSearch = 2 * 60 * kSectorsPerSecond;

std::uint32_t Long(const std::uint8_t* p) {
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

// A 33-bit value spread over 5 bytes as 3, 15 and 15 bits, each followed by
// a marker bit, after a 4-bit prefix: time stamps and MPEG-1 clock
// references.
std::int64_t Spread33(const std::uint8_t* p) {
    return std::int64_t((p[0] >> 1) & 0x07) << 30 | std::int64_t(p[1]) << 22 |
           std::int64_t(p[2] >> 1) << 15 | std::int64_t(p[3]) << 7 | std::int64_t(p[4] >> 1);
}

// MPEG-2 clock reference base: 2 marker bits '01', 3 bits, marker, 15 bits,
// marker, 15 bits, marker (the 9-bit extension is finer than a tick).
std::int64_t Mpeg2Scr(const std::uint8_t* p) {
    return std::int64_t((p[0] >> 3) & 0x07) << 30 | std::int64_t(p[0] & 0x03) << 28 |
           std::int64_t(p[1]) << 20 | std::int64_t(p[2] >> 3) << 15 |
           std::int64_t(p[2] & 0x03) << 13 | std::int64_t(p[3]) << 5 | std::int64_t(p[4] >> 3);
}

// The sectors of a source one by one: a track's from offset 0, a DAT
// file's from its first sync pattern.
class SectorReader {
public:
    explicit SectorReader(CSectorSource& source) : source_(source) {
        const std::int64_t size = source_.Size();
        if (source_.HasRiffHeader()) {
            std::array<std::uint8_t, kRiffSearch> head{};
            const std::int64_t got = source_.ReadAt(0, head.data(), head.size());
            start_ = -1;
            for (std::int64_t at = 0; at + kSyncSize <= got && start_ < 0; ++at)
                if (HasSync(head.data() + at))
                    start_ = at;
        }
        count_ = start_ < 0 || size < start_ ? 0 : (size - start_) / kSectorSize;
    }
    std::int64_t Count() const { return count_; }

    // The data field of a kept sector (MPEG data); null for any other or
    // one that cannot be read.
    const std::uint8_t* DataField(std::int64_t index) {
        if (index < 0 || index >= count_)
            return nullptr;
        if (index < runFirst_ || index >= runFirst_ + runCount_)
            ReadRun(index - index % kRunSectors);
        if (index >= runFirst_ + runCount_)
            return nullptr;
        const std::uint8_t* s = run_.data() + (index - runFirst_) * kSectorSize;
        if (!IsKeptRawSector(s))
            return nullptr;
        return s + kDataFieldOffset;
    }

private:
    // The run from sector `first`, as far as it reads.
    void ReadRun(std::int64_t first) {
        const std::int64_t count = std::min(kRunSectors, count_ - first);
        run_.resize(std::size_t(kRunSectors * kSectorSize));
        const std::int64_t got = source_.ReadAt(start_ + first * kSectorSize, run_.data(),
                                                std::size_t(count * kSectorSize));
        runFirst_ = first;
        runCount_ = got < 0 ? 0 : got / kSectorSize;
    }

    CSectorSource& source_;
    std::int64_t start_ = 0;
    std::int64_t count_ = 0;
    std::vector<std::uint8_t> run_;
    std::int64_t runFirst_ = 0;
    std::int64_t runCount_ = 0;
};

struct Pack {
    std::int64_t scr = 0;
    std::int32_t length = 0; // header and stuffing
    bool mpeg2 = false;
};

std::optional<Pack> ReadPack(const std::uint8_t* field) {
    if (Long(field) != kPackStartCode)
        return std::nullopt;
    Pack pack;
    if ((field[4] & 0xC0) == 0x40) {
        pack.mpeg2 = true;
        pack.scr = Mpeg2Scr(field + 4);
        pack.length = kMpeg2PackSize + (field[kMpeg2PackSize - 1] & 0x07);
    } else {
        pack.scr = Spread33(field + 4);
        pack.length = kMpeg1PackSize;
    }
    return pack;
}

// The time stamp of an MPEG-1 packet header or MPEG-2 PES header that
// starts at `p` (after its length field) and ends before `end`.
std::optional<std::int64_t> PacketPts(const std::uint8_t* p, const std::uint8_t* end, bool mpeg2) {
    if (mpeg2) {
        if (end - p < 3 || (p[0] & 0xC0) != 0x80 || (p[1] & 0x80) == 0 || end - p < 3 + 5)
            return std::nullopt;
        return Spread33(p + 3);
    }
    while (p < end && *p == 0xFF)
        ++p;
    if (end - p >= 2 && (*p & 0xC0) == 0x40)
        p += 2;
    if (end - p >= 5 && ((*p & 0xF0) == 0x20 || (*p & 0xF0) == 0x30))
        return Spread33(p);
    return std::nullopt;
}

// Where the payload of an MPEG-1 packet or MPEG-2 PES packet whose header
// starts at `p` (after its length field) begins; null when the header
// does not end before `end`.
const std::uint8_t* PacketPayload(const std::uint8_t* p, const std::uint8_t* end, bool mpeg2) {
    if (mpeg2)
        return end - p >= 3 && end - p >= 3 + p[2] ? p + 3 + p[2] : nullptr;
    while (p < end && *p == 0xFF)
        ++p;
    if (end - p >= 2 && (*p & 0xC0) == 0x40)
        p += 2;
    if (p >= end)
        return nullptr;
    const std::ptrdiff_t header = *p == 0x0F            ? 1
                                  : (*p & 0xF0) == 0x20 ? 5
                                  : (*p & 0xF0) == 0x30 ? 10
                                                        : 0;
    return header != 0 && end - p >= header ? p + header : nullptr;
}

// Calls `seen` with the stream, payload and time stamp of each packet of
// the data field; for audio and video only.
template <typename Seen> void ForEachPacket(const std::uint8_t* field, Seen seen) {
    const std::optional<Pack> pack = ReadPack(field);
    if (!pack)
        return;
    const std::uint8_t* end = field + kDataFieldSize;
    const std::uint8_t* p = field + pack->length;
    while (end - p >= 6 && (Long(p) >> 8) == kStartCodePrefix) {
        const std::uint8_t id = p[3];
        const std::size_t length = std::size_t(p[4]) << 8 | p[5];
        const std::uint8_t* body = p + 6;
        if (std::size_t(end - body) < length)
            return;
        // Not the system header, padding or private streams (subtitles).
        if (id >= kFirstAudioStream && id <= kLastVideoStream)
            if (const std::uint8_t* payload = PacketPayload(body, body + length, pack->mpeg2))
                seen(id, payload, std::size_t(body + length - payload),
                     PacketPts(body, body + length, pack->mpeg2));
        p = body + length;
    }
}

// Calls `seen` with the stream and time stamp of each audio and video
// packet of the data field that has one.
template <typename Seen> void ForEachPts(const std::uint8_t* field, Seen seen) {
    ForEachPacket(field, [&](std::uint8_t id, const std::uint8_t*, std::size_t,
                             std::optional<std::int64_t> pts) {
        if (pts)
            seen(id, *pts);
    });
}

std::int64_t Since(std::int64_t from, std::int64_t to) {
    return ((to - from) % kClockWrap + kClockWrap) % kClockWrap;
}

// a comes before b, within half the clock's range.
bool Before(std::int64_t a, std::int64_t b) {
    const std::int64_t d = Since(a, b);
    return d != 0 && d < kClockWrap / 2;
}

// The track's first presentation time: the lowest stamp of any stream in
// the sectors from its first stamp on (frames come out of order), the
// first looked for in the track's first minutes. firstAt, when given, gets
// the index after the sector of that first stamp.
std::optional<std::int64_t> FirstPresentationTime(SectorReader& reader,
                                                  std::int64_t* firstAt = nullptr) {
    const std::int64_t count = reader.Count();
    std::optional<std::int64_t> first;
    std::int64_t headEnd = std::min(count, kHeadSearch);
    bool windowOpen = false;
    for (std::int64_t i = 0; i < headEnd; ++i) {
        if (const std::uint8_t* field = reader.DataField(i))
            ForEachPts(field, [&](std::uint8_t, std::int64_t pts) {
                if (!first || Before(pts, *first))
                    first = pts;
            });
        if (first && !windowOpen) {
            windowOpen = true;
            headEnd = std::min(count, i + kEdgeSectors);
            if (firstAt)
                *firstAt = i + 1;
        }
    }
    return first;
}

// The entry's picture in the second after its sector (CEntryPicture), of
// the first video stream met.
std::optional<EntryTime> EntryPictureAt(SectorReader& reader, std::int64_t sector) {
    CEntryPicture picture;
    std::optional<std::uint8_t> stream;
    bool known = false;
    for (std::int64_t i = std::max<std::int64_t>(sector, 0);
         i < std::min(reader.Count(), sector + kEntrySearch) && !known; ++i) {
        const std::uint8_t* field = reader.DataField(i);
        if (!field)
            continue;
        ForEachPacket(field, [&](std::uint8_t id, const std::uint8_t* payload, std::size_t size,
                                 std::optional<std::int64_t> pts) {
            if (known || id < kFirstVideoStream || (stream && id != *stream))
                return;
            stream = id;
            known = picture.Add(i, payload, size, pts);
        });
    }
    if (!picture.Time())
        return std::nullopt;
    return EntryTime{sector, picture.Sector(), *picture.Time()};
}

} // namespace

std::vector<EntryTime> EntryTimes(CSectorSource& track, const std::vector<std::int64_t>& sectors) {
    SectorReader reader(track);
    std::vector<EntryTime> times;
    const std::optional<std::int64_t> origin = FirstPresentationTime(reader);
    if (!origin)
        return times;
    for (std::int64_t sector : sectors) {
        std::optional<EntryTime> entry = EntryPictureAt(reader, sector);
        if (!entry)
            continue;
        // A picture shown before the track's first stamp (out of the order
        // of the first frames) starts the track.
        const std::int64_t pts = Since(0, entry->ticks);
        entry->ticks = Before(pts, *origin) ? 0 : Since(*origin, pts);
        times.push_back(*entry);
    }
    return times;
}

std::int64_t PlayTime::Ticks() const {
    return Since(firstPts, lastPts);
}

std::optional<PlayTime> StreamPlayTime(CSectorSource& track) {
    SectorReader reader(track);
    const std::int64_t count = reader.Count();
    // The lowest stamp of the start, and the highest of the end.
    std::int64_t firstAt = 0;
    const std::optional<std::int64_t> first = FirstPresentationTime(reader, &firstAt);
    if (!first)
        return std::nullopt;
    // The highest stamp of sectors [from, to).
    const auto highest = [&](std::int64_t from, std::int64_t to) {
        std::optional<std::int64_t> last;
        for (std::int64_t i = std::max(from, std::int64_t(0)); i < to; ++i)
            if (const std::uint8_t* field = reader.DataField(i))
                ForEachPts(field, [&](std::uint8_t, std::int64_t pts) {
                    if (!last || Before(*last, pts))
                        last = pts;
                });
        return last;
    };
    // The end, window by window from the last sector back: the next
    // track's pregap and the margins hold no stamp.
    std::optional<std::int64_t> last;
    std::int64_t empty = count; // no stamp from here on
    while (!last && empty > firstAt && count - empty < kTailSearch) {
        last = highest(empty - kEdgeSectors, empty);
        if (!last)
            empty -= kEdgeSectors;
    }
    // Past that, a long stretch of other data (a lone BIN's last track
    // runs to the file's end): windows further back, each gap twice the
    // one before, until one holds a stamp, then the gap between it and
    // the last empty one halved until a window is left.
    for (std::int64_t gap = kEdgeSectors; !last && empty > firstAt; gap *= 2) {
        const std::int64_t end = std::max(empty - gap, firstAt);
        if (!highest(end - kEdgeSectors, end)) {
            empty = end - kEdgeSectors;
            continue;
        }
        std::int64_t full = end; // the window ending here holds a stamp
        while (empty - full > kEdgeSectors) {
            const std::int64_t middle = full + (empty - full) / 2;
            (highest(middle - kEdgeSectors, middle) ? full : empty) = middle;
        }
        last = highest(full - kEdgeSectors, empty);
    }
    if (!last)
        return std::nullopt;
    return PlayTime{*first, *last};
}

std::string ChapterMetadata(const std::vector<EntryTime>& entries,
                            const std::optional<PlayTime>& play) {
    std::string text = ";FFMETADATA1\n";
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::int64_t start = entries[i].ticks;
        std::int64_t end =
            i + 1 < entries.size() ? entries[i + 1].ticks : (play ? play->Ticks() : start);
        end = std::max(end, start);
        char chapter[160];
        std::snprintf(chapter, sizeof chapter,
                      "[CHAPTER]\nTIMEBASE=1/%lld\nSTART=%lld\nEND=%lld\ntitle=Chapter %zu\n",
                      static_cast<long long>(kClockTicksPerSecond), static_cast<long long>(start),
                      static_cast<long long>(end), i + 1);
        text += chapter;
    }
    return text;
}

bool WriteTextFile(const std::string& path, const std::string& text) {
    platform::OutputFile output = platform::OutputFile::Create(path);
    if (!output.IsOpen())
        return false;
    if (!output.Contents().WriteAll(text.data(), text.size())) {
        output.Close();
        return false;
    }
    const bool published = output.Publish(platform::OutputFile::Remember::kNo);
    output.Close();
    return published;
}

std::string SplitPartName(const std::string& base, int part) {
    char number[24];
    std::snprintf(number, sizeof number, "-%02d.mpg", part + 1);
    return base + number;
}

} // namespace sevrin

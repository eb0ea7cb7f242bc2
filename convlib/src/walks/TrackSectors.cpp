/*
 * Reads a track of raw sectors by index and takes pack clocks and packet stamps out of their data
 * fields. The constructor settles where the sectors begin and how many whole ones there are;
 * DataField and Sample then load runs into one shared buffer with ReadRun and look sectors up with
 * FieldInRun, which also records clocks. A returned field points into that buffer, so it lasts
 * only until another run is loaded.
 */
#include "TrackSectors.h"

#include <algorithm>
#include <array>

#include "SectorSource.h"
#include "sevrin/StreamTimes.h"

namespace sevrin {

namespace {

constexpr std::uint32_t kPackStartCode = 0x000001BA;
constexpr std::int32_t kMpeg1PackSize = 12;
constexpr std::int32_t kMpeg2PackSize = 14;
// A DAT file's sectors begin within its first bytes, after the RIFF header.
constexpr std::size_t kRiffSearch = 4096;
// Sectors are read in runs this long: a drive and a file both read a run
// far faster than its sectors one by one.
constexpr std::int64_t kRunSectors = 128;
// The mux rate counts 50 bytes a second.
constexpr std::int64_t kMuxRateUnit = 50;

// A 33-bit value spread over 5 bytes as 3, 15 and 15 bits, each followed by
// a marker bit, after a 4-bit prefix: time stamps and MPEG-1 clock
// references.
std::int64_t Spread33(const std::uint8_t* p) {
    // The shifts drop the marker bits: 21 00 05 BF 21 gives 2 << 15, plus 191 << 7, plus 16, which
    // is 90000.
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

bool IsMpeg2Pack(const std::uint8_t* field) {
    // The top bits 01 mark an MPEG-2 pack; an MPEG-1 pack has 0010 there.
    return (field[4] & 0xC0) == 0x40;
}

} // namespace

namespace packets {

std::uint32_t Long(const std::uint8_t* p) {
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

std::optional<std::size_t> PacketsAt(const std::uint8_t* field, bool* mpeg2) {
    if (Long(field) != kPackStartCode)
        return std::nullopt;
    *mpeg2 = IsMpeg2Pack(field);
    if (!*mpeg2)
        return kMpeg1PackSize;
    // The low three bits of the pack's last fixed byte count the stuffing after it: 0xFA means 2,
    // so the packets begin at 16.
    return kMpeg2PackSize + (field[kMpeg2PackSize - 1] & 0x07);
}

PacketStamps Stamps(const std::uint8_t* p, const std::uint8_t* end, bool mpeg2) {
    PacketStamps stamps;
    if (mpeg2) {
        // The flags and length take 3 bytes and the stamp 5; a packet cut off before that yields
        // no stamp.
        if (end - p < 3 || (p[0] & 0xC0) != 0x80 || (p[1] & 0x80) == 0 || end - p < 3 + 5)
            return stamps;
        stamps.hasPts = true;
        stamps.pts = Spread33(p + 3);
        if ((p[1] & 0x40) != 0 && end - p >= 3 + 10) {
            stamps.hasDts = true;
            stamps.dts = Spread33(p + 8);
        }
        return stamps;
    }
    // An MPEG-1 header may open with 0xFF stuffing and a two-byte buffer size field, both passed
    // over before the stamp's prefix can be tested.
    while (p < end && *p == 0xFF)
        ++p;
    if (end - p >= 2 && (*p & 0xC0) == 0x40)
        p += 2;
    if (end - p >= 5 && ((*p & 0xF0) == 0x20 || (*p & 0xF0) == 0x30)) {
        stamps.hasPts = true;
        stamps.pts = Spread33(p);
        if ((*p & 0xF0) == 0x30 && end - p >= 10) {
            stamps.hasDts = true;
            stamps.dts = Spread33(p + 5);
        }
    }
    return stamps;
}

const std::uint8_t* Payload(const std::uint8_t* p, const std::uint8_t* end, bool mpeg2) {
    // The third byte gives the length of the rest of the header: with 5 there, the payload starts
    // at p + 8. A header that fills the packet gives an empty payload, not null.
    if (mpeg2)
        return end - p >= 3 && end - p >= 3 + p[2] ? p + 3 + p[2] : nullptr;
    while (p < end && *p == 0xFF)
        ++p;
    if (end - p >= 2 && (*p & 0xC0) == 0x40)
        p += 2;
    if (p >= end)
        return nullptr;
    // 0x0F stands for a header without stamps; 0 marks an unknown prefix, which ends in null.
    const std::ptrdiff_t header = *p == 0x0F            ? 1
                                  : (*p & 0xF0) == 0x20 ? 5
                                  : (*p & 0xF0) == 0x30 ? 10
                                                        : 0;
    return header != 0 && end - p >= header ? p + header : nullptr;
}

} // namespace packets

std::optional<PackClock> ReadPackClock(const std::uint8_t* field) {
    if (packets::Long(field) != kPackStartCode)
        return std::nullopt;
    PackClock clock;
    std::int64_t muxRate = 0;
    const std::uint8_t* p = field + 4;
    if (IsMpeg2Pack(field)) {
        clock.mpeg2 = true;
        clock.scr = Mpeg2Scr(p);
        muxRate = std::int64_t(p[6]) << 14 | std::int64_t(p[7]) << 6 | p[8] >> 2;
    } else {
        clock.scr = Spread33(p);
        muxRate = std::int64_t(p[5] & 0x7F) << 15 | std::int64_t(p[6]) << 7 | p[7] >> 1;
    }
    // A rate of zero would divide by zero, so the field keeps its default. Multiplying first loses
    // less than one tick.
    if (muxRate > 0)
        clock.ticksPerSector = kDataFieldSize * kClockTicksPerSecond / (muxRate * kMuxRateUnit);
    return clock;
}

CTrackSectors::CTrackSectors(CSectorSource& source) : source_(source) {
    const std::int64_t size = source_.Size();
    if (source_.HasRiffHeader()) {
        std::array<std::uint8_t, kRiffSearch> head{};
        const std::int64_t got = source_.ReadAt(0, head.data(), head.size());
        start_ = -1;
        // Without a sync pattern start_ stays -1, and the track counts no sectors.
        for (std::int64_t at = 0; at + kSyncSize <= got && start_ < 0; ++at)
            if (HasSync(head.data() + at))
                start_ = at;
    }
    count_ = start_ < 0 || size < start_ ? 0 : (size - start_) / kSectorSize;
}

const std::uint8_t* CTrackSectors::DataField(std::int64_t index) {
    if (index < 0 || index >= count_)
        return nullptr;
    // Runs begin at multiples of kRunSectors, so index 300 loads from 256 and a walk in either
    // direction reuses the run.
    if (index < runFirst_ || index >= runFirst_ + runCount_)
        ReadRun(index - index % kRunSectors, kRunSectors);
    return FieldInRun(index);
}

void CTrackSectors::Sample(std::int64_t first, std::int64_t count) {
    if (first < 0 || first >= count_)
        return;
    // Only the sectors asked for are read, at most kRunSectors since run_ holds no more; the loop
    // is there for the clocks it records.
    if (first < runFirst_ || first + count > runFirst_ + runCount_)
        ReadRun(first, count);
    for (std::int64_t i = first; i < first + count; ++i)
        FieldInRun(i);
}

void CTrackSectors::ReadRun(std::int64_t first, std::int64_t count) {
    count = std::min(count, count_ - first);
    run_.resize(std::size_t(kRunSectors * kSectorSize));
    const std::int64_t got =
        source_.ReadAt(start_ + first * kSectorSize, run_.data(), std::size_t(count * kSectorSize));
    runFirst_ = first;
    // A short read keeps its whole sectors, and a failed one leaves the run empty, so FieldInRun
    // returns null.
    runCount_ = got < 0 ? 0 : got / kSectorSize;
}

const std::uint8_t* CTrackSectors::FieldInRun(std::int64_t index) {
    if (index < runFirst_ || index >= runFirst_ + runCount_)
        return nullptr;
    const std::uint8_t* s = run_.data() + (index - runFirst_) * kSectorSize;
    if (!IsKeptRawSector(s))
        return nullptr;
    const std::uint8_t* field = s + kDataFieldOffset;
    // Clocks are filed under the sector's index, so reading a sector again replaces its entry.
    if (keepClocks_)
        if (const std::optional<PackClock> clock = ReadPackClock(field))
            clocks_[index] = *clock;
    return field;
}

} // namespace sevrin

#pragma once
// A track's sectors read each on its own, for its times: the walks are not
// needed to find a few packs. Their pack headers and the audio and video
// packets in them.
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "PacketHeader.h"
#include "sevrin/CdSector.h"

namespace sevrin {

class CSectorSource;

// A pack header: its clock, and the ticks of that clock that a pack as
// long as a sector's data takes at the pack's mux rate.
struct PackClock {
    std::int64_t scr = 0;
    std::int64_t ticksPerSector = 0;
    bool mpeg2 = false;
};

// The sectors of a source one by one: a track's from offset 0, a DAT
// file's from its first sync pattern. Read in runs; the clock of each pack
// read is kept while asked to.
class CTrackSectors {
public:
    explicit CTrackSectors(CSectorSource& source);
    std::int64_t Count() const { return count_; }

    // The data field of a kept sector (MPEG data); null for any other or
    // one that cannot be read.
    const std::uint8_t* DataField(std::int64_t index);
    // Reads `count` sectors from `first` alone (not a whole run), for their
    // pack clocks.
    void Sample(std::int64_t first, std::int64_t count);

    // The clocks of the packs read, by sector.
    void KeepClocks(bool keep) { keepClocks_ = keep; }
    const std::map<std::int64_t, PackClock>& Clocks() const { return clocks_; }

private:
    void ReadRun(std::int64_t first, std::int64_t count);
    const std::uint8_t* FieldInRun(std::int64_t index);

    CSectorSource& source_;
    std::int64_t start_ = 0;
    std::int64_t count_ = 0;
    std::vector<std::uint8_t> run_;
    std::int64_t runFirst_ = 0;
    std::int64_t runCount_ = 0;
    bool keepClocks_ = true;
    std::map<std::int64_t, PackClock> clocks_;
};

std::optional<PackClock> ReadPackClock(const std::uint8_t* field);

namespace packets {
constexpr std::uint8_t kFirstAudioStream = 0xC0;
constexpr std::uint8_t kFirstVideoStream = 0xE0;
constexpr std::uint8_t kLastVideoStream = 0xEF;

// Where the packets of a data field begin, after its pack header; none
// when it holds no pack.
std::optional<std::size_t> PacketsAt(const std::uint8_t* field, bool* mpeg2);
// The time stamps of an MPEG-1 packet header or MPEG-2 PES header that
// starts at `p` (after its length field) and ends before `end`.
PacketStamps Stamps(const std::uint8_t* p, const std::uint8_t* end, bool mpeg2);
// Where the payload of such a packet begins; null when its header does not
// end before `end`.
const std::uint8_t* Payload(const std::uint8_t* p, const std::uint8_t* end, bool mpeg2);
std::uint32_t Long(const std::uint8_t* p);
} // namespace packets

// Calls `seen` with the stream, payload and stamps of each audio and video
// packet of the data field.
template <typename Seen> void ForEachPacket(const std::uint8_t* field, Seen seen) {
    bool mpeg2 = false;
    const std::optional<std::size_t> at = packets::PacketsAt(field, &mpeg2);
    if (!at)
        return;
    const std::uint8_t* end = field + kDataFieldSize;
    const std::uint8_t* p = field + *at;
    while (end - p >= 6 && (packets::Long(p) >> 8) == 0x000001) {
        const std::uint8_t id = p[3];
        const std::size_t length = std::size_t(p[4]) << 8 | p[5];
        const std::uint8_t* body = p + 6;
        if (std::size_t(end - body) < length)
            return;
        // Not the system header, padding or private streams (subtitles).
        if (id >= packets::kFirstAudioStream && id <= packets::kLastVideoStream)
            if (const std::uint8_t* payload = packets::Payload(body, body + length, mpeg2))
                seen(id, payload, std::size_t(body + length - payload),
                     packets::Stamps(body, body + length, mpeg2));
        p = body + length;
    }
}

} // namespace sevrin

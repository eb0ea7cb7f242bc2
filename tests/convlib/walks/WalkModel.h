#pragma once
// A plain model of both conversion calls' walks over a whole source held
// in memory: one byte at a time, no buffer, no refills, every output
// written at once. The library's buffered, batched walks must give the same
// outputs, error code and number of passes, also when reads fail, writes
// fail, an output cannot be created or a cancel comes.
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "sevrin/Sevrin.h"

namespace walkmodel {

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::size_t kSector = 2352;
inline constexpr std::size_t kAfterSync = 2340;
inline constexpr std::size_t kField = 2324;
inline constexpr std::size_t kMaxPacket = 2306;
// The reader's buffer; a copy tops it up when fewer than twice the bytes
// copied remain after them.
inline constexpr std::size_t kReaderCapacity = 0x40000;
// Writes are gathered and made when the reader's buffer moves, and may wait
// for the reader's recent sectors: a failed one is found within those and a
// buffer's worth of sectors more.
inline constexpr std::size_t kRecentSectors = 192;
inline constexpr int kWriteFoundWithin = int(kReaderCapacity / kSector + kRecentSectors) + 2;

enum Output { kSystem = 1, kAudio = 2, kVideo = 4 };

struct Faults {
    // Reads fail from this offset on, for good (the offset of the first
    // read that failed); -1: every read succeeds.
    std::int64_t readsFailFrom = -1;
    // No output can grow past this many bytes; -1: no limit.
    std::int64_t writeLimit = -1;
    // The cancel request comes at this pass (1 is the first); 0: none.
    int cancelAtPass = 0;
    // The outputs (Output bits) that cannot be created.
    int cannotCreate = 0;
    // Sectors from offset 0, no RIFF header to check.
    bool track = false;
};

inline std::uint32_t Long(const Bytes& b, std::size_t at) {
    return std::uint32_t(b[at]) << 24 | std::uint32_t(b[at + 1]) << 16 |
           std::uint32_t(b[at + 2]) << 8 | b[at + 3];
}

inline std::size_t Word(const Bytes& b, std::size_t at) {
    return std::size_t(b[at]) << 8 | b[at + 1];
}

struct Result {
    unsigned code = 0;
    int passes = 0;
    // The walk ended on a failed write, which the library finds up to
    // kWriteFoundWithin passes later.
    bool writeFailed = false;
    std::optional<Bytes> system, audio, video; // empty: never created
    // Audio streams 1 to 31 (0xC1 to 0xDF), written beside the first.
    std::array<std::optional<Bytes>, 31> moreAudio;
};

inline bool Kept(std::uint32_t sub) {
    std::uint8_t channel = std::uint8_t(sub >> 16), submode = std::uint8_t(sub >> 8),
                 coding = std::uint8_t(sub);
    const bool video = (submode & 0x62) == 0x62, audio = (submode & 0x64) == 0x64;
    if (coding == 0x80)
        return video || audio;
    return channel == 1 && ((video && coding == 0x0F) || (audio && coding == 0x7F));
}

// The sync search from p over the first `size` bytes: the offset of the
// header after the next sync with a whole sector behind it, or none.
inline std::optional<std::size_t> Search(const Bytes& b, std::size_t p,
                                         std::size_t size = SIZE_MAX) {
    size = std::min(size, b.size());
    bool candidate = false;
    int ones = 0;
    for (;;) {
        if (p + 4 > size)
            return std::nullopt;
        std::uint8_t x = b[p++];
        if (x == 0x00) {
            if (candidate && ones == 10)
                break;
            candidate = true;
            ones = 0;
        } else if (x == 0xFF && candidate) {
            if (ones == 10)
                candidate = false, ones = 0;
            else
                ++ones;
        } else if (x != 0xFF) {
            candidate = false;
            ones = 0;
        }
    }
    if (p + kAfterSync > size)
        return std::nullopt;
    return p;
}

// Where an MPEG-1 or MPEG-2 packet header at q (after the length field)
// ends, or none when it does not parse within end.
inline std::optional<std::size_t> PacketPayload(const Bytes& b, std::size_t q, std::size_t end,
                                                bool mpeg2) {
    if (mpeg2) {
        if (end - q < 3 || (b[q] & 0xC0) != 0x80)
            return std::nullopt;
        std::size_t headerData = b[q + 2];
        q += 3;
        if (q + headerData > end)
            return std::nullopt;
        return q + headerData;
    }
    while (q < end && b[q] == 0xFF)
        ++q;
    if (q >= end)
        return std::nullopt;
    std::uint8_t m = b[q++];
    if ((m & 0xC0) == 0x40) {
        if (q + 2 > end)
            return std::nullopt;
        m = b[q + 1];
        q += 2;
    }
    if (m == 0x0F) {
    } else if ((m & 0xF0) == 0x20)
        q += 4;
    else if ((m & 0xF0) == 0x30)
        q += 9;
    else
        return std::nullopt;
    if (q > end)
        return std::nullopt;
    return q;
}

// selector < 0: the system stream; else the demultiplexer's selector.
inline Result Model(const Bytes& b, int selector, const Faults& faults = {}) {
    Result r;
    // Bytes the walk can have: up to the first read that fails.
    const bool readFails =
        faults.readsFailFrom >= 0 && std::size_t(faults.readsFailFrom) < b.size();
    const std::size_t size = readFails ? std::size_t(faults.readsFailFrom) : b.size();
    if (!faults.track && (size < 4 || Long(b, 0) != 0x52494646)) {
        r.code = MPEGERR_NOT_RIFF;
        return r;
    }
    if (faults.track && readFails && size == 0) {
        r.code = MPEGERR_READ;
        return r;
    }
    // Writes one piece; false when the output cannot take all of it.
    auto write = [&](std::optional<Bytes>& out, std::size_t from, std::size_t to) {
        std::size_t n = to - from;
        if (faults.writeLimit >= 0 && out->size() + n > std::size_t(faults.writeLimit))
            n = std::size_t(faults.writeLimit) - out->size();
        out->insert(out->end(), b.begin() + std::ptrdiff_t(from),
                    b.begin() + std::ptrdiff_t(from + n));
        if (n < to - from) {
            r.code = MPEGERR_STREAM;
            r.writeFailed = true;
            return false;
        }
        return true;
    };
    // A copy of n bytes ending at `end` tops the reader up when fewer than
    // 2n bytes remain after it; once reads fail, that fails the copy.
    auto copyFails = [&](std::size_t end, std::size_t n) {
        if (n > 0 && readFails && size - end < 2 * n) {
            r.code = MPEGERR_STREAM;
            return true;
        }
        return false;
    };
    // At the first packet of either stream every output of the selector is
    // created: a name that is refused stops the call before a byte is
    // written under the other. An output without a packet never shows.
    const int outputs = selector < 0    ? kSystem
                        : selector == 1 ? kAudio
                        : selector == 2 ? kVideo
                                        : kAudio | kVideo;
    bool created = false;
    auto create = [&](std::optional<Bytes>& out) {
        if (out)
            return true;
        if (!created && (faults.cannotCreate & outputs)) {
            r.code = MPEGERR_CREATE;
            return false;
        }
        created = true;
        out.emplace();
        return true;
    };
    std::size_t pos = faults.track ? 0 : 4;
    for (;;) {
        ++r.passes;
        if (r.passes == faults.cancelAtPass)
            return r;
        bool found = false;
        if (pos + kSector <= size) {
            if (Long(b, pos) != 0x00FFFFFF) {
            } else if (Long(b, pos + 4) != 0xFFFFFFFF) {
                pos += 4;
            } else if (Long(b, pos + 8) != 0xFFFFFF00) {
                pos += 8;
            } else {
                pos += 12;
                found = true;
            }
        } else if (readFails) {
            r.code = MPEGERR_READ;
        }
        if (!found) {
            std::optional<std::size_t> next = Search(b, pos, size);
            if (!next) {
                if (readFails)
                    r.code = MPEGERR_READ;
                return r;
            }
            pos = *next;
        }
        std::size_t sector = pos; // on the header
        pos += kAfterSync;
        if (b[sector + 3] != 2)
            continue;
        std::uint32_t sub = Long(b, sector + 4);
        if (Long(b, sector + 8) != sub) {
            r.code = MPEGERR_STREAM;
            return r;
        }
        if (!Kept(sub))
            continue;
        const std::size_t field = sector + 12;
        if (selector < 0) {
            if (!create(r.system) || !write(r.system, field, field + kField) ||
                copyFails(field + kField, kField))
                return r;
            continue;
        }
        if (Long(b, field) != 0x000001BA)
            continue;
        const bool mpeg2 = (b[field + 4] & 0xC0) == 0x40;
        std::size_t used = mpeg2 ? 14 + (b[field + 13] & 0x07) : 12;
        std::uint32_t code = Long(b, field + used);
        if (mpeg2 && code == 0x000001BB) {
            std::size_t length = Word(b, field + used + 4);
            if (length + used + 12 > kField)
                continue;
            used += 6 + length;
            code = Long(b, field + used);
        }
        std::optional<Bytes>* target = nullptr;
        if (code == 0x000001C0 && selector != 2)
            target = &r.audio;
        else if (code == 0x000001E0 && selector != 1)
            target = &r.video;
        // A further audio stream's output is made at its own first packet.
        bool further = false;
        if (code > 0x000001C0 && code <= 0x000001DF && selector != 2)
            target = &r.moreAudio[code - 0x000001C1], further = true;
        if (!target)
            continue;
        if (further) {
            if (!*target)
                target->emplace();
        } else if (!create(*target)) {
            return r;
        }
        std::size_t d = Word(b, field + used + 4);
        std::size_t q = field + used + 6, end = q + d;
        std::optional<std::size_t> payload;
        if (d <= kField - used - 6)
            payload = PacketPayload(b, q, end, mpeg2);
        if (!payload) {
            r.code = MPEGERR_STREAM;
            return r;
        }
        if (!write(*target, *payload, end) || copyFails(end, end - *payload))
            return r;
    }
}

} // namespace walkmodel

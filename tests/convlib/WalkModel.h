/*
 * Works out from a DAT file's bytes what a conversion call should give. Model checks the RIFF tag
 * and then goes through the file in passes, each finding one sector: at the current position if a
 * sync is there, otherwise through Search. A kept sector adds its data field to the system stream,
 * or its packet's payload to the audio or video stream. The walk ends with code 0 when Search
 * finds no further whole sector, and with MPEGERR_STREAM on a damaged subheader or packet; what
 * was gathered until then stays in the Result.
 */
#pragma once
// A plain model of both conversion calls' walks over a whole DAT file held
// in memory: one byte at a time, no buffer, no refills, every output
// written at once. The library's buffered, batched walks must give the same
// outputs, error code and number of passes.
#include <cstdint>
#include <optional>
#include <vector>

#include "sevrin/Sevrin.h"

namespace walkmodel {

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::size_t kSector = 2352;
inline constexpr std::size_t kAfterSync = 2340;
inline constexpr std::size_t kField = 2324;
// A data field less the 18 bytes before the packet's contents: 12 of pack header, 4 of start code
// and 2 of length.
inline constexpr std::size_t kMaxPacket = 2306;

// Reads four bytes, most significant first. The caller makes sure that they exist.
inline std::uint32_t Long(const Bytes& b, std::size_t at) {
    return std::uint32_t(b[at]) << 24 | std::uint32_t(b[at + 1]) << 16 |
           std::uint32_t(b[at + 2]) << 8 | b[at + 3];
}

struct Result {
    unsigned code = 0;
    int passes = 0;
    std::optional<Bytes> system, audio, video; // empty: never created
};

inline bool Kept(std::uint32_t sub) {
    std::uint8_t channel = std::uint8_t(sub >> 16), submode = std::uint8_t(sub >> 8),
                 coding = std::uint8_t(sub);
    return channel == 1 && (((submode & 0x62) == 0x62 && coding == 0x0F) ||
                            ((submode & 0x64) == 0x64 && coding == 0x7F));
}

// The sync search from p: the offset of the header after the next sync
// with a whole sector behind it, or none.
inline std::optional<std::size_t> Search(const Bytes& b, std::size_t p) {
    // candidate means that a zero which may open a sync has been seen; ones counts the 0xFF bytes
    // since.
    bool candidate = false;
    int ones = 0;
    for (;;) {
        if (p + 4 > b.size())
            return std::nullopt;
        std::uint8_t x = b[p++];
        if (x == 0x00) {
            // A zero after exactly ten ones completes the sync. Any other zero may itself open
            // one, so 00 00 FF... still matches from the second zero.
            if (candidate && ones == 10)
                break;
            candidate = true;
            ones = 0;
        } else if (x == 0xFF && candidate) {
            // An eleventh one rules the candidate out until the next zero.
            if (ones == 10)
                candidate = false, ones = 0;
            else
                ++ones;
        } else if (x != 0xFF) {
            candidate = false;
            ones = 0;
        }
    }
    if (p + kAfterSync > b.size())
        return std::nullopt;
    return p;
}

// selector < 0: the system stream; else the demultiplexer's selector.
inline Result Model(const Bytes& b, int selector) {
    Result r;
    if (b.size() < 4 || Long(b, 0) != 0x52494646) {
        r.code = MPEGERR_NOT_RIFF;
        return r;
    }
    std::size_t pos = 0;
    for (;;) {
        // The last pass, which finds nothing, counts as well.
        ++r.passes;
        bool found = false;
        if (pos + kSector <= b.size()) {
            if (Long(b, pos) != 0x00FFFFFF) {
            } else if (Long(b, pos + 4) != 0xFFFFFFFF) {
                // Words that matched are left behind even though the sync failed, so the search
                // starts after them.
                pos += 4;
            } else if (Long(b, pos + 8) != 0xFFFFFF00) {
                pos += 8;
            } else {
                pos += 12;
                found = true;
            }
        }
        if (!found) {
            std::optional<std::size_t> next = Search(b, pos);
            if (!next)
                return r;
            pos = *next;
        }
        std::size_t sector = pos; // on the header
        // Moved on before the checks, so that each continue below leads to the next sector.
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
            if (!r.system)
                r.system.emplace();
            r.system->insert(r.system->end(), b.begin() + std::ptrdiff_t(field),
                             b.begin() + std::ptrdiff_t(field + kField));
            continue;
        }
        if (Long(b, field) != 0x000001BA)
            continue;
        std::uint32_t code = Long(b, field + 12);
        std::optional<Bytes>* target = nullptr;
        if (code == 0x000001C0 && selector != 2)
            target = &r.audio;
        else if (code == 0x000001E0 && selector != 1)
            target = &r.video;
        if (!target)
            continue;
        // Created before the packet is checked: a damaged first packet leaves an empty output, not
        // a missing one.
        if (!*target)
            target->emplace();
        std::size_t d = std::size_t(b[field + 16]) << 8 | b[field + 17];
        std::size_t q = field + 18, end = q + d;
        // A longer packet would run out of the data field, so nothing in it is read.
        bool ok = d <= kMaxPacket;
        while (ok && q < end && b[q] == 0xFF)
            ++q;
        std::uint8_t m = 0;
        if (ok && q < end)
            m = b[q++];
        else
            ok = false;
        // q is already past the first byte, so b[q] is the field's second byte and b[q + 1] the
        // marker that follows.
        if (ok && (m & 0xC0) == 0x40) {
            ok = q + 2 <= end;
            if (ok) {
                m = b[q + 1];
                q += 2;
            }
        }
        if (ok) {
            // The marker tells how many header bytes remain: none, 4 or 9. For 60 xx 21 and four
            // more, q ends 7 bytes in.
            if (m == 0x0F) {
            } else if ((m & 0xF0) == 0x20)
                q += 4;
            else if ((m & 0xF0) == 0x30)
                q += 9;
            else
                ok = false;
        }
        // A header that ends exactly at the packet's end is accepted and gives an empty payload.
        if (!ok || q > end) {
            r.code = MPEGERR_STREAM;
            return r;
        }
        (*target)->insert((*target)->end(), b.begin() + std::ptrdiff_t(q),
                          b.begin() + std::ptrdiff_t(end));
    }
}

} // namespace walkmodel

#pragma once
// The header of a packet after its length field: MPEG-1 system stream
// (ISO/IEC 11172-1: stuffing, optional STD buffer field, time stamps) or
// MPEG-2 PES (ISO/IEC 13818-1: the '10' marker byte, flags, header data
// length, header data).
#include <cstdint>

#include "FileStream.h"

namespace sevrin {

// A packet's time stamps, 33-bit 90 kHz counts as the header holds them.
struct PacketStamps {
    bool hasPts = false;
    bool hasDts = false;
    std::int64_t pts = 0;
    std::int64_t dts = 0;
};

// The read position is on the packet length field d. On success it is on
// the first payload byte and payloadLength is d less the header bytes.
// Fails on a header that ends in no known marker, and on a packet that does
// not fit in maxPacketLength bytes after its length field or whose header
// runs past d; the read position is then undefined within those bytes.
// With stamps, the time stamps are read into it instead of skipped.
bool ParsePacketHeader(CFileStream& reader, std::uint16_t& payloadLength,
                       std::uint16_t maxPacketLength, PacketStamps* stamps = nullptr);

// The same for an MPEG-2 PES packet; fails when the first byte after the
// length is not marked '10'.
bool ParsePesHeader(CFileStream& reader, std::uint16_t& payloadLength,
                    std::uint16_t maxPacketLength, PacketStamps* stamps = nullptr);

} // namespace sevrin

#pragma once
// The header of an MPEG-1 system stream packet (ISO/IEC 11172-1): stuffing,
// optional STD buffer field, time stamps.
#include <cstdint>

#include "FileStream.h"

namespace sevrin {

// The read position is on the packet length field d. On success it is on
// the first payload byte and payloadLength is d less the header bytes.
// Fails on a header that ends in no known marker, and on a packet that does
// not fit in maxPacketLength bytes after its length field or whose header
// runs past d; the read position is then undefined within those bytes.
bool ParsePacketHeader(CFileStream& reader, std::uint16_t& payloadLength,
                       std::uint16_t maxPacketLength);

} // namespace sevrin

#pragma once
// The pack header that opens the data field of an MPEG sector: MPEG-1
// (ISO/IEC 11172-1, 12 bytes) or MPEG-2 program stream (ISO/IEC 13818-1,
// 14 bytes and up to 7 stuffing bytes).
#include <cstdint>

#include "FileStream.h"
#include "sevrin/CdSector.h"

namespace sevrin {

struct PackHeader {
    PackKind kind = PackKind::kNone;
    // Bytes from the start code to the first packet; 4 when there is no
    // pack (the start code read).
    std::int32_t length = 0;
};

// The read position is on the first byte of a data field that is buffered
// whole. On a pack start code it moves past the pack header and its
// stuffing; otherwise past the 4 bytes read. A pack whose header is not
// marked as MPEG-2 is taken as MPEG-1, whose 8 bytes after the start code
// are not looked at.
PackHeader ReadPackHeader(CFileStream& reader);

} // namespace sevrin

#pragma once
// Which sectors carry MPEG data: the test that both walks make on a
// sector's subheader.
#include <cstdint>

namespace sevrin {

// A real-time Form 2 video or audio sector of channel 1, given its
// subheader (file, channel, submode, coding) as a big-endian long. Video
// sectors carry the coding byte 0x0F, audio sectors 0x7F (Video CD); either
// may carry 0x80 (Super Video CD, as common mastering tools write it).
bool IsKeptSector(std::uint32_t subheader);

} // namespace sevrin

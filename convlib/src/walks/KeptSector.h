#pragma once
// Which sectors carry MPEG data: the test that both walks make on a
// sector's subheader.
#include <cstdint>

namespace sevrin {

// A real-time Form 2 video or audio sector, given its subheader (file,
// channel, submode, coding) as a big-endian long. Video CD sectors are kept
// in channel 1 only, video with the coding byte 0x0F, audio with 0x7F;
// Super Video CD sectors (coding 0x80, either kind) in any channel.
// A segment item keeps these and also its still pictures (video coded 0x1F
// normal, 0x3F high resolution, in the still's own channel) and the empty
// real-time Form 2 sectors between them, which belong to the mastered still.
enum class KeptRule : std::uint8_t { kTrack, kSegmentItem };

bool IsKeptSector(std::uint32_t subheader, KeptRule rule = KeptRule::kTrack);

} // namespace sevrin

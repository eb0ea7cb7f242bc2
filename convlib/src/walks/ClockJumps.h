#pragma once
// Whether a track's clock runs on from its start to its end, as far as a
// few of its pack headers tell, so that a track read at its head and tail
// only is known to play from its first stamp to its last. A pack's clock
// rises at least as fast as its mux rate carries a sector, and a Video
// CD's (constant bit rate) about that fast: a clock that falls, or rises
// much less or much more than the sectors between, jumped or started
// again. Two clocks that agree may still have a jump between them that
// came back before the second.
#include <cstdint>
#include <map>

#include "TrackSectors.h"

namespace sevrin {

// Reads the clocks of a handful of short runs spread over sectors
// (from, to), besides those already read.
void SampleClocks(CTrackSectors& reader, std::int64_t from, std::int64_t to);

// The clocks of sectors [from, to] agree, each with the one before.
bool ClockRunsOn(const std::map<std::int64_t, PackClock>& clocks, std::int64_t from,
                 std::int64_t to);

} // namespace sevrin

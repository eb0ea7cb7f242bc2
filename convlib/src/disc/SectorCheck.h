#pragma once
// A disc check of one track: every sector read, each Form 2 sector's EDC
// compared with the one recorded; what could not be read and what does not
// match, by place. A conversion knows nothing of it.
#include "DiscReader.h"
#include "sevrin/DiscTypes.h"

namespace sevrin::disc {

// Reads track through reader with the retry policy (its unreadable sectors
// are the track source's passed-over ones) and checks every Form 2 sector.
TrackCheck CheckTrack(CDiscReader& reader, const DiscTrack& track, const RetryPolicy& policy);

} // namespace sevrin::disc

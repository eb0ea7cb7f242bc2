#pragma once
// A disc check of one track: every sector read, each Form 2 sector's EDC
// compared with the one recorded, each header judged as in an MPEG track
// (SectorRepair.h); what could not be read, what does not match and which
// headers were at fault, mended or not, by place.
#include "DiscReader.h"
#include "sevrin/DiscTypes.h"

namespace sevrin::disc {

// Reads track through reader with the retry policy (its unreadable sectors
// are the track source's passed-over ones) and checks every Form 2 sector.
// Where two processors are allowed, two threads read it, one piece after
// another: the reader and the policy's functions are called from either,
// one at a time, in the order of the track.
TrackCheck CheckTrack(CDiscReader& reader, const DiscTrack& track, const RetryPolicy& policy);

} // namespace sevrin::disc

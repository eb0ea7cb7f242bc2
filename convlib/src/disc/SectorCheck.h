#pragma once
// A disc check: every sector of a track read, each Form 2 sector's EDC
// compared with the one recorded; what could not be read and what does not
// match, by place. A conversion knows nothing of it.
#include <cstdint>
#include <vector>

#include "DiscImage.h"
#include "DiscTrackSource.h"

namespace sevrin::disc {

struct SectorFault {
    enum class Kind { kUnreadable, kWrongEdc };
    Kind kind = Kind::kUnreadable;
    int sectorInTrack = 0;
    int lsn = 0; // address on the disc
    // Where it falls in the track's play, in hundredths of a second.
    std::int64_t Hundredths() const {
        return std::int64_t(sectorInTrack) * 100 / kSectorsPerSecond;
    }
    bool operator==(const SectorFault&) const = default;
};

struct TrackCheck {
    int track = 0;
    // Sectors read or passed over, and the Form 2 ones whose EDC was
    // compared (an EDC of zero records none).
    std::int64_t sectors = 0;
    std::int64_t edcsCompared = 0;
    // In track order.
    std::vector<SectorFault> faults;
    // The policy's stop ended the check early.
    bool stopped = false;
};

// Reads track through reader with the retry policy (its unreadable sectors
// are the source's passed-over ones) and checks every Form 2 sector.
TrackCheck CheckTrack(CDiscReader& reader, const DiscTrack& track, const RetryPolicy& policy);

} // namespace sevrin::disc

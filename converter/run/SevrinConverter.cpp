#include "run/SevrinConverter.h"

namespace ravelin {

namespace src = sevrin::sources;

int SevrinConverter::Convert(const RunEntry& entry, src::OutputKind output,
                             const std::string& destination) {
    return converter_.Convert(entry.id, output, destination);
}

std::vector<PassedRange> SevrinConverter::LastPassedOver() const {
    const src::TrackReport* track = converter_.LastTrack();
    // After a cancel, sectors were passed over without being tried.
    if (!track || track->cancelled)
        return {};
    return track->passedOver;
}

} // namespace ravelin

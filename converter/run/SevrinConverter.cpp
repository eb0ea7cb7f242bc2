#include "run/SevrinConverter.h"

namespace ravelin {

namespace src = sevrin::sources;

void SevrinConverter::Record(int result) {
    if (result == 1) {
        lastFailure_ = {};
        return;
    }
    lastFailure_ = {converter_.LastErrorCode(), converter_.LastFileFailure()};
    lastFailure_.disc = converter_.LastDiscError();
    if (const src::TrackReport* track = converter_.LastTrack())
        lastFailure_.unreadable = track->nothingRead;
}

int SevrinConverter::Convert(const RunEntry& entry, src::OutputKind output,
                             const std::string& destination) {
    int result = converter_.Convert(entry.id, output, destination);
    Record(result);
    return result;
}

std::vector<PassedRange> SevrinConverter::LastPassedOver() const {
    const src::TrackReport* track = converter_.LastTrack();
    // After a cancel, sectors were passed over without being tried.
    if (!track || track->cancelled)
        return {};
    return track->passedOver;
}

} // namespace ravelin

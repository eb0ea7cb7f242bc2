#include "run/SevrinConverter.h"

#include "sevrin/SourceReport.h"

namespace ravelin {

namespace src = sevrin::sources;

void SevrinConverter::Record(int result) {
    if (result == 1) {
        lastFailure_ = {};
        return;
    }
    lastFailure_ = {converter_.LastErrorCode(), platform::LastFileFailure()};
    lastFailure_.disc = converter_.LastDiscError();
    if (const src::TrackReport* track = converter_.LastTrack())
        lastFailure_.unreadable = track->nothingRead;
}

int SevrinConverter::SysExtract(const std::string& source, const std::string& destination) {
    platform::ClearFileFailure();
    int result = converter_.SysExtract(source, destination);
    Record(result);
    return result;
}

int SevrinConverter::Demux(const std::string& source, const std::string& destinationBase,
                           int streamSelector) {
    platform::ClearFileFailure();
    int result = converter_.Demux(source, destinationBase, streamSelector);
    Record(result);
    return result;
}

void SevrinConverter::Cancel() {
    src::CancelConversion();
}

std::optional<TrackEntry> SevrinConverter::Track(const std::string& entry) {
    std::string name;
    if (!src::IsTrackEntry(entry, nullptr, &name))
        return std::nullopt;
    TrackEntry track{name, std::nullopt};
    std::string error;
    if (const src::ConversionEntry* found = catalog_.Find(entry, error))
        track.bytes = found->bytes;
    return track;
}

std::vector<PassedOverRange> SevrinConverter::LastPassedOver() const {
    const src::TrackReport* track = converter_.LastTrack();
    // After a cancel, sectors were passed over without being tried.
    if (!track || track->cancelled)
        return {};
    std::vector<PassedOverRange> ranges;
    for (const src::PassedRange& range : src::PassedRanges(track->passedOver))
        ranges.push_back(
            {range.track, range.firstInTrack, range.lastInTrack, range.firstLsn, range.lastLsn});
    return ranges;
}

} // namespace ravelin

#include "run/SevrinConverter.h"

namespace ravelin {

namespace src = sevrin::sources;

int SevrinConverter::Convert(const RunEntry& entry, src::OutputKind output,
                             const std::string& destination) {
    const int result = converter_.Convert(entry.id, output, destination);
    // What the library published is this call's: it forgets the earlier.
    written_ = platform::PublishedOutputs();
    return result;
}

std::vector<WrittenFile> SevrinConverter::LastWritten() const {
    const bool gaps = !LastPassedOver().empty();
    std::vector<WrittenFile> files;
    for (const std::string& path : written_)
        files.push_back({path, gaps});
    return files;
}

std::vector<PassedRange> SevrinConverter::LastPassedOver() const {
    const src::TrackReport* track = converter_.LastTrack();
    // After a cancel, sectors were passed over without being tried.
    if (!track || track->cancelled)
        return {};
    return track->passedOver;
}

} // namespace ravelin

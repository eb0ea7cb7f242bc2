#include "sevrin/SourceCheck.h"

#include "DiscImage.h"
#include "SectorCheck.h"

namespace sevrin::sources {

bool CheckEntry(CSourceCatalog& catalog, const ConversionEntry& entry, disc::RetryPolicy policy,
                disc::TrackCheck* check, std::string& error) {
    error.clear();
    disc::CDiscImage* disc = entry.IsTrack() ? catalog.OpenDisc(entry.source) : nullptr;
    const disc::DiscTrack* track = disc ? disc->FindTrack(entry.track) : nullptr;
    if (!track) {
        error = entry.source + (entry.IsTrack() ? ": has no track " + std::to_string(entry.track)
                                                : ": not a disc image or a CD drive");
        return false;
    }
    if (!policy.budget)
        policy.budget = &disc->Budget();
    *check = disc::CheckTrack(disc->Reader(), *track, policy);
    return true;
}

} // namespace sevrin::sources

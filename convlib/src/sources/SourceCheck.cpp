#include "sevrin/SourceCheck.h"

#include "DiscImage.h"
#include "SectorCheck.h"

namespace sevrin::sources {

bool CheckEntry(CSourceCatalog& catalog, const ConversionEntry& entry, disc::RetryPolicy policy,
                disc::TrackCheck* check, std::string& error) {
    error.clear();
    const EntryId& id = entry.id;
    disc::CDiscImage* disc = entry.IsTrack() ? catalog.OpenDisc(id.source) : nullptr;
    const disc::DiscTrack* track = disc ? disc->FindTrack(id.number) : nullptr;
    if (!track) {
        error = id.source + (entry.IsTrack() ? ": has no track " + std::to_string(id.number)
                                             : ": not a disc image or a CD drive");
        return false;
    }
    if (!policy.budget)
        policy.budget = &disc->Budget();
    *check = disc::CheckTrack(disc->Reader(), *track, policy);
    return true;
}

} // namespace sevrin::sources

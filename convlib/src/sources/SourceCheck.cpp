#include "sevrin/SourceCheck.h"

#include "DiscImage.h"
#include "SectorCheck.h"

namespace sevrin::sources {

bool CheckEntry(CSourceCatalog& catalog, const ConversionEntry& entry, disc::RetryPolicy policy,
                disc::TrackCheck* check, std::string& error) {
    error.clear();
    const EntryId& id = entry.id;
    disc::CDiscImage* disc = entry.IsOnDisc() ? catalog.OpenDisc(id.source) : nullptr;
    // A segment item is checked as the run of the first track it covers.
    disc::DiscTrack item;
    const disc::DiscTrack* track = nullptr;
    if (disc && entry.IsTrack()) {
        track = disc->FindTrack(id.number);
    } else if (disc) {
        if (const disc::SegmentItem* segment = disc->FindSegment(id.number)) {
            item = disc->SegmentRun(*segment);
            track = &item;
        }
    }
    if (!track) {
        error =
            id.source + (!entry.IsOnDisc() ? ": not a disc image or a CD drive"
                         : entry.IsTrack() ? ": has no track " + std::to_string(id.number)
                                           : ": has no segment item " + std::to_string(id.number));
        return false;
    }
    if (!policy.budget)
        policy.budget = &disc->Budget();
    *check = disc::CheckTrack(disc->Reader(), *track, policy);
    return true;
}

} // namespace sevrin::sources

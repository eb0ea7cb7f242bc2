#include "sevrin/SourceCheck.h"

#include "DiscImage.h"
#include "SectorCheck.h"

namespace sevrin::sources {

disc::ImageSumCheck CheckImageSum(CSourceCatalog& catalog, const std::string& path) {
    disc::CDiscImage* disc = catalog.OpenDisc(path);
    return disc ? disc->Reader().CheckImageSum() : disc::ImageSumCheck{};
}

bool CheckEntry(CSourceCatalog& catalog, const ConversionEntry& entry, disc::RetryPolicy policy,
                disc::TrackCheck* check, std::string& error) {
    error.clear();
    // A segment item is checked as the run of the first track it covers.
    const std::optional<EntryOnDisc> found =
        entry.IsOnDisc() ? catalog.Resolve(entry.id, error) : std::nullopt;
    if (!found) {
        if (!entry.IsOnDisc())
            error = entry.id.source + ": not a disc image or a CD drive";
        return false;
    }
    if (!policy.budget)
        policy.budget = &found->disc->Budget();
    *check = disc::CheckTrack(found->disc->Reader(), found->run, policy);
    return true;
}

} // namespace sevrin::sources

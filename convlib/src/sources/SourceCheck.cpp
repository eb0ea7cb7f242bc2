/*
 * Checks a disc image's sums and the sectors of a single entry, using the disc that the catalog
 * holds open.
 */
#include "sevrin/SourceCheck.h"

#include "DiscImage.h"
#include "SectorCheck.h"

namespace sevrin::sources {

disc::ImageSumCheck CheckImageSum(CSourceCatalog& catalog, const std::string& path) {
    // This only looks the disc up and opens nothing: a path not yet described gives the default
    // result.
    disc::CDiscImage* disc = catalog.OpenDisc(path);
    return disc ? disc->Reader().CheckImageSum() : disc::ImageSumCheck{};
}

Result<disc::TrackCheck> CheckEntry(CSourceCatalog& catalog, const ConversionEntry& entry,
                                    disc::RetryPolicy policy) {
    if (!entry.IsOnDisc())
        return Failure{disc::DiscError::kNotDisc,
                       entry.id.source + ": not a disc image or a CD drive"};
    // A segment item is checked as the run of the first track it covers.
    const Result<EntryOnDisc> found = catalog.Resolve(entry.id);
    if (!found)
        return found.Error();
    // Without a budget from the caller, checks of one disc draw on that disc's own.
    if (!policy.budget)
        policy.budget = &found->disc->Budget();
    return disc::CheckTrack(found->disc->Reader(), found->run, policy);
}

} // namespace sevrin::sources

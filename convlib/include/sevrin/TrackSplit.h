#pragma once
// A track's system stream cut at its entry points, one file a chapter,
// through the same walk as the whole track: the parts, one after the
// other, are the track's .mpg byte for byte, and each begins with a pack.
#include <cstdint>
#include <string>
#include <vector>

#include "sevrin/SourceConversion.h"

namespace sevrin::sources {

// The sector ranges of the parts, counted from the track's first sector:
// part k runs from entry k to entry k + 1, the first from the track's start
// (a mastering tool puts only empty sectors before the first entry), the
// last to its end. Entries out of the track, or repeated, are left out.
struct SplitPart {
    std::int64_t first = 0;
    std::int64_t end = 0; // one past the last sector
};
std::vector<SplitPart> SplitParts(std::int64_t trackSectors, std::vector<std::int64_t> entries);

// Writes each part's system stream to SplitPartName(base, k); stops at the
// first part that fails or is cancelled (CancelConversion). The result, error code and report as
// ConvertTrack's for the part that ran last; `written` gets the name of
// each part that succeeded.
int SplitTrack(disc::CDiscReader& reader, const disc::DiscTrack& track,
               const std::vector<std::int64_t>& entrySectors, const std::string& base,
               void* progressWindow, const disc::RetryPolicy& retry, TrackReport* report,
               std::vector<std::string>* written);

} // namespace sevrin::sources

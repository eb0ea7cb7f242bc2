#pragma once
// What a front end shows of a track's conversion: play times and where
// sectors were passed over.
#include <cstdint>
#include <string>
#include <vector>

#include "sevrin/DiscTypes.h"
#include "sevrin/SourceCatalog.h"
#include "sevrin/SourceConversion.h"

namespace sevrin::sources {

// "M:SS.hh", the play time of that many sectors at 75 a second (hundredths
// cut, not rounded).
std::string FormatDuration(std::int64_t sectors);

// The ranges of the sectors, in disc order.
std::vector<PassedRange> PassedRanges(const std::vector<disc::PassedSector>& passed);

} // namespace sevrin::sources

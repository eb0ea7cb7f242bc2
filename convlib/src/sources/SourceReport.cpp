/*
 * Turns sector counts into readable times and loose lists of passed sectors into compact ranges;
 * the two functions share no state.
 */
#include "sevrin/SourceReport.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>

#include "sevrin/CdSector.h"

namespace sevrin::sources {

// Multiplying before dividing keeps the fraction of a second: 6105 hundredths give "1:01.05". A
// negative count reads as zero, and minutes run past 59.
std::string FormatDuration(std::int64_t sectors) {
    const std::int64_t hundredths = std::max<std::int64_t>(0, sectors) * 100 / kSectorsPerSecond;
    char text[32];
    std::snprintf(text, sizeof text, "%" PRId64 ":%02d.%02d", hundredths / 6000,
                  int(hundredths / 100 % 60), int(hundredths % 100));
    return text;
}

std::vector<PassedRange> PassedRanges(const std::vector<disc::PassedSector>& passed) {
    // Only neighbours are merged below, so the order matters: sectors 4, 5, 5 and 7 of one track
    // become 4 to 5 and 7 to 7.
    std::vector<disc::PassedSector> sorted = passed;
    std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
        return a.track != b.track ? a.track < b.track : a.sectorInTrack < b.sectorInTrack;
    });
    std::vector<PassedRange> ranges;
    for (const disc::PassedSector& sector : sorted) {
        if (!ranges.empty()) {
            PassedRange& last = ranges.back();
            if (last.track == sector.track && last.lastInTrack + 1 == sector.sectorInTrack) {
                last.lastInTrack = sector.sectorInTrack;
                last.lastLsn = sector.lsn;
                continue;
            }
            // A sector listed twice must not open a second range.
            if (last.track == sector.track && last.lastInTrack == sector.sectorInTrack)
                continue;
        }
        ranges.push_back(
            {sector.track, sector.sectorInTrack, sector.sectorInTrack, sector.lsn, sector.lsn});
    }
    return ranges;
}

} // namespace sevrin::sources

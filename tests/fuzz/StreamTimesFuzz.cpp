// Arbitrary bytes as a track and as a DAT file: entry point times, play
// times and the chapter file from whatever sectors they hold, and the parts
// of a split. No crash, no read outside the bytes, and what comes back
// stays within the track.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "TestSources.h"
#include "sevrin/StreamTimes.h"
#include "sevrin/TrackChapters.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::uint8_t> bytes(data, data + size);
    // Entry sectors from the first bytes, some out of the track.
    std::vector<std::int64_t> sectors;
    for (std::size_t i = 0; i < std::min<std::size_t>(size, 8); ++i)
        sectors.push_back(std::int64_t(data[i]) - 8);
    for (bool riff : {false, true}) {
        sevtest::MemorySource source(bytes, riff);
        const std::int64_t count = std::int64_t(size / 2352);
        const auto times = sevrin::EntryTimes(source, sectors);
        for (const sevrin::EntryTime& entry : times)
            if (entry.pictureSector < entry.sector || entry.pictureSector > count ||
                entry.ticks < 0)
                std::abort();
        const auto play = sevrin::StreamPlayTime(source);
        if (play && (play->Ticks() < 0 || play->Ticks() >= (std::int64_t(1) << 33)))
            std::abort();
        (void)sevrin::ChapterMetadata(times, play);
    }
    const std::int64_t trackSectors = 1 + std::int64_t(size % 1000);
    const auto parts = sevrin::sources::SplitParts(trackSectors, sectors);
    for (std::size_t k = 0; k < parts.size(); ++k)
        if (parts[k].first >= parts[k].end || (k > 0 && parts[k].first != parts[k - 1].end))
            std::abort();
    return 0;
}

// Arbitrary bytes as a track and as a DAT file: entry point times, play
// times and the chapter file from whatever sectors they hold, and the same
// bytes as a disc's entry table. No crash, no read outside the bytes, and
// what comes back stays within the track.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "DiscReader.h"
#include "TestSources.h"
#include "sevrin/StreamTimes.h"
#include "sevrin/TrackChapters.h"

namespace {

// The input's first 2352 bytes as every sector of a disc.
class BytesReader final : public sevrin::disc::CDiscReader {
public:
    BytesReader(const std::uint8_t* data, std::size_t size) {
        std::memcpy(sector_, data, std::min(size, sizeof sector_));
    }
    bool ReadRaw(int, int count, std::uint8_t* out) override {
        for (int i = 0; i < count; ++i)
            std::memcpy(out + std::size_t(i) * sizeof sector_, sector_, sizeof sector_);
        return true;
    }

private:
    std::uint8_t sector_[2352] = {};
};

} // namespace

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
            if (entry.packSector < entry.sector || entry.packSector > count || entry.ticks < 0)
                std::abort();
        const auto play = sevrin::StreamPlayTime(source);
        if (play && (play->Ticks() < 0 || play->Ticks() >= (std::int64_t(1) << 33)))
            std::abort();
        (void)sevrin::ChapterMetadata(times, play);
    }
    BytesReader reader(data, size);
    sevrin::disc::DiscTrack track;
    track.number = 2;
    track.firstLsn = 150;
    track.lastLsn = 150 + int(size % 1000);
    for (std::int64_t sector : sevrin::sources::EntryPointsOf(reader, track))
        if (sector < 0 || sector >= track.Sectors())
            std::abort();
    const auto parts = sevrin::sources::SplitParts(track.Sectors(), sectors);
    for (std::size_t k = 0; k < parts.size(); ++k)
        if (parts[k].first >= parts[k].end || (k > 0 && parts[k].first != parts[k - 1].end))
            std::abort();
    return 0;
}

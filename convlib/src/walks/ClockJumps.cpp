#include "ClockJumps.h"

#include "FilmClock.h"

namespace sevrin {

namespace {

// The places read across a track: with its head and tail, a few hundred
// sectors in all, so that a 74-minute disc is looked at every two minutes
// or so.
constexpr std::int64_t kSamples = 32;
constexpr std::int64_t kSampleSectors = 4;
// Past the first and last stamps' windows, read already.
constexpr std::int64_t kReadAround = 4 * kSectorsPerSecond;
// How much slower than its mux rate a stream may fill its packs: a Video
// CD's constant rate fills them all (the encoder's bursts lie within the
// new clock's second), a Super Video CD's variable one (a dark scene)
// may use a tenth of them.
constexpr std::int64_t kConstantRateSlack = 5; // in 4: a quarter more
constexpr std::int64_t kVariableRateSlack = 64;
constexpr std::int64_t kSlackUnit = 4;

} // namespace

void SampleClocks(CTrackSectors& reader, std::int64_t from, std::int64_t to) {
    const std::int64_t first = from + kReadAround;
    const std::int64_t span = to - kReadAround - first;
    if (span < kSamples * kSampleSectors)
        return;
    for (std::int64_t k = 0; k < kSamples; ++k)
        reader.Sample(first + span * k / kSamples, kSampleSectors);
}

bool ClockRunsOn(const std::map<std::int64_t, PackClock>& clocks, std::int64_t from,
                 std::int64_t to) {
    const PackClock* before = nullptr;
    std::int64_t beforeAt = 0;
    for (auto at = clocks.lower_bound(from); at != clocks.end() && at->first <= to; ++at) {
        const PackClock& clock = at->second;
        if (before && before->ticksPerSector > 0) {
            const std::int64_t sectors = at->first - beforeAt;
            const std::int64_t least = sectors * before->ticksPerSector;
            const std::int64_t slack = before->mpeg2 ? kVariableRateSlack : kConstantRateSlack;
            const std::int64_t most = least * slack / kSlackUnit;
            const std::int64_t rise = film::StampDifference(clock.scr, before->scr);
            if (rise < least - film::CFilmClock::kNewClockTicks ||
                rise > most + film::CFilmClock::kNewClockTicks)
                return false;
        }
        before = &clock;
        beforeAt = at->first;
    }
    return true;
}

} // namespace sevrin

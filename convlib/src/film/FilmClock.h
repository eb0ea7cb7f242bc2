#pragma once
// A track's time line: the 33-bit time stamps of its packets made into one
// count that runs on across a wrap of the counter and across a new system
// clock, from the track's first presentation time.
#include <cstdint>
#include <optional>

#include "sevrin/StreamTimes.h"

namespace sevrin::film {

class CFilmClock {
public:
    // A stamp this far from where its stream was expected starts a new
    // clock: streams are interleaved much closer than that.
    static constexpr std::int64_t kNewClockTicks = kClockTicksPerSecond;

    // raw: the stamp that the film's time `at` stands for.
    void Start(std::int64_t raw, std::int64_t at);
    // The film time of a raw stamp; `expected`, the time its stream
    // expected, when it has one, and a stamp far from it is put there.
    std::int64_t Place(std::int64_t raw, std::optional<std::int64_t> expected);

private:
    std::int64_t last_ = 0;   // the latest stamp, unwrapped
    std::int64_t offset_ = 0; // film time less unwrapped stamp
};

// a - b as the nearest count of a 33-bit counter.
std::int64_t StampDifference(std::int64_t a, std::int64_t b);

} // namespace sevrin::film

/*
 * Puts 33-bit stamps that wrap round on one continuous film timeline. Start sets the first stamp's
 * place; Place then unwraps each stamp against the one before and shifts it by offset_.
 */
#include "FilmClock.h"

#include <cstdlib>

namespace sevrin::film {

namespace {
constexpr std::int64_t kStampRange = std::int64_t(1) << 33;
} // namespace

std::int64_t StampDifference(std::int64_t a, std::int64_t b) {
    std::int64_t d = (a - b) % kStampRange;
    // With a = 5 and b = 2^33 - 5 the remainder is 10 - 2^33, which becomes 10: a wrap is a small
    // step forward.
    if (d < 0)
        d += kStampRange;
    return d >= kStampRange / 2 ? d - kStampRange : d;
}

void CFilmClock::Start(std::int64_t raw, std::int64_t at) {
    last_ = raw;
    offset_ = at - raw;
}

std::int64_t CFilmClock::Place(std::int64_t raw, std::optional<std::int64_t> expected) {
    const std::int64_t unwrapped = last_ + StampDifference(raw, last_);
    last_ = unwrapped;
    const std::int64_t at = unwrapped + offset_;
    if (expected && std::llabs(at - *expected) > kNewClockTicks) {
        // The new offset carries over, so later stamps of the new clock follow on from the
        // expected time.
        offset_ += *expected - at;
        return *expected;
    }
    return at;
}

} // namespace sevrin::film

/*
 * Gives pictures and audio frames their film times from stamps or, without one, from what their
 * stream expects. Both kinds share one clock, so Start must come before the first unit, and units
 * must arrive in stream order because each result sets the next expectation.
 */
#include "FilmTimeLine.h"

#include <algorithm>

#include "sevrin/StreamTimes.h"

namespace sevrin::film {

namespace {
constexpr int kBidirectionalPicture = 3;
} // namespace

std::int64_t FrameTicks(int samples, int sampleRate) {
    // Rounds down: 1152 samples at 44100 Hz give 2351 ticks. The rate must not be zero.
    return std::int64_t(samples) * kClockTicksPerSecond / sampleRate;
}

void CFilmTimeLine::Start(std::int64_t origin, std::int64_t start) {
    start_ = start;
    clock_.Start(origin, start);
}

CFilmTimeLine::Times CFilmTimeLine::Picture(const StreamUnit& unit, std::int64_t picture) {
    VideoTiming& t = video_;
    const std::int64_t tref = unit.temporalReference;
    const bool opens = !t.started || unit.opensGroup;
    std::optional<std::int64_t> expected;
    // A new group is expected one picture after the latest shown: with maxPts 36000, pictures of
    // 3600 and temporal reference 2, that is 39600 + 7200 = 46800.
    if (t.started)
        expected = (unit.opensGroup ? t.maxPts + picture : t.groupBase) + tref * picture;
    std::int64_t pts =
        unit.stamps.hasPts ? clock_.Place(unit.stamps.pts, expected) : expected.value_or(start_);
    if (opens)
        t.groupBase = pts - tref * picture;
    std::int64_t dts = pts;
    const bool anchor = unit.pictureType != kBidirectionalPicture && unit.pictureType != 0;
    if (unit.stamps.hasPts && unit.stamps.hasDts)
        dts = pts - StampDifference(unit.stamps.pts, unit.stamps.dts);
    else if (anchor)
        dts = t.lastAnchor.value_or(pts - picture);
    if (anchor)
        t.lastAnchor = pts;
    // Decode times only increase, and no picture shows before it is decoded.
    if (t.started && dts <= t.lastDts)
        dts = t.lastDts + 1;
    pts = std::max(pts, dts);
    t.lastDts = dts;
    t.maxPts = t.started ? std::max(t.maxPts, pts) : pts;
    t.started = true;
    return {pts, dts};
}

std::int64_t CFilmTimeLine::Frame(int stream, const StreamUnit& unit, std::int64_t length) {
    AudioTiming& t = audio_[std::size_t(stream)];
    std::int64_t pts =
        unit.stamps.hasPts ? clock_.Place(unit.stamps.pts, t.next) : t.next.value_or(start_);
    if (t.started && pts <= t.lastDts)
        pts = t.lastDts + 1;
    t.lastDts = pts;
    t.started = true;
    t.next = pts + length;
    return pts;
}

} // namespace sevrin::film

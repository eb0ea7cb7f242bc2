#include "Progress.h"

#include <limits>

#include "FileStream.h"
#include "platform/Messages.h"

namespace sevrin {

namespace {

constexpr int kFullPercentage = 100;

} // namespace

std::uint8_t PercentageOf(std::int64_t position, std::int64_t end) {
    // Without a size (query failed or empty source) there is nothing left.
    if (end <= 0)
        return kFullPercentage;
    double percent = double(position) / double(end) * kFullPercentage + 0.5;
    if (!(percent > 0))
        return 0;
    if (percent >= kFullPercentage)
        return kFullPercentage;
    return std::uint8_t(percent);
}

namespace {
// Halfway between low and high (low <= high) without overflow.
std::int64_t Middle(std::int64_t low, std::int64_t high) {
    return low + std::int64_t((std::uint64_t(high) - std::uint64_t(low)) / 2);
}
} // namespace

PercentageSpan PercentageSpanOf(std::int64_t position, std::int64_t end) {
    PercentageSpan span;
    span.end = end;
    span.percent = PercentageOf(position, end);
    // The first position of the span: the lowest whose percentage is ours.
    std::int64_t low = std::numeric_limits<std::int64_t>::min();
    std::int64_t high = position;
    if (PercentageOf(low, end) == span.percent)
        high = low;
    while (std::uint64_t(high) - std::uint64_t(low) > 1) {
        const std::int64_t middle = Middle(low, high);
        (PercentageOf(middle, end) == span.percent ? high : low) = middle;
    }
    span.from = high;
    // The first position after it: the lowest whose percentage is above.
    low = position;
    high = std::numeric_limits<std::int64_t>::max();
    if (PercentageOf(high, end) == span.percent) {
        span.to = high;
        return span;
    }
    while (std::uint64_t(high) - std::uint64_t(low) > 1) {
        const std::int64_t middle = Middle(low, high);
        (PercentageOf(middle, end) == span.percent ? low : high) = middle;
    }
    span.to = high;
    return span;
}

void ProgressStep(const CFileStream& reader, CallContext& call) {
    // One span at a time: a walk computes its percentage about a hundred
    // times instead of at every sector. A cache of a pure function of the
    // position, not state of a call.
    thread_local PercentageSpan span;
    const std::int64_t position = reader.GetFilePosition();
    const std::int64_t end = reader.GetEnd();
    if (!span.Holds(position, end))
        span = PercentageSpanOf(position, end);
    if (call.progress)
        call.progress->Step(span.percent);
    platform::DrainMessageQueue();
}

} // namespace sevrin

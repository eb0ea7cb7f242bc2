#include "LibraryState.h"

#include <atomic>
#include <limits>

#include "FileStream.h"
#include "sevrin/Sevrin.h"

namespace sevrin {

namespace {

constexpr std::uint16_t kErrorAtLoad = 1;
constexpr int kFullPercentage = 100;

std::uint16_t gLastError = kErrorAtLoad;

// Set from a signal handler or a window procedure, polled by the walk: it
// must be lock-free to be safe in a handler.
std::atomic<int> gCancel{0};
static_assert(std::atomic<int>::is_always_lock_free);

std::uint8_t gLastPercentage = 0;

bool gKeptSectorFound = false;

const platform::MessageId gProgressMessage = platform::RegisterWindowMessage(IDM_CONVERT_PERCENT);

} // namespace

std::uint16_t LastError() {
    return gLastError;
}

void SetError(std::uint16_t code) {
    gLastError = code;
}

std::uint16_t TakeError() {
    std::uint16_t code = gLastError;
    gLastError = 0;
    return code;
}

void ClearKeptSectorFound() {
    gKeptSectorFound = false;
}

void NoteKeptSector() {
    gKeptSectorFound = true;
}

bool KeptSectorFound() {
    return gKeptSectorFound;
}

void RequestCancel() {
    gCancel.store(1, std::memory_order_relaxed);
}

bool CancelRequested() {
    return gCancel.load(std::memory_order_relaxed) != 0;
}

void ClearCancel() {
    gCancel.store(0, std::memory_order_relaxed);
}

platform::MessageId ProgressMessageId() {
    return gProgressMessage;
}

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

void ProgressStep(const CFileStream& reader, void* progressWindow) {
    // One span at a time: a walk computes its percentage about a hundred
    // times instead of at every sector.
    static PercentageSpan span;
    const std::int64_t position = reader.GetFilePosition();
    const std::int64_t end = reader.GetEnd();
    if (!span.Holds(position, end))
        span = PercentageSpanOf(position, end);
    const std::uint8_t percent = span.percent;
    if (percent != gLastPercentage) {
        gLastPercentage = percent;
        platform::SendMessage(progressWindow, gProgressMessage, percent, 0);
    }
    platform::DrainMessageQueue();
}

} // namespace sevrin

#include "LibraryState.h"

#include <atomic>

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

void RequestCancel() {
    gCancel.store(1, std::memory_order_relaxed);
}

bool CancelRequested() {
    return gCancel.load(std::memory_order_relaxed) != 0;
}

void ClearCancel() {
    gCancel.store(0, std::memory_order_relaxed);
}

std::uint8_t LastReportedPercentage() {
    return gLastPercentage;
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

void ProgressStep(const CFileStream& reader, void* progressWindow) {
    std::uint8_t percent = PercentageOf(reader.GetFilePosition(), reader.GetEnd());
    if (percent != gLastPercentage) {
        gLastPercentage = percent;
        platform::SendMessage(progressWindow, gProgressMessage, percent, 0);
    }
    platform::DrainMessageQueue();
}

} // namespace sevrin

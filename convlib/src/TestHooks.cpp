#include "TestHooks.h"

#include <atomic>

namespace sevrin::testhooks {

namespace {
std::atomic<bool> gAllocationFails{false};
std::atomic<std::int64_t> gReadFailureOffset{-1};
std::atomic<int> gReadFailuresLeft{-1};
} // namespace

void SetAllocationFailure(bool fail) {
    gAllocationFails.store(fail, std::memory_order_relaxed);
}

bool AllocationFails() {
    return gAllocationFails.load(std::memory_order_relaxed);
}

void SetReadFailureOffset(std::int64_t offset, int times) {
    gReadFailuresLeft.store(times, std::memory_order_relaxed);
    gReadFailureOffset.store(offset, std::memory_order_relaxed);
}

bool ReadFails(std::int64_t offset, std::int64_t count) {
    std::int64_t at = gReadFailureOffset.load(std::memory_order_relaxed);
    if (at < 0 || offset + count <= at)
        return false;
    int left = gReadFailuresLeft.load(std::memory_order_relaxed);
    if (left == 0)
        return false;
    if (left > 0)
        gReadFailuresLeft.store(left - 1, std::memory_order_relaxed);
    return true;
}

} // namespace sevrin::testhooks

#include "TestHooks.h"

#include <atomic>

namespace sevrin::testhooks {

namespace {
std::atomic<bool> gAllocationFails{false};
std::atomic<std::int64_t> gReadFailureOffset{-1};
} // namespace

void SetAllocationFailure(bool fail) {
    gAllocationFails.store(fail, std::memory_order_relaxed);
}

bool AllocationFails() {
    return gAllocationFails.load(std::memory_order_relaxed);
}

void SetReadFailureOffset(std::int64_t offset) {
    gReadFailureOffset.store(offset, std::memory_order_relaxed);
}

bool ReadFails(std::int64_t offset, std::int64_t count) {
    std::int64_t at = gReadFailureOffset.load(std::memory_order_relaxed);
    return at >= 0 && offset + count > at;
}

} // namespace sevrin::testhooks

#include "ReadLock.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace sevrin::disc {

namespace {

// About 100 microseconds of pauses: longer than another thread's read of
// half a megabyte from the page cache, far shorter than a drive's read.
constexpr int kSpins = 4096;

void Relax() {
#if defined(__x86_64__)
    _mm_pause();
#endif
}

} // namespace

void CReadLock::Lock() {
    for (int spin = 0; spin < kSpins; ++spin) {
        int free = kFree;
        if (state_.load(std::memory_order_relaxed) == kFree &&
            state_.compare_exchange_weak(free, kHeld, std::memory_order_acquire))
            return;
        Relax();
    }
    // Held with sleepers from now on, until one who takes it finds it free.
    int was = state_.exchange(kHeldWithSleepers, std::memory_order_acquire);
    while (was != kFree) {
        state_.wait(kHeldWithSleepers, std::memory_order_relaxed);
        was = state_.exchange(kHeldWithSleepers, std::memory_order_acquire);
    }
}

void CReadLock::Unlock() {
    if (state_.exchange(kFree, std::memory_order_release) == kHeldWithSleepers)
        state_.notify_one();
}

} // namespace sevrin::disc

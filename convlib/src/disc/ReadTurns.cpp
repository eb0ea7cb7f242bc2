#include "ReadTurns.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace sevrin::disc {

namespace {

// About 100 microseconds of pauses: longer than another thread's turn of
// reading from the page cache, far shorter than a drive's read.
constexpr int kSpins = 4096;

void Relax() {
#if defined(__x86_64__)
    _mm_pause();
#endif
}

} // namespace

void CReadTurns::WaitFor(std::uint32_t turn) {
    std::uint32_t now = now_.load(std::memory_order_acquire);
    for (int spin = 0; spin < kSpins && now != turn; ++spin) {
        Relax();
        now = now_.load(std::memory_order_acquire);
    }
    while (now != turn) {
        now_.wait(now, std::memory_order_acquire);
        now = now_.load(std::memory_order_acquire);
    }
}

void CReadTurns::Pass(std::uint32_t turn) {
    now_.store(turn + 1, std::memory_order_release);
    now_.notify_all();
}

} // namespace sevrin::disc

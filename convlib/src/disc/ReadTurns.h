#pragma once
// Turns taken by threads that read one source in order: turn n+1 begins
// when turn n is passed on. A turn of reading from the page cache lasts
// microseconds, so a thread waiting for its turn spins a while before it
// sleeps (a futex wait on the turn's number, no lock).
#include <atomic>
#include <cstdint>

namespace sevrin::disc {

class CReadTurns {
public:
    // Returns once turn `turn` has begun: every earlier turn was passed on,
    // and what their threads did in them is seen by this one.
    void WaitFor(std::uint32_t turn);
    // Ends turn `turn` (the caller's own) and begins the next.
    void Pass(std::uint32_t turn);

private:
    alignas(64) std::atomic<std::uint32_t> now_{0};
};

} // namespace sevrin::disc

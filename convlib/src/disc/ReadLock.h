#pragma once
// The right to read a source, for threads that read it in order one piece
// at a time and each work on what they read while another reads. A piece
// read from the page cache takes microseconds, so a thread that wants the
// right spins a while (looking, not grabbing, so as to leave the holder's
// cache line alone) before it sleeps on a futex; whoever asks first when
// it is free reads next, so a thread kept from running by a busy machine
// holds nobody up.
#include <atomic>

namespace sevrin::disc {

class CReadLock {
public:
    void Lock();
    void Unlock();

private:
    enum State : int { kFree, kHeld, kHeldWithSleepers };
    std::atomic<int> state_{kFree};
};

} // namespace sevrin::disc

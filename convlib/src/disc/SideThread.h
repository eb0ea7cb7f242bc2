#pragma once
// One function run on a thread of its own beside the caller, joined when
// the object goes. It starts on another processor than the caller's: the
// kernel puts a new thread on its parent's, where the two would share one
// processor for milliseconds before either is moved.
#include <functional>

#include <pthread.h>

namespace sevrin::disc {

class CSideThread {
public:
    // Runs work on a new thread; Started() is false when none could be had
    // (work is then not run).
    explicit CSideThread(std::function<void()> work);
    ~CSideThread();
    CSideThread(const CSideThread&) = delete;
    CSideThread& operator=(const CSideThread&) = delete;

    bool Started() const { return started_; }
    // True when the calling thread may run on more than one processor: a
    // thread beside it then need not share its processor.
    static bool OtherProcessorAllowed();
    // Waits for work to end.
    void Join();

private:
    static void* Run(void* self);

    std::function<void()> work_;
    pthread_t thread_{};
    bool started_ = false;
    bool joined_ = false;
    bool hasCallersSet_ = false;
    cpu_set_t callersSet_{};
};

} // namespace sevrin::disc

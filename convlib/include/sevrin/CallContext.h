#pragma once
// One conversion call's state, which the caller makes and the walks take:
// where the call reports its progress, what stops it, and how it failed.
// Nothing of a call lives in the process; the four exports keep theirs
// (error code, cancel flag, progress window) in the facade alone.
//
//   sevrin::CCancelToken cancel;              // Request() from a handler
//   MyProgress progress;                      // a CProgressSink
//   sevrin::CallContext call{&progress, &cancel};
//   int ok = sevrin::ConvertSystemStream(source, "/out/a.mpg", call);
//   if (!ok) report(call.error, call.fileFailure);
#include <atomic>
#include <cstdint>
#include <optional>

#include "platform/Files.h"

namespace sevrin {

// Where a call reports the share of its source read. A sink outlives the
// calls it serves: it is told a percentage only when it differs from the
// last one it was told, by this call or an earlier one.
class CProgressSink {
public:
    virtual ~CProgressSink() = default;
    void Step(std::uint8_t percent) {
        if (percent == last_)
            return;
        last_ = percent;
        Report(percent);
    }

protected:
    // 0 to 100.
    virtual void Report(std::uint8_t percent) = 0;

private:
    std::uint8_t last_ = 0;
};

// A request to stop the running call at its next sector; with none
// running, the next call stops at its first. Each call ends the request it
// saw. Lock-free: safe in a signal handler and from another thread.
class CCancelToken {
public:
    void Request() {
        requests_.fetch_add(1, std::memory_order_relaxed);
        requested_.store(true, std::memory_order_relaxed);
    }
    bool Requested() const { return requested_.load(std::memory_order_relaxed); }
    void Clear() { requested_.store(false, std::memory_order_relaxed); }
    // How many requests it has had: one came between two reads of it when
    // they differ, even after the call it stopped ended it.
    unsigned Requests() const { return requests_.load(std::memory_order_relaxed); }

private:
    std::atomic<bool> requested_{false};
    std::atomic<unsigned> requests_{0};
    static_assert(std::atomic<bool>::is_always_lock_free);
    static_assert(std::atomic<unsigned>::is_always_lock_free);
};

struct CallContext {
    // None: the call reports nothing, and cannot be cancelled.
    explicit CallContext(CProgressSink* sink = nullptr, CCancelToken* token = nullptr)
        : progress(sink), cancel(token) {}
    CProgressSink* progress;
    CCancelToken* cancel;

    // What the call left: its error code (MPEGERR_..., 0 while none), and
    // for a failure of a file operation, which one and why.
    std::uint16_t error = 0;
    platform::FileFailure fileFailure;

    // Whether the walk met a kept sector: a call that wrote no elementary
    // stream found MPEG sectors without the stream chosen, not nothing.
    bool keptSectorFound = false;

    // The file the call reads, which no output may be.
    std::optional<platform::FileId> source;

    void Fail(std::uint16_t code) { error = code; }
    bool Failed() const { return error != 0; }
    bool CancelRequested() const { return cancel && cancel->Requested(); }
    unsigned CancelRequests() const { return cancel ? cancel->Requests() : 0; }
    // 1 when no error was set, else 0: the exports' result.
    int Result() const { return error == 0 ? 1 : 0; }
};

} // namespace sevrin

#pragma once
#include <memory>
// The thread's message pump for the Qt program: draining the queue
// processes Qt's pending events, so the window repaints and its buttons
// answer in the middle of a conversion.

namespace dialogs {

struct PumpState;

// Installs the pump for the calling thread; the guard's end removes it.
class QtMessagePump {
public:
    QtMessagePump();
    ~QtMessagePump();
    QtMessagePump(const QtMessagePump&) = delete;
    QtMessagePump& operator=(const QtMessagePump&) = delete;

private:
    std::unique_ptr<PumpState> state_;
};

} // namespace dialogs

#pragma once
// The thread's message pump for the Qt program: draining the queue
// processes Qt's pending events, so the window repaints and its buttons
// answer in the middle of a conversion.

namespace dialogs {

// Installs the pump for the calling thread; the guard's end removes it.
class QtMessagePump {
public:
    QtMessagePump();
    ~QtMessagePump();
    QtMessagePump(const QtMessagePump&) = delete;
    QtMessagePump& operator=(const QtMessagePump&) = delete;
};

} // namespace dialogs

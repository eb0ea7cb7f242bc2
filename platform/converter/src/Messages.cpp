/*
 * Numbers message names for the whole process, delivers messages by calling a window's handler
 * directly, and lets each thread install a callback that DrainMessageQueue runs. SendMessage
 * returns only after the handler has finished, with its result.
 */
#include "platform/Messages.h"

#include <map>
#include <mutex>
#include <string>

namespace platform {

namespace {

struct Registry {
    std::mutex lock;
    std::map<std::string, MessageId, std::less<>> ids;
    MessageId next = kFirstRegisteredMessage;
};

Registry& TheRegistry() {
    static Registry registry;
    return registry;
}

struct Pump {
    MessagePump pump = nullptr;
    void* context = nullptr;
};

thread_local Pump tPump;

} // namespace

MessageId RegisterWindowMessage(std::string_view name) {
    if (name.empty())
        return 0;
    Registry& r = TheRegistry();
    std::lock_guard guard(r.lock);
    // The same name gets the same id again; case matters.
    auto it = r.ids.find(name);
    if (it != r.ids.end())
        return it->second;
    MessageId id = r.next++;
    r.ids.emplace(std::string(name), id);
    return id;
}

Window::~Window() = default;

std::intptr_t SendMessage(void* window, MessageId message, std::uintptr_t wParam,
                          std::intptr_t lParam) {
    if (!window)
        return 0;
    // The pointer must have been a Window* when it became void*, as the cast adjusts nothing.
    return static_cast<Window*>(window)->OnMessage(message, wParam, lParam);
}

void InstallMessagePump(MessagePump pump, void* context) {
    tPump.pump = pump;
    tPump.context = context;
}

void DrainMessageQueue() {
    // A thread without a pump of its own does nothing here.
    if (tPump.pump)
        tPump.pump(tPump.context);
}

} // namespace platform

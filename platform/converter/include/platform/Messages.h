#pragma once
// Window messages: a process-wide registry of message names, window handles
// that receive messages synchronously, and the thread's message pump.
#include <cstdint>
#include <string_view>

#include "platform/Export.h"

namespace platform {

using MessageId = std::uint32_t;

// The first id handed out for a registered name.
inline constexpr MessageId kFirstRegisteredMessage = 0xC000;

// The same name gives the same id in every module of the process; 0 for an
// empty name.
PLATFORM_API MessageId RegisterWindowMessage(std::string_view name);

// Something that receives messages. Its handle is what crosses module
// boundaries as an opaque pointer.
class PLATFORM_API Window {
public:
    virtual ~Window();
    virtual std::intptr_t OnMessage(MessageId message, std::uintptr_t wParam,
                                    std::intptr_t lParam) = 0;
    void* Handle() { return this; }
};

// Delivers the message to the window's handler on the caller's thread and
// returns its answer; a null handle receives nothing and answers 0.
PLATFORM_API std::intptr_t SendMessage(void* window, MessageId message, std::uintptr_t wParam,
                                       std::intptr_t lParam);

// The thread's pump: a GUI installs one that processes its pending events;
// a command-line host installs none, and draining then costs a test.
using MessagePump = void (*)(void* context);
PLATFORM_API void InstallMessagePump(MessagePump pump, void* context);
PLATFORM_API void DrainMessageQueue();

} // namespace platform

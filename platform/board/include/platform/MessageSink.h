#pragma once
// Message boxes of a library that has no window of its own. A host installs
// a sink to show or record them; by default they go to standard error.
#include <string>

#include "platform/Export.h"

namespace platform {

// Icon and button flags, as a message box takes them.
enum MessageBoxFlags : unsigned {
    kMbOk = 0x00000000,
    kMbIconInformation = 0x00000040,
    kMbIconExclamation = 0x00000030,
    kMbIconStop = 0x00000010,
    kMbSetForeground = 0x00010000,
};

inline constexpr int kIdOk = 1;

struct MessageBoxRequest {
    std::string title;
    std::string text;
    unsigned flags;
};

using MessageSink = int (*)(void* context, const MessageBoxRequest& request);

// A null sink restores the default.
PLATFORM_API void SetMessageSink(MessageSink sink, void* context);
// Shows the message through the sink and returns its answer (kIdOk).
PLATFORM_API int ShowMessageBox(const std::string& title, const std::string& text, unsigned flags);

} // namespace platform

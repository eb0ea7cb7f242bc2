/*
 * Passes message boxes to one process-wide sink, which starts as a line on standard error that
 * leaves the flags out.
 */
#include "platform/MessageSink.h"

#include <cstdio>

namespace platform {

namespace {

int ToStandardError(void*, const MessageBoxRequest& request) {
    std::fprintf(stderr, "[%s] %s\n", request.title.c_str(), request.text.c_str());
    return kIdOk;
}

MessageSink gSink = ToStandardError;
void* gContext = nullptr;

} // namespace

void SetMessageSink(MessageSink sink, void* context) {
    gSink = sink ? sink : ToStandardError;
    // The default sink ignores its context, so a stale pointer is not kept.
    gContext = sink ? context : nullptr;
}

int ShowMessageBox(const std::string& title, const std::string& text, unsigned flags) {
    return gSink(gContext, MessageBoxRequest{title, text, flags});
}

} // namespace platform

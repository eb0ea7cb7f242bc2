#pragma once
// The program's one sink for the library's message boxes. Each message is
// one line, MSG "title" "text": in the trace when a trace is on, so that it
// stands among the accesses that led to it; otherwise on standard output
// with --diag and on standard error without. With --diag on a terminal
// each waits for Enter, the way a message box waits to be closed.
#include <cstdio>

#include "platform/MessageSink.h"

namespace boardsim {
class Trace;
}

namespace halvard_tool {

class MessageOutput {
public:
    MessageOutput(std::FILE* out, std::FILE* err) : out_(out), err_(err) {}
    ~MessageOutput();
    MessageOutput(const MessageOutput&) = delete;
    MessageOutput& operator=(const MessageOutput&) = delete;

    // Makes this the library's message sink.
    void Install();
    void TraceInto(boardsim::Trace* trace) { trace_ = trace; }
    void SetDiag(bool diag);

private:
    static int Show(void* context, const platform::MessageBoxRequest& request);

    std::FILE* out_;
    std::FILE* err_;
    boardsim::Trace* trace_ = nullptr;
    bool diag_ = false;
    bool wait_ = false;
    bool installed_ = false;
};

} // namespace halvard_tool

#include "Messages.h"

#include <string>
#include <unistd.h>

#include "boardsim/Trace.h"

namespace halvard_tool {

MessageOutput::~MessageOutput() {
    if (installed_)
        platform::SetMessageSink(nullptr, nullptr);
}

void MessageOutput::Install() {
    platform::SetMessageSink(Show, this);
    installed_ = true;
}

void MessageOutput::SetDiag(bool diag) {
    diag_ = diag;
    wait_ = diag && ::isatty(STDIN_FILENO) == 1;
}

int MessageOutput::Show(void* context, const platform::MessageBoxRequest& request) {
    auto* self = static_cast<MessageOutput*>(context);
    const std::string line = "MSG \"" + request.title + "\" \"" + request.text + "\"";
    if (self->trace_) {
        self->trace_->Add(boardsim::Trace::Kind::kOther, line);
    } else {
        std::FILE* to = self->diag_ ? self->out_ : self->err_;
        std::fprintf(to, "%s\n", line.c_str());
        std::fflush(to);
    }
    if (self->wait_) {
        std::fprintf(self->err_, "-- press Enter --");
        std::fflush(self->err_);
        int ch;
        while ((ch = std::fgetc(stdin)) != EOF && ch != '\n') {
        }
    }
    return platform::kIdOk;
}

} // namespace halvard_tool

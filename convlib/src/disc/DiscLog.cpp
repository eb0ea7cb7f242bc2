#include "DiscLog.h"

namespace sevrin::disc {

namespace {

// The innermost capture; the library runs on one thread.
CCdioLogCapture* g_current = nullptr;
std::vector<std::string>* g_messages = nullptr;

void Keep(cdio_log_level_t level, const char message[]) {
    if (g_messages && level >= CDIO_LOG_INFO && message)
        g_messages->emplace_back(message);
}

} // namespace

CCdioLogCapture::CCdioLogCapture()
    : outer_(g_current), previousHandler_(cdio_log_set_handler(Keep)),
      previousLevel_(cdio_loglevel_default) {
    // libcdio hands the handler only what reaches the default level.
    cdio_loglevel_default = CDIO_LOG_INFO;
    g_current = this;
    g_messages = &messages_;
}

CCdioLogCapture::~CCdioLogCapture() {
    g_current = outer_;
    g_messages = outer_ ? &outer_->messages_ : nullptr;
    cdio_log_set_handler(previousHandler_);
    cdio_loglevel_default = previousLevel_;
}

std::string CCdioLogCapture::Text() const {
    std::string text;
    for (const auto& message : messages_) {
        if (!text.empty())
            text += "; ";
        text += message;
    }
    return text;
}

} // namespace sevrin::disc

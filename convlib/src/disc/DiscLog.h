#pragma once
// libcdio reports problems through a process-wide log handler that prints
// to standard error; while one of these lives, its messages are kept here
// instead, so that an error text can say what libcdio found.
#include <string>
#include <vector>

#include <cdio/logging.h>

namespace sevrin::disc {

class CCdioLogCapture {
public:
    CCdioLogCapture();
    ~CCdioLogCapture();
    CCdioLogCapture(const CCdioLogCapture&) = delete;
    CCdioLogCapture& operator=(const CCdioLogCapture&) = delete;
    // What libcdio logged since construction (notes, warnings, errors),
    // joined by "; ".
    std::string Text() const;

private:
    std::vector<std::string> messages_;
    CCdioLogCapture* outer_;
    cdio_log_handler_t previousHandler_;
    cdio_log_level_t previousLevel_;
};

} // namespace sevrin::disc

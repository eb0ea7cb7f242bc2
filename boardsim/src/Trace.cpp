#include "boardsim/Trace.h"

#include <cstdio>

namespace boardsim {

std::string Trace::Hex8(std::uint32_t v) {
    char text[9];
    std::snprintf(text, sizeof text, "%08X", v);
    return text;
}

std::string Trace::Hex2(std::uint32_t v) {
    char text[3];
    std::snprintf(text, sizeof text, "%02X", v & 0xFF);
    return text;
}

void Trace::SetObserver(std::function<void(const std::string&)> observer, TraceView view) {
    observer_ = std::move(observer);
    observerView_ = view;
}

bool Trace::Shown(Kind kind, TraceView view) {
    switch (kind) {
    case Kind::kControllerAccess:
    case Kind::kTiming:
        return view == TraceView::kBus;
    case Kind::kI2c:
        return view == TraceView::kI2c;
    default:
        return true;
    }
}

void Trace::Notify(const Entry& entry) {
    if (observer_ && Shown(entry.kind, observerView_))
        observer_(entry.line);
}

void Trace::Add(Kind kind, std::string line) {
    Entry entry{kind, std::move(line)};
    Notify(entry);
    if (recording_)
        entries_.push_back(std::move(entry));
}

void Trace::BeginI2c(const std::string& text) {
    if (I2cOpen())
        EndI2c();
    openText_ = "I2C " + text;
    if (recording_) {
        openI2c_ = long(entries_.size());
        entries_.push_back(Entry{Kind::kI2c, openText_});
    } else {
        openI2c_ = 0;
    }
}

void Trace::AppendI2c(const std::string& text) {
    if (!I2cOpen())
        return;
    openText_ += " " + text;
    if (recording_ && std::size_t(openI2c_) < entries_.size())
        entries_[std::size_t(openI2c_)].line = openText_;
}

void Trace::EndI2c() {
    if (!I2cOpen())
        return;
    Notify(Entry{Kind::kI2c, openText_});
    openI2c_ = -1;
    openText_.clear();
}

std::vector<std::string> Trace::Lines(TraceView view) const {
    std::vector<std::string> lines;
    for (const Entry& e : entries_) {
        if (Shown(e.kind, view))
            lines.push_back(e.line);
    }
    return lines;
}

void Trace::Clear() {
    entries_.clear();
    openI2c_ = -1;
    openText_.clear();
}

} // namespace boardsim

#pragma once
// A walk's progress: the percentage of its source read, reported to the
// call's sink.
#include <cstdint>

#include "sevrin/CallContext.h"

namespace sevrin {

class CFileStream;

// The top of every pass of a sector walk: reports the percentage read to
// the call's sink, then runs the thread's message pump.
void ProgressStep(const CFileStream& reader, CallContext& call);

// The percentage of end that position stands for, halves rounded up.
std::uint8_t PercentageOf(std::int64_t position, std::int64_t end);

// The positions [from, to) that stand for the same percentage of end as
// position does: PercentageOf rises with the position, so the progress
// step computes it again only when the read position leaves the span.
struct PercentageSpan {
    std::int64_t end = 0;
    std::int64_t from = 0;
    std::int64_t to = 0;
    std::uint8_t percent = 0;
    bool Holds(std::int64_t position, std::int64_t ofEnd) const {
        return ofEnd == end && position >= from && position < to;
    }
};
PercentageSpan PercentageSpanOf(std::int64_t position, std::int64_t end);

} // namespace sevrin

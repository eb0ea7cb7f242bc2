/*
 * Remembers which stretch of positions each time stamp covers and gives each stamp out once;
 * positions asked for must not go backwards, as passed spans are dropped.
 */
#include "FilmStreams.h"

#include <algorithm>

namespace sevrin::film {

void CStampTrail::Add(std::int64_t from, std::int64_t to, const PacketStamps& stamps) {
    if (stamps.hasPts && to > from)
        spans_.push_back({from, to, stamps});
}

PacketStamps CStampTrail::At(std::int64_t position) {
    // Spans before the position can serve no later start code.
    auto past = std::find_if(spans_.begin(), spans_.end(),
                             [&](const Span& span) { return span.to > position; });
    spans_.erase(spans_.begin(), past);
    if (spans_.empty() || spans_.front().from > position)
        return {};
    PacketStamps found = spans_.front().stamps;
    // Used up: a second start code in this span gets no stamp.
    spans_.erase(spans_.begin());
    return found;
}

} // namespace sevrin::film

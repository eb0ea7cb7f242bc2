#pragma once
// Where a track's pictures and audio frames lie on the film's time line:
// each stamp placed by the clock (a wrap or a new clock runs on), a unit
// without one where its stream expected it, decode times that only
// increase. The one rule of a track's times, for its film and its lists.
#include <array>
#include <cstdint>
#include <optional>

#include "FilmClock.h"
#include "FilmStreams.h"
#include "sevrin/OutputNaming.h"

namespace sevrin::film {

// How long an audio frame of `samples` at `sampleRate` plays, in ticks.
std::int64_t FrameTicks(int samples, int sampleRate);

class CFilmTimeLine {
public:
    struct Times {
        std::int64_t pts = 0;
        std::int64_t dts = 0;
    };

    // The raw stamp `origin` (the track's first presentation time) is put
    // at `start`; before any unit is placed.
    void Start(std::int64_t origin, std::int64_t start);
    // A picture of the video stream, each picture `pictureTicks` long.
    Times Picture(const StreamUnit& unit, std::int64_t pictureTicks);
    // A frame of audio stream n, `length` ticks long.
    std::int64_t Frame(int stream, const StreamUnit& unit, std::int64_t length);

private:
    struct VideoTiming {
        bool started = false;
        std::int64_t groupBase = 0;
        std::int64_t maxPts = 0;
        std::optional<std::int64_t> lastAnchor;
        std::int64_t lastDts = 0;
    };
    struct AudioTiming {
        std::optional<std::int64_t> next;
        std::int64_t lastDts = 0;
        bool started = false;
    };

    std::int64_t start_ = 0;
    CFilmClock clock_;
    VideoTiming video_;
    std::array<AudioTiming, kAudioStreams> audio_;
};

} // namespace sevrin::film

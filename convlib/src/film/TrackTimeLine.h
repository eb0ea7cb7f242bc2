#pragma once
// A whole track's stamps on its film's time line, for lists and chapters:
// its packets cut into pictures and audio frames as the film cuts them and
// placed by the film's own time line (CFilmTimeLine), so that a track
// whose clock jumps or starts again plays as long as its film and its
// entries lie where the film's chapters do.
#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

#include "AudioFrames.h"
#include "FilmTimeLine.h"
#include "VideoPictures.h"

namespace sevrin::film {

class CTrackTimeLine {
public:
    // origin: the track's first presentation time, put at 0. A line that
    // starts inside the track (its tail) places each stream from its first
    // stamped unit on: what comes before has nothing to be placed by.
    explicit CTrackTimeLine(std::int64_t origin, bool fromInside = false);
    // An audio or video packet of the track's sector `sector`, in the
    // order of the track.
    void Packet(std::int64_t sector, std::uint8_t id, const std::uint8_t* payload, std::size_t size,
                const PacketStamps& stamps);
    void Finish();
    // The highest time of a stamped picture or frame; none without one.
    std::optional<std::int64_t> LastTime() const { return last_; }
    // Where the last picture or frame placed ends: the film's length.
    std::optional<std::int64_t> End() const { return end_; }
    // The time of the raw stamp `pts` of a picture that begins in `sector`:
    // counted from the stamped picture at or after that sector (the last
    // one past the end), which lies on the same clock.
    std::optional<std::int64_t> TimeAt(std::int64_t sector, std::int64_t pts) const;

private:
    struct Placed {
        std::int64_t sector;
        std::int64_t raw;
        std::int64_t time;
    };
    void TakePicture(StreamUnit&& unit);
    void Place(const StreamUnit& picture);
    void TakeFrame(int stream, StreamUnit&& unit);
    void Note(std::int64_t time);
    void NoteEnd(std::int64_t end);

    CFilmTimeLine line_;
    CVideoPictures video_;
    std::array<std::optional<CAudioFrames>, kAudioStreams> audio_;
    // The sectors of the video stream's stamped packets not yet cut.
    std::deque<std::pair<std::int64_t, std::int64_t>> videoStamps_;
    std::vector<Placed> pictures_;
    std::optional<std::int64_t> last_;
    std::optional<std::int64_t> end_;
    bool fromInside_ = false;
    bool videoPlaced_ = false;
    std::array<bool, kAudioStreams> audioPlaced_{};
};

} // namespace sevrin::film

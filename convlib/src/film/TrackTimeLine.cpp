/*
 * Cuts a track's packets into pictures and audio frames and places them on one shared time line.
 * Packet feeds the cutters, which call back into TakePicture and TakeFrame; these keep the highest
 * stamped time, the furthest end and a list of stamped pictures. Finish brings out the last units,
 * so the results are complete only after it.
 */
#include "TrackTimeLine.h"

#include <algorithm>

namespace sevrin::film {

namespace {
constexpr std::uint8_t kAudio0 = 0xC0;
constexpr std::uint8_t kVideo0 = 0xE0;
} // namespace

CTrackTimeLine::CTrackTimeLine(std::int64_t origin, bool fromInside)
    : video_([this](StreamUnit&& unit) { TakePicture(std::move(unit)); }), fromInside_(fromInside) {
    line_.Start(origin, 0);
}

void CTrackTimeLine::Packet(std::int64_t sector, std::uint8_t id, const std::uint8_t* payload,
                            std::size_t size, const PacketStamps& stamps) {
    if (id == kVideo0) {
        // Noted before the cutter gets the payload, since Add may hand over the picture that takes
        // this stamp before it returns.
        if (stamps.hasPts)
            videoStamps_.emplace_back(sector, stamps.pts);
        video_.Add(payload, size, stamps);
    } else if (id >= kAudio0 && id < kAudio0 + kAudioStreams) {
        const int stream = id - kAudio0;
        auto& frames = audio_[std::size_t(stream)];
        if (!frames)
            frames.emplace(
                [this, stream](StreamUnit&& unit) { TakeFrame(stream, std::move(unit)); });
        frames->Add(payload, size, stamps);
    }
}

void CTrackTimeLine::Finish() {
    video_.Finish();
    for (auto& frames : audio_)
        if (frames)
            frames->Finish();
}

// Units come in stream order, where a B picture follows a later-shown one, so the maximum is kept:
// 0, 10800, 3600 leaves 10800.
void CTrackTimeLine::Note(std::int64_t time) {
    last_ = last_ ? std::max(*last_, time) : time;
}

void CTrackTimeLine::NoteEnd(std::int64_t end) {
    end_ = end_ ? std::max(*end_, end) : end;
}

void CTrackTimeLine::TakePicture(StreamUnit&& unit) {
    Place(unit);
    video_.GiveBack(std::move(unit.bytes));
}

void CTrackTimeLine::Place(const StreamUnit& unit) {
    // A stream the film would not know it has no time line either.
    if (!video_.Format().known || (fromInside_ && !videoPlaced_ && !unit.stamps.hasPts))
        return;
    videoPlaced_ = true;
    const std::int64_t picture = video_.Format().PictureTicks();
    const std::int64_t time = line_.Picture(unit, picture).pts;
    // Unstamped pictures count towards the end but not the last time: at 25 a second, one placed
    // at 7200 ends at 10800.
    NoteEnd(time + picture);
    if (!unit.stamps.hasPts)
        return;
    Note(time);
    // The packet whose stamp the picture took: those before it gave theirs
    // to no picture.
    while (!videoStamps_.empty() && videoStamps_.front().second != unit.stamps.pts)
        videoStamps_.pop_front();
    // When no noted stamp matches, the loop has emptied the queue and the picture gets no entry
    // for TimeAt.
    if (videoStamps_.empty())
        return;
    pictures_.push_back({videoStamps_.front().first, unit.stamps.pts, time});
    videoStamps_.pop_front();
}

void CTrackTimeLine::TakeFrame(int stream, StreamUnit&& unit) {
    CAudioFrames& frames = *audio_[std::size_t(stream)];
    bool& placed = audioPlaced_[std::size_t(stream)];
    if (frames.Format().known && (placed || !fromInside_ || unit.stamps.hasPts)) {
        placed = true;
        const std::int64_t length = FrameTicks(unit.samples, frames.Format().sampleRate);
        const std::int64_t time = line_.Frame(stream, unit, length);
        NoteEnd(time + length);
        if (unit.stamps.hasPts)
            Note(time);
    }
    // Done for frames left unplaced too, so their storage is reused.
    frames.GiveBack(std::move(unit.bytes));
}

std::optional<std::int64_t> CTrackTimeLine::TimeAt(std::int64_t sector, std::int64_t pts) const {
    if (pictures_.empty())
        return std::nullopt;
    // The search needs pictures_ in sector order, which holds because packets come in track order.
    // With entries at sectors 100 and 200, sector 150 finds the second, and 250 finds none and
    // steps back to it.
    auto at = std::lower_bound(pictures_.begin(), pictures_.end(), sector,
                               [](const Placed& p, std::int64_t s) { return p.sector < s; });
    if (at == pictures_.end())
        --at;
    return at->time + StampDifference(pts, at->raw);
}

} // namespace sevrin::film

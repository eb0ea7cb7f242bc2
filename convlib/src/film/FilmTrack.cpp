#include "FilmTrack.h"

#include <algorithm>

#include "sevrin/StreamTimes.h"

namespace sevrin::film {

namespace {

// The opening stretch read before the film's streams are made: long enough
// for every stream of a disc's track to have begun.
constexpr std::size_t kProbeBytes = 1024 * 1024;
constexpr int kIntraPicture = 1;
// A disc's opening is read this far when it may repeat the last disc's end.
constexpr std::size_t kOverlapProbeBytes = 16 * 1024 * 1024;
// How many groups of pictures of a disc's end are kept to be found again.
constexpr std::size_t kTailGroups = 64;
constexpr std::uint8_t kAudio0 = 0xC0;
constexpr std::uint8_t kVideo0 = 0xE0;
// A segment item's still is video stream 1 (normal) or 2 (high resolution).
constexpr std::uint8_t kNormalStill = 0xE1;
constexpr std::uint8_t kHighStill = 0xE2;

} // namespace

bool CTrackPackets::Packet(std::uint8_t id, const PacketStamps& stamps, const std::uint8_t* payload,
                           std::size_t size) {
    if (id == kVideo0)
        return track_.Video(payload, size, stamps);
    if (id >= kAudio0 && id < kAudio0 + kAudioStreams)
        return track_.Audio(id - kAudio0, payload, size, stamps);
    if (stills_ && (id == kNormalStill || id == kHighStill))
        stills_->Add(id == kNormalStill ? CStillPictures::kNormal : CStillPictures::kHigh, payload,
                     size);
    return true;
}

void AddChapters(FilmStreams& film) {
    for (std::size_t k = 0; k < film.chapters.size(); ++k) {
        const std::int64_t end =
            k + 1 < film.chapters.size() ? film.chapters[k + 1].ticks : film.endTicks;
        film.muxer.AddChapter(film.chapters[k].ticks, std::max(end, film.chapters[k].ticks),
                              film.chapters[k].title);
    }
}

CFilmTrack::CFilmTrack(FilmStreams& film, std::int64_t start)
    : film_(film), start_(start), video_([this](StreamUnit&& unit) { Take(-1, std::move(unit)); }) {
}

bool CFilmTrack::Video(const std::uint8_t* data, std::size_t count, const PacketStamps& stamps) {
    video_.Add(data, count, stamps);
    return !failed_;
}

bool CFilmTrack::Audio(int stream, const std::uint8_t* data, std::size_t count,
                       const PacketStamps& stamps) {
    auto& frames = audio_[std::size_t(stream)];
    if (!frames)
        frames.emplace([this, stream](StreamUnit&& unit) { Take(stream, std::move(unit)); });
    frames->Add(data, count, stamps);
    return !failed_;
}

void CFilmTrack::Take(int stream, StreamUnit&& unit) {
    if (failed_)
        return;
    if (open_) {
        failed_ = !Send(stream, unit);
        GiveBack(stream, unit);
        return;
    }
    // A held unit keeps no more storage than its bytes: the opening
    // stretch is counted by them.
    if (unit.bytes.capacity() > unit.bytes.size() + unit.bytes.size() / 4)
        unit.bytes.shrink_to_fit();
    heldBytes_ += unit.bytes.size();
    held_.push_back({stream, std::move(unit)});
    if (heldBytes_ >= (dropOverlap_ ? kOverlapProbeBytes : kProbeBytes))
        failed_ = !BeginFilm();
}

bool CFilmTrack::Finish() {
    video_.Finish();
    for (auto& frames : audio_)
        if (frames)
            frames->Finish();
    finished_ = true;
    if (!failed_ && !open_)
        failed_ = !BeginFilm();
    if (film_.keepTail && !film_.group.empty()) {
        film_.tail.push_back(std::move(film_.group));
        film_.group.clear();
        if (film_.tail.size() > kTailGroups)
            film_.tail.pop_front();
    }
    return !failed_;
}

bool CFilmTrack::BeginFilm() {
    open_ = true;
    if (!film_.begun) {
        if (video_.Format().known)
            film_.video = film_.muxer.AddVideo(video_.Format());
        for (int n = 0; n < kAudioStreams; ++n)
            if (audio_[std::size_t(n)] && audio_[std::size_t(n)]->Format().known)
                film_.audio[std::size_t(n)] =
                    film_.muxer.AddAudio(audio_[std::size_t(n)]->Format());
        // A track without a stream makes no film.
        const bool any = film_.video >= 0 || std::any_of(film_.audio.begin(), film_.audio.end(),
                                                         [](int index) { return index >= 0; });
        if (any && !film_.muxer.Begin())
            return false;
        film_.begun = any;
    }
    if (dropOverlap_ && !film_.tail.empty())
        DropRepeatedGroups();
    // The track's first presentation time: the lowest stamp of its opening.
    for (const Held& held : held_)
        if (held.unit.stamps.hasPts &&
            (!origin_ || StampDifference(held.unit.stamps.pts, *origin_) < 0))
            origin_ = held.unit.stamps.pts;
    timeLine_.Start(origin_.value_or(0), start_);
    while (!held_.empty()) {
        Held& held = held_.front();
        if (!Send(held.stream, held.unit))
            return false;
        GiveBack(held.stream, held.unit);
        held_.pop_front();
    }
    return true;
}

void CFilmTrack::GiveBack(int stream, StreamUnit& unit) {
    if (stream < 0)
        video_.GiveBack(std::move(unit.bytes));
    else
        audio_[std::size_t(stream)]->GiveBack(std::move(unit.bytes));
}

void CFilmTrack::DropRepeatedGroups() {
    // The groups of pictures held, each by the place of its first unit; a
    // group is whole once the next has begun, or the track has ended.
    std::vector<std::size_t> starts;
    std::vector<std::vector<std::uint8_t>> groups;
    for (std::size_t i = 0; i < held_.size(); ++i) {
        if (held_[i].stream >= 0)
            continue;
        if (groups.empty() || held_[i].unit.opensGroup) {
            starts.push_back(i);
            groups.emplace_back();
        }
        const auto& bytes = held_[i].unit.bytes;
        groups.back().insert(groups.back().end(), bytes.begin(), bytes.end());
    }
    std::size_t whole = finished_ ? groups.size() : (groups.empty() ? 0 : groups.size() - 1);
    // The longest run of opening groups that the written end repeats.
    std::size_t repeated = 0;
    for (std::size_t k = std::min(whole, film_.tail.size()); k > 0 && repeated == 0; --k)
        if (std::equal(groups.begin(), groups.begin() + std::ptrdiff_t(k),
                       film_.tail.end() - std::ptrdiff_t(k)))
            repeated = k;
    if (repeated == 0)
        return;
    // Where the first group kept is shown, and where the dropped ones were.
    const std::size_t keptFrom = repeated < starts.size() ? starts[repeated] : held_.size();
    std::optional<std::int64_t> boundary, first;
    for (std::size_t i = 0; i < held_.size(); ++i) {
        const Held& h = held_[i];
        if (h.stream >= 0 || !h.unit.stamps.hasPts)
            continue;
        const std::int64_t pts = h.unit.stamps.pts;
        auto& slot = i < keptFrom ? first : boundary;
        if (!slot || StampDifference(pts, *slot) < 0)
            slot = pts;
    }
    std::deque<Held> kept;
    std::array<bool, kAudioStreams> audioReached{};
    for (std::size_t i = 0; i < held_.size(); ++i) {
        Held& h = held_[i];
        if (h.stream < 0) {
            if (i >= keptFrom)
                kept.push_back(std::move(h));
            continue;
        }
        // A stream's sound of the dropped time goes with it, up to its
        // first frame shown at or after the first group kept.
        bool& reached = audioReached[std::size_t(h.stream)];
        reached = reached || !boundary ||
                  (h.unit.stamps.hasPts && StampDifference(h.unit.stamps.pts, *boundary) >= 0);
        if (reached)
            kept.push_back(std::move(h));
    }
    held_ = std::move(kept);
    if (first && boundary)
        droppedTicks_ = StampDifference(*boundary, *first);
}

void CFilmTrack::KeepGroup(const StreamUnit& unit) {
    if (unit.opensGroup && !film_.group.empty()) {
        film_.tail.push_back(std::move(film_.group));
        film_.group.clear();
        if (film_.tail.size() > kTailGroups)
            film_.tail.pop_front();
    }
    film_.group.insert(film_.group.end(), unit.bytes.begin(), unit.bytes.end());
}

bool CFilmTrack::Send(int stream, StreamUnit& unit) {
    return stream < 0 ? SendVideo(unit) : SendAudio(stream, unit);
}

bool CFilmTrack::SendVideo(StreamUnit& unit) {
    if (film_.video < 0)
        return true;
    const std::int64_t picture = video_.Format().PictureTicks();
    const CFilmTimeLine::Times at = timeLine_.Picture(unit, picture);
    film_.endTicks = std::max(film_.endTicks, at.pts + picture);
    if (film_.keepTail)
        KeepGroup(unit);
    return film_.muxer.Write(film_.video, unit.bytes, at.pts, at.dts, picture,
                             unit.pictureType == kIntraPicture);
}

bool CFilmTrack::SendAudio(int stream, StreamUnit& unit) {
    const int index = film_.audio[std::size_t(stream)];
    if (index < 0)
        return true;
    const AudioFormat& format = audio_[std::size_t(stream)]->Format();
    const std::int64_t length = FrameTicks(unit.samples, format.sampleRate);
    const std::int64_t pts = timeLine_.Frame(stream, unit, length);
    film_.endTicks = std::max(film_.endTicks, pts + length);
    return film_.muxer.Write(index, unit.bytes, pts, pts, length, true);
}

} // namespace sevrin::film

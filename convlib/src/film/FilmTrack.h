#pragma once
// One track's part of a film: its packets cut into pictures and frames,
// timed on the film's time line, and handed to the container. The film's
// streams are those of its first track, made once that track's opening
// stretch has been read; a later track's streams go to those of the same
// number.
#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

#include "AudioFrames.h"
#include "FilmMuxer.h"
#include "FilmTimeLine.h"
#include "FilmWalk.h"
#include "StillPictures.h"
#include "VideoPictures.h"
#include "sevrin/OutputNaming.h"

namespace sevrin::film {

// The container and the streams of a film, shared by its tracks.
struct FilmStreams {
    CFilmMuxer muxer;
    bool begun = false;
    int video = -1;
    std::array<int, kAudioStreams> audio{};
    // On the film's time line; written when the film ends.
    std::vector<FilmChapter> chapters;
    std::int64_t endTicks = 0; // where what was written ends
    // Joining discs: the last groups of pictures written, to find them
    // again at the start of the next disc, and the group being written.
    bool keepTail = false;
    std::deque<std::vector<std::uint8_t>> tail;
    std::vector<std::uint8_t> group;
    FilmStreams() { audio.fill(-1); }
};

// Writes the chapters into the container, each ending where the next
// begins, the last at the film's end.
void AddChapters(FilmStreams& film);

class CFilmTrack {
public:
    // The track's first presentation time is put at `start` on the film's
    // time line.
    CFilmTrack(FilmStreams& film, std::int64_t start);
    // A disc's first track after another disc: its opening groups of
    // pictures that are byte for byte the last ones written are dropped,
    // with the sound of their time.
    void DropOverlap() { dropOverlap_ = true; }
    // Ticks of the track's opening dropped so.
    std::int64_t DroppedTicks() const { return droppedTicks_; }
    // A packet of the video stream (audio: false) or of audio stream n.
    bool Video(const std::uint8_t* data, std::size_t count, const PacketStamps& stamps);
    bool Audio(int stream, const std::uint8_t* data, std::size_t count, const PacketStamps& stamps);
    // The rest of the streams; false when the container failed.
    bool Finish();
    // Where the track's first presentation time lies from its start, in
    // raw stamps: none before anything was read.
    std::optional<std::int64_t> FirstStamp() const { return origin_; }

private:
    struct Held {
        int stream; // -1 video, else audio
        StreamUnit unit;
    };
    void Take(int stream, StreamUnit&& unit);
    bool BeginFilm();
    void DropRepeatedGroups();
    void KeepGroup(const StreamUnit& unit);
    bool Send(int stream, StreamUnit& unit);
    // A written unit's storage, to its cutter for the next units.
    void GiveBack(int stream, StreamUnit& unit);
    bool SendVideo(StreamUnit& unit);
    bool SendAudio(int stream, StreamUnit& unit);

    FilmStreams& film_;
    std::int64_t start_;
    CVideoPictures video_;
    std::array<std::optional<CAudioFrames>, kAudioStreams> audio_;
    std::deque<Held> held_;
    std::size_t heldBytes_ = 0;
    bool open_ = false;
    bool failed_ = false;
    std::optional<std::int64_t> origin_;
    bool dropOverlap_ = false;
    bool finished_ = false;
    std::int64_t droppedTicks_ = 0;
    CFilmTimeLine timeLine_;
};

// Routes the walk's packets to a track's streams, and a still item's to
// its pictures when there are any to be made.
class CTrackPackets final : public CPacketHandler {
public:
    explicit CTrackPackets(CFilmTrack& track, CStillPictures* stills = nullptr)
        : track_(track), stills_(stills) {}
    bool Packet(std::uint8_t streamId, const PacketStamps& stamps, const std::uint8_t* payload,
                std::size_t size) override;

private:
    CFilmTrack& track_;
    CStillPictures* stills_;
};

} // namespace sevrin::film

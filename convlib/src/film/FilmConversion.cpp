#include "FilmConversion.h"

#include "FilmTrack.h"
#include "FilmWalk.h"
#include "LibraryState.h"
#include "Walks.h"
#include "sevrin/OutputNaming.h"

namespace sevrin {

const char* FilmExtension(FilmContainer container) {
    return container == FilmContainer::kMatroska ? ".mkv" : ".mp4";
}

std::string StillPictureExtension(int picture) {
    return picture == 0 ? ".png" : "-" + std::to_string(picture + 1) + ".png";
}

namespace film {

namespace {

constexpr std::uint8_t kAudio0 = 0xC0;
constexpr std::uint8_t kVideo0 = 0xE0;

// Routes the walk's packets to the track's streams.
class TrackPackets final : public CPacketHandler {
public:
    explicit TrackPackets(CFilmTrack& track) : track_(track) {}
    bool Packet(std::uint8_t id, const PacketStamps& stamps,
                const std::vector<std::uint8_t>& payload) override {
        if (id == kVideo0)
            return track_.Video(payload.data(), payload.size(), stamps);
        if (id >= kAudio0 && id < kAudio0 + kAudioStreams)
            return track_.Audio(id - kAudio0, payload.data(), payload.size(), stamps);
        return true;
    }

private:
    CFilmTrack& track_;
};

} // namespace

int ConvertFilm(CSectorSource& source, const std::string& destinationBase, void* progressWindow,
                FilmContainer container, const std::vector<FilmChapter>& chapters) {
    return ConvertWithWalk(source, [&](CFileStream& reader) {
        FilmStreams film;
        film.chapters = chapters;
        if (!film.muxer.Open(StreamOutputName(destinationBase, FilmExtension(container)),
                             container))
            return;
        CFilmTrack track(film, 0);
        TrackPackets packets(track);
        WalkFilmPackets(reader, progressWindow, packets);
        const bool ended = LastError() == 0 && !CancelRequested() && track.Finish();
        film.muxer.End(ended && film.begun);
    });
}

} // namespace film
} // namespace sevrin

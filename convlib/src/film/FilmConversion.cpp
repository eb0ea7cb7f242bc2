#include "FilmConversion.h"

#include "FilmTrack.h"
#include "FilmWalk.h"
#include "LibraryState.h"
#include "StillPictures.h"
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
// A segment item's still is video stream 1 (normal) or 2 (high resolution).
constexpr std::uint8_t kNormalStill = 0xE1;
constexpr std::uint8_t kHighStill = 0xE2;

// Routes the walk's packets to the track's streams, and a still item's to
// its pictures.
class TrackPackets final : public CPacketHandler {
public:
    TrackPackets(CFilmTrack& track, CStillPictures& stills) : track_(track), stills_(stills) {}
    bool Packet(std::uint8_t id, const PacketStamps& stamps,
                const std::vector<std::uint8_t>& payload) override {
        if (id == kVideo0)
            return track_.Video(payload.data(), payload.size(), stamps);
        if (id == kNormalStill || id == kHighStill) {
            stills_.Add(id == kNormalStill ? CStillPictures::kNormal : CStillPictures::kHigh,
                        payload.data(), payload.size());
            return true;
        }
        if (id >= kAudio0 && id < kAudio0 + kAudioStreams)
            return track_.Audio(id - kAudio0, payload.data(), payload.size(), stamps);
        return true;
    }

private:
    CFilmTrack& track_;
    CStillPictures& stills_;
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
        CStillPictures stills;
        TrackPackets packets(track, stills);
        WalkFilmPackets(reader, progressWindow, packets);
        const bool ended = LastError() == 0 && !CancelRequested() && track.Finish();
        film.muxer.End(ended && film.begun);
        stills.Finish();
        if (ended && LastError() == 0)
            stills.Write(destinationBase);
    });
}

} // namespace film
} // namespace sevrin

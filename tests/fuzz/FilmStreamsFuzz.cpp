// Arbitrary bytes as a film's elementary streams and time stamps: cut into
// pictures and audio frames in packets of any size, with stamps anywhere
// on the 33-bit counter. No crash, no read outside the bytes, and the
// units given back are the bytes given, in order; the units, with the
// formats read and times anywhere, written as Matroska (never published).
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "AudioFrames.h"
#include "FilmClock.h"
#include "FilmOutput.h"
#include "MatroskaWriter.h"
#include "VideoPictures.h"

namespace {

// Feeds the bytes in packets whose sizes and stamps the bytes choose.
template <typename Cutter> void Feed(Cutter& cutter, const std::uint8_t* data, std::size_t size) {
    std::size_t at = 0;
    while (at < size) {
        const std::size_t count = std::min<std::size_t>(size - at, 1 + data[at] * 9u);
        sevrin::PacketStamps stamps;
        stamps.hasPts = (data[at] & 1) != 0;
        stamps.pts = std::int64_t(data[at]) << 25;
        cutter.Add(data + at, count, stamps);
        at += count;
    }
    cutter.Finish();
}

struct Unit {
    int stream;
    sevrin::film::StreamUnit unit;
};

// The units as one film; a unit's time is its stamp, moved to run from
// before the film's start to far past it.
void WriteFilm(const std::vector<Unit>& units, const sevrin::film::VideoFormat& video,
               const sevrin::film::AudioFormat& audio) {
    static const std::string path =
        (std::filesystem::temp_directory_path() / "film_streams_fuzzer.mkv").string();
    sevrin::CallContext call;
    sevrin::film::CFilmOutput output;
    if (!output.Create(path, call))
        return;
    {
        sevrin::film::CMatroskaWriter writer(output);
        if (video.known)
            writer.AddVideo(video);
        if (audio.known)
            writer.AddAudio(audio);
        writer.Begin();
        for (const Unit& u : units) {
            const std::int64_t pts = u.unit.stamps.pts - (std::int64_t(1) << 32);
            if (!writer.Write(u.stream, u.unit.bytes.data(), u.unit.bytes.size(), pts, pts, 3600,
                              u.unit.pictureType == 1 || u.stream == 1))
                break;
        }
        writer.AddChapter(0, 90000, "Chapter 1");
        writer.Finish();
    }
    output.End(false, call);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> back;
    std::vector<Unit> units;
    int stream = 0;
    auto keep = [&](sevrin::film::StreamUnit&& unit) {
        back.insert(back.end(), unit.bytes.begin(), unit.bytes.end());
        units.push_back({stream, std::move(unit)});
    };
    sevrin::film::VideoFormat videoFormat;
    {
        sevrin::film::CVideoPictures video(keep);
        Feed(video, data, size);
        videoFormat = video.Format();
        if (videoFormat.known && (videoFormat.aspectNum <= 0 || videoFormat.aspectDen <= 0 ||
                                  videoFormat.PictureTicks() <= 0))
            std::abort();
    }
    if (back != std::vector<std::uint8_t>(data, data + size))
        std::abort();
    back.clear();
    stream = 1;
    sevrin::film::AudioFormat audioFormat;
    {
        sevrin::film::CAudioFrames audio(keep);
        Feed(audio, data, size);
        audioFormat = audio.Format();
    }
    if (back != std::vector<std::uint8_t>(data, data + size))
        std::abort();
    // The streams as the film has them: the audio's index follows the
    // video's, when there is one.
    if (!videoFormat.known)
        for (Unit& u : units)
            u.stream = u.stream == 1 && audioFormat.known ? 0 : -1;
    else if (!audioFormat.known)
        for (Unit& u : units)
            u.stream = u.stream == 0 ? 0 : -1;
    std::erase_if(units, [](const Unit& u) { return u.stream < 0; });
    WriteFilm(units, videoFormat, audioFormat);
    sevrin::film::CFilmClock clock;
    clock.Start(0, 0);
    for (std::size_t i = 0; i + 5 <= size; i += 5) {
        const std::int64_t raw =
            (std::int64_t(data[i]) << 25) | (data[i + 1] << 16) | (data[i + 2] << 8) | data[i + 3];
        (void)clock.Place(raw & ((std::int64_t(1) << 33) - 1),
                          data[i + 4] & 1 ? std::optional<std::int64_t>(raw) : std::nullopt);
    }
    return 0;
}

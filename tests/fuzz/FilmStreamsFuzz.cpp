// Arbitrary bytes as a film's elementary streams and time stamps: cut into
// pictures and audio frames in packets of any size, with stamps anywhere
// on the 33-bit counter. No crash, no read outside the bytes, and the
// units given back are the bytes given, in order.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "AudioFrames.h"
#include "FilmClock.h"
#include "VideoPictures.h"

namespace {

// Feeds the bytes in packets whose sizes and stamps the bytes choose.
template <typename Cutter>
void Feed(Cutter& cutter, const std::uint8_t* data, std::size_t size) {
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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> back;
    auto keep = [&](sevrin::film::StreamUnit&& unit) {
        back.insert(back.end(), unit.bytes.begin(), unit.bytes.end());
    };
    {
        sevrin::film::CVideoPictures video(keep);
        Feed(video, data, size);
        const sevrin::film::VideoFormat& format = video.Format();
        if (format.known && (format.aspectNum <= 0 || format.aspectDen <= 0 ||
                             format.PictureTicks() <= 0))
            std::abort();
    }
    if (back != std::vector<std::uint8_t>(data, data + size))
        std::abort();
    back.clear();
    {
        sevrin::film::CAudioFrames audio(keep);
        Feed(audio, data, size);
    }
    if (back != std::vector<std::uint8_t>(data, data + size))
        std::abort();
    sevrin::film::CFilmClock clock;
    clock.Start(0, 0);
    for (std::size_t i = 0; i + 5 <= size; i += 5) {
        const std::int64_t raw = (std::int64_t(data[i]) << 25) | (data[i + 1] << 16) |
                                 (data[i + 2] << 8) | data[i + 3];
        (void)clock.Place(raw & ((std::int64_t(1) << 33) - 1),
                          data[i + 4] & 1 ? std::optional<std::int64_t>(raw) : std::nullopt);
    }
    return 0;
}

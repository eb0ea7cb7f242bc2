#pragma once
// Genuine streams from ffmpeg for the real-data tests, and ffmpeg's own
// demultiplexing of them as the reference.
#include <cstdlib>
#include <string>

#include "DatWriter.h"

namespace sevtest {

inline int RunQuiet(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str());
}

inline std::string Quote(const std::string& s) {
    return "'" + s + "'";
}

inline const char* const kFfmpeg = "ffmpeg -nostdin -hide_banner -loglevel error -y";

// Two seconds of ffmpeg's test pattern (size and rate as "352x288:rate=25")
// and a sine tone, made for a -target such as "pal-vcd" or "ntsc-svcd".
inline bool MakeStream(const std::string& target, const std::string& video,
                       const std::string& path) {
    return RunQuiet(std::string(kFfmpeg) + " -f lavfi -i testsrc=duration=2:size=" + video +
                    " -f lavfi -i sine=frequency=440:duration=2:sample_rate=44100 -target " +
                    target + " " + Quote(path)) == 0;
}

// What ffmpeg extracts from a program stream: its video stream with the
// given muxer ("mpeg1video", "mpeg2video") and its audio stream as mp2.
// Empty when ffmpeg fails.
struct Reference {
    datfix::Bytes video, audio;
};
inline Reference Demultiplexed(const std::string& programStream, const std::string& videoFormat,
                               const std::string& folder) {
    const std::string video = folder + "/ref.vbs", audio = folder + "/ref.abs";
    Reference ref;
    if (RunQuiet(std::string(kFfmpeg) + " -i " + Quote(programStream) + " -map 0:v -c copy -f " +
                 videoFormat + " " + Quote(video)) == 0)
        ref.video = datfix::ReadFileBytes(video);
    if (RunQuiet(std::string(kFfmpeg) + " -i " + Quote(programStream) +
                 " -map 0:a -c copy -f mp2 " + Quote(audio)) == 0)
        ref.audio = datfix::ReadFileBytes(audio);
    return ref;
}

// The stream without its all-zero packs (a mastering tool writes those as
// empty sectors, which the walks pass over).
inline datfix::Bytes WithoutEmptyPacks(const datfix::Bytes& stream) {
    datfix::Bytes out;
    for (std::size_t at = 0; at + datfix::kDataFieldSize <= stream.size();
         at += datfix::kDataFieldSize) {
        auto first = stream.begin() + std::ptrdiff_t(at);
        auto last = first + std::ptrdiff_t(datfix::kDataFieldSize);
        for (auto it = first; it != last; ++it) {
            if (*it != 0) {
                out.insert(out.end(), first, last);
                break;
            }
        }
    }
    return out;
}

} // namespace sevtest

// sevrin-image-driver: one conversion of a track of a disc image, through
// the library's conversions over a sector source, for the benchmark.
//   sevrin-image-driver list IMAGE
//   sevrin-image-driver system|audio|video|both IMAGE TRACK DEST
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "DiscImage.h"
#include "Walks.h"
#include "sevrin/Sevrin.h"

namespace {

int Usage(const char* program) {
    std::fprintf(stderr,
                 "usage: %s list IMAGE\n"
                 "       %s system|audio|video|both IMAGE TRACK DEST\n",
                 program, program);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3)
        return Usage(argv[0]);
    const std::string mode = argv[1];
    std::string error;
    auto disc = sevrin::disc::CDiscImage::Open(argv[2], error);
    if (!disc) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    if (mode == "list" && argc == 3) {
        for (const auto& track : disc->Tracks())
            std::printf("%d %d %d %s %s\n", track.number, track.firstLsn, track.lastLsn,
                        sevrin::disc::TrackKindName(track.kind), track.name.c_str());
        return 0;
    }
    if (argc != 5)
        return Usage(argv[0]);
    const auto* track = disc->FindTrack(std::atoi(argv[3]));
    if (!track) {
        std::fprintf(stderr, "%s: no track %s\n", argv[2], argv[3]);
        return 1;
    }
    auto source = disc->MakeTrackSource(*track);
    int ok = 0;
    if (mode == "system")
        ok = sevrin::ConvertSystemStream(*source, argv[4], nullptr);
    else if (mode == "audio")
        ok = sevrin::ConvertElementaryStreams(*source, argv[4], nullptr, 1);
    else if (mode == "video")
        ok = sevrin::ConvertElementaryStreams(*source, argv[4], nullptr, 2);
    else if (mode == "both")
        ok = sevrin::ConvertElementaryStreams(*source, argv[4], nullptr, 0);
    else
        return Usage(argv[0]);
    unsigned code = MCDDLL_GetMPEGErrorCode();
    if (!ok || source->NothingRead()) {
        std::fprintf(stderr, "%s: track %s: error %u\n", argv[2], argv[3], code);
        return 1;
    }
    return 0;
}

// sevrin-image-driver: one conversion of a track of a disc image, through
// the catalog and the conversion of an entry that the programs use, for the
// benchmark.
//   sevrin-image-driver list IMAGE
//   sevrin-image-driver system|audio|video|both IMAGE TRACK DEST
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "sevrin/SourceCatalog.h"
#include "sevrin/SourceConversion.h"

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
    namespace src = sevrin::sources;
    if (argc < 3)
        return Usage(argv[0]);
    const std::string mode = argv[1];
    src::CSourceCatalog catalog;
    const auto listing = catalog.Describe(argv[2]);
    if (!listing || listing->kind == src::SourceKind::kDatFile) {
        std::fprintf(stderr, "%s\n", listing ? "not a disc" : listing.Error().message.c_str());
        return 1;
    }
    if (mode == "list" && argc == 3) {
        for (const auto& track : listing->tracks)
            std::printf("%d %d %d %s %s\n", track.number, track.firstLsn, track.lastLsn,
                        sevrin::disc::TrackKindName(track.kind), track.name.c_str());
        return 0;
    }
    if (argc != 5)
        return Usage(argv[0]);
    const src::ConversionEntry* entry = nullptr;
    for (const src::ConversionEntry& candidate : listing->entries)
        if (candidate.id.number == std::atoi(argv[3]))
            entry = &candidate;
    if (!entry) {
        std::fprintf(stderr, "%s: no track %s\n", argv[2], argv[3]);
        return 1;
    }
    src::CSourceConverter converter(catalog, nullptr);
    int ok = 0;
    if (mode == "system")
        ok = converter.SysExtract(entry->id, argv[4]);
    else if (mode == "audio")
        ok = converter.Convert(entry->id, src::OutputKind::kAudio, argv[4]);
    else if (mode == "video")
        ok = converter.Convert(entry->id, src::OutputKind::kVideo, argv[4]);
    else if (mode == "both")
        ok = converter.Convert(entry->id, src::OutputKind::kAudioVideo, argv[4]);
    else
        return Usage(argv[0]);
    if (!ok) {
        std::fprintf(stderr, "%s: track %s: error %u\n", argv[2], argv[3],
                     unsigned(converter.LastErrorCode()));
        return 1;
    }
    return 0;
}

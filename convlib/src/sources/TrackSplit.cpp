#include "sevrin/TrackChapters.h"

#include <algorithm>

#include "sevrin/OutputNaming.h"
#include "sevrin/StreamTimes.h"

namespace sevrin::sources {

std::vector<SplitPart> SplitParts(std::int64_t trackSectors, std::vector<std::int64_t> entries) {
    std::sort(entries.begin(), entries.end());
    entries.erase(std::unique(entries.begin(), entries.end()), entries.end());
    // The first part runs from the track's start whatever its first entry:
    // a track that holds its pregap has that entry 150 sectors in, and
    // those sectors alone would make a part without a pack.
    std::vector<std::int64_t> starts{0};
    bool first = true;
    for (std::int64_t entry : entries) {
        if (entry < 0 || entry >= trackSectors)
            continue;
        if (!first)
            starts.push_back(entry);
        first = false;
    }
    std::vector<SplitPart> parts;
    if (trackSectors <= 0)
        return parts;
    for (std::size_t k = 0; k < starts.size(); ++k)
        parts.push_back({starts[k], k + 1 < starts.size() ? starts[k + 1] : trackSectors});
    return parts;
}

std::string PartName(const std::string& base, int part, OutputKind output) {
    const std::string name = SplitPartName(base, part);
    if (output == OutputKind::kMatroska)
        return CutAtExtension(name) + FilmExtension(FilmContainer::kMatroska);
    if (output == OutputKind::kMp4)
        return CutAtExtension(name) + FilmExtension(FilmContainer::kMp4);
    return name;
}

int SplitTrack(disc::CDiscReader& reader, const disc::DiscTrack& track,
               const std::vector<std::int64_t>& entrySectors, const std::string& base,
               CallContext& call, const disc::RetryPolicy& retry, TrackReport* report,
               std::vector<std::string>* written, OutputKind output) {
    int result = 1;
    const std::vector<SplitPart> parts = SplitParts(track.Sectors(), entrySectors);
    for (std::size_t k = 0; k < parts.size() && result == 1; ++k) {
        disc::DiscTrack part = track;
        part.firstLsn = track.firstLsn + int(parts[k].first);
        part.lastLsn = track.firstLsn + int(parts[k].end) - 1;
        const std::string name = PartName(base, int(k), output);
        const unsigned requests = call.CancelRequests();
        // A film is named from its base, the system stream as given.
        const bool film = output == OutputKind::kMatroska || output == OutputKind::kMp4;
        result = ConvertTrack(reader, part, film ? CutAtExtension(name) : name, call, output, retry,
                              report);
        if (result == 1 && written)
            written->push_back(name);
        // A cancelled part ends the split: the parts after it are not begun.
        if (call.CancelRequests() != requests)
            break;
    }
    return result;
}

} // namespace sevrin::sources

// A track's entry points and times, from the disc's entry table and the
// track's own sectors.
#include "sevrin/TrackChapters.h"
#include "DiscImage.h"
#include "SectorSource.h"
#include "platform/Files.h"
#include "sevrin/Sevrin.h"

namespace sevrin::sources {

namespace {

// The open disc and track of a track entry.
Result<EntryOnDisc> TrackOf(CSourceCatalog& catalog, const EntryId& entry) {
    Result<EntryOnDisc> found = catalog.Resolve(entry);
    if (found && found->IsSegmentItem())
        return Failure{disc::DiscError::kNoSuchEntry,
                       found->entry->text + ": not a track of a disc"};
    return found;
}

// The track's entry points in the disc's entry table, as sectors from the
// track's first.
std::vector<std::int64_t> EntrySectorsOf(const disc::CDiscImage& disc,
                                         const disc::DiscTrack& track) {
    std::vector<std::int64_t> sectors;
    for (const disc::EntryPoint& entry : disc.EntryPoints())
        if (entry.track == track.number)
            sectors.push_back(entry.sectorInTrack);
    return sectors;
}

} // namespace

std::vector<FilmChapter> EntryChapters(const std::vector<EntryTime>& entries) {
    std::vector<FilmChapter> chapters;
    for (const EntryTime& entry : entries)
        chapters.push_back({entry.ticks, "Chapter " + std::to_string(chapters.size() + 1)});
    return chapters;
}

Result<TrackTimes> TrackTimesOf(CSourceCatalog& catalog, const EntryId& entry, TimesWanted wanted) {
    const Result<EntryOnDisc> track = TrackOf(catalog, entry);
    if (!track)
        return track.Error();
    TrackTimes times;
    times.entrySectors = EntrySectorsOf(*track->disc, track->run);
    // A track that the table does not list starts where it is played from.
    if (times.entrySectors.empty())
        times.entrySectors.push_back(0);
    auto source = track->disc->MakeTrackSource(track->run);
    TrackStreamTimes read = StreamTimesOf(*source, times.entrySectors, wanted);
    times.entries = std::move(read.entries);
    times.play = read.play;
    return times;
}

std::optional<PlayTime> SegmentPlayTimeOf(CSourceCatalog& catalog, const EntryId& entry) {
    const Result<EntryOnDisc> item = catalog.Resolve(entry);
    if (!item || !item->IsSegmentItem())
        return std::nullopt;
    return StreamPlayTime(*item->disc->MakeSegmentSource(*item->disc->FindSegment(entry.number)));
}

std::optional<PlayTime> DatPlayTimeOf(const std::string& path) {
    platform::File file = platform::File::OpenForReading(path);
    if (!file.IsOpen() || !file.IsRegular())
        return std::nullopt;
    CDatFileSource dat(file);
    return StreamPlayTime(dat);
}

int SplitEntry(CSourceCatalog& catalog, const EntryId& entry, const std::string& base,
               CallContext& call, std::vector<std::string>* written, const disc::RetryPolicy& retry,
               OutputKind output) {
    const Result<EntryOnDisc> track = TrackOf(catalog, entry);
    if (!track) {
        call.Fail(MPEGERR_OPEN);
        return 0;
    }
    const std::vector<std::int64_t> sectors = EntrySectorsOf(*track->disc, track->run);
    // The parts spend the disc's one budget, as its tracks do.
    disc::RetryPolicy policy = retry;
    if (!policy.budget)
        policy.budget = &track->disc->Budget();
    return SplitTrack(track->disc->Reader(), track->run, sectors, base, call, policy, nullptr,
                      written, output);
}

} // namespace sevrin::sources

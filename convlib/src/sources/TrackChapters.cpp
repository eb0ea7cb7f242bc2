// A track's entry points and times, from the disc's entry table and the
// track's own sectors.
#include "sevrin/TrackChapters.h"
#include "DiscImage.h"
#include "LibraryState.h"
#include "sevrin/Sevrin.h"

namespace sevrin::sources {

namespace {

// The open disc and track of a track entry, or null with error set.
disc::CDiscImage* DiscOf(CSourceCatalog& catalog, const EntryId& entry,
                         const disc::DiscTrack** track, std::string& error) {
    const ConversionEntry* found = catalog.Find(entry, error);
    if (!found || !found->IsTrack()) {
        if (found)
            error = found->text + ": not a track of a disc";
        return nullptr;
    }
    disc::CDiscImage* open = catalog.OpenDisc(entry.source);
    *track = open ? open->FindTrack(entry.number) : nullptr;
    return *track ? open : nullptr;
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

std::optional<TrackTimes> TrackTimesOf(CSourceCatalog& catalog, const EntryId& entry,
                                       std::string& error) {
    const disc::DiscTrack* track = nullptr;
    disc::CDiscImage* disc = DiscOf(catalog, entry, &track, error);
    if (!disc)
        return std::nullopt;
    TrackTimes times;
    times.entrySectors = EntrySectorsOf(*disc, *track);
    // A track that the table does not list starts where it is played from.
    if (times.entrySectors.empty())
        times.entrySectors.push_back(0);
    auto source = disc->MakeTrackSource(*track);
    times.entries = EntryTimes(*source, times.entrySectors);
    times.play = StreamPlayTime(*source);
    return times;
}

std::optional<PlayTime> SegmentPlayTimeOf(CSourceCatalog& catalog, const EntryId& entry) {
    std::string error;
    const ConversionEntry* found = catalog.Find(entry, error);
    disc::CDiscImage* open = found ? catalog.OpenDisc(entry.source) : nullptr;
    if (!open || found->id.kind != EntryKind::kSegment)
        return std::nullopt;
    for (const disc::SegmentItem& item : open->Segments())
        if (item.number == entry.number)
            return StreamPlayTime(*open->MakeSegmentSource(item));
    return std::nullopt;
}

int SplitEntry(CSourceCatalog& catalog, const EntryId& entry, const std::string& base,
               void* progressWindow, std::vector<std::string>* written,
               const disc::RetryPolicy& retry, OutputKind output) {
    std::string error;
    const disc::DiscTrack* track = nullptr;
    disc::CDiscImage* disc = DiscOf(catalog, entry, &track, error);
    if (!disc) {
        sevrin::SetError(MPEGERR_OPEN);
        return 0;
    }
    const std::vector<std::int64_t> sectors = EntrySectorsOf(*disc, *track);
    // The parts spend the disc's one budget, as its tracks do.
    disc::RetryPolicy policy = retry;
    if (!policy.budget)
        policy.budget = &disc->Budget();
    return SplitTrack(disc->Reader(), *track, sectors, base, progressWindow, policy, nullptr,
                      written, output);
}

} // namespace sevrin::sources

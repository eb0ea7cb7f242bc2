// A track's entry points and times, from the disc's entry table and the
// track's own sectors.
#include <array>
#include <cstring>

#include "DiscImage.h"
#include "LibraryState.h"
#include "sevrin/Sevrin.h"
#include "sevrin/TrackChapters.h"

namespace sevrin::sources {

namespace {

// ENTRIES.VCD (ENTRIES.SVD on a Super Video CD) lies at a fixed address:
// 00:04:01, a Form 1 sector.
constexpr int kEntriesLsn = 151;
constexpr std::size_t kRawSector = 2352;
constexpr std::size_t kForm1Data = 24;
constexpr std::size_t kCountOffset = 10;
constexpr std::size_t kFirstEntry = 12;
constexpr std::size_t kEntrySize = 4;
constexpr int kMaxEntries = 500;
constexpr int kFramesPerSecond = 75;
constexpr int kSecondsPerMinute = 60;
// An address counts from 00:02:00, the first sector after the lead-in.
constexpr int kLeadInFrames = 150;

// A binary-coded decimal byte, or -1.
int FromBcd(std::uint8_t b) {
    const int high = b >> 4, low = b & 0x0F;
    return high > 9 || low > 9 ? -1 : high * 10 + low;
}

} // namespace

std::vector<std::int64_t> EntryPointsOf(disc::CDiscReader& reader, const disc::DiscTrack& track) {
    std::vector<std::int64_t> sectors;
    std::array<std::uint8_t, kRawSector> raw{};
    if (!reader.ReadRaw(kEntriesLsn, 1, raw.data()))
        return sectors;
    const std::uint8_t* table = raw.data() + kForm1Data;
    if (std::memcmp(table, "ENTRYVCD", 8) != 0 && std::memcmp(table, "ENTRYSVD", 8) != 0)
        return sectors;
    const int count = std::min(kMaxEntries, table[kCountOffset] << 8 | table[kCountOffset + 1]);
    for (int i = 0; i < count; ++i) {
        const std::uint8_t* entry = table + kFirstEntry + std::size_t(i) * kEntrySize;
        const int number = FromBcd(entry[0]), minute = FromBcd(entry[1]),
                  second = FromBcd(entry[2]), frame = FromBcd(entry[3]);
        if (number != track.number || minute < 0 || second < 0 || frame < 0)
            continue;
        const int lsn =
            (minute * kSecondsPerMinute + second) * kFramesPerSecond + frame - kLeadInFrames;
        if (lsn >= track.firstLsn && lsn <= track.lastLsn)
            sectors.push_back(lsn - track.firstLsn);
    }
    return sectors;
}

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

} // namespace

std::optional<TrackTimes> TrackTimesOf(CSourceCatalog& catalog, const EntryId& entry,
                                       std::string& error) {
    const disc::DiscTrack* track = nullptr;
    disc::CDiscImage* disc = DiscOf(catalog, entry, &track, error);
    if (!disc)
        return std::nullopt;
    TrackTimes times;
    times.entrySectors = EntryPointsOf(disc->Reader(), *track);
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
               const disc::RetryPolicy& retry) {
    std::string error;
    const disc::DiscTrack* track = nullptr;
    disc::CDiscImage* disc = DiscOf(catalog, entry, &track, error);
    if (!disc) {
        sevrin::SetError(MPEGERR_OPEN);
        return 0;
    }
    const std::vector<std::int64_t> sectors = EntryPointsOf(disc->Reader(), *track);
    // The parts spend the disc's one budget, as its tracks do.
    disc::RetryPolicy policy = retry;
    if (!policy.budget)
        policy.budget = &disc->Budget();
    return SplitTrack(disc->Reader(), *track, sectors, base, progressWindow, policy, nullptr,
                      written);
}

} // namespace sevrin::sources

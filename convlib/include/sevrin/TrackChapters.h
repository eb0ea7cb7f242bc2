#pragma once
// The chapters of a disc's tracks: their entry points (the disc's
// ENTRIES.VCD or ENTRIES.SVD), the entries' times and the track's play
// time, and the track's system stream cut at its entry points, one file a
// chapter, through the same walk as the whole track: the parts, one after
// the other, are the track's .mpg byte for byte, and each begins with a
// pack.
//
//   std::string error;
//   if (auto times = sources::TrackTimesOf(catalog, entry.id, error))
//       for (const sevrin::EntryTime& point : times->entries)
//           show(point.Seconds());
//   sources::SplitEntry(catalog, entry.id, "/out/AVSEQ01", window, &written);
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sevrin/Film.h"
#include "sevrin/SourceConversion.h"
#include "sevrin/StreamTimes.h"

namespace sevrin::sources {

// The sector ranges of the parts, counted from the track's first sector:
// part k runs from entry k to entry k + 1, the first from the track's start
// to the second entry (the sectors before the first entry, a pregap that
// the track holds, go with it), the last to its end. Entries out of the
// track, or repeated, are left out.
struct SplitPart {
    std::int64_t first = 0;
    std::int64_t end = 0; // one past the last sector
};
std::vector<SplitPart> SplitParts(std::int64_t trackSectors, std::vector<std::int64_t> entries);

// Writes each part's system stream to SplitPartName(base, k); stops at the
// first part that fails or is cancelled (the call's cancel token). The
// result, the call's error code and the report as ConvertTrack's for the
// part that ran last;
// `written` gets the name of each part that succeeded.
// A film kind (kMatroska, kMp4) makes each part a film of that kind, named
// PartName.
int SplitTrack(disc::CDiscReader& reader, const disc::DiscTrack& track,
               const std::vector<std::int64_t>& entrySectors, const std::string& base,
               CallContext& call, const disc::RetryPolicy& retry, TrackReport* report,
               std::vector<std::string>* written, OutputKind output = OutputKind::kSystemStream);
// The name of part k of base written as output: SplitPartName's, with the
// film's extension for a film.
std::string PartName(const std::string& base, int part, OutputKind output);

struct TrackTimes {
    // The track's entry points in the disc's entry table, as sectors from
    // the track's first; the track's first sector when it lists none.
    std::vector<std::int64_t> entrySectors;
    std::vector<EntryTime> entries;
    std::optional<PlayTime> play;
};
// A film's chapters at the entry points, "Chapter 1" and on.
std::vector<FilmChapter> EntryChapters(const std::vector<EntryTime>& entries);

// The times of a track entry of the catalog (without its play time for
// TimesWanted::kEntries); a failure when it is no track entry or its disc
// cannot be opened.
Result<TrackTimes> TrackTimesOf(CSourceCatalog& catalog, const EntryId& entry,
                                TimesWanted wanted = TimesWanted::kAll);

// How long a segment item of the catalog plays, from its time stamps; none
// for a still, an entry that is no segment item, or a disc that cannot be
// opened.
std::optional<PlayTime> SegmentPlayTimeOf(CSourceCatalog& catalog, const EntryId& entry);

// How long the DAT file at path plays, from its time stamps; none when it
// has none or cannot be read.
std::optional<PlayTime> DatPlayTimeOf(const std::string& path);

// SplitTrack for a track entry of the catalog at its entry points (the
// whole track as one part when it has none); 0 with MPEGERR_OPEN (in the
// call) when the entry's disc cannot be opened.
int SplitEntry(CSourceCatalog& catalog, const EntryId& entry, const std::string& base,
               CallContext& call, std::vector<std::string>* written,
               const disc::RetryPolicy& retry = {}, OutputKind output = OutputKind::kSystemStream);

} // namespace sevrin::sources

// ravelin-cli's sources: what --list shows of each, and what the run
// converts of each.
#include "cli/Sources.h"

#include <cstdio>
#include <utility>

#include "cli/EntryChoice.h"
#include "cli/ListView.h"
#include "resources/Strings.h"
#include "run/SourceCheck.h"
#include "sevrin/Escape.h"
#include "sevrin/TrackChapters.h"

namespace ravelin::cli {

namespace {

const char* TrackKindWord(sevrin::disc::TrackKind kind) {
    switch (kind) {
    case sevrin::disc::TrackKind::kVideoCd:
        return "video-cd";
    case sevrin::disc::TrackKind::kSuperVideoCd:
        return "super-video-cd";
    // The switch has no default, so a compiler that warns of unhandled enumerators can point out a
    // new kind. Until it gets a case, such a value falls through to "none".
    case sevrin::disc::TrackKind::kNone:
        break;
    }
    return "none";
}

const char* SegmentKindWord(sevrin::disc::SegmentKind kind) {
    using sevrin::disc::SegmentKind;
    switch (kind) {
    case SegmentKind::kAudioOnly:
        return "audio-only";
    case SegmentKind::kStill:
        return "still";
    case SegmentKind::kHighResStill:
        return "high-resolution-still";
    case SegmentKind::kMotion:
        return "motion";
    case SegmentKind::kUnknown:
        break;
    }
    return "unknown";
}

// What a disc says of itself, when its first track holds the files that
// say it.
std::optional<ListedDisc> DiscOf(const sevrin::disc::DiscInfo& info) {
    // Without a file system there is nothing to fill the fields from, so the whole disc part is
    // left out rather than shown with empty values.
    if (!info.hasFileSystem)
        return std::nullopt;
    ListedDisc disc;
    disc.kind = sevrin::disc::DiscKindName(info.kind);
    disc.albumId = info.albumId;
    disc.volume = info.volumeNumber;
    disc.volumes = info.volumeCount;
    disc.norm = sevrin::disc::VideoNormName(info.norm);
    disc.volumeId = info.volumeId;
    return disc;
}

// What --list shows of a source: a DAT file's one entry, or a disc's MPEG
// tracks numbered in disc order as -t takes them.
ListedSource ListingOf(const sevrin::sources::SourceListing& listing,
                       sevrin::sources::CSourceCatalog& catalog) {
    using sevrin::sources::SourceKind;
    ListedSource shown;
    shown.path = listing.path;
    shown.notes = listing.notes;
    shown.sourceKind = listing.kind == SourceKind::kDatFile ? "dat"
                       : listing.kind == SourceKind::kImage ? "image"
                                                            : "drive";
    // For a DAT file the disc and both playback parts stay unset, which is how the views tell "no
    // disc information" from an empty value.
    if (listing.kind != SourceKind::kDatFile) {
        shown.disc = DiscOf(listing.info);
        shown.playback = listing.info.playback;
        shown.extendedPlayback = listing.info.extendedPlayback;
    }
    // Counts tracks only. If a disc's entries are tracks 2 and 3, they get sequence 1 and 2 with
    // discTrack 2 and 3; a segment item between them does not advance it, and a DAT file keeps 0.
    int sequence = 0;
    for (const sevrin::sources::ConversionEntry& entry : listing.entries) {
        // A part of a disc that is no track: its segment items.
        if (!entry.IsTrack() && entry.id.kind != sevrin::sources::EntryKind::kDatFile) {
            ListedItem item;
            item.number = entry.id.number;
            item.name = entry.name;
            item.kind = SegmentKindWord(entry.segment);
            item.sectors = entry.sectors;
            // Play time is looked up for motion items alone. When the lookup finds none,
            // playSeconds stays empty and the item is still listed.
            if (entry.segment == sevrin::disc::SegmentKind::kMotion)
                if (auto play = sevrin::sources::SegmentPlayTimeOf(catalog, entry.id))
                    item.playSeconds = play->Seconds();
            shown.items.push_back(std::move(item));
            continue;
        }
        ListedTrack track;
        track.name = entry.name;
        track.kind = TrackKindWord(entry.kind);
        track.sectors = entry.sectors;
        if (entry.IsTrack()) {
            track.sequence = ++sequence;
            track.discTrack = entry.id.number;
            // The entry carries no address, so it is looked up by track number in the disc's own
            // track list; firstSector stays 0 when no number matches.
            for (const sevrin::disc::DiscTrack& onDisc : listing.tracks)
                if (onDisc.number == entry.id.number)
                    track.firstSector = onDisc.firstLsn;
            // The stream's own times: its play time from its time stamps,
            // each entry point's from the clock of the pack at it.
            if (auto times = sevrin::sources::TrackTimesOf(catalog, entry.id)) {
                // The play time can be missing although times were found, so it is tested apart
                // from the entry points, which are listed either way.
                if (times->play)
                    track.playSeconds = times->play->Seconds();
                int number = 0;
                for (const sevrin::EntryTime& time : times->entries)
                    track.entryPoints.push_back({++number, time.sector, time.Seconds()});
            }
        } else if (auto play = sevrin::sources::DatPlayTimeOf(entry.id.source)) {
            // Only a DAT file gets here: segment items left the loop body above and tracks took
            // the first branch. Its time is read by path, without the catalog.
            track.playSeconds = play->Seconds();
        }
        shown.tracks.push_back(std::move(track));
    }
    return shown;
}

// The disc module's word on a disc that cannot be opened, as ravelin-cli's.
void SayDiscError(const std::string& error) {
    // Goes to standard error, so that standard output holds nothing but the tables or the JSON
    // document. The message can quote a path, hence the escaping.
    std::fprintf(stderr, "%s%s\n", kProgramPrefix, sevrin::EscapeMessage(error).c_str());
}

} // namespace

// Works in two passes. The first checks every path, so that all bad ones are named in one go, and
// returns before any output, JSON included. The second describes and prints; a source that fails
// there is skipped and the status stays kExitNotAllDone even if later ones succeed.
int ListSources(const Options& options, sevrin::sources::CSourceCatalog& catalog, int language) {
    int status = kExitDone;
    for (const std::string& path : options.files)
        if (const sevrin::Result<void> source = CheckSource(path, true, language); !source) {
            SayDiscError(source.Error().message);
            status = kExitUsage;
        }
    if (status != kExitDone)
        return status;
    std::vector<ListedSource> listed;
    for (const std::string& path : options.files) {
        const auto listing = catalog.Describe(path);
        if (!listing) {
            SayDiscError(listing.Error().message);
            status = kExitNotAllDone;
            continue;
        }
        listed.push_back(ListingOf(**listing, catalog));
        // JSON is one document over all sources, so nothing is printed until the loop has gathered
        // them.
        if (options.json)
            continue;
        // The heading depends on how many sources were given, the blank line on how many were
        // listed. With A and B given and A failing, B is printed with its path but no blank line
        // above it.
        if (options.files.size() > 1)
            std::printf("%s%s:\n", listed.size() > 1 ? "\n" : "",
                        sevrin::EscapeForDisplay(path).c_str());
        std::fputs(ListText(listed.back(), language).c_str(), stdout);
        // The notes were escaped when they were made; escaping them here would do it twice.
        for (const std::string& note : listed.back().notes)
            std::printf("Note: %s\n", note.c_str());
    }
    // One document, also when a source could not be listed.
    if (options.json)
        std::fputs(ListJson(listed).c_str(), stdout);
    return status;
}

// Returns no value on success, also when some sources were left out; a returned text means bad
// usage, and options.entries may then already hold entries of earlier sources. *failedSources is
// only added to, so the caller must set it beforehand.
std::optional<std::string> ExpandSources(Options& options, sevrin::sources::CSourceCatalog& catalog,
                                         int language, int* failedSources) {
    for (const std::string& path : options.files) {
        // A path that merely cannot be opened is let through to EntriesOf, so that a missing DAT
        // file can still become an entry whose conversion reports the failure. Other errors leave
        // the source out here.
        if (const sevrin::Result<void> source = CheckSource(path, false, language);
            !source && source.Error().code != sevrin::disc::DiscError::kCannotOpen) {
            SayDiscError(source.Error().message);
            ++*failedSources;
            continue;
        }
        sevrin::sources::SourceEntries found = catalog.EntriesOf(path);
        if (found.failure.code != sevrin::disc::DiscError::kNone) {
            SayDiscError(found.failure.message);
            ++*failedSources;
            continue;
        }
        // A DAT file is converted whatever -t says.
        const bool dat = found.entries.size() == 1 &&
                         found.entries.front().id.kind == sevrin::sources::EntryKind::kDatFile;
        // Receives the requested track that this source lacks, for the message below. The -t list
        // is applied to each disc anew, so with two discs a track must exist on both.
        std::string missing;
        const auto chosen = ChosenEntries(
            found.entries, dat ? std::vector<std::string>{} : options.tracks, &missing);
        if (!chosen)
            return FormatString2(LoadString(kIdsCliNoSuchTrack, language),
                                 sevrin::EscapeForDisplay(path), missing);
        // Entries are appended source by source, which keeps a source's entries adjacent;
        // RunInParallel relies on that to group them. They are moved out of found, so an index
        // must not occur twice in chosen.
        for (std::size_t index : *chosen)
            options.entries.push_back(std::move(found.entries[index]));
    }
    return std::nullopt;
}

} // namespace ravelin::cli

// The order of the discs of a joined film, and the film made of their
// tracks.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "DiscImage.h"
#include "FilmJoin.h"
#include "Walks.h"
#include "sevrin/Escape.h"
#include "sevrin/FilmJoin.h"
#include "sevrin/Sevrin.h"
#include "sevrin/SourceConversion.h"
#include "sevrin/TrackChapters.h"

namespace sevrin::sources {

namespace {

constexpr double kNoteSeconds = 100.0; // the seconds of a note, in hundredths

struct JoinedDisc {
    const SourceListing* listing;
    std::size_t given; // its place on the command line
};

// Volume order holds when every disc says its volume, of one album, and
// no two say the same.
bool InVolumeOrder(const std::vector<JoinedDisc>& discs) {
    // Volume numbers need not follow on: 1 and 3 of one album still give an order. A number of
    // zero or less counts as not stated.
    for (const JoinedDisc& disc : discs) {
        const disc::DiscInfo& info = disc.listing->info;
        if (!info.hasFileSystem || info.volumeNumber <= 0 ||
            info.albumId != discs.front().listing->info.albumId)
            return false;
    }
    for (std::size_t i = 0; i < discs.size(); ++i)
        for (std::size_t j = i + 1; j < discs.size(); ++j)
            if (discs[i].listing->info.volumeNumber == discs[j].listing->info.volumeNumber)
                return false;
    return true;
}

std::string Seconds(double seconds) {
    char text[32];
    // Rounding before printing sends exact halves away from zero: 0.125 becomes 12.5, then 13, and
    // prints as 0.13, where the format alone may print 0.12.
    std::snprintf(text, sizeof text, "%.2f", std::round(seconds * kNoteSeconds) / kNoteSeconds);
    return text;
}

} // namespace

// Describes every disc before choosing an order, since the order depends on all of them, then
// lists their tracks in that order. The first disc that cannot be used fails the whole plan, so a
// caller never gets part of one.
Result<JoinPlan> PlanJoin(CSourceCatalog& catalog, const std::vector<std::string>& paths) {
    std::vector<JoinedDisc> discs;
    for (const std::string& path : paths) {
        const Result<const SourceListing*> listing = catalog.Describe(path);
        if (!listing)
            return listing.Error();
        if (std::none_of((*listing)->entries.begin(), (*listing)->entries.end(),
                         [](const ConversionEntry& e) { return e.IsTrack(); }))
            return Failure{disc::DiscError::kNoSuchEntry,
                           EscapeForDisplay(path) + ": no sequence track to join"};
        discs.push_back({*listing, discs.size()});
    }
    JoinPlan plan;
    disc::TrackKind firstKind = disc::TrackKind::kNone;
    // Volumes given as 2, 1 are joined as 1, 2. If the albums agree but a volume number is missing
    // or repeated, the order given stands and no note is made.
    if (discs.size() > 1 && InVolumeOrder(discs)) {
        std::stable_sort(discs.begin(), discs.end(), [](const JoinedDisc& a, const JoinedDisc& b) {
            return a.listing->info.volumeNumber < b.listing->info.volumeNumber;
        });
    } else {
        for (const JoinedDisc& disc : discs)
            if (disc.listing->info.albumId != discs.front().listing->info.albumId) {
                // Only the first disc that differs is named; one note is enough to explain the
                // order.
                plan.notes.push_back("the discs are not one set (albums \"" +
                                     EscapeForDisplay(discs.front().listing->info.albumId) +
                                     "\" and \"" + EscapeForDisplay(disc.listing->info.albumId) +
                                     "\"): joined in the order given");
                break;
            }
    }
    for (const JoinedDisc& disc : discs) {
        bool first = true;
        // One film has one kind of picture: MPEG-1 or MPEG-2.
        for (const ConversionEntry& entry : disc.listing->entries)
            if (entry.IsTrack() && !plan.tracks.empty() && entry.kind != firstKind)
                return Failure{disc::DiscError::kNoSuchEntry,
                               EscapeForDisplay(disc.listing->path) +
                                   ": a Video CD and a Super Video CD cannot be one film"};
        for (const ConversionEntry& entry : disc.listing->entries) {
            if (!entry.IsTrack())
                continue;
            // Runs after any sorting, so the film is named after the disc that plays first, not
            // the path given first.
            if (plan.name.empty()) {
                plan.name = entry.folder;
                firstKind = entry.kind;
            }
            plan.tracks.push_back({entry.id, entry.name, first});
            // A negative size adds nothing, so it cannot shrink the total.
            plan.bytes += std::max<std::int64_t>(0, entry.bytes);
            first = false;
        }
    }
    return plan;
}

// Feeds the tracks, in plan order, into one open film. Returns 1 when all of them were added and 0
// when the film cannot be opened, a track cannot be resolved or a cancel arrives; the first result
// other than 1 ends the loop.
int JoinTracks(CSourceCatalog& catalog, const JoinPlan& plan, const std::string& destination,
               FilmContainer container, CallContext& call, const disc::RetryPolicy& retry,
               std::vector<std::string>* notes) {
    call.error = 0;
    film::CFilmJoin join;
    if (!join.Open(destination, container, call)) {
        EndCall(call);
        return 0;
    }
    int result = 1;
    for (std::size_t k = 0; k < plan.tracks.size() && result == 1; ++k) {
        const JoinedTrack& track = plan.tracks[k];
        const Result<EntryOnDisc> onDisc = catalog.Resolve(track.id);
        const Result<TrackTimes> times = TrackTimesOf(catalog, track.id, TimesWanted::kEntries);
        if (!onDisc || !times) {
            call.Fail(MPEGERR_OPEN);
            result = 0;
            break;
        }
        // The entry at the track's first sector is its start, which has the
        // track's own chapter.
        std::vector<EntryTime> inside;
        // With entries at sectors 0, 4500 and 9000, only the last two are passed on; keeping the
        // first would give the track's start two chapters.
        for (const EntryTime& entry : times->entries)
            if (entry.sector > 0)
                inside.push_back(entry);
        // Copied for each track, so a budget filled in from one disc is not carried over to the
        // next. A budget set by the caller is used for all discs.
        disc::RetryPolicy policy = retry;
        if (!policy.budget)
            policy.budget = &onDisc->disc->Budget();
        // Counted before and compared after the track, so that a cancel requested meanwhile stops
        // the join even if the conversion itself returned 1.
        const unsigned requests = call.CancelRequests();
        result =
            ConvertTrackWith(onDisc->disc->Reader(), onDisc->run, call, policy, nullptr, false,
                             [&](CSectorSource& source) {
                                 // The film's very first track also opens a disc, but nothing
                                 // comes before it to join to, hence the test on k.
                                 return join.AddTrack(source, track.title, EntryChapters(inside),
                                                      track.opensDisc && k > 0);
                             });
        if (call.CancelRequests() != requests)
            result = 0;
    }
    // Reached after a failure or cancel too, so the join is told the outcome whenever it was
    // opened.
    join.End(result == 1);
    if (notes)
        for (double seconds : join.Dropped())
            notes->push_back(
                Seconds(seconds) +
                " s of pictures dropped at the start of a disc: the disc before ends with them");
    return result;
}

} // namespace sevrin::sources

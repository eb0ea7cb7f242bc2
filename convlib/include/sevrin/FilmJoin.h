#pragma once
// Several tracks as one film: all the sequence tracks of a disc, or of
// several discs of a set in the order of their volumes, each track's times
// running on from where the one before ended, a chapter at each track's
// start (titled by its name) and at each of its entry points.
//
//   if (auto plan = sources::PlanJoin(catalog, {"cd1.cue", "cd2.cue"}))
//       sources::JoinTracks(catalog, *plan, "/out/cd1/cd1.mkv", FilmContainer::kMatroska,
//                           call, {}, &notes);
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sevrin/CallContext.h"
#include "sevrin/DiscTypes.h"
#include "sevrin/Film.h"
#include "sevrin/Result.h"
#include "sevrin/SourceCatalog.h"

namespace sevrin::sources {

struct JoinedTrack {
    EntryId id;
    std::string title; // the track's name
    bool opensDisc = false;
};

struct JoinPlan {
    std::vector<JoinedTrack> tracks;
    // The film's name: the first disc's folder name (DiscFolderName).
    std::string name;
    // The tracks' raw sectors, for the space checks.
    std::int64_t bytes = 0;
    // What the order did not settle: discs that are not one set.
    std::vector<std::string> notes;
};

// The sequence tracks of the discs, in the order of their volume numbers
// when each disc says its volume and all name one album, else in the order
// given. A failure when a disc cannot be opened or holds no sequence
// track, or when Video CD and Super Video CD tracks would meet.
Result<JoinPlan> PlanJoin(CSourceCatalog& catalog, const std::vector<std::string>& discs);

// Writes the plan's film to destination. A disc that begins with groups of
// pictures byte for byte the last ones before it has them written once: a
// note says how many seconds were dropped. The result and error code as
// ConvertTrack's for the track that ran last, in the call; a failed or
// cancelled film is dropped.
int JoinTracks(CSourceCatalog& catalog, const JoinPlan& plan, const std::string& destination,
               FilmContainer container, CallContext& call, const disc::RetryPolicy& retry,
               std::vector<std::string>* notes);

} // namespace sevrin::sources

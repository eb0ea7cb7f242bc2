/*
 * Appends tracks to one film, whose streams, end time and last groups of pictures carry over
 * between calls: Open, then AddTrack for each track, then End. After one failure each further
 * AddTrack returns 0 at once, and End drops the film.
 */
#include "FilmJoin.h"

#include "FilmWalk.h"
#include "Walks.h"
#include "sevrin/StreamTimes.h"

namespace sevrin::film {

namespace {} // namespace

bool CFilmJoin::Open(const std::string& path, FilmContainer container, CallContext& call) {
    call_ = &call;
    film_.keepTail = true;
    failed_ = !film_.muxer.Open(path, container, call);
    return !failed_;
}

int CFilmJoin::AddTrack(CSectorSource& source, const std::string& title,
                        const std::vector<FilmChapter>& entries, bool newDisc) {
    if (failed_)
        return 0;
    // Read before the walk, because the track moves the film's end forward as it writes.
    const std::int64_t start = film_.endTicks;
    bool whole = false;
    CallContext& call = *call_;
    const int result = ConvertWithWalk(source, call, [&](CFileStream& reader) {
        CFilmTrack track(film_, start);
        if (newDisc)
            track.DropOverlap();
        CTrackPackets packets(track);
        WalkFilmPackets(reader, call, packets);
        whole = !call.Failed() && !call.CancelRequested() && track.Finish();
        if (!whole)
            return;
        if (track.DroppedTicks() > 0)
            dropped_.push_back(double(track.DroppedTicks()) / double(kClockTicksPerSecond));
        film_.chapters.push_back({start, title});
        for (const FilmChapter& entry : entries) {
            // Entries count from the opening before the drop: with start 900000 and 45000 ticks
            // dropped, an entry at 90000 lands at 945000, while one at 45000 gives 0 and adds
            // nothing beside the title's chapter.
            const std::int64_t at = entry.ticks - track.DroppedTicks();
            // An entry in the dropped opening has none.
            if (at > 0)
                film_.chapters.push_back(
                    {start + at, "Chapter " + std::to_string(++entryChapters_)});
        }
    });
    failed_ = failed_ || result != 1 || !whole;
    return failed_ ? 0 : 1;
}

void CFilmJoin::End(bool whole) {
    whole = whole && !failed_ && film_.begun;
    if (whole)
        AddChapters(film_);
    film_.muxer.End(whole);
}

} // namespace sevrin::film

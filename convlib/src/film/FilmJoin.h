#pragma once
// Tracks one after the other as one film: each track's time line runs on
// from where the one before ended, with a chapter at its start and at each
// of its entry points; a disc's first track after another disc drops its
// opening groups of pictures that repeat the other's last ones.
#include <string>
#include <vector>

#include "FilmTrack.h"
#include "SectorSource.h"
#include "sevrin/Film.h"

namespace sevrin::film {

class CFilmJoin {
public:
    // Creates the output; false, with the call's error set, when it cannot
    // be. Every track is converted in the call.
    bool Open(const std::string& path, FilmContainer container, CallContext& call);
    // Adds a track: a chapter titled `title` at its start and one at each
    // of `entries` (from its first presentation time). The frame and
    // result of the other conversions; a cancel ends the film.
    int AddTrack(CSectorSource& source, const std::string& title,
                 const std::vector<FilmChapter>& entries, bool newDisc);
    // Publishes the film when every track was added whole; drops it else.
    void End(bool whole);
    // Seconds of repeated opening dropped, for each disc that had some.
    const std::vector<double>& Dropped() const { return dropped_; }

private:
    FilmStreams film_;
    CallContext* call_ = nullptr;
    bool failed_ = false;
    std::vector<double> dropped_;
    int entryChapters_ = 0;
};

} // namespace sevrin::film

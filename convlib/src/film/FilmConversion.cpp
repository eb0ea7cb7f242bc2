/*
 * Converts one source in a single walk: packets go to a track, which cuts and times them for the
 * muxer, or to the still pictures. The track is finished before chapters are added, since that
 * sends what it still holds and settles the film's end.
 */
#include "FilmConversion.h"

#include "FilmTrack.h"
#include "StillPictures.h"
#include "Walks.h"
#include "sevrin/OutputNaming.h"

namespace sevrin {

const char* FilmExtension(FilmContainer container) {
    return container == FilmContainer::kMatroska ? ".mkv" : ".mp4";
}

// Picture 0 gives ".png", picture 1 gives "-2.png".
std::string StillPictureExtension(int picture) {
    return picture == 0 ? ".png" : "-" + std::to_string(picture + 1) + ".png";
}

namespace film {

int ConvertFilm(CSectorSource& source, const std::string& destinationBase, CallContext& call,
                FilmContainer container, const std::vector<FilmChapter>& chapters) {
    return ConvertWithWalk(source, call, [&](CFileStream& reader) {
        FilmStreams film;
        film.chapters = chapters;
        if (!film.muxer.Open(StreamOutputName(destinationBase, FilmExtension(container)), container,
                             call))
            return;
        CFilmTrack track(film, 0);
        CStillPictures stills;
        CTrackPackets packets(track, &stills);
        WalkFilmPackets(reader, call, packets);
        // Finish stands last so that a failed or cancelled walk sends nothing more.
        const bool ended = !call.Failed() && !call.CancelRequested() && track.Finish();
        if (ended && film.begun)
            AddChapters(film);
        // Without a known stream the film never began, and the output is dropped without an error.
        film.muxer.End(ended && film.begun);
        stills.Finish();
        if (ended && !call.Failed())
            stills.Write(destinationBase, call);
    });
}

} // namespace film
} // namespace sevrin

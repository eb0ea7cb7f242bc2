#include "FilmConversion.h"

#include "FilmTrack.h"
#include "LibraryState.h"
#include "StillPictures.h"
#include "Walks.h"
#include "sevrin/OutputNaming.h"

namespace sevrin {

const char* FilmExtension(FilmContainer container) {
    return container == FilmContainer::kMatroska ? ".mkv" : ".mp4";
}

std::string StillPictureExtension(int picture) {
    return picture == 0 ? ".png" : "-" + std::to_string(picture + 1) + ".png";
}

namespace film {

int ConvertFilm(CSectorSource& source, const std::string& destinationBase, void* progressWindow,
                FilmContainer container, const std::vector<FilmChapter>& chapters) {
    return ConvertWithWalk(source, [&](CFileStream& reader) {
        FilmStreams film;
        film.chapters = chapters;
        if (!film.muxer.Open(StreamOutputName(destinationBase, FilmExtension(container)),
                             container))
            return;
        CFilmTrack track(film, 0);
        CStillPictures stills;
        CTrackPackets packets(track, &stills);
        WalkFilmPackets(reader, progressWindow, packets);
        const bool ended = LastError() == 0 && !CancelRequested() && track.Finish();
        if (ended && film.begun)
            AddChapters(film);
        film.muxer.End(ended && film.begun);
        stills.Finish();
        if (ended && LastError() == 0)
            stills.Write(destinationBase);
    });
}

} // namespace film
} // namespace sevrin

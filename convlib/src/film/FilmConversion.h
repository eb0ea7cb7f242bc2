#pragma once
// A sector source as a film: its video stream and every audio stream in
// Matroska or MP4, with chapters; the frame and error codes of the other
// conversions.
#include <string>
#include <vector>

#include "SectorSource.h"
#include "sevrin/CallContext.h"
#include "sevrin/Film.h"

namespace sevrin::film {

// Writes destinationBase (cut at its extension) + ".mkv" or ".mp4". A
// source without a stream writes nothing and succeeds, as the others do.
int ConvertFilm(CSectorSource& source, const std::string& destinationBase, CallContext& call,
                FilmContainer container, const std::vector<FilmChapter>& chapters);

} // namespace sevrin::film

#pragma once
// A track or a motion item as one film file, its streams copied (never
// re-encoded) into Matroska or MP4 with their time stamps and chapters; a
// still item as pictures.
#include <cstdint>
#include <string>
#include <vector>

namespace sevrin {

enum class FilmContainer { kMatroska, kMp4 };

// ".mkv" or ".mp4".
const char* FilmExtension(FilmContainer container);
// A still item's picture n (0 for the first): ".png", then "-2.png".
std::string StillPictureExtension(int picture);

// A chapter's start, in 90 kHz ticks from the start of its track's stream
// (its first presentation time), and its title.
struct FilmChapter {
    std::int64_t ticks = 0;
    std::string title;
};

} // namespace sevrin

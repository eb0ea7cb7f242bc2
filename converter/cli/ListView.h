#pragma once
// What --list shows of a source, as a table for people and as one JSON
// document for scripts. The model is filled from the catalog and the disc
// layer; what a source does not tell (a DAT file has no disc information,
// a stream without time stamps no play time) stays empty and is shown as
// such. Every text from a disc, a sheet or a path is escaped.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sevrin/DiscInfo.h"

namespace ravelin::cli {

struct ListedEntryPoint {
    int number = 0; // 1 for the track's first
    std::int64_t sectorInTrack = 0;
    std::optional<double> seconds; // its time in the stream
};

// An MPEG track of a disc, or a DAT file.
struct ListedTrack {
    int sequence = 0; // 1 for the disc's first MPEG track (AVSEQ01); 0 for a DAT file
    std::string name;
    int discTrack = 0;            // the track's number on the disc; 0 for a DAT file
    std::string kind;             // "video-cd", "super-video-cd" or "none"
    std::int64_t firstSector = 0; // its address on the disc
    std::int64_t sectors = 0;
    std::optional<double> playSeconds;
    std::vector<ListedEntryPoint> entryPoints;
};

struct ListedItem {
    int number = 0; // 1 for ITEM0001
    std::string name;
    std::string kind; // "still", "high-resolution-still", "motion", "audio-only", "unknown"
    std::int64_t sectors = 0;
    std::optional<double> playSeconds; // motion items
};

struct ListedDisc {
    std::string kind; // "Video CD 2.0", "Super Video CD" ...
    std::string albumId;
    int volume = 0; // N of M; 0 when not known
    int volumes = 0;
    std::string norm; // "PAL", "NTSC" ...
    std::string volumeId;
};

struct ListedSource {
    std::string path;
    std::string sourceKind; // "dat", "image" or "drive"
    std::optional<ListedDisc> disc;
    std::vector<ListedTrack> tracks;
    std::vector<ListedItem> items;
    // The disc's menus and play lists, from PSD and LOT and from their
    // extended twins; none when the disc has no PSD.
    std::optional<sevrin::disc::PlaybackControl> playback;
    std::optional<sevrin::disc::PlaybackControl> extendedPlayback;
    // How an image was read (a data file found under another case, one
    // outside its sheet's folder); already escaped.
    std::vector<std::string> notes;
};

// "M:SS.hh" of a time in seconds (hundredths cut); "-" for none.
std::string FormatSeconds(const std::optional<double>& seconds);

// The table of one source, in the language's words.
std::string ListText(const ListedSource& source, int language);

// Every source as one JSON document:
// {"sources": [{"path", "kind", "disc", "tracks", "segmentItems", "playback", "notes"}]};
// the shape is in the README.
std::string ListJson(const std::vector<ListedSource>& sources);

} // namespace ravelin::cli

#pragma once
// Times in a track's stream, for lists and chapters: where its entry points
// are in time (when the picture at each is shown), and how long it plays
// (from its presentation time stamps). All in 90 kHz ticks, the MPEG system
// clock.
//
//   auto source = disc->MakeTrackSource(track);
//   std::vector<std::int64_t> sectors;   // ENTRIES.VCD addresses - track.firstLsn
//   auto entries = sevrin::EntryTimes(*source, sectors);
//   auto play = sevrin::StreamPlayTime(*source);
//   std::string text = sevrin::ChapterMetadata(entries, play);
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sevrin {

class CSectorSource;

inline constexpr std::int64_t kClockTicksPerSecond = 90000;

struct EntryTime {
    // The entry's sector, counted from the track's first sector.
    std::int64_t sector = 0;
    // The sector in which the entry's picture begins: the entry's own, or
    // the first after it that begins one.
    std::int64_t pictureSector = 0;
    // The picture's presentation time less the track's first presentation
    // time (the lowest stamp of its first frames, of any stream), on the
    // time line of the track's film (see PlayTime): where a
    // player that seeks to pictures starts, and where the keyframe lies
    // once the track is remuxed (ffmpeg counts from that first time too).
    std::int64_t ticks = 0;
    double Seconds() const { return double(ticks) / double(kClockTicksPerSecond); }
};

// The times of the entry points at the given sectors, in the order given:
// the one rule of an entry's time, for lists, chapter files and films.
// An entry with no picture beginning at its sector or in the second (75
// sectors) after it, or past the track's end, is left out; so is every
// entry of a track without time stamps. Sectors that cannot be read are
// passed over.
std::vector<EntryTime> EntryTimes(CSectorSource& track, const std::vector<std::int64_t>& sectors);

struct PlayTime {
    // The lowest presentation time stamp of the track's first frames and
    // the highest of its last ones, of every audio and video stream. Where
    // the track's clock jumps or starts again, the stamps after it run on
    // from where their streams expected them, as in the track's film: the
    // last is then where the film's time line puts it.
    std::int64_t firstPts = 0;
    std::int64_t lastPts = 0;
    std::int64_t Ticks() const;
    double Seconds() const { return double(Ticks()) / double(kClockTicksPerSecond); }
};

// How long the track plays, from its time stamps; none when it holds no
// time stamp. Reads a few hundred sectors from its first stamp on, back
// from its end (more when they hold none) and a few across the track, not
// the whole track: unless their clocks show that it jumps or starts again
// between, when the whole track is read.
std::optional<PlayTime> StreamPlayTime(CSectorSource& track);

// Both at once, the track read once. A film's chapters need no play time:
// without it, a track whose clock jumps is read only as far as its entries.
enum class TimesWanted { kAll, kEntries };
struct TrackStreamTimes {
    std::vector<EntryTime> entries;
    std::optional<PlayTime> play;
};
TrackStreamTimes StreamTimesOf(CSectorSource& track, const std::vector<std::int64_t>& sectors,
                               TimesWanted wanted = TimesWanted::kAll);

// FFmpeg's metadata format: one chapter per entry, "Chapter 1" and on, each
// ending where the next starts, the last at the end of the play time (or
// at its own start, without one).
std::string ChapterMetadata(const std::vector<EntryTime>& entries,
                            const std::optional<PlayTime>& play);

// Writes text to path as every output of the library is written: whole
// under its name or not at all. False, with the platform's failure
// recorded, when it cannot.
bool WriteTextFile(const std::string& path, const std::string& text);

// The name of the part of a track split at its entry points: base
// "AVSEQ01", part 0 gives "AVSEQ01-01.mpg".
std::string SplitPartName(const std::string& base, int part);

} // namespace sevrin

// Clock references and time stamps read from a track's sectors, each
// sector on its own: the walks are not needed to find a few packs.
#include "sevrin/StreamTimes.h"

#include <algorithm>
#include <cstdio>

#include "ClockJumps.h"
#include "EntryPicture.h"
#include "SectorSource.h"
#include "TrackSectors.h"
#include "TrackTimeLine.h"
#include "platform/Files.h"
#include "sevrin/CdSector.h"

namespace sevrin {

namespace {

// The clock and time stamps count 33 bits and wrap.
constexpr std::int64_t kClockWrap = std::int64_t(1) << 33;
// How far the time stamps of a track's start and end are looked for: a
// few seconds of a Video CD.
constexpr std::int64_t kEdgeSectors = 4 * kSectorsPerSecond;
// How far after an entry's sector its picture is looked for: a second.
constexpr std::int64_t kEntrySearch = kSectorsPerSecond;
// How far into a track its first stamp is looked for, and how far back
// from its end its last one, window by window: two minutes.
constexpr std::int64_t kHeadSearch = 2 * 60 * kSectorsPerSecond;
constexpr std::int64_t kTailSearch = 2 * 60 * kSectorsPerSecond;

// Calls `seen` with the stream and time stamp of each audio and video
// packet of the data field that has one.
template <typename Seen> void ForEachPts(const std::uint8_t* field, Seen seen) {
    ForEachPacket(
        field, [&](std::uint8_t id, const std::uint8_t*, std::size_t, const PacketStamps& stamps) {
            if (stamps.hasPts)
                seen(id, stamps.pts);
        });
}

std::int64_t Since(std::int64_t from, std::int64_t to) {
    return ((to - from) % kClockWrap + kClockWrap) % kClockWrap;
}

// a comes before b, within half the clock's range.
bool Before(std::int64_t a, std::int64_t b) {
    const std::int64_t d = Since(a, b);
    return d != 0 && d < kClockWrap / 2;
}

// The track's first presentation time: the lowest stamp of any stream in
// the sectors from its first stamp on (frames come out of order), the
// first looked for in the track's first minutes. firstAt gets the index
// after the sector of that first stamp.
std::optional<std::int64_t> FirstPresentationTime(CTrackSectors& reader, std::int64_t& firstAt) {
    const std::int64_t count = reader.Count();
    std::optional<std::int64_t> first;
    std::int64_t headEnd = std::min(count, kHeadSearch);
    bool windowOpen = false;
    for (std::int64_t i = 0; i < headEnd; ++i) {
        if (const std::uint8_t* field = reader.DataField(i))
            ForEachPts(field, [&](std::uint8_t, std::int64_t pts) {
                if (!first || Before(pts, *first))
                    first = pts;
            });
        if (first && !windowOpen) {
            windowOpen = true;
            headEnd = std::min(count, i + kEdgeSectors);
            firstAt = i + 1;
        }
    }
    return first;
}

// The highest stamp of sectors [from, to), and the last sector that holds
// a stamp (a track that starts again holds the highest stamp twice).
struct Highest {
    std::int64_t pts = 0;
    std::int64_t lastSector = 0;
};
std::optional<Highest> HighestIn(CTrackSectors& reader, std::int64_t from, std::int64_t to) {
    std::optional<Highest> last;
    for (std::int64_t i = std::max(from, std::int64_t(0)); i < to; ++i)
        if (const std::uint8_t* field = reader.DataField(i))
            ForEachPts(field, [&](std::uint8_t, std::int64_t pts) {
                if (!last || Before(last->pts, pts))
                    last = Highest{pts, i};
                last->lastSector = i;
            });
    return last;
}

// The track's last presentation time: the highest stamp of its end, found
// back from its last sector, not after `firstAt`.
std::optional<Highest> LastPresentationTime(CTrackSectors& reader, std::int64_t firstAt) {
    const std::int64_t count = reader.Count();
    // The end, window by window from the last sector back: the next
    // track's pregap and the margins hold no stamp.
    std::optional<Highest> last;
    std::int64_t empty = count; // no stamp from here on
    while (!last && empty > firstAt && count - empty < kTailSearch) {
        last = HighestIn(reader, empty - kEdgeSectors, empty);
        if (!last)
            empty -= kEdgeSectors;
    }
    // Past that, a long stretch of other data (a lone BIN's last track
    // runs to the file's end): windows further back, each gap twice the
    // one before, until one holds a stamp, then the gap between it and
    // the last empty one halved until a window is left.
    for (std::int64_t gap = kEdgeSectors; !last && empty > firstAt; gap *= 2) {
        const std::int64_t end = std::max(empty - gap, firstAt);
        if (!HighestIn(reader, end - kEdgeSectors, end)) {
            empty = end - kEdgeSectors;
            continue;
        }
        std::int64_t full = end; // the window ending here holds a stamp
        while (empty - full > kEdgeSectors) {
            const std::int64_t middle = full + (empty - full) / 2;
            (HighestIn(reader, middle - kEdgeSectors, middle) ? full : empty) = middle;
        }
        last = HighestIn(reader, full - kEdgeSectors, empty);
    }
    return last;
}

// The entry's picture in the second after its sector (CEntryPicture), of
// the first video stream met.
std::optional<EntryTime> EntryPictureAt(CTrackSectors& reader, std::int64_t sector) {
    CEntryPicture picture;
    std::optional<std::uint8_t> stream;
    bool known = false;
    for (std::int64_t i = std::max<std::int64_t>(sector, 0);
         i < std::min(reader.Count(), sector + kEntrySearch) && !known; ++i) {
        const std::uint8_t* field = reader.DataField(i);
        if (!field)
            continue;
        ForEachPacket(field, [&](std::uint8_t id, const std::uint8_t* payload, std::size_t size,
                                 const PacketStamps& stamps) {
            if (known || id < packets::kFirstVideoStream || (stream && id != *stream))
                return;
            stream = id;
            known =
                picture.Add(i, payload, size,
                            stamps.hasPts ? std::optional<std::int64_t>(stamps.pts) : std::nullopt);
        });
    }
    if (!picture.Time())
        return std::nullopt;
    return EntryTime{sector, picture.Sector(), *picture.Time()};
}

// Every sector of [from, to), on the film's time line.
film::CTrackTimeLine WalkTimeLine(CTrackSectors& reader, std::int64_t origin, std::int64_t from,
                                  std::int64_t to) {
    film::CTrackTimeLine line(origin, from > 0);
    reader.KeepClocks(false);
    for (std::int64_t i = std::max<std::int64_t>(from, 0); i < std::min(to, reader.Count()); ++i)
        if (const std::uint8_t* field = reader.DataField(i))
            ForEachPacket(field, [&](std::uint8_t id, const std::uint8_t* payload, std::size_t size,
                                     const PacketStamps& stamps) {
                line.Packet(i, id, payload, size, stamps);
            });
    line.Finish();
    return line;
}

} // namespace

TrackStreamTimes StreamTimesOf(CSectorSource& track, const std::vector<std::int64_t>& sectors,
                               TimesWanted wanted) {
    TrackStreamTimes times;
    CTrackSectors reader(track);
    std::int64_t firstAt = 0;
    const std::optional<std::int64_t> origin = FirstPresentationTime(reader, firstAt);
    if (!origin)
        return times;
    const std::optional<Highest> last = LastPresentationTime(reader, firstAt);
    if (last)
        SampleClocks(reader, firstAt, last->lastSector);
    std::vector<EntryTime> pictures;
    for (std::int64_t sector : sectors)
        if (std::optional<EntryTime> entry = EntryPictureAt(reader, sector))
            pictures.push_back(*entry);
    // A clock that jumps or starts again somewhere between: the track,
    // placed as its film places it, as far as what is asked lies (each
    // entry's picture is cut once the next begins).
    std::optional<film::CTrackTimeLine> line;
    if (last && !ClockRunsOn(reader.Clocks(), firstAt - 1, last->lastSector)) {
        std::int64_t walkTo = wanted == TimesWanted::kAll ? last->lastSector + 1 : 0;
        for (const EntryTime& entry : pictures)
            walkTo = std::max(walkTo, entry.pictureSector + kEntrySearch);
        if (walkTo > 0)
            line.emplace(WalkTimeLine(reader, *origin, 0, walkTo));
    }
    // The play time runs to where the last picture or frame ends, as the
    // film does: after the last stamp come its own length and the frames
    // of its packet that carry none (an audio packet holds several).
    if (wanted == TimesWanted::kAll && line && line->End())
        times.play = PlayTime{*origin, Since(0, *origin + std::max<std::int64_t>(*line->End(), 0))};
    else if (wanted == TimesWanted::kAll && last) {
        times.play = PlayTime{*origin, last->pts};
        const film::CTrackTimeLine tail =
            WalkTimeLine(reader, *origin, std::max(firstAt - 1, last->lastSector - kEdgeSectors),
                         last->lastSector + kEdgeSectors);
        if (tail.End() && *tail.End() > times.play->Ticks())
            times.play->lastPts = Since(0, *origin + *tail.End());
    }
    for (EntryTime entry : pictures) {
        const std::int64_t pts = Since(0, entry.ticks);
        std::optional<std::int64_t> at =
            line ? line->TimeAt(entry.pictureSector, pts) : std::nullopt;
        // A picture shown before the track's first stamp (out of the order
        // of the first frames) starts the track.
        if (!at)
            at = Before(pts, *origin) ? 0 : Since(*origin, pts);
        entry.ticks = std::max<std::int64_t>(*at, 0);
        times.entries.push_back(entry);
    }
    return times;
}

std::vector<EntryTime> EntryTimes(CSectorSource& track, const std::vector<std::int64_t>& sectors) {
    return StreamTimesOf(track, sectors, TimesWanted::kEntries).entries;
}

std::int64_t PlayTime::Ticks() const {
    return Since(firstPts, lastPts);
}

std::optional<PlayTime> StreamPlayTime(CSectorSource& track) {
    return StreamTimesOf(track, {}).play;
}

std::string ChapterMetadata(const std::vector<EntryTime>& entries,
                            const std::optional<PlayTime>& play) {
    std::string text = ";FFMETADATA1\n";
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::int64_t start = entries[i].ticks;
        std::int64_t end =
            i + 1 < entries.size() ? entries[i + 1].ticks : (play ? play->Ticks() : start);
        end = std::max(end, start);
        char chapter[160];
        std::snprintf(chapter, sizeof chapter,
                      "[CHAPTER]\nTIMEBASE=1/%lld\nSTART=%lld\nEND=%lld\ntitle=Chapter %zu\n",
                      static_cast<long long>(kClockTicksPerSecond), static_cast<long long>(start),
                      static_cast<long long>(end), i + 1);
        text += chapter;
    }
    return text;
}

bool WriteTextFile(const std::string& path, const std::string& text) {
    platform::OutputFile output = platform::OutputFile::Create(path);
    if (!output.IsOpen())
        return false;
    if (!output.Contents().WriteAll(text.data(), text.size())) {
        output.Close();
        return false;
    }
    const bool published = output.Publish(platform::OutputFile::Remember::kNo);
    output.Close();
    return published;
}

std::string SplitPartName(const std::string& base, int part) {
    char number[24];
    std::snprintf(number, sizeof number, "-%02d.mpg", part + 1);
    return base + number;
}

} // namespace sevrin

#pragma once
// Converting what a front end lists: a DAT file as the library's exports
// convert it, and a track of a disc through the same walks. Each call has
// a context of its own (sevrin/CallContext.h): its progress sink, cancel
// token, error code and file failure; nothing is shared with the exports.
//
//   sources::CSourceCatalog catalog;
//   sources::CSourceConverter converter(catalog, &progress);
//   int ok = converter.SysExtract(entry.id, "/out/AVSEQ01.mpg");
//   if (const auto* track = converter.LastTrack())
//       report(track->passedOver);
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "sevrin/CallContext.h"
#include "sevrin/DiscTypes.h"
#include "sevrin/Film.h"
#include "sevrin/SourceCatalog.h"

namespace sevrin {
class CSectorSource;
}
namespace sevrin::disc {
class CDiscReader;
}

namespace sevrin::sources {

// What a conversion writes, in the order of the converter's format list:
// the system stream (to the destination named), or elementary streams
// (".abs", ".vbs" after the destination base cut at its extension).
enum class OutputKind {
    kSystemStream = 0,
    kAudio = 1,
    kVideo = 2,
    kAudioVideo = 3,
    // A film of the video and audio streams, copied into a container
    // (".mkv", ".mp4" after the base); a still item's pictures (".png").
    kMatroska = 4,
    kMp4 = 5,
};

// Consecutive sectors of one track passed over, by their place in the track
// (0 for its first) and their address on the disc.
struct PassedRange {
    int track = 0;
    int firstInTrack = 0;
    int lastInTrack = 0;
    int firstLsn = 0;
    int lastLsn = 0;
    int Count() const { return lastInTrack - firstInTrack + 1; }
    bool operator==(const PassedRange&) const = default;
};

// What a track's conversion met besides its result. A segment item's is
// reported as of the first track, its sectors counted from the item's
// first.
struct TrackReport {
    int track = 0;
    // Sectors that could not be read and were passed over, in disc order.
    std::vector<PassedRange> passedOver;
    std::int64_t sectorsRead = 0;
    // Sectors were asked for and not one could be read: the call failed.
    bool nothingRead = false;
    // The call was cancelled; sectors passed over after the request were
    // not really tried.
    bool cancelled = false;
};

// Converts one track, read through the disc's reader, into output. The
// result is the exports', the error code and file failure are left in the
// call; a track of which no sector could be read fails with MPEGERR_READ.
// Between the tries of a sector the wait drains the message queue and ends
// at the call's cancel request, after which no sector is read; so does the
// survey of a track after its first unreadable sector (DiscTrackSource).
// The policy's time bound counts against its budget (the disc's when
// CSourceConverter converts). A segment item (segmentItem: track is the run
// of sectors of its file) keeps its stills, which a track would pass over.
// The sectors of an MPEG track or item are all Form 2: a damaged header is
// mended where the sector's EDC proves how, else the sector is passed over.
// A film gets the chapters given.
int ConvertTrack(disc::CDiscReader& reader, const disc::DiscTrack& track,
                 const std::string& destination, CallContext& call, OutputKind output,
                 const disc::RetryPolicy& retry, TrackReport* report, bool segmentItem = false,
                 const std::vector<FilmChapter>& chapters = {});
// The frame of ConvertTrack around another conversion of the track's
// source: the reads, their retries and cancel, the report.
int ConvertTrackWith(disc::CDiscReader& reader, const disc::DiscTrack& track, CallContext& call,
                     const disc::RetryPolicy& retry, TrackReport* report, bool segmentItem,
                     const std::function<int(CSectorSource&)>& convert);

// Why a converter's latest call failed (nothing after a success): the
// library's code, the file operation that failed if one did, what the disc module
// said when the entry's disc could not be opened, and for a track whether
// not one of its sectors could be read.
struct CallFailure {
    unsigned code = 0;
    platform::FileFailure file;
    std::string disc = {};
    bool unreadable = false;
};

class CSourceConverter {
public:
    // progress: where each call reports; none for no reports.
    explicit CSourceConverter(CSourceCatalog& catalog, CProgressSink* progress = nullptr)
        : catalog_(catalog), progress_(progress) {}

    // entry: a DAT file or a track of a disc of the catalog; destination:
    // the system stream's file, or the elementary streams' base.
    int Convert(const EntryId& entry, OutputKind output, const std::string& destination);
    int SysExtract(const EntryId& entry, const std::string& destination) {
        return Convert(entry, OutputKind::kSystemStream, destination);
    }

    // Asks the running call, DAT file or track, to stop at its next sector;
    // with none running, the next call stops at its first. Safe in a signal
    // handler.
    void Cancel() { cancel_.Request(); }
    CCancelToken& CancelToken() { return cancel_; }

    // The library's code of the latest call (0 after a success); a disc
    // that cannot be opened, or has no such track, is MPEGERR_OPEN.
    std::uint16_t LastErrorCode() const { return last_.error; }
    // The file operation that failed the latest call, if one did.
    const platform::FileFailure& LastFileFailure() const { return last_.fileFailure; }
    // Why the latest call's disc could not be opened, or has no such entry;
    // code kNone when it could.
    const Failure& LastSourceFailure() const { return sourceFailure_; }
    // All of the latest call's failure in one.
    CallFailure LastFailure() const;
    // The latest call's track report; null when it was a DAT file's.
    const TrackReport* LastTrack() const { return lastWasTrack_ ? &track_ : nullptr; }
    // Whether the latest call met an MPEG sector: one that wrote no
    // elementary stream found none of the chosen stream, not nothing.
    bool LastFoundMpeg() const { return last_.keptSectorFound; }

    void SetRetryPolicy(disc::RetryPolicy retry) { retry_ = std::move(retry); }

private:
    CSourceCatalog& catalog_;
    CProgressSink* progress_;
    CCancelToken cancel_;
    disc::RetryPolicy retry_;
    CallContext last_;
    Failure sourceFailure_;
    bool lastWasTrack_ = false;
    TrackReport track_;
};

} // namespace sevrin::sources

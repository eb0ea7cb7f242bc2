#pragma once
// Converting what a front end lists: a DAT file as the library's exports
// convert it, and a track of a disc through the same walks. Both share the
// library's one error code and cancel flag with the exports.
//
//   sources::CSourceCatalog catalog;
//   sources::CSourceConverter converter(catalog, window.Handle());
//   int ok = converter.SysExtract(entryText, "/out/AVSEQ01.mpg");
//   if (const auto* track = converter.LastTrack())
//       report(track->passedOver);
#include <cstdint>
#include <string>
#include <vector>

#include "sevrin/DiscTypes.h"
#include "sevrin/SourceCatalog.h"

namespace sevrin::disc {
class CDiscReader;
}

namespace sevrin::sources {

// A demultiplexer stream selector, or the system stream.
inline constexpr int kSystemStream = -1;

// What a track's conversion met besides its result.
struct TrackReport {
    int track = 0;
    // Sectors that could not be read and were passed over, in disc order.
    std::vector<disc::PassedSector> passedOver;
    std::int64_t sectorsRead = 0;
    // Sectors were asked for and not one could be read: the call failed.
    bool nothingRead = false;
    // The call was cancelled; sectors passed over after the request were
    // not really tried.
    bool cancelled = false;
};

// Converts one track, read through the disc's reader: streamSelector kSystemStream writes
// the system stream to destination, else the elementary streams of the
// selector (1 audio, 2 video, other both) from the base destination. The
// result and error code are the exports' (the code is left for
// TakeTrackError); a track of which no sector could be read fails with
// MPEGERR_READ. Between the tries of a sector the wait drains the message
// queue and ends at a cancel request, after which no sector is read.
int ConvertTrack(disc::CDiscReader& reader, const disc::DiscTrack& track,
                 const std::string& destination, void* progressWindow, int streamSelector,
                 const disc::RetryPolicy& retry, TrackReport* report);
// The error code of the latest track conversion, cleared by the call.
std::uint16_t TakeTrackError();

// Asks the running conversion, DAT file or track, to stop at its next
// sector; with none running, the next conversion stops at its first. The
// same flag as DatMpgConvert_Cancel sets. Safe in a signal handler.
void CancelConversion();

class CSourceConverter {
public:
    CSourceConverter(CSourceCatalog& catalog, void* progressWindow)
        : catalog_(catalog), window_(progressWindow) {}

    // entry: a DAT file's path or a track entry's text (SourceCatalog).
    int SysExtract(const std::string& entry, const std::string& destination);
    int Demux(const std::string& entry, const std::string& destinationBase, int streamSelector);

    // The library's code of the latest call (0 after a success); a disc
    // that cannot be opened, or has no such track, is MPEGERR_OPEN.
    std::uint16_t LastErrorCode() const { return lastError_; }
    // What the disc module said when a disc could not be opened; else empty.
    const std::string& LastDiscError() const { return discError_; }
    // The latest call's track report; null when it was a DAT file's.
    const TrackReport* LastTrack() const { return lastWasTrack_ ? &track_ : nullptr; }

    void SetRetryPolicy(disc::RetryPolicy retry) { retry_ = std::move(retry); }

private:
    int Convert(const std::string& entry, const std::string& destination, int streamSelector);

    CSourceCatalog& catalog_;
    void* window_;
    disc::RetryPolicy retry_;
    std::uint16_t lastError_ = 0;
    std::string discError_;
    bool lastWasTrack_ = false;
    TrackReport track_;
};

} // namespace sevrin::sources

#pragma once
// What the disc layer tells a front end about a disc: its tracks, why it
// could not be opened, how a sector that cannot be read is tried again and
// which sectors were passed over.
#include <chrono>
#include <functional>
#include <string>

namespace sevrin::disc {

// What the first MPEG pack of a track says it is.
enum class TrackKind {
    kNone,         // no MPEG sector found: the file system track, or other data
    kVideoCd,      // MPEG-1 pack
    kSuperVideoCd, // MPEG-2 pack
};

// "Video CD", "Super Video CD" or "none".
const char* TrackKindName(TrackKind kind);

struct DiscTrack {
    int number = 0;
    // "AVSEQ01" from the file system's MPEGAV/AVSEQ01.DAT or
    // MPEG2/AVSEQ01.MPG whose extent starts in the track; else "TRACK01".
    std::string name;
    TrackKind kind = TrackKind::kNone;
    int firstLsn = 0;
    int lastLsn = 0;
    int Sectors() const { return lastLsn - firstLsn + 1; }
};

enum class DiscError {
    kNone,
    kCannotOpen,      // the path itself cannot be reached
    kNotDisc,         // neither an image nor a drive
    kUnreadableImage, // a drive libcdio cannot open, an image that cannot be read
    kMalformedSheet,  // the sheet or table of an image says nothing readable
    kSheetTooLarge,   // a sheet far larger than any real one
    kMissingFile,     // the sheet names a data file that is not there
    kNotRegularFile,  // a folder, device or FIFO where a data file should be
    kImageTooShort,   // a track lies past the end of its data file
    kNoMode2Track,    // no Mode 2 track after the first
};

struct RetryPolicy {
    // Tries of a sector after a failed read of the batch it was in.
    int attempts = 4;
    // Wait before each try but the first.
    std::chrono::milliseconds wait{250};
    // How to wait; tests count instead of sleeping.
    std::function<void(std::chrono::milliseconds)> sleep;
};

// A sector handed on as zeros.
struct PassedSector {
    int track = 0;
    int lsn = 0;           // address on the disc
    int sectorInTrack = 0; // 0 for the track's first sector
    bool operator==(const PassedSector&) const = default;
};

} // namespace sevrin::disc

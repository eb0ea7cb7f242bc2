#pragma once
// What the disc layer tells a front end about a disc: its tracks, why it
// could not be opened, how a sector that cannot be read is tried again and
// which sectors were passed over.
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "sevrin/CdSector.h"
#include "sevrin/Result.h"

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
    // MPEG2/AVSEQ01.MPG whose extent starts in the track; "TRACK01" when no
    // file names it, when that name is not made of safe characters (A-Z,
    // 0-9, "_", "."), or when another track or segment item of the disc
    // would have the same name. Unique on the disc, and safe in a file name
    // and on a terminal.
    std::string name;
    TrackKind kind = TrackKind::kNone;
    int firstLsn = 0;
    int lastLsn = 0;
    int Sectors() const { return lastLsn - firstLsn + 1; }
};

// Time spent on sectors that failed, shared by the tracks of one disc.
struct RecoveryBudget {
    std::chrono::milliseconds spent{0};
};

inline constexpr std::chrono::milliseconds kDefaultRecoveryTime = std::chrono::minutes(3);
// A second of play.
inline constexpr int kLongestSkip = kSectorsPerSecond;

// How a track's unreadable sectors are rescued (DiscTrackSource.h).
struct RetryPolicy {
    // Tries of a sector in all, the first included.
    int attempts = 4;
    // Wait before each try again on a drive; an image file's sector is tried
    // again at once.
    std::chrono::milliseconds wait{250};
    // Time a disc may spend on sectors that fail: their failed reads, their
    // tries again and the waits. Once spent, nothing is tried again; the
    // survey still skips ahead over bad areas.
    std::chrono::milliseconds timeBound = kDefaultRecoveryTime;
    // The longest step of the skip ahead: a second of sectors.
    int longestSkip = kLongestSkip;
    // How to wait; tests count instead of sleeping.
    std::function<void(std::chrono::milliseconds)> sleep;
    // A monotonic clock; tests give a fake one.
    std::function<std::chrono::milliseconds()> clock;
    // Runs during a long survey, so that a window stays alive.
    std::function<void()> pump;
    // True once the reading is to stop (a cancel): nothing more is tried.
    std::function<bool()> stop;
    // The disc's budget; null gives the source one of its own.
    RecoveryBudget* budget = nullptr;
};

// A sector handed on as zeros.
struct PassedSector {
    int track = 0;
    int lsn = 0;           // address on the disc
    int sectorInTrack = 0; // 0 for the track's first sector
    bool operator==(const PassedSector&) const = default;
};

// A sector that a disc check found faulty.
struct SectorFault {
    enum class Kind {
        kUnreadable,
        kWrongEdc,
        kCopiesDisagree, // the two subheader copies differ
        kNotForm2,       // mode byte or subheader says not Form 2 in an MPEG track
    };
    Kind kind = Kind::kUnreadable;
    int sectorInTrack = 0;
    int lsn = 0; // address on the disc
    // A header fault that the sector's EDC proved how to mend: a
    // conversion has the sector whole. One not mended is passed over.
    bool repaired = false;
    bool operator==(const SectorFault&) const = default;
};

// The checksum an image file records of all its data (a CHD's SHA-1),
// against its data read whole.
struct ImageSumCheck {
    enum class Result { kNone, kMatches, kDiffers };
    Result result = Result::kNone; // kNone: the image records none
    int unreadable = 0;            // pieces (hunks) that could not be read
};

// What a disc check found in one track.
struct TrackCheck {
    int track = 0;
    // Sectors read or passed over, and the Form 2 ones whose EDC was
    // compared (an EDC of zero records none).
    std::int64_t sectors = 0;
    std::int64_t edcsCompared = 0;
    // In track order.
    std::vector<SectorFault> faults;
    // The policy's stop ended the check early.
    bool stopped = false;
};

} // namespace sevrin::disc

#pragma once
// What a Video CD or Super Video CD says about itself in its first track's
// file system: the disc's kind, album and volume (INFO.VCD, INFO.SVD), its
// segment items (SEGMENT/ITEMnnnn: stills, high-resolution stills, motion
// clips), its entry points (ENTRIES.VCD, ENTRIES.SVD: the chapters of its
// tracks) and its play lists (PSD.VCD, LOT.VCD). Texts taken from the disc
// are its raw bytes: print them through sevrin::EscapeForDisplay.
//
//   const disc::DiscInfo& info = disc->Info();
//   std::cout << disc::DiscKindName(info.kind) << ", volume " << info.volumeNumber
//             << " of " << info.volumeCount << ", " << disc::VideoNormName(info.norm) << "\n";
//   for (const disc::SegmentItem& item : disc->Segments()) ... disc->MakeSegmentSource(item)
//   for (const disc::EntryPoint& entry : disc->EntryPoints()) ...
#include <string>

namespace sevrin::disc {

enum class DiscKind {
    kUnknown, // no INFO file, or one of no known kind
    kVideoCd10,
    kVideoCd11,
    kVideoCd20,
    kSuperVideoCd,
    kHqVideoCd,
};

// "Video CD 1.0", "Video CD 1.1", "Video CD 2.0", "Super Video CD", "HQVCD",
// "unknown".
const char* DiscKindName(DiscKind kind);

// What a segment item holds, from INFO's table of segment slots.
enum class SegmentKind {
    kAudioOnly,    // no video
    kStill,        // one picture
    kHighResStill, // a picture of twice the resolution (with its normal one)
    kMotion,       // a clip
    kUnknown,      // a value no disc should carry, or no table to tell
};

enum class VideoNorm { kUnknown, kPal, kNtsc, kMixed };
// "PAL", "NTSC", "PAL and NTSC", "unknown".
const char* VideoNormName(VideoNorm norm);

// The lists of the play sequence (PSD), by kind.
struct PsdCounts {
    int playLists = 0;
    int selectionLists = 0;
    int endLists = 0;
    int commandLists = 0;
};

struct DiscInfo {
    // False when the first track holds no readable ISO 9660 file system:
    // then nothing below is known and the tracks keep their TRACKnn names.
    bool hasFileSystem = false;
    // The primary volume descriptor's volume id (raw bytes).
    std::string volumeId;
    DiscKind kind = DiscKind::kUnknown;
    // From INFO.VCD or INFO.SVD: "VIDEO_CD", "SUPERVCD", "HQ-VCD" (raw).
    std::string systemId;
    int version = 0;
    std::string albumId;  // raw bytes, trailing spaces cut
    int volumeNumber = 0; // volume N of M; 0 when not known
    int volumeCount = 0;
    // The PAL flags of the disc's sequence tracks taken together.
    VideoNorm norm = VideoNorm::kUnknown;
    PsdCounts lists;
    int listIds = 0; // LOT offsets in use: the lists a player can start at
};

struct SegmentItem {
    int number = 0;   // 1 for ITEM0001
    std::string name; // "ITEM0001": safe, and no track of the disc has it
    // From INFO's table; unknown when INFO has no slot for the item.
    SegmentKind kind = SegmentKind::kUnknown;
    bool pal = false;
    // The item's sectors: a run of the first track, from the extent of its
    // file in SEGMENT.
    int firstLsn = 0;
    int sectors = 0;
    int LastLsn() const { return firstLsn + sectors - 1; }
};

// The file of the disc's file system that names a track, as the disc
// records it ("AVSEQ01.DAT"), whatever bytes it holds: print it through
// EscapeForDisplay. A track whose name is its TRACKnn may still have one.
struct TrackFile {
    int track = 0;
    std::string name;
};

// An entry point of ENTRIES that lies in its track (others are left out).
struct EntryPoint {
    int number = 0;        // 1 for the first entry of the file
    int track = 0;         // the disc's track number (2 for AVSEQ01)
    int lsn = 0;           // address on the disc
    int index = 0;         // 1 for the track's first entry
    int sectorInTrack = 0; // 0 for the track's first sector
};

} // namespace sevrin::disc

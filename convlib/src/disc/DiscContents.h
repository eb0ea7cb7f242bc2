#pragma once
// What a disc's first track says about the disc: its kind and album, the
// names of its tracks, its segment items and its entry points; read from
// the ISO 9660 file system and the Video CD files in it.
//
//   disc::DiscContents contents = disc::ReadDiscContents(disc::UserDataOf(reader), tracks);
//   // tracks[i].name is now safe and unique; contents.segments, .entries ...
#include <cstdint>
#include <string>
#include <vector>

#include "IsoFileSystem.h"
#include "VideoCdFiles.h"

namespace sevrin::disc {

struct DiscTrack;

enum class VideoNorm { kUnknown, kPal, kNtsc, kMixed };
const char* VideoNormName(VideoNorm norm); // "PAL", "NTSC", "PAL and NTSC", "unknown"

struct DiscInfo {
    DiscKind kind = DiscKind::kUnknown;
    // From INFO.VCD or INFO.SVD (raw bytes: show them escaped).
    std::string systemId;
    int version = 0;
    std::string albumId;
    int volumeNumber = 0; // volume N of M; 0 when not known
    int volumeCount = 0;
    // The sequence tracks' PAL flags taken together.
    VideoNorm norm = VideoNorm::kUnknown;
    // The primary volume descriptor's volume id (raw bytes).
    std::string volumeId;
    bool hasFileSystem = false;
    // Play lists and the rest of the play sequence (PSD.VCD, LOT.VCD).
    PsdCounts lists;
    int listIds = 0; // LOT offsets in use
};

struct SegmentItem {
    int number = 0;       // 1 for ITEM0001
    std::string name;     // "ITEM0001"
    // From INFO's table; unknown when INFO has no slot for the item.
    SegmentKind kind = SegmentKind::kUnknown;
    bool pal = false;
    int firstLsn = 0;
    int sectors = 0;
    int LastLsn() const { return firstLsn + sectors - 1; }
};

struct EntryPoint {
    int number = 0;  // 1 for the disc's first entry
    int track = 0;   // the disc's track
    int lsn = 0;
    int index = 0;   // 1 for the track's first entry
    int sectorInTrack = 0;
};

struct DiscContents {
    DiscInfo info;
    std::vector<SegmentItem> segments;
    std::vector<EntryPoint> entries;
};

// Which names the rules take from a disc: made of A-Z, 0-9, "_" and "."
// only, starting with a letter, digit or "_", and short.
bool IsSafeDiscName(const std::string& name);

// Names the tracks (and fills discName) from MPEGAV/*.DAT and MPEG2/*.MPG,
// then makes every name of the disc unique, and reads the rest. A disc
// without a file system gives default names and empty contents.
DiscContents ReadDiscContents(const UserDataRead& read, std::vector<DiscTrack>& tracks);

// Gives each track a name that no other track or segment item of the disc
// has, nor is another track's TRACKnn: when two would share a name (or one
// has another's TRACKnn), both get their TRACKnn names.
void MakeNamesUnique(std::vector<DiscTrack>& tracks, const std::vector<SegmentItem>& segments);

std::string DefaultTrackName(int number); // "TRACK03"

} // namespace sevrin::disc

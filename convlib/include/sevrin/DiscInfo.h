#pragma once
// What a Video CD or Super Video CD says about itself in its first track's
// file system: the disc's kind, album and volume (INFO.VCD, INFO.SVD), its
// segment items (SEGMENT/ITEMnnnn: stills, high-resolution stills, motion
// clips), its entry points (ENTRIES.VCD, ENTRIES.SVD: the chapters of its
// tracks) and its playback control (PSD.VCD, LOT.VCD: its menus and play
// lists). Texts taken from the disc
// are its raw bytes: print them through sevrin::EscapeForDisplay.
//
//   const disc::DiscInfo& info = disc->Info();
//   std::cout << disc::DiscKindName(info.kind) << ", volume " << info.volumeNumber
//             << " of " << info.volumeCount << ", " << disc::VideoNormName(info.norm) << "\n";
//   for (const disc::SegmentItem& item : disc->Segments()) ... disc->MakeSegmentSource(item)
//   for (const disc::EntryPoint& entry : disc->EntryPoints()) ...
#include <optional>
#include <string>
#include <vector>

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

// What a play item number of the playback control names.
enum class PlayItemKind {
    kNothing,  // 0 or 1
    kTrack,    // the disc's track, 2 for the first sequence track
    kEntry,    // an entry of ENTRIES, 1 for its first
    kSegment,  // a segment item, 1 for ITEM0001
    kReserved, // a number no disc should carry
};

struct PlayItem {
    PlayItemKind kind = PlayItemKind::kNothing;
    int number = 0; // the raw number for kReserved
    // An entry's track and its number there (1 for the track's first);
    // 0 when ENTRIES has no such entry in a track.
    int track = 0;
    int index = 0;
};

// Where a button, a choice or a timeout leads.
enum class PsdLinkKind {
    kNone,                  // nowhere: the button does nothing
    kList,                  // a list of the PSD
    kMultiDefault,          // the choice of the entry point that is playing
    kMultiDefaultNoNumbers, // the same, and number keys do nothing
    kBroken,                // an offset at which no readable list starts
};

struct PsdLink {
    PsdLinkKind kind = PsdLinkKind::kNone;
    int offset = 0; // in units of the offset multiplier (kList, kBroken)
    int list = -1;  // index into PlaybackControl::lists (kList)
};

// A wait or timeout that never ends.
inline constexpr int kWaitForever = -1;

// A rectangle of the picture that a pointer chooses, corners x1, y1 and
// x2, y2; all zero for none.
struct PsdArea {
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    bool None() const { return x1 == 0 && y1 == 0 && x2 == 0 && y2 == 0; }
};

enum class PsdListKind {
    kPlayList,
    kSelectionList,
    kExtendedSelectionList,
    kEndList,
    kCommandList,
};

struct PsdList {
    PsdListKind kind = PsdListKind::kPlayList;
    int offset = 0; // in units of the offset multiplier
    // The list's id (1 to 32767); an end list's from LOT; 0 when none.
    int id = 0;
    bool rejected = false; // a player does not start at it by its id
    // Play and selection lists.
    PsdLink previous, next, back;
    // A play list: its items one after the other, each cut at playTime
    // (1/15 s; 0 plays each whole), then wait seconds; autoWait seconds at
    // each sector marked for a pause.
    std::vector<PlayItem> items;
    int playTime = 0;
    int wait = 0;
    int autoWait = 0;
    // A selection list: item plays `loops` times (0: for ever) while the
    // user chooses; choice N (firstChoice for the first) leads to
    // choices[N - firstChoice]; with jumpAtEnd a choice waits for the end
    // of the item's play. Without a choice, timeout seconds after the
    // loops end it goes to timeoutLink.
    PlayItem item;
    int firstChoice = 0;
    std::vector<PsdLink> choices;
    PsdLink defaultLink, timeoutLink;
    int timeout = 0;
    int loops = 0;
    bool jumpAtEnd = false;
    // An extended selection list's (or one that says it has them) areas of
    // its buttons and choices.
    bool hasAreas = false;
    PsdArea previousArea, nextArea, backArea, defaultArea;
    std::vector<PsdArea> choiceAreas;
    // An end list: the disc to put in next (0: stop), and the picture
    // shown meanwhile.
    int nextDisc = 0;
    PlayItem changeDiscItem;
    int commands = 0; // a command list's count
};

// PSD and LOT taken together: every list that LOT names or that a list
// leads to, by offset.
struct PlaybackControl {
    std::string psdFile; // "VCD/PSD.VCD", "SVCD/PSD.SVD", "EXT/PSD_X.VCD"
    std::vector<PsdList> lists;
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
    // From PSD and LOT when the disc has them; the extended ones of EXT/
    // for players that read those.
    std::optional<PlaybackControl> playback;
    std::optional<PlaybackControl> extendedPlayback;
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

#pragma once
// A disc to convert from: a BIN/CUE, NRG or cdrdao TOC image, or a CD
// drive, opened through libcdio, with the list of its tracks.
//
//   std::string error;
//   auto disc = disc::CDiscImage::Open("/media/movie.cue", error);
//   if (!disc) { report(error); return; }
//   for (const auto& track : disc->Tracks())
//       if (track.kind != disc::TrackKind::kNone) {
//           auto source = disc->MakeTrackSource(track);
//           ... convert *source; report source->PassedOver();
//           ... fail the track when source->NothingRead()
//       }
#include <memory>
#include <string>
#include <vector>

#include "DiscReader.h"
#include "DiscTrackSource.h"
#include "disc/DiscContents.h"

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
    // file names it, when that name is not made of safe characters, or when
    // another track or segment item of the disc has the same name. Unique
    // on the disc, and safe in a file name and on a terminal.
    std::string name;
    // The file that names the track as the disc records it ("AVSEQ01.DAT"),
    // whatever bytes it holds: print it through EscapeForDisplay. Empty
    // when no file names the track.
    std::string discName;
    TrackKind kind = TrackKind::kNone;
    int firstLsn = 0;
    int lastLsn = 0;
    int Sectors() const { return lastLsn - firstLsn + 1; }
};

enum class DiscError {
    kNone,
    kCannotOpen,      // the path itself cannot be reached
    kNotDisc,         // neither an image nor a drive
    kNoCueBeside,     // a .bin without its .cue
    kUnreadableImage, // libcdio cannot open it (a CUE naming a missing BIN, ...)
    kImageTooShort,   // the data file ends before a track its table lists
    kNoMode2Track,    // no Mode 2 track after the first
    kMisplaced,       // sectors are not where the table puts them
};

class CDiscImage {
public:
    // Opens path: a .cue, .nrg or .toc image, a .bin with its .cue beside
    // it, or a block device. On failure returns null, with error set to a
    // text naming the file and what is wrong, and errorCode (if given).
    static std::unique_ptr<CDiscImage> Open(const std::string& path, std::string& error,
                                            DiscError* errorCode = nullptr);
    ~CDiscImage();
    CDiscImage(const CDiscImage&) = delete;
    CDiscImage& operator=(const CDiscImage&) = delete;

    const std::string& Path() const { return path_; }
    bool IsDrive() const { return drive_; }
    const std::vector<DiscTrack>& Tracks() const { return tracks_; }
    // Null when the disc has no track of that number.
    const DiscTrack* FindTrack(int number) const;
    // The raw sectors of track, read through this disc, which must outlive
    // the source.
    std::unique_ptr<CDiscTrackSource> MakeTrackSource(const DiscTrack& track,
                                                      RetryPolicy retry = {});

    // What the disc's file system says: kind, album, volume, norm.
    const DiscInfo& Info() const { return contents_.info; }
    // The segment items (SEGMENT/ITEMnnnn), by number.
    const std::vector<SegmentItem>& Segments() const { return contents_.segments; }
    // Null when the disc has no segment item of that number.
    const SegmentItem* FindSegment(int number) const;
    // ENTRIES' entry points that lie in their track, in the file's order.
    const std::vector<EntryPoint>& EntryPoints() const { return contents_.entries; }
    // A segment item's raw sectors, a run of the first track read as a
    // track is, through this disc, which must outlive the source.
    std::unique_ptr<CDiscTrackSource> MakeSegmentSource(const SegmentItem& item,
                                                        RetryPolicy retry = {});
    CDiscReader& Reader() { return *reader_; }

private:
    CDiscImage() = default;

    std::string path_;
    bool drive_ = false;
    CdIo_t* cdio_ = nullptr;
    std::unique_ptr<CDiscReader> reader_;
    std::vector<DiscTrack> tracks_;
    DiscContents contents_;
    friend class CDiscOpener;
};

} // namespace sevrin::disc

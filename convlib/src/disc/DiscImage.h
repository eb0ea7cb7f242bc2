#pragma once
// A disc to convert from, with the list of its tracks: a disc image (CUE,
// cdrdao TOC, NRG, CloneCD, Alcohol, or a BIN or IMG alone) read by our own
// readers, or a CD drive read through libcdio.
//
//   auto opened = disc::CDiscImage::Open("/media/movie.cue");
//   if (!opened) { report(opened.Error().message); return; }
//   std::unique_ptr<disc::CDiscImage> disc = std::move(*opened);
//   for (const auto& track : disc->Tracks())
//       if (track.kind != disc::TrackKind::kNone) {
//           auto source = disc->MakeTrackSource(track);
//           ... convert *source; report source->PassedOver();
//           ... fail the track when source->NothingRead()
//       }
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "DiscContents.h"
#include "DiscReader.h"
#include "DiscTrackSource.h"
#include "sevrin/DiscTypes.h"

namespace sevrin::disc {

// Reads count raw sectors from the index'th on into out; false when it
// cannot.
using SectorRunRead = std::function<bool(int index, int count, std::uint8_t* out)>;
// The kind of a track or DAT file of that many sectors: that of the first
// MPEG pack among its first sectors, by the probe the walks agree with.
// Sectors that cannot be read are passed over.
TrackKind TrackKindOfFirstPack(int sectors, const SectorRunRead& read);

class CDiscImage {
public:
    // Opens path: a disc image (sevrin/SourceNames.h: a sheet, or a data
    // file through its sheet when one lies beside it), or a block device.
    // A failure names the file and what is wrong.
    static Result<std::unique_ptr<CDiscImage>> Open(const std::string& path);
    ~CDiscImage();
    CDiscImage(const CDiscImage&) = delete;
    CDiscImage& operator=(const CDiscImage&) = delete;

    const std::string& Path() const { return path_; }
    bool IsDrive() const { return drive_; }
    const std::vector<DiscTrack>& Tracks() const { return tracks_; }
    // What the user should know about how an image was read: a data file
    // taken in another case, one outside the sheet's folder. Escaped.
    const std::vector<std::string>& Notes() const { return notes_; }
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
    // The file that names track `number` as the disc records it; empty
    // when none does.
    std::string TrackFileName(int number) const;
    // Every file that starts in track `number`, the one that names it first.
    std::vector<std::string> TrackFileNames(int number) const;
    // ENTRIES' entry points that lie in their track, in the file's order.
    const std::vector<EntryPoint>& EntryPoints() const { return contents_.entries; }
    // The run of the first track that a segment item covers, as a track
    // of that number is read.
    DiscTrack SegmentRun(const SegmentItem& item) const;
    // A segment item's raw sectors, a run of the first track read as a
    // track is, through this disc, which must outlive the source.
    std::unique_ptr<CDiscTrackSource> MakeSegmentSource(const SegmentItem& item,
                                                        RetryPolicy retry = {});
    CDiscReader& Reader() { return *reader_; }
    // The time its tracks have spent on sectors that fail, against the
    // bound of the retry policy.
    RecoveryBudget& Budget() { return budget_; }

private:
    CDiscImage() = default;

    std::string path_;
    bool drive_ = false;
    CdIo_t* cdio_ = nullptr;
    std::unique_ptr<CDiscReader> reader_;
    std::vector<DiscTrack> tracks_;
    std::vector<std::string> notes_;
    DiscContents contents_;
    RecoveryBudget budget_;
    friend class CDiscOpener;
};

} // namespace sevrin::disc

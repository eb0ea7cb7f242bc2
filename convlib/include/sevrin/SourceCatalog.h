#pragma once
// What a front end may be given to convert, and what it then converts: a
// DAT file is one entry; a disc image or a drive gives one entry for each
// of its MPEG tracks. Discs are opened once and kept open for the entries'
// conversions.
//
//   sources::CSourceCatalog catalog;
//   auto listing = catalog.Describe("/media/movie.cue");
//   if (!listing) { report(listing.Error().message); return; }
//   for (const auto& entry : listing->entries)
//       list.Add(entry.text);          // "/media/movie.cue · AVSEQ01"
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sevrin/CdSector.h"
#include "sevrin/DiscInfo.h"
#include "sevrin/DiscTypes.h"
#include "sevrin/Result.h"
#include "sevrin/SourceNames.h"

namespace sevrin::disc {
class CDiscImage;
}

namespace sevrin::sources {

// What in a source an entry converts: the whole DAT file, or one track of
// a disc; a part of another kind (a segment item, a chapter) gets a kind of
// its own and its number.
enum class EntryKind {
    kDatFile,
    kTrack,
    kSegment, // a segment item of the disc (ITEM0001: a still or a clip)
};

// Which conversion an entry is: what front ends keep and hand back.
struct EntryId {
    // The DAT file, image or drive.
    std::string source;
    EntryKind kind = EntryKind::kDatFile;
    // The track's number on its disc, the segment item's number (1 for
    // ITEM0001); 0 for a DAT file.
    int number = 0;
    bool operator==(const EntryId&) const = default;
};

// One conversion: a DAT file, or one MPEG track or segment item of a disc.
struct ConversionEntry {
    EntryId id;
    // What a list shows: the DAT file's path, or the disc's path and the
    // track's name ("/media/movie.cue · AVSEQ01").
    std::string text;
    // The outputs' name without extension: the track's name ("AVSEQ01", or
    // "TRACK03" for a track that no file names), the DAT file's name
    // without its extension (StemOf: "movie.part1" of "movie.part1.dat").
    std::string name;
    disc::TrackKind kind = disc::TrackKind::kNone;
    // A segment item's kind (still, high-resolution still, motion).
    disc::SegmentKind segment = disc::SegmentKind::kUnknown;
    // The folder, inside the destination, of a disc's outputs (see
    // DiscFolderName); empty for a DAT file, whose outputs go beside the
    // others.
    std::string folder;
    // A track's sectors; a DAT file's whole sectors after its RIFF header.
    std::int64_t sectors = 0;
    // What the run's space checks take: the track's raw sectors (as its DAT
    // file would hold them), or the DAT file's size; -1 when unknown.
    std::int64_t bytes = -1;

    bool IsTrack() const { return id.kind == EntryKind::kTrack; }
    // A track or a segment item: sectors of a disc, named after the entry.
    bool IsOnDisc() const { return id.kind != EntryKind::kDatFile; }
    // Hundredths of a second of play, at 75 sectors a second.
    std::int64_t Hundredths() const;
};

struct SourceListing {
    SourceKind kind = SourceKind::kDatFile;
    std::string path;
    // Every track of a disc, MPEG or not; empty for a DAT file.
    std::vector<disc::DiscTrack> tracks;
    // A DAT file's one entry, or a disc's MPEG tracks in disc order, then
    // its segment items by number.
    std::vector<ConversionEntry> entries;
    // What a disc says of itself (nothing known for a DAT file).
    disc::DiscInfo info = {};
    // How a disc image was read, said beside its tracks: a data file found
    // in another case than its sheet spells it, one outside the sheet's
    // folder. Escaped.
    std::vector<std::string> notes;
};

// Between a disc's path and a track's name in an entry's text.
inline constexpr const char kTrackSeparator[] = " \u00b7 ";

std::string TrackEntryText(const std::string& disc, const std::string& name);
// An image of 2048-byte sectors (.iso) of a Video CD or Super Video CD,
// which cannot hold its MPEG tracks: why, and what to convert instead.
// Empty for any other file.
std::string ExplainVideoCdIso(const std::string& path);
// A DAT file's entry, from its path alone (nothing is read: sectors 0,
// bytes -1).
ConversionEntry DatFileEntry(const std::string& path);

// What one source stands for in a list or a run.
struct SourceEntries {
    std::vector<ConversionEntry> entries;
    // Why the disc cannot be opened; code kNone when it can.
    Failure failure;
};

// What a track or a segment item reads on its disc, as the catalog keeps
// the disc open.
struct EntryOnDisc {
    const ConversionEntry* entry = nullptr;
    disc::CDiscImage* disc = nullptr;
    // The sectors read: the track, or the run of the first track that a
    // segment item's file covers.
    disc::DiscTrack run;
    // The kept-sector rule: a segment item keeps its stills, which a
    // track passes over.
    KeptRule rule = KeptRule::kTrack;
    bool IsSegmentItem() const { return rule == KeptRule::kSegmentItem; }
};

class CSourceCatalog {
public:
    CSourceCatalog();
    ~CSourceCatalog();
    CSourceCatalog(const CSourceCatalog&) = delete;
    CSourceCatalog& operator=(const CSourceCatalog&) = delete;

    // The entries of path. A DAT file is always listed (a missing or
    // unreadable one fails at its conversion, as it always has); a disc that
    // cannot be opened fails as the disc module says.
    Result<const SourceListing*> Describe(const std::string& path);
    // A source as entries: a DAT file's one entry (DatFileEntry: a missing
    // or unreadable one fails at its conversion), a disc's MPEG tracks in
    // disc order and then its segment items.
    SourceEntries EntriesOf(const std::string& path);
    // The entry of id as the catalog lists it, which stays in place until
    // Describe is asked of its source again: a track opens its disc if it
    // is not open yet; a DAT file not listed yet is its DatFileEntry. A
    // failure when the disc cannot be opened or has no such entry
    // (kNoSuchEntry).
    Result<const ConversionEntry*> Find(const EntryId& id);
    // A track's or a segment item's disc, sectors and kept-sector rule in
    // one call (the disc is opened if it is not open yet, once). A failure
    // for a DAT file, a disc that cannot be opened, or an entry the disc
    // does not have.
    Result<EntryOnDisc> Resolve(const EntryId& id);
    // The open disc of an image or drive that Describe or Find opened.
    disc::CDiscImage* OpenDisc(const std::string& path);

private:
    struct Cached {
        SourceListing listing;
        std::unique_ptr<disc::CDiscImage> disc;
    };
    std::map<std::string, Cached> cache_;
};

} // namespace sevrin::sources

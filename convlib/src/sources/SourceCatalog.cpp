#include "sevrin/SourceCatalog.h"

#include <algorithm>
#include <array>
#include <set>

#include "DiscImage.h"
#include "IsoImage.h"
#include "platform/Files.h"
#include "sevrin/CdSector.h"
#include "sevrin/Escape.h"

namespace sevrin::sources {

namespace {

// The first sector of a DAT file is looked for this far in.
constexpr std::size_t kSyncSearchBytes = 4096;

// The first MPEG pack among the DAT file's first sectors, found from the
// first sync pattern on (a listing, not a conversion: no resync).
disc::TrackKind DatKind(platform::File& file) {
    std::vector<std::uint8_t> head(kSyncSearchBytes);
    const std::int64_t got = file.ReadAt(0, head.data(), head.size());
    if (got <= 0)
        return disc::TrackKind::kNone;
    const auto end = head.begin() + got;
    const auto sync = std::search(head.begin(), end, kSync.begin(), kSync.end());
    if (sync == end)
        return disc::TrackKind::kNone;
    const std::int64_t offset = sync - head.begin();
    const std::int64_t sectors = (file.Size() - offset) / kSectorSize;
    return disc::TrackKindOfFirstPack(
        int(std::min<std::int64_t>(sectors, INT32_MAX)),
        [&](int index, int count, std::uint8_t* out) {
            const std::int64_t bytes = std::int64_t(count) * kSectorSize;
            return file.ReadAt(offset + std::int64_t(index) * kSectorSize, out,
                               std::size_t(bytes)) == bytes;
        });
}

ConversionEntry DescribeDat(const std::string& path) {
    ConversionEntry entry = DatFileEntry(path);
    platform::File file = platform::File::OpenForReading(path);
    if (!file.IsOpen())
        return entry;
    entry.bytes = file.Size();
    if (entry.bytes > kRiffHeaderSize)
        entry.sectors = (entry.bytes - kRiffHeaderSize) / std::int64_t(kSectorSize);
    entry.kind = DatKind(file);
    return entry;
}

// A disc's MPEG tracks, then its segment items. The disc's names are
// unique (a track that would share its name with another part of the disc
// has its TRACKnn), so that no two entries of a list show the same text or
// write the same outputs.
std::vector<ConversionEntry> DiscEntries(const disc::CDiscImage& disc, SourceKind kind) {
    std::vector<ConversionEntry> entries;
    const std::string folder = DiscFolderName(disc.Path(), kind, disc.Info().volumeId);
    for (const disc::DiscTrack& track : disc.Tracks()) {
        if (track.kind == disc::TrackKind::kNone)
            continue;
        ConversionEntry entry;
        entry.id = {disc.Path(), EntryKind::kTrack, track.number};
        entry.name = track.name;
        entry.text = TrackEntryText(disc.Path(), entry.name);
        entry.folder = folder;
        entry.kind = track.kind;
        entry.sectors = track.Sectors();
        entry.bytes = entry.sectors * std::int64_t(kSectorSize);
        entries.push_back(std::move(entry));
    }
    const disc::DiscKind discKind = disc.Info().kind;
    const bool superVideoCd =
        discKind == disc::DiscKind::kSuperVideoCd || discKind == disc::DiscKind::kHqVideoCd;
    for (const disc::SegmentItem& item : disc.Segments()) {
        ConversionEntry entry;
        entry.id = {disc.Path(), EntryKind::kSegment, item.number};
        entry.name = item.name;
        entry.text = TrackEntryText(disc.Path(), entry.name);
        entry.folder = folder;
        entry.kind = superVideoCd ? disc::TrackKind::kSuperVideoCd : disc::TrackKind::kVideoCd;
        entry.segment = item.kind;
        entry.sectors = item.sectors;
        entry.bytes = entry.sectors * std::int64_t(kSectorSize);
        entries.push_back(std::move(entry));
    }
    return entries;
}

// A track named TRACKnn although a file of the disc names it (one of
// unsafe characters, one two tracks would share, or one of two files that
// start in it): those files' names, escaped, so that the user still sees
// what the disc calls it.
void AddFileNameNotes(const disc::CDiscImage& disc, std::vector<std::string>& notes) {
    for (const disc::DiscTrack& track : disc.Tracks()) {
        const std::vector<std::string> files = disc.TrackFileNames(track.number);
        if (files.empty() || track.kind == disc::TrackKind::kNone ||
            (files.size() == 1 && files[0].substr(0, files[0].rfind('.')) == track.name))
            continue;
        std::string named;
        for (std::size_t i = 0; i < files.size(); ++i)
            named += std::string(i == 0                 ? ""
                                 : i + 1 < files.size() ? ", "
                                                        : " and ") +
                     "\"" + EscapeForDisplay(files[i]) + "\"";
        const bool one = files.size() == 1;
        notes.push_back(track.name + " is track " + std::to_string(track.number) +
                        (one ? ", whose file on the disc is " : ", in which the disc's files ") +
                        named + (one ? "" : " start"));
    }
}

} // namespace

std::string TrackEntryText(const std::string& disc, const std::string& name) {
    return disc + kTrackSeparator + name;
}

std::string ExplainVideoCdIso(const std::string& path) {
    return disc::ExplainIsoImage(path);
}

ConversionEntry DatFileEntry(const std::string& path) {
    ConversionEntry entry;
    entry.id = {path, EntryKind::kDatFile, 0};
    entry.text = path;
    entry.name = StemOf(path);
    return entry;
}

std::int64_t ConversionEntry::Hundredths() const {
    return sectors * 100 / kSectorsPerSecond;
}

CSourceCatalog::CSourceCatalog() = default;
CSourceCatalog::~CSourceCatalog() = default;

Result<const SourceListing*> CSourceCatalog::Describe(const std::string& path) {
    const SourceKind kind = KindOfPath(path);
    if (kind == SourceKind::kDatFile) {
        // Read afresh each time: a DAT file costs a few reads.
        Cached& cached = cache_[path];
        cached.disc.reset();
        cached.listing = SourceListing{kind, path, {}, {DescribeDat(path)}, {}, {}};
        return &cached.listing;
    }
    if (auto it = cache_.find(path); it != cache_.end() && it->second.disc)
        return &it->second.listing;
    auto opened = disc::CDiscImage::Open(path);
    if (!opened)
        return opened.Error();
    std::unique_ptr<disc::CDiscImage> disc = std::move(*opened);
    Cached& cached = cache_[path];
    cached.listing = SourceListing{
        kind, path, disc->Tracks(), DiscEntries(*disc, kind), disc->Info(), disc->Notes()};
    AddFileNameNotes(*disc, cached.listing.notes);
    cached.disc = std::move(disc);
    return &cached.listing;
}

SourceEntries CSourceCatalog::EntriesOf(const std::string& path) {
    SourceEntries found;
    if (KindOfPath(path) == SourceKind::kDatFile) {
        found.entries.push_back(DatFileEntry(path));
        return found;
    }
    if (auto listing = Describe(path))
        found.entries = listing->entries;
    else
        found.failure = listing.Error();
    return found;
}

Result<const ConversionEntry*> CSourceCatalog::Find(const EntryId& id) {
    if (id.kind == EntryKind::kDatFile) {
        if (KindOfPath(id.source) != SourceKind::kDatFile)
            return Failure{disc::DiscError::kNoSuchEntry,
                           id.source + ": a disc is converted by its tracks, one entry each"};
        // Nothing is read, as EntriesOf reads nothing of a DAT file; a DAT
        // file listed before keeps its entry where a caller holds it.
        Cached& cached = cache_[id.source];
        if (cached.listing.entries.empty())
            cached.listing = SourceListing{SourceKind::kDatFile,      id.source, {},
                                           {DatFileEntry(id.source)}, {},        {}};
        return &cached.listing.entries.front();
    }
    auto listing = Describe(id.source);
    if (!listing)
        return listing.Error();
    for (const ConversionEntry& entry : listing->entries)
        if (entry.id == id)
            return &entry;
    return Failure{
        disc::DiscError::kNoSuchEntry,
        id.source +
            (id.kind == EntryKind::kSegment ? ": has no segment item " : ": has no MPEG track ") +
            std::to_string(id.number)};
}

disc::CDiscImage* CSourceCatalog::OpenDisc(const std::string& path) {
    auto it = cache_.find(path);
    return it == cache_.end() ? nullptr : it->second.disc.get();
}

Result<EntryOnDisc> CSourceCatalog::Resolve(const EntryId& id) {
    if (id.kind == EntryKind::kDatFile)
        return Failure{disc::DiscError::kNoSuchEntry,
                       id.source + ": not a track or a segment item of a disc"};
    auto entry = Find(id);
    if (!entry)
        return entry.Error();
    disc::CDiscImage* disc = OpenDisc(id.source);
    EntryOnDisc found{*entry,
                      disc,
                      {},
                      id.kind == EntryKind::kSegment ? KeptRule::kSegmentItem : KeptRule::kTrack};
    // A segment item is read as a track is: the run of sectors of the first
    // track that its file covers.
    if (const disc::DiscTrack* track = found.IsSegmentItem() ? nullptr : disc->FindTrack(id.number))
        found.run = *track;
    else if (const disc::SegmentItem* item =
                 found.IsSegmentItem() ? disc->FindSegment(id.number) : nullptr)
        found.run = disc->SegmentRun(*item);
    else
        // The listing is the disc's own: a disc read afresh may differ.
        return Failure{disc::DiscError::kNoSuchEntry, entry->text + ": no longer on its disc"};
    return found;
}

} // namespace sevrin::sources

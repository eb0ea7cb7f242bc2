#include "sevrin/SourceCatalog.h"

#include <algorithm>
#include <array>
#include <set>
#include <sys/stat.h>

#include "DiscImage.h"
#include "DiscSector.h"
#include "IsoImage.h"
#include "images/ImageFiles.h"
#include "platform/Files.h"
#include "sevrin/Escape.h"

namespace sevrin::sources {

namespace {

// A Windows CD file system shows a track as a RIFF/CDXA file: a 44-byte
// header, then the raw sectors.
constexpr std::int64_t kRiffHeaderSize = 44;
// The first sector of a DAT file is looked for this far in.
constexpr std::size_t kSyncSearchBytes = 4096;
// As for a disc's track: a track opens with a margin of empty sectors.
constexpr int kKindScanSectors = 600;
constexpr int kKindScanBatch = 16;
// A drive that is not there (no disc, unplugged) is still a drive: its
// open says what is wrong.
constexpr const char* kDevices = "/dev/";

constexpr std::array<std::uint8_t, disc::kSyncSize> kSync = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                                             0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};

// "/cd/MPEGAV/AVSEQ01.DAT" -> "AVSEQ01": the name the run gives its outputs.
std::string DatName(const std::string& path) {
    const auto slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (const auto dot = name.find_last_of('.'); dot != std::string::npos && dot > 0)
        name.erase(dot);
    return name;
}

disc::TrackKind KindOfPack(disc::PackKind pack) {
    switch (pack) {
    case disc::PackKind::kMpeg1:
        return disc::TrackKind::kVideoCd;
    case disc::PackKind::kMpeg2:
        return disc::TrackKind::kSuperVideoCd;
    case disc::PackKind::kNone:
        break;
    }
    return disc::TrackKind::kNone;
}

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
    std::int64_t offset = sync - head.begin();
    std::vector<std::uint8_t> batch(kKindScanBatch * disc::kRawSectorSize);
    for (int scanned = 0; scanned < kKindScanSectors; scanned += kKindScanBatch) {
        const std::int64_t read = file.ReadAt(offset, batch.data(), batch.size());
        const int sectors = read > 0 ? int(read / std::int64_t(disc::kRawSectorSize)) : 0;
        for (int i = 0; i < sectors; ++i) {
            const auto kind = KindOfPack(
                disc::FirstPackKind(batch.data() + std::size_t(i) * disc::kRawSectorSize));
            if (kind != disc::TrackKind::kNone)
                return kind;
        }
        if (sectors < kKindScanBatch)
            break;
        offset += read;
    }
    return disc::TrackKind::kNone;
}

ConversionEntry DescribeDat(const std::string& path) {
    ConversionEntry entry = DatFileEntry(path);
    platform::File file = platform::File::OpenForReading(path);
    if (!file.IsOpen())
        return entry;
    entry.bytes = file.Size();
    if (entry.bytes > kRiffHeaderSize)
        entry.sectors = (entry.bytes - kRiffHeaderSize) / std::int64_t(disc::kRawSectorSize);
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
        entry.bytes = entry.sectors * std::int64_t(disc::kRawSectorSize);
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
        entry.bytes = entry.sectors * std::int64_t(disc::kRawSectorSize);
        entries.push_back(std::move(entry));
    }
    return entries;
}

// A track named TRACKnn although a file of the disc names it (one of
// unsafe characters, or one two tracks would share): that file's name,
// escaped, so that the user still sees what the disc calls it.
void AddFileNameNotes(const disc::CDiscImage& disc, std::vector<std::string>& notes) {
    for (const disc::DiscTrack& track : disc.Tracks()) {
        const std::string file = disc.TrackFileName(track.number);
        if (file.empty() || track.kind == disc::TrackKind::kNone ||
            file.substr(0, file.rfind('.')) == track.name)
            continue;
        notes.push_back(track.name + " is track " + std::to_string(track.number) +
                        ", whose file on the disc is \"" + EscapeForDisplay(file) + "\"");
    }
}

} // namespace

SourceKind KindOfPath(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 ? S_ISBLK(st.st_mode) : path.rfind(kDevices, 0) == 0)
        return SourceKind::kDrive;
    return disc::images::IsImageName(path) ? SourceKind::kImage : SourceKind::kDatFile;
}

std::string ExplainVideoCdIso(const std::string& path) {
    return disc::ExplainIsoImage(path);
}

std::string TrackEntryText(const std::string& disc, const std::string& name) {
    return disc + kTrackSeparator + name;
}

std::string DiscFolderName(const std::string& path, SourceKind kind, const std::string& volumeId) {
    const std::size_t slash = path.rfind('/');
    const std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
    if (kind == SourceKind::kDrive) {
        // A volume id is the disc's own text: used only when it cannot
        // climb out of the destination or confuse a terminal.
        const bool safe =
            !volumeId.empty() && volumeId != "." && volumeId != ".." &&
            std::all_of(volumeId.begin(), volumeId.end(), [](char c) {
                return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.';
            });
        return safe ? volumeId : file;
    }
    const std::size_t dot = file.rfind('.');
    const std::string stem = dot == std::string::npos ? file : file.substr(0, dot);
    if (stem.empty() || stem == "." || stem == "..")
        return file;
    return stem;
}

ConversionEntry DatFileEntry(const std::string& path) {
    ConversionEntry entry;
    entry.id = {path, EntryKind::kDatFile, 0};
    entry.text = path;
    entry.name = DatName(path);
    return entry;
}

std::int64_t ConversionEntry::Hundredths() const {
    return sectors * 100 / disc::kSectorsPerSecond;
}

CSourceCatalog::CSourceCatalog() = default;
CSourceCatalog::~CSourceCatalog() = default;

const SourceListing* CSourceCatalog::Describe(const std::string& path, std::string& error,
                                              disc::DiscError* code) {
    error.clear();
    if (code)
        *code = disc::DiscError::kNone;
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
    auto disc = disc::CDiscImage::Open(path, error, code);
    if (!disc)
        return nullptr;
    Cached& cached = cache_[path];
    cached.listing = SourceListing{
        kind, path, disc->Tracks(), DiscEntries(*disc, kind), disc->Info(), disc->Notes()};
    AddFileNameNotes(*disc, cached.listing.notes);
    cached.disc = std::move(disc);
    return &cached.listing;
}

SourceEntries CSourceCatalog::EntriesOf(const std::string& path, const std::vector<int>& tracks) {
    SourceEntries found;
    if (KindOfPath(path) == SourceKind::kDatFile) {
        found.entries.push_back(DatFileEntry(path));
        return found;
    }
    const SourceListing* listing = Describe(path, found.error);
    if (!listing)
        return found;
    // Numbers given are tracks' numbers; segment items come with all tracks.
    const auto chosen = [&](const ConversionEntry& entry) {
        return tracks.empty() || (entry.IsTrack() && std::find(tracks.begin(), tracks.end(),
                                                               entry.id.number) != tracks.end());
    };
    for (int number : tracks)
        if (std::none_of(listing->entries.begin(), listing->entries.end(),
                         [&](const ConversionEntry& entry) {
                             return entry.IsTrack() && entry.id.number == number;
                         })) {
            found.missingTrack = number;
            return found;
        }
    for (const ConversionEntry& entry : listing->entries)
        if (chosen(entry))
            found.entries.push_back(entry);
    return found;
}

const ConversionEntry* CSourceCatalog::Find(const EntryId& id, std::string& error) {
    if (id.kind == EntryKind::kDatFile) {
        if (KindOfPath(id.source) != SourceKind::kDatFile) {
            error = id.source + ": a disc is converted by its tracks, one entry each";
            return nullptr;
        }
        const SourceListing* listing = Describe(id.source, error);
        return listing ? &listing->entries.front() : nullptr;
    }
    const SourceListing* listing = Describe(id.source, error);
    if (!listing)
        return nullptr;
    for (const ConversionEntry& entry : listing->entries)
        if (entry.id == id)
            return &entry;
    error = id.source +
            (id.kind == EntryKind::kSegment ? ": has no segment item " : ": has no MPEG track ") +
            std::to_string(id.number);
    return nullptr;
}

disc::CDiscImage* CSourceCatalog::OpenDisc(const std::string& path) {
    auto it = cache_.find(path);
    return it == cache_.end() ? nullptr : it->second.disc.get();
}

void CSourceCatalog::Forget(const std::string& path) {
    cache_.erase(path);
}

} // namespace sevrin::sources

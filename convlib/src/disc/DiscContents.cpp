#include "DiscContents.h"

#include <algorithm>
#include <map>
#include <set>

#include "DiscImage.h"
#include "PlaybackFiles.h"

namespace sevrin::disc {

namespace {

constexpr std::size_t kMaxSafeName = 64;
// The largest PSD that LOT's 16-bit offsets of 8 bytes can reach, and LOT's
// own 32 sectors.
constexpr std::size_t kMaxPsdBytes = 65536 * 8;
constexpr std::size_t kMaxLotBytes = 32 * kUserDataSize;
constexpr int kItemDigits = 4;

struct FileChoice {
    const char* folder;
    const char* name;
};

// The file of the first of these folders that has it, and its path.
const IsoFile* FindFirst(const IsoVolume& volume, std::initializer_list<FileChoice> choices,
                         std::string* path = nullptr) {
    for (const FileChoice& choice : choices)
        if (const IsoFile* file = volume.Find(choice.folder, choice.name)) {
            if (path)
                *path = std::string(choice.folder) + "/" + choice.name;
            return file;
        }
    return nullptr;
}

bool ReadFile(const UserDataRead& read, const IsoFile* file, std::size_t maxBytes,
              std::vector<std::uint8_t>& bytes) {
    return file && ReadIsoFile(read, *file, maxBytes, bytes);
}

bool HasExtension(const std::string& name, const char* extension) {
    const std::string wanted = extension;
    if (name.size() <= wanted.size())
        return false;
    for (std::size_t i = 0; i < wanted.size(); ++i) {
        char c = name[name.size() - wanted.size() + i];
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
        if (c != wanted[i])
            return false;
    }
    return true;
}

// extentEnds gets, by track, the last sector of the extent of the file that
// names it; -1 for none.
std::vector<TrackFile> NameTracks(const IsoVolume& volume, std::vector<DiscTrack>& tracks,
                                  std::vector<std::int64_t>& extentEnds) {
    struct Folder {
        const char* name;
        const char* extension;
    };
    // By track, every file that starts in it, the first one naming it.
    std::vector<std::vector<std::string>> files(tracks.size());
    extentEnds.assign(tracks.size(), -1);
    for (const Folder folder : {Folder{"MPEGAV", ".DAT"}, Folder{"MPEG2", ".MPG"}}) {
        const IsoFolder* in = volume.Folder(folder.name);
        if (!in)
            continue;
        for (const IsoFile& file : in->files) {
            if (file.folder || !HasExtension(file.name, folder.extension))
                continue;
            for (std::size_t i = 0; i < tracks.size(); ++i) {
                if (file.lsn < tracks[i].firstLsn || file.lsn > tracks[i].lastLsn)
                    continue;
                if (files[i].empty())
                    extentEnds[i] = std::int64_t(file.lsn) + file.Sectors() - 1;
                if (std::find(files[i].begin(), files[i].end(), file.name) == files[i].end())
                    files[i].push_back(file.name);
            }
        }
    }
    std::vector<TrackFile> named;
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        for (const std::string& file : files[i])
            named.push_back({tracks[i].number, file});
        // A track in which two files start is neither's.
        if (files[i].size() != 1)
            continue;
        const std::string stem = files[i][0].substr(0, files[i][0].rfind('.'));
        if (IsSafeDiscName(stem))
            tracks[i].name = stem;
    }
    return named;
}

VideoNorm NormOf(const InfoFile& info, std::size_t sequences) {
    sequences = std::min<std::size_t>(sequences, info.pal.size());
    if (sequences == 0)
        return VideoNorm::kUnknown;
    const auto pal = std::count(info.pal.begin(), info.pal.begin() + long(sequences), true);
    if (pal == 0)
        return VideoNorm::kNtsc;
    return std::size_t(pal) == sequences ? VideoNorm::kPal : VideoNorm::kMixed;
}

// "ITEM0001.DAT" or "ITEM0001.MPG" -> 1; 0 for any other name.
int ItemNumber(const std::string& name) {
    if (name.size() != 12 || name.compare(0, 4, "ITEM") != 0 ||
        (name.compare(8, 4, ".DAT") != 0 && name.compare(8, 4, ".MPG") != 0))
        return 0;
    int number = 0;
    for (int i = 0; i < kItemDigits; ++i) {
        const char c = name[std::size_t(4 + i)];
        if (c < '0' || c > '9')
            return 0;
        number = number * 10 + (c - '0');
    }
    return number <= kMaxSegmentSlots ? number : 0;
}

std::vector<SegmentItem> SegmentsOf(const IsoVolume& volume, const InfoFile* info,
                                    const DiscTrack& first) {
    std::vector<SegmentItem> items;
    const IsoFolder* folder = volume.Folder("SEGMENT");
    if (!folder)
        return items;
    for (const IsoFile& file : folder->files) {
        const int number = ItemNumber(file.name);
        if (file.folder || number == 0 || file.Sectors() == 0)
            continue;
        // A segment item is a run of sectors of the first track.
        if (file.lsn < first.firstLsn ||
            file.lsn + std::int64_t(file.Sectors()) - 1 > first.lastLsn)
            continue;
        if (std::any_of(items.begin(), items.end(),
                        [&](const SegmentItem& item) { return item.number == number; }))
            continue;
        SegmentItem item;
        item.number = number;
        item.name = file.name.substr(0, 8);
        item.firstLsn = file.lsn;
        item.sectors = file.Sectors();
        if (info) {
            // Its slot by its address; by its number when that does not fit.
            int slot = number - 1;
            const int offset = file.lsn - info->firstSegmentLsn;
            if (info->firstSegmentLsn >= 0 && offset >= 0 && offset % kSegmentSlotSectors == 0)
                slot = offset / kSegmentSlotSectors;
            if (slot < int(info->segments.size())) {
                const SegmentContent& content = info->segments[std::size_t(slot)];
                item.kind = content.kind;
                item.pal = content.pal;
            }
        }
        items.push_back(std::move(item));
    }
    std::sort(items.begin(), items.end(),
              [](const SegmentItem& a, const SegmentItem& b) { return a.number < b.number; });
    return items;
}

std::vector<EntryPoint> EntriesOf(const std::vector<EntryRecord>& records,
                                  const std::vector<DiscTrack>& tracks) {
    std::vector<EntryPoint> entries;
    std::map<int, int> perTrack;
    for (const EntryRecord& record : records) {
        const auto track = std::find_if(tracks.begin(), tracks.end(), [&](const DiscTrack& t) {
            return t.number == record.track;
        });
        // Entries point into the sequence tracks, never the first.
        if (track == tracks.end() || track == tracks.begin() || record.lsn < track->firstLsn ||
            record.lsn > track->lastLsn)
            continue;
        EntryPoint entry;
        entry.number = record.number;
        entry.track = record.track;
        entry.lsn = record.lsn;
        entry.index = ++perTrack[record.track];
        entry.sectorInTrack = record.lsn - track->firstLsn;
        entries.push_back(entry);
    }
    return entries;
}

// An image cut short loses the end of its last track without a trace in
// its table: the file on the disc still says how far the track runs. Only
// the last track: one followed by another keeps its table's length, and a
// postgap after the extent is normal. Within the volume when it spans the
// disc; vcdimager's covers only the first track, so then within a CD.
void StretchLastTrack(const IsoVolume& volume, const std::vector<std::int64_t>& extentEnds,
                      std::vector<DiscTrack>& tracks) {
    DiscTrack& last = tracks.back();
    std::int64_t bound = std::int64_t(kMaxLsn) - 1;
    if (std::int64_t(volume.blocks) - 1 > tracks.front().lastLsn)
        bound = std::min<std::int64_t>(bound, std::int64_t(volume.blocks) - 1);
    const std::int64_t end = std::min(extentEnds.back(), bound);
    if (end > last.lastLsn)
        last.lastLsn = int(end);
}

// The lists of a PSD and its LOT, when the disc has the PSD.
std::optional<PlaybackControl> PlaybackOf(const UserDataRead& read, const IsoVolume& volume,
                                          int offsetMultiplier,
                                          std::initializer_list<FileChoice> psdChoices,
                                          std::initializer_list<FileChoice> lotChoices) {
    std::string psdFile;
    std::vector<std::uint8_t> psd, lot;
    if (!ReadFile(read, FindFirst(volume, psdChoices, &psdFile), kMaxPsdBytes, psd))
        return std::nullopt;
    if (!ReadFile(read, FindFirst(volume, lotChoices), kMaxLotBytes, lot))
        lot.clear();
    PlaybackControl control =
        ReadPlaybackControl(psd.data(), psd.size(), lot.data(), lot.size(), offsetMultiplier);
    control.psdFile = psdFile;
    return control;
}

// Each entry a list plays, with its track and place there.
void PlaceEntries(const std::vector<EntryPoint>& entries, PlaybackControl& control) {
    std::map<int, const EntryPoint*> byNumber;
    for (const EntryPoint& entry : entries)
        byNumber[entry.number] = &entry;
    auto place = [&](PlayItem& item) {
        if (item.kind != PlayItemKind::kEntry)
            return;
        if (const auto found = byNumber.find(item.number); found != byNumber.end()) {
            item.track = found->second->track;
            item.index = found->second->index;
        }
    };
    for (PsdList& list : control.lists) {
        place(list.item);
        place(list.changeDiscItem);
        for (PlayItem& item : list.items)
            place(item);
    }
}

} // namespace

const char* VideoNormName(VideoNorm norm) {
    switch (norm) {
    case VideoNorm::kPal:
        return "PAL";
    case VideoNorm::kNtsc:
        return "NTSC";
    case VideoNorm::kMixed:
        return "PAL and NTSC";
    case VideoNorm::kUnknown:
        break;
    }
    return "unknown";
}

std::string DefaultTrackName(int number) {
    char name[16];
    std::snprintf(name, sizeof name, "TRACK%02d", number);
    return name;
}

bool IsSafeDiscName(const std::string& name) {
    if (name.empty() || name.size() > kMaxSafeName || name.front() == '.')
        return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.';
    });
}

void MakeNamesUnique(std::vector<DiscTrack>& tracks, const std::vector<SegmentItem>& segments) {
    // A name is claimed by the track that has it and by the track whose
    // TRACKnn it is: "TRACK03" read from the file system for track 2 is
    // track 3's too, and a user asking for TRACK03 must not get track 2.
    // Each round gives at least one more track its own TRACKnn, which no
    // other track's TRACKnn equals, so the rounds end.
    for (bool changed = true; changed;) {
        changed = false;
        std::map<std::string, std::set<std::size_t>> claims;
        for (std::size_t i = 0; i < tracks.size(); ++i) {
            claims[tracks[i].name].insert(i);
            claims[DefaultTrackName(tracks[i].number)].insert(i);
        }
        for (const SegmentItem& item : segments)
            claims[item.name].insert(tracks.size());
        for (const auto& [name, claimants] : claims) {
            if (claimants.size() < 2)
                continue;
            for (std::size_t i : claimants) {
                if (i == tracks.size())
                    continue;
                const std::string own = DefaultTrackName(tracks[i].number);
                if (tracks[i].name != own) {
                    tracks[i].name = own;
                    changed = true;
                }
            }
        }
    }
}

DiscContents ReadDiscContents(const UserDataRead& read, std::vector<DiscTrack>& tracks,
                              bool stretchLast) {
    DiscContents contents;
    for (DiscTrack& track : tracks)
        track.name = DefaultTrackName(track.number);
    IsoVolume volume;
    if (tracks.empty() || ReadIsoVolume(read, volume) != IsoStatus::kOk)
        return contents;
    DiscInfo& info = contents.info;
    info.hasFileSystem = true;
    info.volumeId = volume.volumeId;
    std::vector<std::int64_t> extentEnds;
    contents.trackFiles = NameTracks(volume, tracks, extentEnds);
    if (stretchLast)
        StretchLastTrack(volume, extentEnds, tracks);

    std::vector<std::uint8_t> bytes;
    InfoFile infoFile;
    const bool hasInfo =
        ReadFile(read, FindFirst(volume, {{"VCD", "INFO.VCD"}, {"SVCD", "INFO.SVD"}}),
                 kUserDataSize, bytes) &&
        ParseInfoFile(bytes.data(), bytes.size(), infoFile);
    if (hasInfo) {
        info.kind = infoFile.kind;
        info.systemId = infoFile.systemId;
        info.version = infoFile.version;
        info.albumId = infoFile.albumId;
        info.volumeNumber = infoFile.volumeNumber;
        info.volumeCount = infoFile.volumeCount;
        info.norm = NormOf(infoFile, tracks.size() - 1);
    }
    if (ReadFile(read, FindFirst(volume, {{"VCD", "PSD.VCD"}, {"SVCD", "PSD.SVD"}}), kMaxPsdBytes,
                 bytes))
        info.lists = CountPsdLists(
            bytes.data(), bytes.size(), hasInfo ? infoFile.offsetMultiplier : 0,
            info.kind == DiscKind::kSuperVideoCd || info.kind == DiscKind::kHqVideoCd);
    if (ReadFile(read, FindFirst(volume, {{"VCD", "LOT.VCD"}, {"SVCD", "LOT.SVD"}}), kMaxLotBytes,
                 bytes))
        info.listIds = CountLotEntries(bytes.data(), bytes.size());

    info.playback = PlaybackOf(read, volume, hasInfo ? infoFile.offsetMultiplier : 0,
                               {{"VCD", "PSD.VCD"}, {"SVCD", "PSD.SVD"}},
                               {{"VCD", "LOT.VCD"}, {"SVCD", "LOT.SVD"}});
    info.extendedPlayback = PlaybackOf(read, volume, hasInfo ? infoFile.offsetMultiplier : 0,
                                       {{"EXT", "PSD_X.VCD"}, {"EXT", "PSD_X.SVD"}},
                                       {{"EXT", "LOT_X.VCD"}, {"EXT", "LOT_X.SVD"}});

    std::vector<EntryRecord> records;
    if (ReadFile(read, FindFirst(volume, {{"VCD", "ENTRIES.VCD"}, {"SVCD", "ENTRIES.SVD"}}),
                 kUserDataSize, bytes) &&
        ParseEntriesFile(bytes.data(), bytes.size(), records))
        contents.entries = EntriesOf(records, tracks);
    for (std::optional<PlaybackControl>* control : {&info.playback, &info.extendedPlayback})
        if (*control)
            PlaceEntries(contents.entries, **control);

    contents.segments = SegmentsOf(volume, hasInfo ? &infoFile : nullptr, tracks.front());
    MakeNamesUnique(tracks, contents.segments);
    return contents;
}

} // namespace sevrin::disc

// Whole crafted file systems of a disc's first track through the disc
// layer's reading of it: ISO 9660 volume and folders, INFO, ENTRIES, PSD,
// LOT, the segment items and the tracks' names. The input is a list of
// sectors, each 2 bytes of address (big-endian) and up to 2048 bytes of
// user data; a sector not listed cannot be read. What comes out must keep
// the layer's promises: safe and unique names, items inside the first
// track, entries inside their tracks.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <vector>

#include "DiscContents.h"
#include "DiscImage.h"
#include "sevrin/CdSector.h"
#include "sevrin/Escape.h"

using namespace sevrin::disc;

namespace {

constexpr std::size_t kUserBytes = sevrin::kUserDataSize;

void Check(bool condition) {
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::map<int, std::vector<std::uint8_t>> sectors;
    for (std::size_t at = 0; at + 2 < size;) {
        const int lsn = data[at] << 8 | data[at + 1];
        at += 2;
        const std::size_t take = std::min(kUserBytes, size - at);
        std::vector<std::uint8_t> block(kUserBytes);
        std::memcpy(block.data(), data + at, take);
        sectors[lsn] = std::move(block);
        at += take;
    }
    int reads = 0;
    const UserDataRead read = [&](int lsn, std::uint8_t* out) {
        ++reads;
        const auto it = sectors.find(lsn);
        if (it == sectors.end())
            return false;
        std::memcpy(out, it->second.data(), kUserBytes);
        return true;
    };
    // A first track with the file system and two sequence tracks, where
    // the seeds' discs have theirs.
    std::vector<DiscTrack> tracks(3);
    const int starts[] = {0, 676, 1305, 60000};
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        tracks[i].number = int(i) + 1;
        tracks[i].firstLsn = starts[i];
        tracks[i].lastLsn = starts[i + 1] - 1;
    }
    const DiscContents contents = ReadDiscContents(read, tracks);

    // Every read is of a bounded file or folder.
    Check(reads < 20000);
    std::set<std::string> names;
    for (const DiscTrack& track : tracks) {
        Check(IsSafeDiscName(track.name));
        Check(names.insert(track.name).second);
    }
    for (const SegmentItem& item : contents.segments) {
        Check(IsSafeDiscName(item.name));
        Check(names.insert(item.name).second);
        Check(item.sectors > 0 && item.firstLsn >= tracks[0].firstLsn &&
              item.LastLsn() <= tracks[0].lastLsn);
    }
    for (const EntryPoint& entry : contents.entries) {
        Check(entry.track >= 2 && entry.track <= 3);
        const DiscTrack& track = tracks[std::size_t(entry.track - 1)];
        Check(entry.lsn >= track.firstLsn && entry.lsn <= track.lastLsn);
        Check(entry.index >= 1);
    }
    for (const TrackFile& file : contents.trackFiles) {
        Check(file.track >= 1 && file.track <= 3 && !file.name.empty());
        (void)sevrin::EscapeForDisplay(file.name);
    }
    (void)sevrin::EscapeForDisplay(contents.info.albumId);
    (void)sevrin::EscapeForDisplay(contents.info.volumeId);
    return 0;
}

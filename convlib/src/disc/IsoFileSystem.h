#pragma once
// The ISO 9660 file system of a Video CD's first track, read by a small
// reader that trusts no field: the primary volume descriptor, the root
// folder and the few folders a Video CD has (one level, so no loops), each
// bounded in size and number of entries.
//
//   disc::IsoVolume volume;
//   if (disc::ReadIsoVolume(disc::UserDataOf(reader), volume) == disc::IsoStatus::kOk)
//       if (const disc::IsoFile* info = volume.Find("VCD", "INFO.VCD")) ...
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "sevrin/CdSector.h"

namespace sevrin::disc {

class CDiscReader;

// Reads the 2048 bytes of user data of the sector at lsn (Mode 1, or Mode 2
// Form 1) into out; false when it cannot be read or is not such a sector.
using UserDataRead = std::function<bool(int lsn, std::uint8_t* out)>;

// The user data of a raw 2352-byte sector; false for anything but a Mode 1
// or Mode 2 Form 1 sector with its sync.
bool UserDataOfRawSector(const std::uint8_t* raw, std::uint8_t* out);
// Reads user data through reader, which must outlive the function.
UserDataRead UserDataOf(CDiscReader& reader);

// Folders read below the root: those a Video CD or Super Video CD has.
inline constexpr const char* kVideoCdFolders[] = {"MPEGAV", "MPEG2", "SEGMENT", "VCD",
                                                  "SVCD",   "EXT",   "CDI"};

// Bounds that no crafted file system goes past.
inline constexpr std::uint32_t kMaxFolderBytes = 128 * kUserDataSize;
inline constexpr std::size_t kMaxFolderEntries = 4096;
// Extents beyond this address are not on a CD (99 minutes and a margin).
inline constexpr std::uint32_t kMaxLsn = 1'000'000;

struct IsoFile {
    // The name as recorded, its version (";1") and a lone trailing "." cut
    // off: raw bytes, to be checked before it names anything or is shown.
    std::string name;
    bool folder = false;
    int lsn = 0;
    // Bytes, as recorded; whole 2048-byte blocks for the sectors it covers.
    std::uint32_t size = 0;
    int Sectors() const { return int((std::uint64_t(size) + kUserDataSize - 1) / kUserDataSize); }
};

struct IsoFolder {
    std::string name; // "MPEGAV"
    std::vector<IsoFile> files;
};

struct IsoVolume {
    // The primary volume descriptor's volume id, trailing spaces cut off
    // (raw bytes).
    std::string volumeId;
    // Its volume space size, in 2048-byte blocks.
    std::uint32_t blocks = 0;
    std::vector<IsoFile> root;
    std::vector<IsoFolder> folders;

    // Null when the folder or the file is not there.
    const IsoFolder* Folder(const std::string& name) const;
    const IsoFile* Find(const std::string& folder, const std::string& name) const;
};

enum class IsoStatus {
    kOk,
    kNoVolume,       // no primary volume descriptor in the descriptors' sectors
    kUnreadableRoot, // the root folder cannot be read or makes no sense
};

// Reads the volume. A folder below the root that cannot be read is left
// out; its records that make no sense are skipped.
IsoStatus ReadIsoVolume(const UserDataRead& read, IsoVolume& volume);

// The first min(file.size, maxBytes) bytes of a file of Form 1 sectors;
// false when a sector cannot be read.
bool ReadIsoFile(const UserDataRead& read, const IsoFile& file, std::size_t maxBytes,
                 std::vector<std::uint8_t>& out);

} // namespace sevrin::disc

#pragma once
// A CHD file (versions 3, 4 and 5) of a CD: its header, hunk map and track
// metadata, read within the file's bounds, and the image table its tracks
// give. Its sectors lie in 2448-byte units (the sector, then 96 bytes of
// subcode) inside hunks, each track's units padded to a multiple of four.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "images/ChdMap.h"
#include "images/ImageTable.h"

namespace sevrin::disc::images {

// The bytes of a CHD file, read by offset.
class CChdBytes {
public:
    virtual ~CChdBytes() = default;
    virtual std::uint64_t Size() const = 0;
    // False unless all count bytes from offset on were read.
    virtual bool ReadAt(std::uint64_t offset, std::uint8_t* out, std::size_t count) = 0;
};

// Where one track's sectors lie: in the table's data file (its units at
// their own sector size, side by side, as a BIN holds them) and in the
// CHD's units.
struct ChdRegion {
    std::int64_t start = 0; // byte in the table's data file
    std::int64_t frames = 0;
    int sectorSize = kSectorSize;
    std::int64_t firstUnit = 0;
    bool audio = false; // stored with its samples big-endian
};

struct ChdLayout {
    int version = 0;
    std::array<std::uint32_t, 4> codecs{};
    std::uint64_t logicalBytes = 0;
    std::uint32_t hunkBytes = 0;
    std::uint32_t unitBytes = 0;
    std::array<std::uint8_t, 20> rawSha1{}; // of the logical bytes
    std::vector<ChdHunk> hunks;
    std::vector<ChdRegion> regions;
};

// Reads header, map and track metadata into layout, and the tracks into
// table (one data file, the CHD, spelled as `name`). False with error and
// code when the file is no CD image this reader takes.
bool ReadChdFile(CChdBytes& bytes, const std::string& name, ChdLayout& layout, ImageTable& table,
                 Failure& error);

} // namespace sevrin::disc::images

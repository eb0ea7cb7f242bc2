#pragma once
// The hunk map of a CHD file: where each hunk's bytes lie and how they are
// coded. Version 5 keeps it compressed (a Huffman code of each hunk's kind,
// runs of a repeated kind, then bit fields), version 3 and 4 as 16-byte
// entries; both come out as the same list.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sevrin::disc::images {

enum class HunkKind : std::uint8_t {
    kCompressed, // codec is the index into the header's codecs
    kStored,     // hunk bytes as they are
    kSelf,       // the same bytes as hunk `offset`
    kParent,     // the bytes of a parent file: not read here
    kRepeated,   // one 8-byte value (offset) repeated (versions 3 and 4)
    kZeros,      // not stored (an uncompressed version 5 file)
};

struct ChdHunk {
    HunkKind kind = HunkKind::kZeros;
    std::uint8_t codec = 0;
    std::uint64_t offset = 0; // in the file, the hunk referred to, or the value
    std::uint32_t length = 0; // bytes in the file
    std::uint32_t crc = 0;    // of the hunk's bytes
    bool hasCrc = false;
    bool crc32 = false; // versions 3 and 4: a CRC-32, else a CRC-16
};

// CRC-16 with the polynomial 0x1021, initial value 0xFFFF, bits not
// reflected: what version 5 checks its map and hunks with.
std::uint16_t Crc16(const std::uint8_t* bytes, std::size_t size);

// Decodes a version 5 compressed map (its 16-byte header first) of count
// hunks of hunkBytes bytes in units of unitBytes. False with error set when
// it does not decode or its CRC-16 differs.
bool DecodeV5Map(std::string_view bytes, std::uint32_t count, std::uint32_t hunkBytes,
                 std::uint32_t unitBytes, std::vector<ChdHunk>& hunks, std::string& error);

// A version 5 map of a file without compression: 4 bytes a hunk, its
// offset in hunks, 0 when not stored.
bool DecodeV5RawMap(std::string_view bytes, std::uint32_t count, std::uint32_t hunkBytes,
                    std::vector<ChdHunk>& hunks, std::string& error);

// A version 3 or 4 map: 16 bytes a hunk.
bool DecodeV34Map(std::string_view bytes, std::uint32_t count, std::uint32_t hunkBytes,
                  std::vector<ChdHunk>& hunks, std::string& error);

} // namespace sevrin::disc::images

#pragma once
// The seam between the reader and where its bytes come from.
#include <cstddef>
#include <cstdint>

namespace sevrin {
// Where a conversion's bytes come from: a DAT file (RIFF header, then its
// raw sectors) or a track of a disc image or drive (raw 2352-byte
// sectors, from the track's first to its last, no header).
class CSectorSource {
public:
    virtual ~CSectorSource() = default;
    // Copies up to count bytes from offset into buffer: the number copied
    // (short only at the end), or -1 on a read failure.
    virtual std::int64_t ReadAt(std::int64_t offset, void* buffer, std::size_t count) = 0;
    // The length in bytes (progress and the end of the walk); -1 unknown.
    virtual std::int64_t Size() = 0;
    // True for a DAT file: the walk checks and skips its RIFF header.
    virtual bool HasRiffHeader() const = 0;
};
} // namespace sevrin

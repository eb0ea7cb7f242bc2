#pragma once
// The sectors of a CHD file as an image reader reads a data file: each
// track's sectors side by side at its own sector size, taken from the
// hunks that hold them, decompressed when first read and kept in a cache
// of a few megabytes. A hunk whose bytes fail their CRC, or do not
// decompress, fails every read of it: an unreadable stretch.
#include <memory>
#include <vector>

#include "images/ChdCodecs.h"
#include "images/ChdFile.h"
#include "images/ImageData.h"

namespace sevrin::disc::images {

class CChdData final : public CImageData {
public:
    CChdData(std::unique_ptr<CChdBytes> bytes, ChdLayout layout,
             std::optional<platform::FileId> identity);

    std::int64_t ReadAt(std::int64_t offset, const iovec* pieces, int count) override;
    std::optional<platform::FileId> Identity() const override { return identity_; }

    // Reads every hunk, counting those that fail, and compares their bytes'
    // SHA-1 with the header's (chdman records none in a file it leaves
    // uncompressed).
    ImageSumCheck CheckSum() override;

private:
    // The hunk's bytes, from the cache or decoded into it; null on failure.
    const std::uint8_t* Hunk(std::uint32_t index);
    bool Decode(std::uint32_t index, std::uint8_t* out, int depth);
    const ChdRegion* RegionAt(std::int64_t offset) const;

    std::unique_ptr<CChdBytes> bytes_;
    ChdLayout layout_;
    std::optional<platform::FileId> identity_;
    CChdCodecs codecs_;
    std::vector<std::uint8_t> coded_;
    struct Slot {
        std::int64_t hunk = -1;
        std::uint64_t used = 0; // when last read, for the least recent
        std::vector<std::uint8_t> bytes;
    };
    std::vector<Slot> cache_;
    std::uint64_t clock_ = 0;
};

// The bytes of a CHD file on disc.
class CChdFileBytes final : public CChdBytes {
public:
    explicit CChdFileBytes(platform::File file);
    std::uint64_t Size() const override { return size_; }
    bool ReadAt(std::uint64_t offset, std::uint8_t* out, std::size_t count) override;
    std::optional<platform::FileId> Identity() const { return file_.Identity(); }

private:
    platform::File file_;
    std::uint64_t size_ = 0;
};

// The bytes of a CHD file in memory (tests and fuzzers).
class CChdMemoryBytes final : public CChdBytes {
public:
    explicit CChdMemoryBytes(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}
    std::uint64_t Size() const override { return bytes_.size(); }
    bool ReadAt(std::uint64_t offset, std::uint8_t* out, std::size_t count) override;

private:
    std::vector<std::uint8_t> bytes_;
};

} // namespace sevrin::disc::images
